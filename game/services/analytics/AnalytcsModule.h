#pragma once
// The analytics module (slot "Analytcs"): it starts the game-centre client with the game's identity, the
// game-analytics SDK's session follows the app's time in the foreground, the device is the account of
// both, and the game's named events (StatEvent) go to the SDK with their parameters.
//
//   Init       the game centre started (ZynGameCenter::Init) with the identity: the application id
//              setting, the device id, the package type, "<VersionCode>.<patch version>" and the device
//              information (ZynPlugin::IdentityFrom); the SDK session started with the host's
//              "getTallyAppID" and "getChannelName"; SetAccount(device id, "none"); done at once
//   OnStart    (back in the foreground) the game centre started again with the same identity, and a new
//              SDK session with the same application id and channel
//   OnEnd      (to the background) the SDK session ends
//   SetAccount the game centre's "login" entry, and the SDK's account id and name
//   Event      the SDK event id with a copy of the parameters (EventParameters)
//
// The SDK is the AnalyticsBridge's of the client's engine (AnalyticsSdk.h); without one the calls are
// logged once and dropped. The module saves nothing.

#include <memory>
#include <string>

#include "game/client/BaseModule.h"
#include "game/client/json/Json.h"

namespace ZynPlugin {
class ZynGameConfig;
}

namespace GameClient {

class AnalyticsSdk;

class AnalytcsModule final : public BaseModule {
 public:
  // Registers the module in the Analytcs slot for the clients created from now on, and makes it the
  // sink of the named events (StatEvent). Call once before the first scene loads.
  static void Install();

  void Init(const ZynPlugin::Data::Json::JObjectPtr& json, InitCallback cb) override;
  // The client's pause hook: OnEnd on pause, OnStart on resume.
  void OnApplicationPause(bool paused) override;

  void SetAccount(const std::string& id, const std::string& name);
  void OnStart();
  void OnEnd();
  // The "valid day" entry of the game centre; nothing in the game calls it.
  void SetValid();
  // Sends the event `id` with a copy of params (null: no parameters). The label is not used.
  void Event(const std::string& id, const std::string& label, const ZynPlugin::Data::Json::JObjectPtr& params);

  // What the SDK is sent for params: texts and numbers as they are (a 64-bit integer stays a number),
  // every other value as its text form (a list as its JSON text, a flag as "True"/"False"); a member
  // without a value (null) is left out. Null params give null.
  static ZynPlugin::Data::Json::JObjectPtr EventParameters(const ZynPlugin::Data::Json::JObjectPtr& params);

  const std::string& tallyAppId() const { return appId_; }
  const std::string& channel() const { return channel_; }
  bool sessionRunning() const { return sessionRunning_; }

 private:
  AnalyticsSdk* Sdk();

  // Taken at Init, sent with every start of the game centre.
  std::shared_ptr<const ZynPlugin::ZynGameConfig> identity_;
  std::string appId_;
  std::string channel_;
  bool sessionRunning_ = false;
  bool noSdkLogged_ = false;
};

}  // namespace GameClient
