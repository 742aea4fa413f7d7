#include "game/ui/ScreenLinks.h"

#include "game/client/Client.h"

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

void PlayEffect(const std::string& clip) {
  if (Links().PlayEffect) Links().PlayEffect(clip);
}

}  // namespace GameUI
