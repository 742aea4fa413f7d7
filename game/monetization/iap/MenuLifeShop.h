#pragma once
// The life shop: a full refill of lives for 25 gems. "UI/Menu/MenuLifeShop" over "UI/Menu/AlphaBG" with
// "UI/Menu/TopBoard"; opened by the top bar's lives button below the cap and by the start dialog's play
// button without lives.
//
// Buy: with fewer gems than the price the gem shop opens (when purchases are allowed) and the tip
// "UI_LUCKYTURNUPGRADEDIALOG_BTNOK" says why; otherwise the gems are spent (the coins sound), a full
// set of lives is added (InitScript::RestoreLifes, saved at once), the shop closes and the reward
// screen "UI/Menu/RewardLife" (RewardIcon) shows the lives, over "UI/Menu/AlphaBG" with the top bar.

#include <memory>
#include <string>
#include <vector>

#include "engine/canvas/Graphic.h"
#include "engine/canvas/Text.h"
#include "engine/core/Ref.h"
#include "engine/render/Sprite.h"
#include "game/ui/stack/UIBehaviour.h"

namespace GameUI {

class MenuLifeShop : public ZynUI::SingleUiBehaviour<MenuLifeShop> {
 public:
  static constexpr const char* kPrefab = "UI/Menu/MenuLifeShop";
  // The gem price of a refill (Stamina::BuyGemCost).
  static int Price();

  engine::Ref<engine::Text> txtPrice;

  // Nothing while the shop is open or without the menu module.
  static void Show();
  void BtnBuy();

  void DeclareBindings(engine::TemplateBindings& bindings) override;
  void OnUIShow(const ZynUI::UIArgs& args) override;
};

// The two lists of the reward screen, kept in its template:
//   {"type": "GameUI.RewardIconData", "icons": ["life", "gem"], "texts": ["UI_REWARDLIFE_LIVES", ...]}
class RewardIconData : public engine::Component {
 public:
  // A sprite name that is not found leaves a null entry (and a warning).
  std::vector<std::shared_ptr<engine::Sprite>> icons;
  std::vector<std::string> texts;

  static void Read(RewardIconData& data, engine::TemplateProps& props);
};

// The reward screen: one icon and one text, chosen by index from the two lists of its RewardIconData
// (index 0: lives, 1: gems), the text formatted with the amount. Its button closes it. An index
// outside the lists is logged and shows nothing.
class RewardIcon : public ZynUI::SingleUiBehaviour<RewardIcon>, public ZynUI::UIShowArgs<RewardIcon, int, int> {
 public:
  static constexpr const char* kPrefab = "UI/Menu/RewardLife";
  static constexpr int kLives = 0;
  static constexpr int kGems = 1;

  engine::Ref<engine::Image> imgIcon;
  engine::Ref<engine::Text> txtReward;

  static void Show(int index, int amount);
  void OnUIShowArgs(int index, int amount);
  int index() const { return index_; }

  void DeclareBindings(engine::TemplateBindings& bindings) override;

 private:
  int index_ = -1;
};

}  // namespace GameUI
