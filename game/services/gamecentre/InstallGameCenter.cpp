/*
 * Connects the game centre with the client, the native host and the settings dialog, which do not
 * call each other directly. Configuration flows from ZynGameCenter::OnConfigInited through
 * ForwardToClientConfig into the live client; taps in the settings flow the other way through
 * MenuSettings::Links. IdentityFrom gathers what the game centre needs to know before it starts.
 */
#include "game/services/gamecentre/InstallGameCenter.h"

#include <string>

#include "engine/core/Log.h"
#include "game/client/Client.h"
#include "game/client/Defines.h"
#include "game/client/LocalizedUtil.h"
#include "game/services/gamecentre/RedeemCodeDialog.h"
#include "game/services/gamecentre/ZynGameCenter.h"
#include "game/services/native/NativeModule.h"
#include "game/ui/Widgets.h"
#include "game/ui/settings/MenuSettings.h"

namespace ZynPlugin {

using namespace Data::Json;

namespace {

void ForwardToClientConfig(const JObjectPtr& config) {
  GameClient::Client* client = GameClient::Client::Ins;
  if (!client) return;
  if (config) {
    const std::string update = ZynGameCenter::CheckUpdateURL();
    const std::string feedback = ZynGameCenter::FeedBackURL();
    // An empty address becomes nullopt, so the client's config tells "no address" from a usable
    // one.
    client->Config.CheckUpdateURL = update.empty() ? std::nullopt : std::optional<std::string>(update);
    client->Config.FeedbackURL = feedback.empty() ? std::nullopt : std::optional<std::string>(feedback);
  }
  // Comes after the addresses, so that whatever this call runs can read them. A null config is
  // passed on too and leaves the addresses as they were.
  client->Config.OnConfigInited(config);
}

void OpenFeedback() {
  // Built anew at each tap, so the address carries the account of that moment.
  const std::string url = ZynGameCenter::FeedBackURL();
  GameClient::Client* client = GameClient::Client::Ins;
  if (url.empty() || !client || !client->Native) {
    GameUI::CommonTip::Show(Localization::LocalizedUtil::t("UI_REDEEMCODEDIALOG_NETWORK"));
    return;
  }
  client->Native->OpenNativeView(url);
}

}  // namespace

GameCenterLinks& GameCenterStartLinks() {
  static GameCenterLinks links;
  return links;
}

std::shared_ptr<const ZynGameConfig> IdentityFrom(GameClient::Client& client) {
  auto identity = std::make_shared<ZynGameIdentity>();
  identity->appId = GameClient::Defines::ZYN_GAME_CENTER_APPID();
  if (GameClient::NativeModule* native = client.Native) {
    identity->udid = native->GetDeviceID();
    identity->pkgType = native->GetPkgType();
    identity->deviceInfo = native->GetDeviceInfo();
  } else {
    engine::Log::Warning("[ZynGameCenter] No native module: the identity has no device id or package type");
  }
  const auto& patch = GameCenterStartLinks().PatchVersion;
  // VersionCode 12 with patch 3 gives "12.3"; without a patch link it is "12.0".
  identity->pkgVersion = std::to_string(client.Config.VersionCode) + "." + std::to_string(patch ? patch() : 0);
  return identity;
}

void InstallGameCenter() {
  // Once, also when called again after the game centre forgot its listeners (a new process in tests).
  static int forwarding = 0;
  // The earlier registration goes first; otherwise each further call would deliver every
  // configuration once more.
  ZynGameCenter::OnConfigInited.Remove(forwarding);
  forwarding = ZynGameCenter::OnConfigInited.Add(ForwardToClientConfig);
  GameUI::RedeemCodeDialog::Install();
  GameUI::MenuSettings::Links().RedeemCodeDialog = [] { GameUI::RedeemCodeDialog::Show(); };
  GameUI::MenuSettings::Links().OpenFeedback = OpenFeedback;
}

}  // namespace ZynPlugin
