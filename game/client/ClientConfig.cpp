/*
 * Builds the client's settings in layers, each written over the fields left by the one before.
 * Load falls back to the defaults when the file is missing or does not decipher; SetNativeConfig
 * and OnConfigInited then change the object in place as their data arrives. The layers treat an
 * absent key differently: some fields return to a fixed default, others keep their current value.
 */
#include "game/client/ClientConfig.h"

#include "engine/core/Log.h"
#include "game/client/CipherUtil.h"
#include "game/client/Defines.h"
#include "game/client/ResourceLoader.h"

namespace GameClient {

using namespace ZynPlugin::Data::Json;

ClientConfig ClientConfig::Load() {
  ClientConfig config;
  std::optional<std::string> text = ResourceLoader::LoadStreamingAsset(Defines::CONFIG_FILE_NAME);
  if (!text) {
    engine::Log::Error("[客户端]The build configuration \"Config.json\" is missing; using the defaults");
    return config;
  }
  std::string plain;
  try {
    plain = DESUtil::DefaultDecrypt(*text);
  } catch (const CipherError& e) {
    engine::Log::Error(std::string("[客户端]The build configuration \"Config.json\" cannot be read (") + e.what() +
                       "); using the defaults");
    return config;
  }
  config.Set(JObject::OptParse(plain));
  return config;
}

// data must not be null, as it is dereferenced unchecked. An absent key resets its field, so a
// VersionCode of 7 becomes 0 when the key is missing.
void ClientConfig::Set(const JObjectPtr& data) {
  const JObject& d = *data;
  Version = d["Version"]->OptString();
  VersionCode = d["VersionCode"]->OptClampedInt(0);
  TVMode = d["TVMode"]->OptBool(false);
  Log = d["Log"]->OptBool(false);
  ShowFPS = d["ShowFPS"]->OptBool(false);
}

void ClientConfig::SetNativeConfig(const JObjectPtr& config) {
  if (!config) return;
  const JObject& c = *config;
  // Unlike the flags below, TypeName keeps its present value, such as "test", when the key is
  // absent.
  TypeName = c["TypeName"]->OptString(TypeName);
  CanAutoLogin = c["CanAutoLogin"]->OptBool(false);
  SupportPay = c["SupportPay"]->OptBool(false);
  SupportQuit = c["SupportQuit"]->OptBool(false);
  SupportReview = c["SupportReview"]->OptBool(false);
  UseLumo = c["UseLumo"]->OptBool(false);
  IsZuzovido = c["IsZuzovido"]->OptBool(false);
  LumoAppID = c["LumoAppID"]->OptString();
  NativeConfig = config;
}

void ClientConfig::OnConfigInited(const JObjectPtr& config) {
  if (config) {
    const JObject& c = *config;
    // The current value serves as the default: {"SupportCDKey": true} alone turns that flag on and
    // leaves SupportShare as it was.
    SupportIAP = c["SupportIAP"]->OptBool(SupportIAP);
    SupportFeedback = c["SupportFeedback"]->OptBool(SupportFeedback);
    SupportUserCenter = c["SupportUserCenter"]->OptBool(SupportUserCenter);
    SupportCDKey = c["SupportCDKey"]->OptBool(SupportCDKey);
    SupportQRCode = c["SupportQRCode"]->OptBool(SupportQRCode);
    SupportShare = c["SupportShare"]->OptBool(SupportShare);
    SupportLeaderboard = c["SupportLeaderboard"]->OptBool(SupportLeaderboard);
    JTokenPtr shareUrl = c["share_url"];
    // Overwritten by each non-null configuration, so an earlier address does not survive a
    // document without "share_url".
    ShareURL = shareUrl->GetValue() ? shareUrl->OptString() : Defines::ZYN_GAME_SHARE_URL();
    AdHideTime = c["AdHideTime"]->OptArray(nullptr);
    ServerConfig = config;
  }
  if (OnChange) OnChange();
}

JObjectPtr ClientConfig::ToJson() const {
  JObjectPtr out = JObject::New();
  out->Add("TVMode", TVMode);
  out->Add("Log", Log);
  out->Add("ShowFPS", ShowFPS);
  return out;
}

}  // namespace GameClient
