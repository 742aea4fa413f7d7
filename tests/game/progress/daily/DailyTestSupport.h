#pragma once
// A booted client with the progress, ads, sign-in and lucky-wheel modules and the native bridge over
// a scripted host (which says whether a video is ready and answers the videos), on a set clock.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/Clock.h"
#include "game/client/Client.h"
#include "game/client/json/Json.h"
#include "game/monetization/ads/AdsModule.h"
#include "game/progress/GameModule.h"
#include "game/progress/InitScript.h"
#include "game/progress/daily/DailySignModule.h"
#include "game/progress/daily/LuckyTurnModule.h"
#include "game/services/native/NativeModule.h"
#include "game/services/native/testing/ScriptedNativeHost.h"
#include "tests/game/client/ClientTestSupport.h"

namespace GameClient::Testing {

// 2026-01-05 is a Monday.
inline engine::LocalDateTime Jan(int day, int hour = 12, int minute = 0, int second = 0) {
  return {2026, 1, day, hour, minute, second, (day + 3) % 7};
}

// One run of the game on the shared directories: a new run on the same TestDirs is a restart.
class DailyRun {
 public:
  DailyRun(const TestDirs& dirs, engine::LocalDateTime when) : session_(dirs) {
    session_.engine().clock().Set(when);
    host_ = ScriptedNativeHost::InstallOn(session_.engine());
    host_->Answer("init", {.content = R"({"Config":{"TypeName":"desktop"}})"});
    host_->Returns("isVideoAdsReady", true);
  }

  bool Boot() { return session_.Boot(); }
  Session& session() { return session_; }
  engine::TestHost& host() { return session_.host(); }
  engine::Clock& clock() { return session_.engine().clock(); }
  ScriptedNativeHost& native() { return *host_; }

  GameModule& game() { return *Client::Ins->Game; }
  DailySignModule& sign() { return *Client::Ins->Sign; }
  LuckyTurnModule& turn() { return *Client::Ins->LuckyTurn; }

  // Moves the clock and runs until the client's 2-second timers have run at least once.
  void Pass(double seconds) {
    clock().Advance(seconds);
    host().RunFor(3.2f);
  }

 private:
  Session session_;
  std::shared_ptr<ScriptedNativeHost> host_;
};

class DailyTest : public ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    Reset();
  }
  void TearDown() override {
    Reset();
    ClientTest::TearDown();
  }
  static void Reset() {
    AdsModule::Uninstall();
    GameModule::Links() = {};
    InitScript::waitedPurchaseGems = 0;
    NativeModule::ResetForNewProcess();
    NativeModule::Install();
    GameModule::Install();
    AdsModule::Install();
    DailySignModule::Install();
    LuckyTurnModule::Install();
  }

  // The module's entry of the written save document (a fresh save first).
  static JObjectPtr Saved(const TestDirs& dirs, const char* key) {
    Client::Ins->Save();
    JObjectPtr doc = JObject::Parse(ReadFile(dirs.save()));
    return doc ? (*doc)[key]->GetObject() : nullptr;
  }
  static void WriteSave(const TestDirs& dirs, const std::string& document) { WriteFile(dirs.save(), document); }
};

}  // namespace GameClient::Testing
