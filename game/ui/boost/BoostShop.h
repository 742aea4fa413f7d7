#pragma once
// The purchase dialog of a boost: its icon, what it does, its gem price and the buy button.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/canvas/Graphic.h"
#include "engine/canvas/Text.h"
#include "engine/core/Ref.h"
#include "engine/render/Sprite.h"
#include "game/play/BoostVariables.h"
#include "game/ui/stack/UIBehaviour.h"

namespace GameUI {

class BoostShop : public ZynUI::SingleUiBehaviour<BoostShop> {
 public:
  // By BoostType, from the template's BoostScreenData.
  std::vector<std::shared_ptr<engine::Sprite>> icons;
  std::vector<int> prices;
  engine::Ref<engine::Image> icon;
  engine::Ref<engine::Text> description;
  engine::Ref<engine::Text> price;
  BoostType boostType = BoostType::ExtraSwitchBallsBoost;
  // Set by the button that opened the dialog; runs with the price paid.
  std::function<void(int price)> buySuccess;
  std::vector<std::string> titles;
  std::vector<std::string> descriptions;

  // Overlays "UI/Menu/AlphaBG", "UI/Menu/BoostShop" and "UI/Menu/TopBoard" on ModMenu; Ins is the
  // dialog afterwards (nothing without ModMenu).
  static void show();
  // Fills the dialog for type: icon, the text "BoostShop_Image_Tip_<type + 1>", the price. A type
  // outside BoostType throws std::out_of_range naming "_boostType" and changes nothing.
  void SetBoost(BoostType type, std::function<void(int price)> buyCallback);
  // The buy button. With fewer gems than the price (or no progress module): the gem shop (when it is
  // linked) and the tip "UI_LUCKYTURNUPGRADEDIALOG_BTNOK"; the dialog stays. Otherwise the dialog
  // closes and buySuccess runs with the price. A boost without a price is logged and not sold.
  void BuyBoost();
  // The price of type; -1 when the screen data has none.
  int PriceOf(BoostType type) const;

  void DeclareBindings(engine::TemplateBindings& bindings) override;

 protected:
  void Awake() override;
};

}  // namespace GameUI
