/*
 * Drives two receivers from the app's lifecycle: the game centre's log and an optional analytics
 * SDK. Init copies the host's ids and the identity into members before it calls OnStart, because
 * each resume starts both receivers again from those copies. The SDK is looked up anew for every
 * call through Sdk(), so the game-centre half runs the same with or without one.
 */
#include "game/services/analytics/AnalytcsModule.h"

#include <variant>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "game/client/Client.h"
#include "game/client/ClientEngine.h"
#include "game/client/StatEvent.h"
#include "game/services/analytics/AnalyticsSdk.h"
#include "game/services/gamecentre/InstallGameCenter.h"
#include "game/services/gamecentre/ZynGameCenter.h"
#include "game/services/native/NativeModule.h"

namespace GameClient {

using namespace ZynPlugin::Data::Json;

void AnalytcsModule::Install() {
  Client::UseModule<AnalytcsModule>(ModuleSlot::Analytcs, &Client::Analytcs);
  StatEvent::SetSink([](const std::string& id, const JObjectPtr& params) {
    Client* client = Client::Ins;
    // The sink holds no client of its own and asks for the live one at each event; an event raised
    // while there is none is dropped.
    if (client && client->Analytcs) client->Analytcs->Event(id, "", params);
  });
}

AnalyticsSdk* AnalytcsModule::Sdk() {
  engine::Engine* engine = ClientEngine::Get();
  AnalyticsBridge* bridge = engine ? AnalyticsBridge::Of(*engine) : nullptr;
  AnalyticsSdk* sdk = bridge ? bridge->sdk() : nullptr;
  if (!sdk && !noSdkLogged_) {
    noSdkLogged_ = true;
    engine::Log::Info("[Analytics]No analytics SDK in this build; sessions and events are not recorded");
  }
  return sdk;
}

void AnalytcsModule::Init(const JObjectPtr& /*json*/, InitCallback cb) {
  Client* client = Client::Ins;
  NativeModule* native = client ? client->Native : nullptr;
  std::string deviceId;
  if (native) {
    appId_ = native->GetTallyAppID();
    channel_ = native->GetChannelName();
    deviceId = native->GetDeviceID();
  }
  if (client) identity_ = ZynPlugin::IdentityFrom(*client);
  // OnStart has to come before SetAccount: ZynGameCenter::Init loads the stored log and settles
  // the session id. A login entry written earlier would have no session id and would overwrite the
  // stored log before it was read.
  OnStart();
  SetAccount(deviceId, "none");
  cb();
}

void AnalytcsModule::OnApplicationPause(bool paused) {
  if (paused) {
    OnEnd();
  } else {
    OnStart();
  }
}

void AnalytcsModule::SetAccount(const std::string& id, const std::string& name) {
  ZynPlugin::ZynGameCenter::SetAccount(id, name);
  if (AnalyticsSdk* sdk = Sdk()) sdk->SetAccount(id, name);
}

void AnalytcsModule::OnStart() {
  // The game centre decides from its sign of life whether its session goes on or a new one opens.
  if (identity_) ZynPlugin::ZynGameCenter::Init(identity_);
  sessionRunning_ = true;
  if (AnalyticsSdk* sdk = Sdk()) sdk->StartSession(appId_, channel_);
}

void AnalytcsModule::OnEnd() {
  // The game centre is told nothing here. Its next Init finds out from the stored sign of life how
  // long the app was away.
  sessionRunning_ = false;
  if (AnalyticsSdk* sdk = Sdk()) sdk->EndSession();
}

void AnalytcsModule::SetValid() { ZynPlugin::ZynGameCenter::SetTodayValid(); }

void AnalytcsModule::Event(const std::string& id, const std::string& /*label*/, const JObjectPtr& params) {
  if (AnalyticsSdk* sdk = Sdk()) sdk->Event(id, EventParameters(params));
}

// {"level": 5, "win": true} becomes {"level": 5, "win": "True"}; the caller's object stays
// unchanged.
JObjectPtr AnalytcsModule::EventParameters(const JObjectPtr& params) {
  if (!params) return nullptr;
  JObjectPtr copy = JObject::New();
  for (const auto& [name, value] : *params) {
    if (!value) continue;
    switch (value->Type()) {
      case JType::String:
      case JType::Number:
        // Scalars are fixed at creation, so a fresh token of the same class is an exact copy.
        copy->Add(name,
                  std::visit([](const auto& scalar) { return JToken::Create(scalar); }, value->GetValue()->Value()));
        break;
      case JType::None:
      case JType::Null:
        break;
      default:
        copy->Add(name, value->ToString());
        break;
    }
  }
  return copy;
}

}  // namespace GameClient
