/*
 * Puts the purchase confirmation over the menu and fills it in for one boost. Awake copies the
 * pictures from the BoostScreenData component, so SetIconSprite finds them only once Awake has
 * run.
 */
#include "game/ui/boost/PurchasedMenu.h"

#include <string>

#include "engine/core/Log.h"
#include "game/client/LocalizedUtil.h"
#include "game/ui/Modules.h"
#include "game/ui/boost/BoostScreenData.h"

namespace GameUI {

using ZynPlugin::Localization::LocalizedUtil;

void PurchasedMenu::show() {
  if (!ModMenu::Ins) return;
  ModMenu::Ins->Overlay(std::vector<std::string>{"UI/Menu/AlphaBG", "UI/Menu/Purchased"});
}

void PurchasedMenu::DeclareBindings(engine::TemplateBindings& bindings) {
  bindings.Bind("icon", icon);
  bindings.Bind("text", text);
}

void PurchasedMenu::Awake() {
  if (const BoostScreenData* data = GetComponent<BoostScreenData>()) sprites = data->sprites;
}

void PurchasedMenu::SetIconSprite(BoostType type) {
  const char* label = nullptr;
  std::size_t sprite = 0;
  switch (type) {
    case BoostType::ColorBallBoost:
      label = "Purchased_Image_Label_1";
      sprite = 0;
      break;
    case BoostType::AimBoost:
      label = "Purchased_Image_Label_2";
      sprite = 1;
      break;
    case BoostType::ExtraSwitchBallsBoost:
      label = "Purchased_Image_Label_3";
      sprite = 2;
      break;
  }
  // label stays null only when no case matched, so a further boost type needs its own case here.
  if (!label) {
    engine::Log::Error("PurchasedMenu: no boost of type " + std::to_string(static_cast<int>(type)));
    return;
  }
  if (text) text->text = LocalizedUtil::t(label);
  // A list shorter than the index clears the icon instead of reading past its end.
  if (icon) icon->sprite = sprite < sprites.size() ? sprites[sprite] : nullptr;
}

}  // namespace GameUI
