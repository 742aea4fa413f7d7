#pragma once
// The switches that differ between builds, channels and servers. Three layers, applied in this order:
// the build file "Config.json" (Load), the native configuration (SetNativeConfig) and the game centre's
// remote configuration (OnConfigInited). A key missing from a layer gives the default described there.

#include <functional>
#include <optional>
#include <string>

#include "game/client/Multicast.h"
#include "game/client/json/Json.h"

namespace GameClient {

class ClientConfig {
 public:
  // Build file.
  std::string Version;
  int VersionCode = 0;
  bool TVMode = false;
  bool Log = false;
  bool ShowFPS = false;
  // Remote configuration.
  bool SupportIAP = false;
  bool SupportFeedback = true;
  bool SupportUserCenter = true;
  bool SupportCDKey = false;
  bool SupportQRCode = false;
  bool SupportShare = true;
  bool SupportLeaderboard = false;
  // Set by the game centre from its own addresses when its configuration arrives.
  std::optional<std::string> CheckUpdateURL;
  std::optional<std::string> FeedbackURL;
  std::optional<std::string> ShareURL;
  // Native configuration.
  std::string TypeName = "test";
  bool CanAutoLogin = false;
  bool SupportPay = false;
  bool SupportQuit = false;
  bool SupportReview = false;
  bool UseLumo = false;
  std::string LumoAppID;
  bool IsZuzovido = false;
  // Remote configuration; null when not given.
  ZynPlugin::Data::Json::JArrayPtr AdHideTime;
  // Called after every remote-configuration update. `OnChange = f` makes f the only listener; screens
  // that refresh while they are open Add a listener and Remove it when they close.
  Multicast<> OnChange;
  ZynPlugin::Data::Json::JObjectPtr NativeConfig = ZynPlugin::Data::Json::JObject::New();
  ZynPlugin::Data::Json::JObjectPtr ServerConfig = ZynPlugin::Data::Json::JObject::New();

  // The defaults with the build file applied: the streaming asset "Config.json" is deciphered with the
  // "DESKey" material and parsed leniently (text that is not a JSON object gives the defaults). A missing
  // file, missing key material or a file that does not decipher is logged as an error and gives the
  // defaults, so start-up goes on.
  static ClientConfig Load();
  // Reads "Version", "VersionCode", "TVMode", "Log", "ShowFPS" (missing keys: the defaults).
  void Set(const ZynPlugin::Data::Json::JObjectPtr& data);
  // The native layer's "Config" object; ignored when null. A missing bool key sets that flag false.
  void SetNativeConfig(const ZynPlugin::Data::Json::JObjectPtr& config);
  // The game centre's configuration: each Support flag takes its key's value (a missing key keeps the
  // current value), "share_url" (default ZYN_GAME_SHARE_URL), "AdHideTime". Null only calls OnChange.
  void OnConfigInited(const ZynPlugin::Data::Json::JObjectPtr& config);
  // {"TVMode": bool, "Log": bool, "ShowFPS": bool}
  ZynPlugin::Data::Json::JObjectPtr ToJson() const;
};

}  // namespace GameClient
