#pragma once
// The confirmation of a boost purchase: the boost's picture and name, and an OK button.

#include <memory>
#include <vector>

#include "engine/canvas/Graphic.h"
#include "engine/canvas/Text.h"
#include "engine/core/Ref.h"
#include "engine/render/Sprite.h"
#include "game/play/BoostVariables.h"
#include "game/ui/stack/UIBehaviour.h"

namespace GameUI {

class PurchasedMenu : public ZynUI::SingleUiBehaviour<PurchasedMenu> {
 public:
  // From the template's BoostScreenData: 0 the rainbow ball, 1 the aim, 2 the extra ball.
  std::vector<std::shared_ptr<engine::Sprite>> sprites;
  engine::Ref<engine::Image> icon;
  engine::Ref<engine::Text> text;

  // Overlays "UI/Menu/AlphaBG" and "UI/Menu/Purchased" on ModMenu (nothing without ModMenu).
  static void show();
  // Rainbow: "Purchased_Image_Label_1" and sprite 0; aim: "Purchased_Image_Label_2" and sprite 1;
  // extra ball: "Purchased_Image_Label_3" and sprite 2. Another type is logged and changes nothing.
  void SetIconSprite(BoostType type);

  void DeclareBindings(engine::TemplateBindings& bindings) override;

 protected:
  void Awake() override;
};

}  // namespace GameUI
