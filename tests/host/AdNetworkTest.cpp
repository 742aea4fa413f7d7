// The desktop's ad network behind the real bridge in the headless game, tapped like a player: the
// banner strip and the room the screen fit keeps for it, the interstitial's late close button, the
// rewarded video's countdown, its question and its answers, the fill model of host.json, native and
// floating ads in their rectangles, and the game paused while a full-window ad shows.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "game/board/CameraSize.h"
#include "game/monetization/ads/AdsModule.h"
#include "game/monetization/ads/UnlockLevelsDialog.h"
#include "game/services/native/NativeModule.h"
#include "game/ui/LevelBoard.h"
#include "game/ui/MenuPlay.h"
#include "game/ui/ScreenFit.h"
#include "host/AdNetwork.h"
#include "host/DesktopHost.h"
#include "tests/game/ui/UiTestSupport.h"
#include "tests/host/HostTestSupport.h"

namespace host {
namespace {

using GameClient::AdsModule;
using GameClient::NativeModule;
using GameUI::Testing::Art;
using GameUI::Testing::DataDir;
using GameUI::Testing::GameRun;
using namespace ZynPlugin::Data::Json;
namespace fs = std::filesystem;

// Each text is split at the bars into left, top, width and height. In the row "-0.5|0|1|1.5" the
// rectangle runs from -0.5 to 0.5 across, so the clip keeps 0 to 0.5 and the width shrinks to 0.5,
// while the height of 1.5 is cut to 1.
TEST(AdRectangleTest, FourFractionsFromTheTopLeftAreClippedToTheWindow) {
  struct Case {
    const char* text;
    // Empty where the text must be refused: too few or too many parts, letters, a width of zero,
    // nan, a number beyond float's range such as 1e40, and hexadecimal. Spaces around a number are
    // allowed.
    std::optional<engine::Rect> rect;
  };
  const Case cases[] = {
      {"0|0|1|1", engine::Rect{0, 0, 1, 1}},
      {"0.25|0.5|0.5|0.25", engine::Rect{0.25f, 0.5f, 0.5f, 0.25f}},
      {" 0.1 | 0.2 | 0.3 | 0.4 ", engine::Rect{0.1f, 0.2f, 0.3f, 0.4f}},
      {"-0.5|0|1|1.5", engine::Rect{0, 0, 0.5f, 1}},
      {"", std::nullopt},
      {"0|0|1", std::nullopt},
      {"0|0|1|1|1", std::nullopt},
      {"a|b|c|d", std::nullopt},
      {"0|0|0|1", std::nullopt},
      {"nan|0|1|1", std::nullopt},
      {"1e40|0|1|1", std::nullopt},
      {"0x1|0|1|1", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::optional<engine::Rect> r = ParseAdRectangle(c.text);
    // Must be an ASSERT: once both agree and r holds a value, c.rect holds one too, so the
    // dereferences below are valid.
    ASSERT_EQ(r.has_value(), c.rect.has_value());
    if (!r) continue;
    EXPECT_FLOAT_EQ(r->x, c.rect->x);
    EXPECT_FLOAT_EQ(r->y, c.rect->y);
    EXPECT_FLOAT_EQ(r->w, c.rect->w);
    EXPECT_FLOAT_EQ(r->h, c.rect->h);
  }
}

// The inventory has no clock of its own: the caller passes the time to each call, so the test can
// jump through seconds without waiting.
TEST(AdInventoryTest, AnAdIsReadyOneLoadAfterTheStartAndAgainOneLoadAfterItWasShown) {
  std::minstd_rand random(1);
  AdInventory inventory;
  // The first number is the share of loads that fill, the second the seconds a load takes. With a
  // load started at 10, the ad is there from 10 + 2 = 12 and not at 11.99.
  const AdFill fill{1.0, 2.0};
  EXPECT_FALSE(inventory.Ready(100, fill, random));  // not started
  inventory.StartLoading(10);
  EXPECT_FALSE(inventory.Ready(11.99, fill, random));
  EXPECT_TRUE(inventory.Ready(12, fill, random));
  // An ad that has loaded does not run out by waiting; it stays ready until it is consumed.
  EXPECT_TRUE(inventory.Ready(50, fill, random));
  // Consuming empties the slot but starts no load, so even 10 s later nothing is ready. The next
  // load counts from its own start: 61 + 2 = 63.
  inventory.Consume();
  EXPECT_FALSE(inventory.Ready(60, fill, random));  // nothing loads while the ad shows
  inventory.StartLoading(61);
  EXPECT_FALSE(inventory.Ready(62.5, fill, random));
  EXPECT_TRUE(inventory.Ready(63, fill, random));
}

TEST(AdInventoryTest, TheFillRateDecidesEachLoad) {
  std::minstd_rand random(7);
  AdInventory never;
  never.StartLoading(0);
  // With a fill rate of 0, even a time 500,000 loads later finds no ad, and the inventory is still
  // loading because a load without a fill is followed by another.
  EXPECT_FALSE(never.Ready(1e6, {0.0, 2.0}, random));
  EXPECT_TRUE(never.loading());

  // Half the loads fill: of many first loads about half, and a load that did not fill tries again.
  int filledFirst = 0;
  int filledBySixth = 0;
  // Loads end at 2, 4, 6, 8, 10 and 12 s, so asking at 12 covers six tries. About 500 of 1000
  // should fill at the first and 1 - 0.5^6, about 98.4 %, by the sixth, or 984. The limits of 430,
  // 570 and 960 leave more than four standard deviations on each side. An inventory that filled at
  // 2 s is still ready at 12 and counts in both.
  for (int i = 0; i < 1000; ++i) {
    AdInventory inventory;
    inventory.StartLoading(0);
    if (inventory.Ready(2, {0.5, 2.0}, random)) ++filledFirst;
    if (inventory.Ready(12, {0.5, 2.0}, random)) ++filledBySixth;
  }
  EXPECT_GT(filledFirst, 430);
  EXPECT_LT(filledFirst, 570);
  EXPECT_GT(filledBySixth, 960);
}

// Fixture that puts the ad and native modules in place around each test and collects the answers
// the game gets from them. A test builds a GameRun, calls Install on it, then boots, and after
// that drives the ads through Native() and looks at them through Network().
class AdNetworkTest : public GameUI::Testing::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // The reset comes before the install, and TearDown resets again after removing the ads module,
    // so that neither an earlier test nor this one hands its native module on.
    NativeModule::ResetForNewProcess();
    NativeModule::Install();
    AdsModule::Install();
    testing::Write(machine_ / "machine-id", "0123456789abcdef0123456789abcdef\n");
  }
  void TearDown() override {
    AdsModule::Uninstall();
    NativeModule::ResetForNewProcess();
    UiTest::TearDown();
  }

  // Call it after the GameRun exists and before Boot, as the tests here do. The host is given only
  // the test's own machine id file, and a spawner that reports success without starting a process.
  std::shared_ptr<DesktopHost> Install(GameRun& run) {
    DesktopHostDef def;
    def.machineIdFiles = {machine_ / "machine-id"};
    def.spawner = [](const std::vector<std::string>&) { return true; };
    return InstallDesktopHost(run.engine(), std::move(def));
  }

  // Goes through the live client, so it can only be used while a run is booted.
  static NativeModule& Native() { return *GameClient::Client::Ins->Native; }
  static AdNetwork& Network() {
    AdNetwork* network = AdNetwork::Live();
    EXPECT_NE(network, nullptr);
    return *network;
  }

  // Boots and waits until the networks have their first ads (2 s after start-up by default).
  static bool BootReady(GameRun& run) {
    if (!run.Boot()) return false;
    // The limit of 3 s leaves one second beyond the default load of 2 s. A run whose ads never
    // fill returns false here, so such tests call Boot themselves.
    return run.host().RunUntil([] { return AdNetwork::Live() && AdNetwork::Live()->IsVideoReady(); }, 3);
  }

  // The answers the game heard, as "what:content".
  NativeModule::Callback Note(const char* what) {
    // The lambda keeps the fixture and the bare pointer to the label, not a copy of its text, so
    // both must live as long as the callback; the tests pass literals. An entry reads
    // start:{"Status":true}, or start:null for an answer without an object.
    return [this, what](const JObjectPtr& answer) {
      heard_.push_back(std::string(what) + ":" + (answer ? answer->ToString() : "null"));
    };
  }

  // A missing object gives an empty rectangle instead of a crash, so the comparison that follows
  // fails and names the spot. The vertical coordinate counts from the bottom of the window.
  static engine::Rect ScreenRectOf(engine::GameObject* object) {
    return object ? object->GetComponent<engine::RectTransform>()->ScreenRect() : engine::Rect{};
  }

  testing::Folder machine_;
  // In order of arrival and shared by the whole test, so a test that shows a second ad clears it
  // first to compare only the new answers.
  std::vector<std::string> heard_;
};

TEST_F(AdNetworkTest, TheBannerRunsAlongTheBottomAndTheGameIsLaidOutAboveIt) {
  DataDir data;
  GameRun run({.data = &data});
  Install(run);
  ASSERT_TRUE(run.Boot());
  run.host().Step(2);
  ASSERT_TRUE(Network().bannerShown());
  const float width = static_cast<float>(run.host().renderer().width());
  const float height = static_cast<float>(run.host().renderer().height());
  const float strip = AdNetwork::BannerHeight({width, height});
  EXPECT_EQ(strip, 84);  // 540 x 960
  // The rectangles are read directly below without another frame, so the layout is brought up to
  // date by hand.
  run.ui().UpdateLayout();
  const engine::Rect banner = ScreenRectOf(Network().bannerObject());
  EXPECT_NEAR(banner.x, 0, 0.5);
  EXPECT_NEAR(banner.y, 0, 0.5);
  EXPECT_NEAR(banner.w, width, 0.5);
  EXPECT_NEAR(banner.h, strip, 0.5);
  // The interface's safe area starts on the strip's top edge, and so does everything of the title.
  const engine::Rect safe = UI::ScreenFit::Ins->SafeArea->ScreenRect();
  EXPECT_NEAR(safe.y, strip, 0.5);
  EXPECT_NEAR(safe.y + safe.h, height, 0.5);
  GameUI::MainBoard* title = GameRun::Top<GameUI::MainBoard>();
  ASSERT_NE(title, nullptr);
  for (const char* part : {"Play", "Logo", "Pets", "AdContent"}) {
    // Half a pixel of slack for rounding. A part that was not found has y = 0 and fails here as
    // well.
    EXPECT_GE(ScreenRectOf(title->gameObject().FindChild(part)).y, strip - 0.5f) << part;
  }
  // The level's camera keeps the field above the strip.
  EXPECT_FLOAT_EQ(CameraSize::ReservedBottom(), strip / height);

  // The map hides the banner and gives the room back.
  run.TapOn(*title->gameObject().FindChild("Play"));
  ASSERT_TRUE(run.host().RunUntil([] { return GameRun::Find<GameUI::LevelBoard>() != nullptr; }, 2));
  EXPECT_FALSE(Network().bannerShown());
  run.ui().UpdateLayout();
  EXPECT_NEAR(UI::ScreenFit::Ins->SafeArea->ScreenRect().y, 0, 0.5);
  EXPECT_FLOAT_EQ(CameraSize::ReservedBottom(), 0);
}

TEST_F(AdNetworkTest, ARunThatEndsWithTheBannerUpLeavesNoReserveBehind) {
  {
    // The inner block ends the run before the checks after it. The reserve and the safe area hook
    // are static, so what a finished run left in them would shift the layout of the next run in
    // the same process.
    DataDir data;
    GameRun run({.data = &data});
    Install(run);
    ASSERT_TRUE(run.Boot());
    ASSERT_TRUE(Network().bannerShown());
    ASSERT_GT(CameraSize::ReservedBottom(), 0);
  }
  EXPECT_EQ(AdNetwork::Live(), nullptr);
  EXPECT_EQ(CameraSize::ReservedBottom(), 0);
  EXPECT_FALSE(UI::ScreenFit::PlatformSafeArea);
}

TEST_F(AdNetworkTest, AnInterstitialCoversTheGamePausesItAndCanBeClosedAfterThreeSeconds) {
  DataDir data;
  GameRun run({.data = &data});
  Install(run);
  ASSERT_TRUE(BootReady(run));
  // Something of the game's is playing.
  auto* music = run.engine().CreateObject("Music")->AddComponent<engine::AudioSource>();
  music->SetClip(run.engine().GetSystem<engine::Audio>()->LoadClip(
      (GameUI::Testing::Resources() / "Audio" / "Music_Menu.wav").string()));
  music->SetLoop(true);
  music->Play();
  ASSERT_TRUE(music->isPlaying());

  Native().ShowInterAds("pause", Note("start"), Note("finish"));
  run.host().Step();
  ASSERT_EQ(Network().fullWindow(), AdNetwork::FullWindow::Interstitial);
  // Only the start is answered so far; the finish is held back until the player closes the ad.
  EXPECT_EQ(heard_, (std::vector<std::string>{"start:{\"Status\":true}"}));
  // The game's time stands still, yet the close button below still appears after three seconds, so
  // the ad has to count in unscaled time.
  EXPECT_EQ(run.engine().time().timeScale, 0);
  EXPECT_TRUE(music->isPaused());
  // The ad's own sound plays instead.
  auto adSoundPlaying = [&run] {
    for (const engine::AudioVoice& voice : run.engine().GetSystem<engine::Audio>()->voices()) {
      // Paused voices are skipped, so only what can be heard counts, and the jingle is recognised
      // by the end of its path.
      if (!voice.paused && voice.clip && voice.clip->path().ends_with("ad_jingle.wav")) return true;
    }
    return false;
  };
  EXPECT_TRUE(adSoundPlaying());
  EXPECT_FALSE(Network().closeButton()->activeInHierarchy());
  // A tap on the title's play button lands on the ad.
  GameUI::MainBoard* title = GameRun::Top<GameUI::MainBoard>();
  // The tap goes to the place of the title's button, which the ad covers. The ten frames after it
  // would give the map time to open if the tap had gone through.
  run.TapOn(*title->gameObject().FindChild("Play"));
  run.host().Step(10);
  EXPECT_NE(GameRun::Top<GameUI::MainBoard>(), nullptr);
  EXPECT_EQ(GameRun::Find<GameUI::LevelBoard>(), nullptr);
  // The back key cannot close it yet either.
  run.host().PressKey(engine::Key::Escape);
  run.host().Step(2);
  EXPECT_EQ(Network().fullWindow(), AdNetwork::FullWindow::Interstitial);

  // The ad has already been up for the frames stepped above. With 2.5 s more it is still short of
  // 3 s; the next 0.5 s together with those frames passes it. More than half a second of extra
  // frames above would break the first check.
  run.host().RunFor(2.5f);
  EXPECT_FALSE(Network().closeButton()->activeInHierarchy());
  run.host().RunFor(0.5f);
  ASSERT_TRUE(Network().closeButton()->activeInHierarchy());
  run.TapOn(*Network().closeButton());
  EXPECT_EQ(Network().fullWindow(), AdNetwork::FullWindow::None);
  EXPECT_EQ(run.engine().time().timeScale, 1);
  EXPECT_TRUE(music->isPlaying());
  EXPECT_FALSE(adSoundPlaying());
  EXPECT_EQ(heard_.back(), "finish:{\"Status\":true}");

  // The next ads load from the close on: 2 s.
  EXPECT_FALSE(Native().IsVideoAdsReady(""));
  // Showing an interstitial leaves the video unready too, although it was ready before. 1.9 s
  // after the close is still short of the 2 s load, and 1.9 + 0.15 = 2.05 s is past it.
  run.host().RunFor(1.9f);
  EXPECT_FALSE(Native().IsVideoAdsReady(""));
  run.host().RunFor(0.15f);
  EXPECT_TRUE(Native().IsVideoAdsReady(""));
}

TEST_F(AdNetworkTest, AVideoWatchedToTheEndEarnsTheRewardAndOneLeftEarlyDoesNot) {
  DataDir data;
  GameRun run({.data = &data});
  Install(run);
  ASSERT_TRUE(BootReady(run));
  Native().ShowVideoAds("default", Note("start"), Note("finish"));
  run.host().Step();
  ASSERT_EQ(Network().fullWindow(), AdNetwork::FullWindow::Video);
  EXPECT_EQ(Network().countdownText(), "Reward in 15 s");
  EXPECT_EQ(run.engine().time().timeScale, 0);

  // Five seconds in: a third of the way; close asks first, and the countdown waits for the answer.
  run.host().RunFor(5);
  // 15 - 5 = 10 s remain, and 5 / 15 of the bar is filled.
  EXPECT_EQ(Network().countdownText(), "Reward in 10 s");
  EXPECT_NEAR(Network().progress(), 1.0f / 3, 0.01);
  ASSERT_TRUE(Network().closeButton()->activeInHierarchy());
  run.TapOn(*Network().closeButton());
  ASSERT_TRUE(Network().leaveQuestionShown());
  // Three seconds pass with the question open and the text stays at 10 s, so the later 10 s are
  // enough to finish the video.
  run.host().RunFor(3);
  EXPECT_EQ(Network().countdownText(), "Reward in 10 s");
  run.TapOn(*Network().keepWatchingButton());
  EXPECT_FALSE(Network().leaveQuestionShown());
  // The back key asks too, and a second press keeps watching.
  run.host().PressKey(engine::Key::Escape);
  run.host().Step();
  EXPECT_TRUE(Network().leaveQuestionShown());
  run.host().PressKey(engine::Key::Escape);
  run.host().Step();
  EXPECT_FALSE(Network().leaveQuestionShown());
  EXPECT_EQ(Network().fullWindow(), AdNetwork::FullWindow::Video);

  run.host().RunFor(10);
  EXPECT_EQ(Network().countdownText(), "Reward earned!");
  EXPECT_FLOAT_EQ(Network().progress(), 1);
  // Reaching the end of the countdown does not yet tell the game anything; the finish with its
  // reward goes out when the ad is closed.
  EXPECT_EQ(heard_, (std::vector<std::string>{"start:{\"Status\":true}"}));
  run.TapOn(*Network().closeButton());
  // Once the reward is earned, the same button closes at once instead of asking.
  EXPECT_FALSE(Network().leaveQuestionShown());
  EXPECT_EQ(Network().fullWindow(), AdNetwork::FullWindow::None);
  EXPECT_EQ(run.engine().time().timeScale, 1);
  EXPECT_EQ(heard_.back(), "finish:{\"Status\":true}");

  // Left early: no reward.
  run.host().RunFor(2.1f);
  // The 2.1 s above let the next video load, counted from the close of the first.
  heard_.clear();
  Native().ShowVideoAds("default", Note("start"), Note("finish"));
  // One second short of the full 15 s, to show that nearly watching it all still earns nothing.
  run.host().RunFor(14);
  run.TapOn(*Network().closeButton());
  ASSERT_TRUE(Network().leaveQuestionShown());
  EXPECT_EQ(Network().countdownText(), "Reward in 1 s");
  run.TapOn(*Network().leaveButton());
  EXPECT_EQ(Network().fullWindow(), AdNetwork::FullWindow::None);
  // Both answers come for a video left early: its start succeeded, and only the Status of the
  // finish tells the game to withhold the reward.
  EXPECT_EQ(heard_, (std::vector<std::string>{"start:{\"Status\":true}", "finish:{\"Status\":false}"}));
}

TEST_F(AdNetworkTest, HostJsonsFillModelDecidesWhenAVideoIsReady) {
  struct Case {
    const char* settings;
    float readyAfter;  // < 0: never
  };
  const Case cases[] = {
      {R"({"AdFillRate":0})", -1},
      {R"({"AdLoadSeconds":5})", 5},
      {R"({})", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    // The cases share one fixture, so the answers of the previous case have to go; the run and its
    // data folder are new each time.
    heard_.clear();
    DataDir data;
    // The file has to be in the folder before the host is installed and the game boots, since the
    // loads begin with that start.
    testing::Write(data.path() / "host.json", c.settings);
    GameRun run({.data = &data});
    Install(run);
    ASSERT_TRUE(run.Boot());
    const double started = run.engine().time().unscaledTime;
    // The 8 s outlast the longest load in the table, 5 s; a case marked never counts as never when
    // nothing came in that time.
    const bool ready = run.host().RunUntil([] { return Native().IsVideoAdsReady(""); }, 8);
    EXPECT_EQ(ready, c.readyAfter >= 0);
    if (ready) {
      EXPECT_NEAR(run.engine().time().unscaledTime - started, c.readyAfter, 1.0);
    }
    if (!ready) {
      // Asked anyway: finished at once, without a reward and without showing anything.
      Native().ShowVideoAds("default", Note("start"), Note("finish"));
      run.host().Step();
      EXPECT_EQ(Network().fullWindow(), AdNetwork::FullWindow::None);
      // There is no start entry: a video that cannot be shown is answered by the finish alone, so
      // the game must not wait for a start.
      EXPECT_EQ(heard_, (std::vector<std::string>{"finish:{\"Status\":false}"}));
    }
  }
}

TEST_F(AdNetworkTest, OneFullWindowAdAtATime) {
  DataDir data;
  GameRun run({.data = &data});
  Install(run);
  ASSERT_TRUE(BootReady(run));
  ASSERT_TRUE(Native().IsVideoAdsReady(""));
  Native().ShowVideoAds("default", Note("video start"), Note("video finish"));
  // Asked for in the same frame, before the video has had a single step. The second request is
  // turned down rather than queued: it gets a failed finish and no start, and the video stays.
  Native().ShowInterAds("pause", Note("inter start"), Note("inter finish"));
  run.host().Step();
  EXPECT_EQ(Network().fullWindow(), AdNetwork::FullWindow::Video);
  EXPECT_EQ(heard_, (std::vector<std::string>{"video start:{\"Status\":true}", "inter finish:{\"Status\":false}"}));
}

TEST_F(AdNetworkTest, NativeAndFloatingAdsFillTheirRectangle) {
  DataDir data;
  GameRun run({.data = &data});
  Install(run);
  ASSERT_TRUE(run.Boot());
  const float width = static_cast<float>(run.host().renderer().width());
  const float height = static_cast<float>(run.host().renderer().height());
  // The title's own native ad sits in its ad area.
  ASSERT_TRUE(Network().nativeShown());
  // This ad was placed by the title itself during the boot, so its rectangle is compared with the
  // image that marks the area.
  GameUI::MainBoard* title = GameRun::Top<GameUI::MainBoard>();
  run.ui().UpdateLayout();
  const engine::Rect area = title->imgAdContent->ScreenRect();
  const engine::Rect shown = ScreenRectOf(Network().nativeObject());
  EXPECT_NEAR(shown.x, area.x, 1);
  EXPECT_NEAR(shown.y, area.y, 1);
  EXPECT_NEAR(shown.w, area.w, 1);
  EXPECT_NEAR(shown.h, area.h, 1);

  // The texts measure from the top, the screen rectangles from the bottom, so the vertical place
  // is turned round: 1 - 0.5 - 0.25 = 0.25 of the height here, and 1 - 0 - 0.125 = 0.875 for the
  // floating ad. In a window 960 high that is 240 and 840.
  Native().ShowNativeAds("", "0|0.5|1|0.25");
  Native().ShowFloatAds("map", "0.75|0|0.25|0.125");
  run.ui().UpdateLayout();
  const engine::Rect native = ScreenRectOf(Network().nativeObject());
  EXPECT_NEAR(native.x, 0, 0.5);
  EXPECT_NEAR(native.y, height * 0.25f, 0.5);
  EXPECT_NEAR(native.w, width, 0.5);
  EXPECT_NEAR(native.h, height * 0.25f, 0.5);
  const engine::Rect floating = ScreenRectOf(Network().floatObject());
  EXPECT_NEAR(floating.x, width * 0.75f, 0.5);
  EXPECT_NEAR(floating.y, height * 0.875f, 0.5);
  EXPECT_NEAR(floating.w, width * 0.25f, 0.5);

  engine::LogCapture log;
  Native().ShowNativeAds("", "0|0|1");
  Native().ShowNativeAds("", "not a rectangle");
  // Two bad texts, but only one line in the log, although the texts differ.
  EXPECT_EQ(log.Count(engine::LogLevel::Plain), 1u);
  EXPECT_TRUE(Network().nativeShown());  // the last good one stays
  Native().HideNativeAds();
  Native().HideFloatAds();
  EXPECT_FALSE(Network().nativeShown());
  EXPECT_FALSE(Network().floatShown());
}

// A save with levels 1..100 won.
std::string SaveWithTheFirstHundredWon(int gems) {
  // The levels are joined by hand with a comma before all but the first, giving
  // {"1":{"Star":3,"Score":900},"2":...}. The save says nothing about levels unlocked by ads, so
  // the tests begin from the module's own starting value, 100.
  std::string levels;
  for (int level = 1; level <= 100; ++level) {
    levels += (level > 1 ? "," : "") + std::string("\"") + std::to_string(level) + R"(":{"Star":3,"Score":900})";
  }
  return R"({"Game":{"Level":{)" + levels + R"(},"IsNewPlayer":false,"Gems":)" + std::to_string(gems) + "}}";
}

// Adds the way to the map and to a level's badge, for tests of the levels that stay closed after
// level 100 until a video or gems open the next ten.
class UnlockByAdTest : public AdNetworkTest {
 protected:
  static bool OpenMap(GameRun& run) {
    // Waits for the first ads and not just for the boot, since the tests go straight from the
    // level's dialog to a video.
    if (!BootReady(run)) return false;
    GameUI::MainBoard* title = GameRun::Top<GameUI::MainBoard>();
    run.TapOn(*title->gameObject().FindChild("Play"));
    return run.host().RunUntil([] { return GameRun::Find<GameUI::LevelBoard>() && GameUI::ModLoad::Ins->Empty(); }, 2);
  }
  static void PressLevel(GameRun& run, int level) {
    GameUI::LevelBoard* map = GameRun::Find<GameUI::LevelBoard>();
    ASSERT_NE(map, nullptr);
    // A badge can only be tapped where it is on the screen, so the map is scrolled to the level
    // first, and one frame is run before the tap to let the scroll take effect.
    map->SetContentY(map->ContentYFor(level));
    run.host().Step();
    run.TapOn(*map->Point(level)->gameObject().FindChild("Point"));
  }
  // The highest level open so far, not a count of videos: one unlock takes it from 100 to 110.
  static int Unlocked() { return GameClient::Client::Ins->Ads->AdUnlockLevel; }
};

TEST_F(UnlockByAdTest, LevelOneHundredAndOneOpensAfterAVideoWatchedInTheHostsPlayer) {
  DataDir data;
  // Written before the run is built, so that the boot finds it as the player's save.
  testing::Write(data.save(), SaveWithTheFirstHundredWon(0));
  GameRun run({.data = &data});
  Install(run);
  ASSERT_TRUE(OpenMap(run));
  PressLevel(run, 101);
  auto* dialog = GameRun::Find<GameUI::UnlockLevelsDialog>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->txtTip->text, "Watch a video to unlock levels 101 to 110!");
  run.TapOn(*dialog->gameObject().FindChild("Panel/Watch"));
  // The watch button closes the dialog before the video covers the window, so the player comes
  // back to the map and not to an old offer.
  EXPECT_EQ(GameRun::Find<GameUI::UnlockLevelsDialog>(), nullptr);
  ASSERT_EQ(Network().fullWindow(), AdNetwork::FullWindow::Video);

  // Closing early asks; keeping on watching to the end pays.
  run.host().RunFor(4);
  run.TapOn(*Network().closeButton());
  ASSERT_TRUE(Network().leaveQuestionShown());
  run.TapOn(*Network().keepWatchingButton());
  // 4 + 11 = 15 s, the full video; the time spent in the question does not count.
  run.host().RunFor(11);
  // Still 100 although the reward is earned: the levels open with the finish answer, which is sent
  // on closing.
  EXPECT_EQ(Unlocked(), 100);
  ASSERT_EQ(Network().countdownText(), "Reward earned!");
  run.TapOn(*Network().closeButton());
  EXPECT_EQ(Network().fullWindow(), AdNetwork::FullWindow::None);
  EXPECT_EQ(Unlocked(), 110);

  PressLevel(run, 101);
  GameUI::MenuPlay* start = GameRun::Top<GameUI::MenuPlay>();
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(start->levelIndex, 101);
  // Saved: a new start keeps it.
  GameClient::Client::Ins->Save();
  // Reads the number back from the file itself, not from the running module. A missing value would
  // read as 0 and fail.
  EXPECT_EQ(
      (*JObject::OptParse(testing::Read(data.save()))->operator[]("Ads")->OptObject())["AdUnlockLevel"]->OptInt(0),
      110);
}

TEST_F(UnlockByAdTest, ALeftVideoUnlocksNothingAndOneHundredAndEightyGemsDo) {
  DataDir data;
  // Exactly the price of one unlock, so the purchase must succeed with nothing to spare and leave
  // 0 gems.
  testing::Write(data.save(), SaveWithTheFirstHundredWon(180));
  GameRun run({.data = &data});
  Install(run);
  ASSERT_TRUE(OpenMap(run));
  PressLevel(run, 101);
  run.TapOn(*GameRun::Find<GameUI::UnlockLevelsDialog>()->gameObject().FindChild("Panel/Watch"));
  ASSERT_EQ(Network().fullWindow(), AdNetwork::FullWindow::Video);
  run.host().RunFor(6);
  run.TapOn(*Network().closeButton());
  run.TapOn(*Network().leaveButton());
  EXPECT_EQ(Network().fullWindow(), AdNetwork::FullWindow::None);
  // Gives an unlock two frames to show up, so that the check does not pass merely by looking too
  // early.
  run.host().Step(2);
  EXPECT_EQ(Unlocked(), 100);

  // The watch button closed the first dialog, so the level has to be pressed again to get a new
  // one. The shop then opens on top of it without closing it.
  PressLevel(run, 101);
  run.TapOn(*GameRun::Find<GameUI::UnlockLevelsDialog>()->gameObject().FindChild("Panel/Shop"));
  auto* shop = GameRun::Find<GameUI::UnlockLevelsShopDialog>();
  ASSERT_NE(shop, nullptr);
  run.TapOn(*shop->gameObject().FindChild("Panel/Unlock"));
  EXPECT_EQ(Unlocked(), 110);
  EXPECT_EQ(run.game().Gems, 0);
  EXPECT_EQ(GameRun::Find<GameUI::UnlockLevelsShopDialog>(), nullptr);
  // The video dialog under it is closed by its own button; the level opens now.
  run.TapOn(*GameRun::Find<GameUI::UnlockLevelsDialog>()->gameObject().FindChild("Panel/Close"));
  EXPECT_EQ(GameRun::Find<GameUI::UnlockLevelsDialog>(), nullptr);
  PressLevel(run, 101);
  ASSERT_NE(GameRun::Top<GameUI::MenuPlay>(), nullptr);
  EXPECT_EQ(GameRun::Top<GameUI::MenuPlay>()->levelIndex, 101);
}

// Pictures of the ad network for people to judge, in every language: FIZZ_UI_SHOTS=<folder>.
TEST_F(AdNetworkTest, ScreenshotsOfTheAds) {
  FIZZ_SKIP_WITHOUT_SHOTS();
  const fs::path folder = GameUI::Testing::ShotsFolder();
  for (const GameUI::Testing::ShotLanguage& language : GameUI::Testing::kShotLanguages) {
    const std::string suffix = std::string("_") + language.name + ".png";
    DataDir data;
    // A new run and data folder for each language, so an ad left open at the end of one round, as
    // the earned video is, does not reach the next.
    GameRun run({.language = language.device, .art = Art::All, .data = &data});
    Install(run);
    ASSERT_TRUE(BootReady(run));
    run.host().Step(5);
    ASSERT_TRUE(run.Shot(folder / ("AdsTitleBannerNative" + suffix)));
    // The callbacks may be empty; the pictures need no answers.
    Native().ShowInterAds("pause", {}, {});
    run.host().Step(10);
    ASSERT_TRUE(run.Shot(folder / ("AdsInterstitial" + suffix)));
    // The ten frames and 3.1 s pass the 3 s after which the close button appears, which is the
    // difference between the two interstitial pictures.
    run.host().RunFor(3.1f);
    ASSERT_TRUE(run.Shot(folder / ("AdsInterstitialClosable" + suffix)));
    run.TapOn(*Network().closeButton());
    ASSERT_TRUE(run.host().RunUntil([] { return Native().IsVideoAdsReady(""); }, 3));
    Native().ShowVideoAds("default", {}, {});
    // 6 s show the countdown under way. The question then halts it, so 9.5 s more make 15.5 s,
    // just past the 15 s the reward needs.
    run.host().RunFor(6);
    ASSERT_TRUE(run.Shot(folder / ("AdsVideo" + suffix)));
    run.TapOn(*Network().closeButton());
    ASSERT_TRUE(run.Shot(folder / ("AdsVideoLeaveQuestion" + suffix)));
    run.TapOn(*Network().keepWatchingButton());
    run.host().RunFor(9.5f);
    ASSERT_TRUE(run.Shot(folder / ("AdsVideoEarned" + suffix)));
  }
}

}  // namespace
}  // namespace host
