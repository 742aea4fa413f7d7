#pragma once
// Runs of the real headless game for the sign-in calendar and the wheel: the program's screens with
// the ads module and the daily screens installed, the native bridge over a scripted host (videos ready and watched to
// the end unless a test says otherwise), a set clock, and helpers that press the real buttons.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "game/client/json/Json.h"
#include "game/monetization/ads/AdsModule.h"
#include "game/progress/daily/DailySignModule.h"
#include "game/progress/daily/LuckyTurnModule.h"
#include "game/services/native/NativeModule.h"
#include "game/services/native/testing/ScriptedNativeHost.h"
#include "game/ui/LevelBoard.h"
#include "game/ui/Widgets.h"
#include "game/ui/daily/DailySignDialog.h"
#include "game/ui/daily/InstallDaily.h"
#include "game/ui/daily/LuckyTurnDialog.h"
#include "game/ui/daily/LuckyTurnUpgradeDialog.h"
#include "tests/game/ui/UiTestSupport.h"

namespace GameUI::Testing {

using GameClient::Testing::AnswerKind;
using GameClient::Testing::ScriptedNativeHost;

// 2026-01-05 is a Monday; the test host's clock is local wall time.
inline double Jan(int day, int hour = 12, int minute = 0, int second = 0) {
  return engine::Clock::FromDateTime({2026, 1, day, hour, minute, second, (day + 3) % 7});
}

inline constexpr const char* kWatched = R"({"Status":true})";

class DailyUiTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ResetDaily();
  }
  void TearDown() override {
    GameClient::AdsModule::Uninstall();
    GameClient::NativeModule::ResetForNewProcess();
    InitScript::waitedPurchaseGems = 0;
    UiTest::TearDown();
  }
  static void ResetDaily() {
    GameClient::NativeModule::ResetForNewProcess();
    GameClient::NativeModule::Install();
    GameClient::AdsModule::Install();
    InstallDaily();
    InitScript::waitedPurchaseGems = 0;
  }

  // A host that answers "init" at once, says a video is ready and finishes every video watched.
  static std::shared_ptr<ScriptedNativeHost> AddHost(GameRun& run) {
    auto host = ScriptedNativeHost::InstallOn(run.engine());
    host->Answer("init", {.content = R"({"Config":{"TypeName":"desktop"}})"});
    host->Returns("isVideoAdsReady", true);
    host->Answer("showVideoAds", {.content = kWatched});
    return host;
  }

  // Boots and taps the title's play button until the map shows (with the sign-in dialog over it
  // while today's reward waits).
  static bool BootToMap(GameRun& run) {
    if (!run.Boot()) return false;
    MainBoard* title = GameRun::Top<MainBoard>();
    engine::GameObject* play = title ? title->gameObject().FindChild("Play") : nullptr;
    if (!play) return false;
    run.TapOn(*play);
    return run.host().RunUntil([] { return GameRun::Find<LevelBoard>() && ModLoad::Ins->Empty(); }, 2) &&
           run.host().RunUntil([] { return GameRun::Top<LevelBoard>() || GameRun::Top<DailySignDialog>(); }, 1);
  }

  static LevelBoard* Map() { return GameRun::Find<LevelBoard>(); }
  static engine::GameObject* MapButton(const char* name) {
    LevelBoard* map = Map();
    return map ? map->gameObject().FindChild(std::string("Left/") + name) : nullptr;
  }
  static bool MapDot(const char* name) {
    engine::GameObject* button = MapButton(name);
    engine::GameObject* dot = button ? button->FindChild("Dot") : nullptr;
    return dot && dot->activeInHierarchy();
  }

  // Taps the node at path below the screen's object; it must be shown.
  static void Tap(GameRun& run, engine::Component* screen, const std::string& path) {
    ASSERT_NE(screen, nullptr);
    engine::GameObject* node = path.empty() ? &screen->gameObject() : screen->gameObject().FindChild(path);
    ASSERT_NE(node, nullptr) << path;
    ASSERT_TRUE(node->activeInHierarchy()) << path;
    run.TapOn(*node);
  }
  static void TapMap(GameRun& run, const char* button) {
    engine::GameObject* node = MapButton(button);
    ASSERT_NE(node, nullptr) << button;
    ASSERT_TRUE(node->activeInHierarchy()) << button;
    run.TapOn(*node);
  }

  static std::string TipText() {
    return CommonTip::Ins && CommonTip::Ins->Content ? CommonTip::Ins->Content->text : "";
  }
  static bool TipShown() { return CommonTip::Ins && CommonTip::Ins->gameObject().activeSelf(); }
  // Hides the toast, so the next one is seen as new.
  static void ClearTip() {
    if (CommonTip::Ins) CommonTip::Ins->gameObject().SetActive(false);
  }

  // "show" or "hide": the last banner call the host heard ("" when none).
  static std::string LastBanner(const ScriptedNativeHost& host) {
    const auto& calls = host.calls();
    for (auto it = calls.rbegin(); it != calls.rend(); ++it) {
      if (it->method == "showBannerAds") return "show";
      if (it->method == "hideBannerAds") return "hide";
    }
    return "";
  }

  static GameClient::DailySignModule& Sign() { return *GameClient::Client::Ins->Sign; }
  static GameClient::LuckyTurnModule& Turn() { return *GameClient::Client::Ins->LuckyTurn; }

  // The module's entry of the save file as written last.
  static ZynPlugin::Data::Json::JObjectPtr SavedEntry(const DataDir& data, const char* key) {
    std::ifstream in(data.save(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ZynPlugin::Data::Json::JObjectPtr doc = ZynPlugin::Data::Json::JObject::Parse(text);
    return doc ? (*doc)[key]->GetObject() : nullptr;
  }
};

}  // namespace GameUI::Testing
