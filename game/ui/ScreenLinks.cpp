/*
 * One function-local set of optional callbacks is shared by all callers, and the helpers test a
 * callback before running it, because calling an empty std::function throws; Open and OpenOrTell
 * return whether it was called.
 */
#include "game/ui/ScreenLinks.h"

#include "game/client/Client.h"
#include "game/ui/Widgets.h"

namespace GameUI {

ScreenLinks& Links() {
  static ScreenLinks links;
  return links;
}

GameClient::GameModule* Progress() { return GameClient::Client::Ins ? GameClient::Client::Ins->Game : nullptr; }

bool Open(const std::function<void()>& entryPoint) {
  if (!entryPoint) return false;
  entryPoint();
  return true;
}

bool OpenOrTell(const std::function<void()>& entryPoint, const std::string& tip) {
  if (Open(entryPoint)) return true;
  CommonTip::Show(tip);
  return false;
}

void PlayEffect(const std::string& clip) {
  if (Links().PlayEffect) Links().PlayEffect(clip);
}

}  // namespace GameUI
