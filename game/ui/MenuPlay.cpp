#include "game/ui/MenuPlay.h"

#include <algorithm>

#include "game/client/LocalizedUtil.h"
#include "game/progress/GameModule.h"
#include "game/progress/InitScript.h"
#include "game/ui/GameUIInterface.h"
#include "game/ui/Modules.h"
#include "game/ui/ScreenLinks.h"
#include "game/ui/UIRoot.h"

namespace GameUI {

void MenuPlay::show(int levelIndex) {
  if (ModMenu::Ins) {
    ModMenu::Ins->Overlay(std::vector<std::string>{"UI/Menu/AlphaBG", "UI/Menu/MenuPlay"}, {std::any(levelIndex)});
  }
}

void MenuPlay::DeclareBindings(engine::TemplateBindings& bindings) {
  bindings.Bind("stars", stars);
  bindings.Bind("txtLv", txtLv);
  bindings.Handler("BtnPlay", [this] { BtnPlay(); });
}

void MenuPlay::OnUIShowArgs(int level) {
  levelIndex = level;
  for (auto& star : stars) {
    if (star) star->SetActive(false);
  }
  GameClient::GameModule* game = Progress();
  const GameClient::LevelInfo* info = game ? game->GetLevelInfo(level) : nullptr;
  const int won = info ? std::min<int>(info->StarCount, static_cast<int>(stars.size())) : 0;
  for (int i = 0; i < won; ++i) {
    if (stars[static_cast<std::size_t>(i)]) stars[static_cast<std::size_t>(i)]->SetActive(true);
  }
  if (txtLv) txtLv->text = ZynPlugin::Localization::LocalizedUtil::t("Level", level);
}

void MenuPlay::BtnPlay() {
  GameClient::GameModule* game = Progress();
  if (!game) return;
  const int lives = game->Stamina.NowValue();
  if (lives <= 0) {
    if (lives < InitScript::CapOfLife) Open(Links().MenuLifeShop);
    return;
  }
  InitScript::SpendLife(1);
  if (ModMenu::Ins) ModMenu::Ins->Back(true);
  game->CurrentLevel = levelIndex;
  if (UI::Ins && UI::Ins->uiInterface) UI::Ins->uiInterface->StarGame();
}

}  // namespace GameUI
