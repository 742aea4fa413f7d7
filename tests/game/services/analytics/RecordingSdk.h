#pragma once
// An analytics SDK that writes down what the module asks of it, one line per call:
// start(appId,channel), end, account(id,name), event(id,{params JSON}).

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "game/services/analytics/AnalyticsSdk.h"

namespace GameClient::Testing {

class RecordingSdk final : public AnalyticsSdk {
 public:
  // The SDK behind a new bridge on the engine.
  static std::shared_ptr<RecordingSdk> InstallOn(engine::Engine& engine) {
    auto sdk = std::make_shared<RecordingSdk>();
    engine.AddSystem<AnalyticsBridge>(sdk);
    return sdk;
  }

  void StartSession(const std::string& appId, const std::string& channel) override {
    calls.push_back("start(" + appId + "," + channel + ")");
  }
  void EndSession() override { calls.push_back("end"); }
  void SetAccount(const std::string& id, const std::string& name) override {
    calls.push_back("account(" + id + "," + name + ")");
  }
  void Event(const std::string& id, const ZynPlugin::Data::Json::JObjectPtr& params) override {
    calls.push_back("event(" + id + "," + (params ? params->ToString() : std::string("null")) + ")");
    lastParams = params;
  }

  // The events only.
  std::vector<std::string> Events() const {
    std::vector<std::string> events;
    for (const std::string& call : calls) {
      if (call.rfind("event(", 0) == 0) events.push_back(call);
    }
    return events;
  }

  std::vector<std::string> calls;
  ZynPlugin::Data::Json::JObjectPtr lastParams;
};

}  // namespace GameClient::Testing
