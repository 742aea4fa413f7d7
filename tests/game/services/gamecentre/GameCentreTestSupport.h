#pragma once
// One run of the game-centre client for the tests: a headless test host over the built resources
// bound as the client's engine, with the game centre as a fresh process sees it; and the identity the
// tests start it with. A second GcRun on the same data folder, after ResetForNewProcess, is the next
// start of the game.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/net/Http.h"
#include "engine/platform/Preferences.h"
#include "engine/runtime/Platform.h"
#include "engine/testing/TestHost.h"
#include "game/client/ClientEngine.h"
#include "game/client/json/Json.h"
#include "game/services/gamecentre/ZynGameCenter.h"
#include "game/services/net/HttpManager.h"
#include "tests/game/services/gamecentre/FizzServer.h"

namespace ZynPlugin::Testing {

namespace Json = ZynPlugin::Data::Json;

inline constexpr const char* kAppId = "048E8BFF5F7891FD18529181879F3A36";

inline std::string Resources() {
  if (const char* dir = std::getenv("FIZZ_RESOURCES"); dir && *dir) return dir;
  return FIZZ_TEST_RESOURCES;
}

inline std::shared_ptr<ZynGameIdentity> Identity(std::string appId = kAppId, std::string udid = "device-1") {
  auto identity = std::make_shared<ZynGameIdentity>();
  identity->appId = std::move(appId);
  identity->udid = std::move(udid);
  identity->pkgType = "linux";
  identity->pkgVersion = "100.0";
  identity->deviceInfo = Json::JObject::Parse(R"({"os":"Debian","cores":4})");
  return identity;
}

inline double WallSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

class GcRun {
 public:
  explicit GcRun(const std::string& dataDir) : host_(Def(dataDir)), scope_(host_.engine()) {
    platform().paths().SetResourcesDir(Resources());
  }

  engine::TestHost& host() { return host_; }
  engine::Engine& engine() { return host_.engine(); }
  engine::Platform& platform() { return *host_.engine().GetSystem<engine::Platform>(); }
  engine::Preferences& prefs() { return platform().preferences(); }
  engine::Http& http() { return *host_.engine().GetSystem<engine::Http>(); }
  engine::LogCapture& log() { return host_.log(); }

  // Frames as the game runs them; between frames the test sleeps only until a socket has news.
  bool StepUntil(const std::function<bool()>& done, double wallSeconds = 10) {
    const double end = WallSeconds() + wallSeconds;
    while (!done()) {
      if (WallSeconds() > end) return false;
      http().WaitForActivity(5);
      host_.Step();
    }
    return true;
  }
  // Frames for `seconds` of the game's time, letting transfers move between them.
  void StepFor(float seconds) {
    const int frames = static_cast<int>(seconds / host_.frame() + 0.5f);
    for (int i = 0; i < frames; ++i) {
      http().WaitForActivity(0);
      host_.Step();
    }
  }
  // The report requests queued and not answered.
  static std::size_t Pending() { return HttpManager::Ins ? HttpManager::Ins->Count() : 0; }

  // The stored session log, parsed (an empty array when absent).
  Json::JArrayPtr StoredLog() { return Json::JArray::OptParse(prefs().GetString(ZynGameCenter::kSessionLogKey)); }

 private:
  static engine::TestHostDef Def(const std::string& dataDir) {
    engine::TestHostDef def;
    def.dataDir = dataDir;
    return def;
  }

  engine::TestHost host_;
  GameClient::ClientEngine::Scope scope_;
};

// Every test starts and ends as a fresh process would.
class GameCentreTest : public ::testing::Test {
 protected:
  void SetUp() override { ZynGameCenter::ResetForNewProcess(); }
  void TearDown() override { ZynGameCenter::ResetForNewProcess(); }

  static std::string Types(const ZynGameCenter::LogQueue& queue) {
    std::string out;
    for (const Json::JObjectPtr& entry : queue) out += (out.empty() ? "" : ",") + (*entry)["type"]->OptString();
    return out;
  }
  static std::string Types(const Json::JArrayPtr& entries) {
    std::string out;
    for (const Json::JTokenPtr& entry : *entries) out += (out.empty() ? "" : ",") + (*entry)["type"]->OptString();
    return out;
  }

  fizztest::TempFolder data_;
};

}  // namespace ZynPlugin::Testing
