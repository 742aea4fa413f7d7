// The desktop host behind the real bridge in the real headless game: its configuration, every method's
// desktop answer, the clipboard notice and the quit confirmation that saves the game.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/Clipboard.h"
#include "game/services/native/NativeBridge.h"
#include "game/services/native/NativeModule.h"
#include "host/DesktopHost.h"
#include "host/DeviceIdentity.h"
#include "host/HostOverlay.h"
#include "tests/game/ui/UiTestSupport.h"
#include "tests/host/HostTestSupport.h"

namespace host {
namespace {

using GameClient::NativeArgs;
using GameClient::NativeModule;
using GameClient::NativeValue;
using GameUI::Testing::Art;
using GameUI::Testing::DataDir;
using GameUI::Testing::GameRun;
using namespace ZynPlugin::Data::Json;
namespace fs = std::filesystem;

constexpr const char* kMachine = "0123456789abcdef0123456789abcdef";

class DesktopHostTest : public GameUI::Testing::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    NativeModule::ResetForNewProcess();
    NativeModule::Install();
    testing::Write(machine_ / "machine-id", std::string(kMachine) + "\n");
  }
  void TearDown() override {
    NativeModule::ResetForNewProcess();
    UiTest::TearDown();
  }

  // The host with a machine id of the test's and a browser that only notes what it was asked.
  std::shared_ptr<DesktopHost> Install(GameRun& run, DesktopHostDef def = {}) {
    if (def.machineIdFiles.empty()) def.machineIdFiles = {machine_ / "machine-id"};
    def.spawner = [this](const std::vector<std::string>& argv) {
      spawned_.push_back(argv);
      return true;
    };
    return InstallDesktopHost(run.engine(), std::move(def));
  }

  static NativeModule& Native() { return *GameClient::Client::Ins->Native; }
  static HostOverlay* Overlay(GameRun& run) { return HostOverlay::Ensure(run.engine()); }

  // The "Gems" of the save document on disk, or -1.
  static int SavedGems(const DataDir& data) {
    JObjectPtr doc = JObject::OptParse(testing::Read(data.save()));
    return (*doc)["Game"]->OptObject()->operator[]("Gems")->OptInt(-1);
  }

  testing::Folder machine_;
  std::vector<std::vector<std::string>> spawned_;
};

TEST_F(DesktopHostTest, StartUpAppliesTheConfigurationOfHostJson) {
  DataDir data;
  testing::Write(data.path() / "host.json", R"({"TypeName":"desk-test","UseLumo":true,"LumoAppID":"L-7",
                                               "SupportPay":true,"TallyAppID":"T-3"})");
  GameRun run({.data = &data});
  Install(run);
  ASSERT_TRUE(run.Boot());
  const GameClient::ClientConfig& config = GameClient::Client::Ins->Config;
  EXPECT_EQ(config.TypeName, "desk-test");
  EXPECT_TRUE(config.UseLumo);
  EXPECT_EQ(config.LumoAppID, "L-7");
  EXPECT_TRUE(config.SupportPay);
  EXPECT_TRUE(config.SupportQuit);
  EXPECT_EQ(GameClient::Client::Ins->LoginData, nullptr);
  EXPECT_EQ(Native().GetTallyAppID(), "T-3");
  EXPECT_TRUE(run.host().log().Contains("[Native]Native configuration applied: TypeName=desk-test"));
}

TEST_F(DesktopHostTest, AFirstRunWritesHostJsonAndADamagedOneStillBoots) {
  {
    DataDir data;
    GameRun run({.data = &data});
    Install(run);
    ASSERT_TRUE(run.Boot());
    EXPECT_TRUE(fs::exists(data.path() / "host.json"));
    EXPECT_EQ(GameClient::Client::Ins->Config.TypeName, "desktop");
  }
  DataDir data;
  testing::Write(data.path() / "host.json", "{\"TypeName\": \"desk");
  GameRun run({.data = &data});
  Install(run);
  ASSERT_TRUE(run.Boot());
  EXPECT_EQ(GameClient::Client::Ins->Config.TypeName, "desktop");
  EXPECT_TRUE(run.host().log().Contains(engine::LogLevel::Warning, "host.json cannot be used"));
  EXPECT_EQ(testing::Read(data.path() / "host.json"), "{\"TypeName\": \"desk");
}

TEST_F(DesktopHostTest, TheDeviceQueriesAnswerForTheDesktop) {
  DataDir data;
  GameRun run({.data = &data});
  Install(run, {.applicationId = "fizz-test"});
  ASSERT_TRUE(run.Boot());
  EXPECT_EQ(Native().GetChannelName(), "desktop");
  EXPECT_EQ(Native().GetPkgType(), "linux");
  EXPECT_EQ(Native().GetDeviceID(), AppSpecificDeviceId(kMachine, "fizz-test"));
  JObjectPtr info = Native().GetDeviceInfo();
  EXPECT_TRUE(info->ContainsKey("Kernel"));
  EXPECT_TRUE(info->ContainsKey("Locale"));
  EXPECT_EQ((*info)["ScreenWidth"]->OptInt(0), run.host().renderer().width());
  EXPECT_GT((*info)["RAM"]->OptLong(0), 0);
}

TEST_F(DesktopHostTest, WithoutAMachineIdTheGameUsesItsOwnInstallationId) {
  DataDir data;
  GameRun run({.data = &data});
  Install(run, {.machineIdFiles = {machine_ / "missing"}});
  ASSERT_TRUE(run.Boot());
  EXPECT_EQ(Native().GetDeviceID(), run.platform().deviceId());
}

TEST_F(DesktopHostTest, PagesOpenInTheBrowserWhenTheyAreWebAddresses) {
  DataDir data;
  GameRun run({.data = &data});
  Install(run);
  ASSERT_TRUE(run.Boot());
  Native().OpenNativeView("https://fizzblast.example/faq?a=1&b=2");
  ASSERT_EQ(spawned_.size(), 1u);
  EXPECT_EQ(spawned_[0], (std::vector<std::string>{"xdg-open", "https://fizzblast.example/faq?a=1&b=2"}));
  for (const char* refused : {"file:///etc/passwd", "javascript:alert(1)", "-x https://a", ""}) {
    Native().OpenNativeView(refused);
  }
  EXPECT_EQ(spawned_.size(), 1u);
}

TEST_F(DesktopHostTest, SharingCopiesTheTextAndAddressAndSaysSo) {
  DataDir data;
  GameRun run({.data = &data});
  Install(run);
  ASSERT_TRUE(run.Boot());
  Native().Share("Fizz Blast is a classic free bubble game!", "", "https://s.fizzblast.example/play");
  EXPECT_EQ(engine::ClipboardText(), "Fizz Blast is a classic free bubble game! https://s.fizzblast.example/play");
  ASSERT_TRUE(Overlay(run)->noticeShown());
  EXPECT_EQ(Overlay(run)->noticeText(), "Copied to the clipboard");
  run.host().RunFor(1.0f);
  EXPECT_TRUE(Overlay(run)->noticeShown());
  run.host().RunFor(1.2f);
  EXPECT_FALSE(Overlay(run)->noticeShown());
  Native().Share("", "/no/such/picture.png", "https://s.fizzblast.example/play");
  EXPECT_EQ(engine::ClipboardText(), "https://s.fizzblast.example/play");
}

TEST_F(DesktopHostTest, WhatTheDesktopLacksIsAnsweredAsNotAvailable) {
  DataDir data;
  GameRun run({.data = &data});
  Install(run);
  ASSERT_TRUE(run.Boot());
  std::vector<std::string> heard;
  auto note = [&heard](const char* what) {
    return [&heard, what](const JObjectPtr& answer) { heard.push_back(std::string(what) + ":" + (answer ? answer->ToString() : "null")); };
  };
  EXPECT_FALSE(Native().IsVideoAdsReady("default"));
  Native().ShowVideoAds("default", note("video start"), note("video finish"));
  Native().ShowInterAds("pause", note("inter start"), note("inter finish"));
  Native().Order(JObject::New(), note("order"));
  Native().Restore(JObject::New(), note("restore"));
  Native().Login(nullptr, note("login"));
  EXPECT_TRUE(heard.empty());  // heard on the next frame
  run.host().Step();
  EXPECT_EQ(heard, (std::vector<std::string>{"video finish:{\"Status\":false}", "inter finish:{\"Status\":false}",
                                             "order:null", "restore:null", "login:null"}));
}

TEST_F(DesktopHostTest, AcceptedMethodsAreLoggedOnceEach) {
  DataDir data;
  GameRun run({.data = &data});
  Install(run);
  ASSERT_TRUE(run.Boot());
  engine::LogCapture log;
  for (int round = 0; round < 3; ++round) {
    Native().InitLeaderboard();
    Native().ShowLeaderboard("stars");
    Native().ReportLeaderboard("stars", 12);
    Native().Vibrator(100, 50);
    Native().Review();
    Native().Logout();
    Native().OpenUserCenter();
  }
  run.host().Step();
  EXPECT_EQ(log.entries().size(), 7u);
  EXPECT_EQ(log.Count(engine::LogLevel::Error) + log.Count(engine::LogLevel::Exception), 0u);
}

TEST_F(DesktopHostTest, UnknownMethodsAndWrongArgumentsAreIgnoredWithOneLine) {
  DataDir data;
  GameRun run({.data = &data});
  auto host = Install(run);
  ASSERT_TRUE(run.Boot());
  struct Case {
    const char* name;
    std::string method;
    NativeArgs args;
  };
  const std::vector<Case> cases = {
      {"unknown", "teleport", {}},
      {"a noisy name", std::string("\x01\x02zzz\n", 6) + std::string(200, 'q'), {std::string("x")}},
      {"too few", "share", {std::string("only text")}},
      {"wrong kind", "vibrator", {std::string("200"), std::int32_t{5}}},
      {"a long for an int", "init", {std::int64_t{1}}},
  };
  for (const Case& c : cases) {
    engine::LogCapture log;
    for (int i = 0; i < 3; ++i) {
      NativeValue value = host->Call(c.method, c.args);
      EXPECT_TRUE(std::holds_alternative<std::monostate>(value)) << c.name;
    }
    EXPECT_EQ(log.entries().size(), 1u) << c.name;
  }
  run.host().Step();
  EXPECT_TRUE(GameClient::Client::IsInited());
}

TEST_F(DesktopHostTest, TheBackKeyAsksBeforeLeavingAndYesSavesTheGame) {
  DataDir data;
  GameRun run({.data = &data});
  Install(run);
  ASSERT_TRUE(run.Boot());
  HostOverlay* overlay = Overlay(run);

  // Escape on the title: the host asks; No closes the question and the game goes on.
  run.host().PressKey(engine::Key::Escape);
  run.host().Step();
  ASSERT_TRUE(overlay->quitConfirmationShown());
  EXPECT_EQ(overlay->quitTitle(), "Leave the game?");
  run.TapOn(*overlay->noButton());
  EXPECT_FALSE(overlay->quitConfirmationShown());
  EXPECT_FALSE(run.engine().quitRequested());

  // The back key answers No too.
  run.host().PressKey(engine::Key::Escape);
  run.host().Step();
  ASSERT_TRUE(overlay->quitConfirmationShown());
  run.host().PressKey(engine::Key::Escape);
  run.host().Step();
  EXPECT_FALSE(overlay->quitConfirmationShown());
  EXPECT_FALSE(run.engine().quitRequested());

  // Yes: what changed since the last save is on disk, and the frame loop is asked to end.
  run.host().PressKey(engine::Key::Escape);
  run.host().Step();
  ASSERT_TRUE(overlay->quitConfirmationShown());
  run.game().Gems = 777;
  ASSERT_NE(SavedGems(data), 777);
  run.TapOn(*overlay->yesButton());
  EXPECT_EQ(SavedGems(data), 777);
  EXPECT_TRUE(run.engine().quitRequested());
  EXPECT_FALSE(overlay->quitConfirmationShown());
}

TEST_F(DesktopHostTest, TheQuestionCoversTheGameAndTakesItsTouches) {
  DataDir data;
  GameRun run({.data = &data});
  Install(run);
  ASSERT_TRUE(run.Boot());
  Native().Quit();
  HostOverlay* overlay = Overlay(run);
  ASSERT_TRUE(overlay->quitConfirmationShown());
  // A tap on the title's play button lands on the sheet, not the game.
  GameUI::MainBoard* title = GameRun::Top<GameUI::MainBoard>();
  ASSERT_NE(title, nullptr);
  engine::GameObject* play = title->gameObject().FindChild("Play");
  ASSERT_NE(play, nullptr);
  run.TapOn(*play);
  run.host().Step(30);
  EXPECT_NE(GameRun::Top<GameUI::MainBoard>(), nullptr);
  EXPECT_TRUE(overlay->quitConfirmationShown());
  // A second quit while it is up changes nothing.
  Native().Quit();
  EXPECT_TRUE(overlay->quitConfirmationShown());
}

TEST_F(DesktopHostTest, WithoutTheQuitSwitchTheHostLeavesWithoutAsking) {
  DataDir data;
  testing::Write(data.path() / "host.json", R"({"SupportQuit":false})");
  GameRun run({.data = &data});
  Install(run);
  ASSERT_TRUE(run.Boot());
  run.game().Gems = 555;
  Native().Quit();
  EXPECT_FALSE(Overlay(run)->quitConfirmationShown());
  EXPECT_TRUE(run.engine().quitRequested());
  EXPECT_EQ(SavedGems(data), 555);
}

TEST_F(DesktopHostTest, ScreenshotsOfTheQuitConfirmation) {
  FIZZ_SKIP_WITHOUT_SHOTS();
  for (const GameUI::Testing::ShotLanguage& language : GameUI::Testing::kShotLanguages) {
    DataDir data;
    GameRun run({.language = language.device, .art = Art::All, .data = &data});
    Install(run);
    ASSERT_TRUE(run.Boot());
    Native().Quit();
    run.host().Step();
    ASSERT_TRUE(run.Shot(fs::path(GameUI::Testing::ShotsFolder()) / ("QuitConfirmation_" + std::string(language.name) + ".png")));
    Native().Share("Fizz!", "", "https://s.fizzblast.example/play");
    run.TapOn(*Overlay(run)->noButton());
    ASSERT_TRUE(run.Shot(fs::path(GameUI::Testing::ShotsFolder()) / ("ShareNotice_" + std::string(language.name) + ".png")));
  }
}

}  // namespace
}  // namespace host
