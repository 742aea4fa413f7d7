/*
 * Gives the result screens their shared back-key handling, a way to close themselves, and
 * null-tolerant access to the session, level settings and links. A screen listens for the key only
 * between OnEnable and OnDisable. The Outcome functions return fallback values when their source
 * is absent, so callers need no checks of their own except for the -1 of FailedCost.
 */
#include "game/ui/outcome/OutcomeScreen.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "game/board/LevelEditorBase.h"
#include "game/client/LocalizedUtil.h"
#include "game/play/mainscript.h"
#include "game/progress/GameModule.h"
#include "game/ui/GameUIInterface.h"
#include "game/ui/Modules.h"
#include "game/ui/ScreenLinks.h"
#include "game/ui/UIRoot.h"
#include "game/ui/Widgets.h"

namespace GameUI {

void OutcomeScreen::OnEnable() {
  // Registered on every activation, so the latest shown screen is asked first.
  backKey_.Listen(*this, [this] { OnBackKey(); });
}

void OutcomeScreen::OnDisable() { backKey_.Stop(*this); }

void OutcomeScreen::CloseSelf() {
  ModMenu* menu = ModMenu::Ins;
  if (!menu) return;
  // Holds the group itself, so the closing loop needs nothing from this screen, which may be gone
  // after a Back. If another group was opened on top, the first Back removes that one and the loop
  // goes on.
  ZynUI::UIGroupPtr own;
  for (const ZynUI::UIPage& page : menu->Pages) {
    for (const ZynUI::UIGroupPtr& group : page.Groups) {
      for (const ZynUI::UIItem& item : group->Items) {
        if (item.Instance.get() == &gameObject()) own = group;
      }
    }
  }
  if (!own) return;
  while (menu->Contains(own)) menu->Back(true);
}

namespace Outcome {

void ReturnToMap(bool nextLevel) {
  GameUIInterface* iface = UI::Ins ? UI::Ins->Interface() : nullptr;
  if (!iface) {
    engine::Log::Error("result screen: no interface to return to the map");
    return;
  }
  iface->ExitGame(nextLevel);
}

// Both links are tested before the call, so an unset link means no video.
bool VideoReady() { return Links().IsVideoReady && Links().ShowVideoAds && Links().IsVideoReady(); }

bool IsVip() { return GameClient::GameModule::Links().Vip(); }

int ExtraMoves() {
  const LevelEditorBase* settings = LevelEditorBase::THIS;
  if (!settings) return 0;
  // With 5 extra moves in the settings, a VIP player gets 7.
  return settings->ExtraFailedMoves + (IsVip() ? 2 : 0);
}

int FailedCost() {
  const LevelEditorBase* settings = LevelEditorBase::THIS;
  // Uses -1 because 0 would read as a free offer.
  return settings ? settings->FailedCost : -1;
}

int SessionStars() {
  mainscript* session = mainscript::Instance.get();
  return session ? session->StarCount() : 0;
}

int SessionLevel() {
  mainscript* session = mainscript::Instance.get();
  return session ? session->currentLevel : 0;
}

std::string Text(const std::string& key) { return ZynPlugin::Localization::LocalizedUtil::t(key); }

}  // namespace Outcome

}  // namespace GameUI
