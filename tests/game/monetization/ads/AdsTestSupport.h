#pragma once
// A run of the game with the ads module and the scripted native host: the host answers "init" at once
// and, when told, rewarded videos and interstitials; the helpers read the save document and tap the
// screens.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "game/client/json/Json.h"
#include "game/monetization/ads/AdsModule.h"
#include "game/services/native/NativeModule.h"
#include "game/services/native/testing/ScriptedNativeHost.h"
#include "game/ui/Widgets.h"
#include "tests/game/ui/UiTestSupport.h"

namespace GameClient::Testing {

using GameUI::Testing::DataDir;
using GameUI::Testing::GameRun;
using GameUI::Testing::RunDef;
using namespace ZynPlugin::Data::Json;

// 2026-01-01 10:00:00 of the local clock.
inline constexpr double kMorning = 1767225600 + 10 * 3600;
// The wall-clock second of 2026-01-01 23:59:59.
inline constexpr std::int64_t kEndOfFirstDay = 1767225600 + 86400 - 1;

class AdsTest : public GameUI::Testing::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    NativeModule::ResetForNewProcess();
    NativeModule::Install();
    AdsModule::Install();
  }
  void TearDown() override {
    AdsModule::Uninstall();
    NativeModule::ResetForNewProcess();
    UiTest::TearDown();
  }

  // A run on data, with the scripted host answering "init" at once; not booted yet.
  struct Run {
    explicit Run(const DataDir& data, double clock = kMorning,
                 engine::DeviceLanguage language = engine::DeviceLanguage::English,
                 GameUI::Testing::Art art = GameUI::Testing::Art::Map)
        : game({.language = language, .art = art, .data = &data, .clock = clock}) {
      host = ScriptedNativeHost::InstallOn(game.engine());
      host->Answer("init", {.content = R"({"Config":{"TypeName":"desktop"}})"});
    }
    bool Boot() { return game.Boot(); }
    // Videos (and interstitials) are ready, and every one started ends with this finish answer.
    void VideosEnd(const std::string& finish) {
      host->Returns("isVideoAdsReady", true);
      host->Answer("showVideoAds", {.content = finish});
      host->Answer("showVideoAds", {.content = R"({"Status":true})", .idArgument = 1});
    }
    AdsModule& ads() { return *Client::Ins->Ads; }
    GameModule& progress() { return game.game(); }
    // The answers arrive on the next frame.
    void Deliver() { game.host().Step(2); }

    GameRun game;
    std::shared_ptr<ScriptedNativeHost> host;
  };

  // The document on disk, or an empty object.
  static JObjectPtr SavedDocument(const DataDir& data) {
    std::ifstream in(data.save(), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return JObject::OptParse(text, JObject::New());
  }
  static JObjectPtr SavedAds(const DataDir& data) { return (*SavedDocument(data))["Ads"]->OptObject(); }

  static void WriteSave(const DataDir& data, const std::string& text) {
    std::ofstream out(data.save(), std::ios::binary | std::ios::trunc);
    out << text;
  }

  static std::string TipText() {
    return GameUI::CommonTip::Ins && GameUI::CommonTip::Ins->Content ? GameUI::CommonTip::Ins->Content->text : "";
  }
  static bool TipShown() { return GameUI::CommonTip::Ins && GameUI::CommonTip::Ins->gameObject().activeSelf(); }
  static void HideTip() {
    if (GameUI::CommonTip::Ins) GameUI::CommonTip::Ins->gameObject().SetActive(false);
  }

  // Taps the node at path below the screen's object.
  template <class Screen>
  static void Tap(GameRun& run, Screen* screen, const std::string& path) {
    ASSERT_NE(screen, nullptr);
    engine::GameObject* node = screen->gameObject().FindChild(path);
    ASSERT_NE(node, nullptr) << path;
    ASSERT_TRUE(node->activeInHierarchy()) << path;
    run.TapOn(*node);
  }
};

}  // namespace GameClient::Testing
