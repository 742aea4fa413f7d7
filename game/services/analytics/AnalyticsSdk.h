#pragma once
// The game-analytics SDK of the native build, as the analytics module uses it: a session started with
// an application id and a channel, the session's end, the account (id and name), and events with a map
// of parameters. A phone's build links a vendor's SDK; the desktop host has its own (host/
// DesktopAnalytics.h), which batches everything to the reference server; tests may install any.
//
//   engine.AddSystem<GameClient::AnalyticsBridge>(std::make_shared<MySdk>());
//
// The module finds the SDK through the AnalyticsBridge of the client's engine; without one its calls
// are logged once and dropped. Calls come on the main thread only.

#include <memory>
#include <string>

#include "engine/core/System.h"
#include "game/client/json/Json.h"

namespace engine {
class Engine;
}

namespace GameClient {

class AnalyticsSdk {
 public:
  virtual ~AnalyticsSdk() = default;
  // Starts a session (a second start without an end ends the first one).
  virtual void StartSession(const std::string& appId, const std::string& channel) = 0;
  // Ends the current session; nothing when none runs.
  virtual void EndSession() = 0;
  virtual void SetAccount(const std::string& id, const std::string& name) = 0;
  // One event. Every member of params is a text or a number (the module has converted the rest).
  virtual void Event(const std::string& id, const ZynPlugin::Data::Json::JObjectPtr& params) = 0;
  // Once per frame, at its start, for an SDK that does its work in the game's loop.
  virtual void Tick(engine::Engine& /*engine*/) {}
};

// The engine's holder of the SDK; ticks it at the start of every frame.
class AnalyticsBridge : public engine::EngineSystem {
 public:
  explicit AnalyticsBridge(std::shared_ptr<AnalyticsSdk> sdk) : sdk_(std::move(sdk)) {}

  // The bridge of an engine, or nullptr.
  static AnalyticsBridge* Of(engine::Engine& engine);

  AnalyticsSdk* sdk() const { return sdk_.get(); }
  void BeginFrame(engine::Engine& engine) override;

 private:
  std::shared_ptr<AnalyticsSdk> sdk_;
};

}  // namespace GameClient
