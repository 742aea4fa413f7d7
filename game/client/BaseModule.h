#pragma once
// The interface of the client's modules, and the stand-in for modules that are not written yet.

#include <functional>
#include <string>
#include <utility>

#include "game/client/json/Json.h"

namespace GameClient {

class BaseModule {
 public:
  using InitCallback = std::function<void()>;

  virtual ~BaseModule() = default;

  // `json` is the whole save document (the root object, not the module's own entry). The module reads
  // its own key, sets itself up and invokes `cb` exactly once when done, at once or later (after a
  // native or network reply). Start-up waits for it; a second call of `cb` is ignored.
  virtual void Init(const ZynPlugin::Data::Json::JObjectPtr& json, InitCallback cb) = 0;
  // Called once on every module, in registration order, after all have completed Init.
  virtual void Ready() {}
  // Called on every module when the client is destroyed.
  virtual void Destroy() {}
  // The module's key in the save document; empty means the module saves nothing.
  virtual std::string ToJsonKey() const { return {}; }
  // A fresh object with the module's state; nullptr means the module saves nothing.
  virtual ZynPlugin::Data::Json::JObjectPtr ToJsonValue() { return nullptr; }

  // Hooks the client drives besides the five above, so that it needs no module's own header. Only the
  // modules the client names call them: OnUpdate on Timer and Ads every frame once initialised;
  // OnApplicationPause on Game, then Analytcs, then Notification (see Client); OnApplicationQuit on Game.
  virtual void OnUpdate() {}
  virtual void OnApplicationPause(bool /*paused*/) {}
  virtual void OnApplicationQuit() {}
};

// Holds the place of a module whose own code comes later: finishes Init at once, saves nothing.
class PlaceholderModule final : public BaseModule {
 public:
  explicit PlaceholderModule(std::string name) : name_(std::move(name)) {}

  void Init(const ZynPlugin::Data::Json::JObjectPtr& /*json*/, InitCallback cb) override { cb(); }
  const std::string& name() const { return name_; }

 private:
  std::string name_;
};

}  // namespace GameClient
