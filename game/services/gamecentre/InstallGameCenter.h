#pragma once
// Puts the game centre into the game.
//
// InstallGameCenter (the program and the tests call it before the first scene loads; calling it again
// sets the same links again):
//   - the remote configuration reaches the live client's ClientConfig::OnConfigInited, with the game
//     centre's update-check and feedback addresses;
//   - the settings dialog's redeem button opens the redeem-code dialog, its feedback button the
//     feedback page in the native web view (no service address: the "network unavailable" tip);
//   - the redeem-code dialog is registered with the screens.

#include <functional>
#include <memory>

namespace GameClient {
class Client;
}

namespace ZynPlugin {

class ZynGameConfig;

struct GameCenterLinks {
  // The installed patch version for PkgVersion (the hot update sets it); 0 when unset.
  std::function<int()> PatchVersion;
};

GameCenterLinks& GameCenterStartLinks();

void InstallGameCenter();

// The identity the game centre is started with (by the analytics module, game/services/analytics): the
// build setting ZYN_GAME_CENTER_APPID, the native module's device id, package type and device
// information, and "<VersionCode>.<patch version>".
std::shared_ptr<const ZynGameConfig> IdentityFrom(GameClient::Client& client);

}  // namespace ZynPlugin
