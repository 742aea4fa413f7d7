// The level-complete screen (stars, score count, bonus and share buttons, the ad bonus, map and next),
// the end dialog and the tutorial card, inside level 1 (stars at 160 / 400 / 600 points).

#include <gtest/gtest.h>

#include "OutcomeTestSupport.h"
#include "game/client/Client.h"
#include "game/ui/outcome/MenuComplete.h"
#include "game/ui/outcome/MenuFailed.h"

namespace GameUI::Testing {
namespace {

// Drives the level-complete screen, the end dialog and the tutorial card through real taps and key
// presses, after checking the bonus arithmetic alone. A typical test enters level 1, sets up the
// links and configuration the screen depends on, sets the score and opens the screen through the
// same link the win sequence uses. It then advances the host's clock and compares stars, sounds,
// texts and buttons. Score, star count and client configuration are shared static state, so the
// order matters: links and score come before opening, and a second opening in the same level first
// sets the stars to zero.
TEST(AdBonusScore, ScaledForVipTruncatedAndInSinglePrecision) {
  struct Case {
    int score;
    int add;
    bool vip;
    int result;
  };
  // A VIP gets one and a half times the bonus, with the fraction cut off: 1001 becomes 1501.5,
  // then 1501. The last case pins single precision: a float cannot hold 16777217, so 16777216 + 1
  // comes back as 16777216. Doing the sum in int or double would break that case.
  for (const Case& c : {Case{450, 1000, true, 1950}, Case{450, 1000, false, 1450}, Case{0, 1001, true, 1501},
                        Case{100, 0, true, 100}, Case{16777216, 1, false, 16777216}}) {
    EXPECT_EQ(MenuComplete::AdBonusScore(c.score, c.add, c.vip), c.result) << c.score << " + " << c.add;
  }
}

class CompleteTest : public OutcomeTest {
 protected:
  // The win sequence's end: the score, then the screen.
  static MenuComplete* OpenComplete(int score) {
    // The score has to be in place before the link runs, because the tests read the star count and
    // the button states straight after opening, with no frame in between.
    mainscript::Score = score;
    // ResetOutcome clears these links. With none installed the helper returns null, which the
    // caller's assertion or Tap reports as a test failure.
    if (!GameEvent::Links().ShowComplete) return nullptr;
    GameEvent::Links().ShowComplete();
    return GameRun::Top<MenuComplete>();
  }
  // Counts the stars visible at this moment, skipping empty slots. It differs from starCount, the
  // number the score has earned: right after opening with 12345, starCount is 3 while this gives
  // 0.
  static int StarsShown(const MenuComplete& screen) {
    int shown = 0;
    for (const auto& star : screen.stars) shown += star && star->activeSelf() ? 1 : 0;
    return shown;
  }
  static bool Shown(const engine::Ref<engine::GameObject>& o) { return o && o->activeSelf(); }
  // Call it before opening the screen. To change the setting under an open screen, the tests go
  // through OnConfigInited, which also reaches the OnChange listeners.
  static void SetSupportShare(bool on) { GameClient::Client::Ins->Config.SupportShare = on; }
};

TEST_F(CompleteTest, StarsAppearOneByOneAndTheScoreCountsUpToTheExactScore) {
  GameRun run({});
  ASSERT_TRUE(EnterLevel(run));
  std::vector<std::string> interstitials;
  GameClient::GameModule::Links().ShowInterstitial = [&](const std::string& p) { interstitials.push_back(p); };
  Links().Share = [](const std::string&, const std::string&, const std::string&) {};
  SetSupportShare(true);

  MenuComplete* screen = OpenComplete(12345);
  ASSERT_NE(screen, nullptr);
  // The earned count is known at once, since 12345 is above the 600 mark; the stars themselves are
  // revealed over time.
  EXPECT_EQ(screen->starCount, 3);
  EXPECT_EQ(StarsShown(*screen), 0);
  EXPECT_TRUE(BlocksTheLevel(run, screen));
  EXPECT_EQ(interstitials, std::vector<std::string>{"complete"});
  EXPECT_FALSE(Shown(screen->goWatchAds));
  EXPECT_TRUE(Shown(screen->goShare));
  run.host().Step();
  EXPECT_EQ(screen->txtLv->text, "Level 1");

  // Together with the 0.2 s run below, this brackets the first star: still hidden after 0.4 s,
  // visible by about 0.6 s. Changing the lead or the frame length can move it out of that window.
  run.host().RunFor(0.4f);  // the lead
  EXPECT_EQ(StarsShown(*screen), 0);
  EXPECT_EQ(screen->score->text, "0");
  EXPECT_EQ(Played("scoring"), 0);
  run.host().RunFor(0.2f);
  EXPECT_EQ(StarsShown(*screen), 1);
  EXPECT_EQ(Played("scoringStar"), 1);
  // The star's own sound starts when it appears, while the hit comes later, so at this moment one
  // has played and the other has not.
  EXPECT_EQ(Played("hit"), 0);
  run.host().RunFor(2.0f);
  EXPECT_EQ(StarsShown(*screen), 3);
  EXPECT_EQ(Played("scoringStar"), 3);
  EXPECT_EQ(Played("hit"), 3);
  EXPECT_EQ(screen->score->text, "12345");
  // Integer division gives 24, plus one for the step at 0, so 25 sounds. The label still ends on
  // 12345, not on the last full step of 12000.
  EXPECT_EQ(Played("scoring"), 12345 / 500 + 1);  // 0, 500 ... 12000
}

TEST_F(CompleteTest, BelowThreeStarsTheBonusButtonShowsAndShareFollowsTheConfiguration) {
  struct Case {
    int score;
    bool supportShare;
    bool shareLinked;
    int stars;
    bool watchAds;
    bool share;
  };
  GameRun run({});
  ASSERT_TRUE(EnterLevel(run));
  // The scores sit on both sides of the star marks: 200 earns one star, 450 two, and 600 exactly
  // already earns three. Below three stars the ad bonus shows and share is hidden even though it
  // is allowed. At three stars, share needs both the configuration and the link, and the last two
  // cases take away one of them each.
  for (const Case& c : {Case{200, true, true, 1, true, false}, Case{450, true, true, 2, true, false},
                        Case{600, true, true, 3, false, true}, Case{700, false, true, 3, false, false},
                        Case{700, true, false, 3, false, false}}) {
    SCOPED_TRACE(c.score);
    SetSupportShare(c.supportShare);
    // The empty std::function stands for a platform without sharing. Its type is spelled out so
    // that the conditional has a common type to which the lambda can convert.
    Links().Share = c.shareLinked ? [](const std::string&, const std::string&, const std::string&) {}
                                  : std::function<void(const std::string&, const std::string&, const std::string&)>();
    // All cases run in one level, so the stars of the previous case are cleared before the next
    // score is judged.
    mainscript::Instance->stars = 0;
    MenuComplete* screen = OpenComplete(c.score);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(Shown(screen->goWatchAds), c.watchAds);
    EXPECT_EQ(Shown(screen->goShare), c.share);
    EXPECT_EQ(screen->starCount, c.stars);
    ModMenu::Ins->Back(true);
  }
}

// The remote configuration may change while the screen is up: the share button follows it at once,
// where it may show at all.
TEST_F(CompleteTest, TheShareButtonFollowsARemoteConfigurationChangeWhileTheScreenIsOpen) {
  GameRun run({});
  ASSERT_TRUE(EnterLevel(run));
  Links().Share = [](const std::string&, const std::string&, const std::string&) {};
  GameClient::ClientConfig& config = GameClient::Client::Ins->Config;
  // Other parts may already listen, so the test compares with this starting count instead of a
  // fixed number.
  const std::size_t listeners = config.OnChange.Count();
  SetSupportShare(true);
  MenuComplete* screen = OpenComplete(650);
  ASSERT_NE(screen, nullptr);
  ASSERT_TRUE(Shown(screen->goShare));
  config.OnConfigInited(ZynPlugin::Data::Json::JObject::Parse(R"({"SupportShare":false})"));
  EXPECT_FALSE(Shown(screen->goShare));
  config.OnConfigInited(ZynPlugin::Data::Json::JObject::Parse(R"({"SupportShare":true})"));
  EXPECT_TRUE(Shown(screen->goShare));
  // Two configuration changes later there is still one added listener: handling a change must not
  // subscribe again.
  EXPECT_EQ(config.OnChange.Count(), listeners + 1);
  ModMenu::Ins->Back(true);
  // The listener count is read one frame after closing. From here on the old screen pointer must
  // not be used; it is assigned anew below.
  run.host().Step();
  // A closed screen no longer listens.
  EXPECT_EQ(config.OnChange.Count(), listeners);

  mainscript::Instance->stars = 0;
  screen = OpenComplete(450);  // two stars: the ad bonus has the place
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(config.OnChange.Count(), listeners + 1);
  // The screen listens with two stars as well, but allowing share must not bring the button up
  // beside the ad bonus.
  config.OnConfigInited(ZynPlugin::Data::Json::JObject::Parse(R"({"SupportShare":true})"));
  EXPECT_FALSE(Shown(screen->goShare));
  EXPECT_TRUE(Shown(screen->goWatchAds));
  ModMenu::Ins->Back(true);
  run.host().Step();
  EXPECT_EQ(config.OnChange.Count(), listeners);
}

TEST_F(CompleteTest, TheShareButtonSharesTheGamesLineAndLink) {
  GameRun run({});
  ASSERT_TRUE(EnterLevel(run));
  SetSupportShare(true);
  GameClient::Client::Ins->Config.ShareURL = "https://example.org/fizz";
  std::vector<std::string> shared;
  // The link must be set before the screen opens, because without it the share button stays hidden
  // and Tap fails on an inactive node. The score of 650 matters for the same reason: share needs
  // three stars.
  Links().Share = [&](const std::string& a, const std::string& b, const std::string& url) { shared = {a, b, url}; };
  MenuComplete* screen = OpenComplete(650);
  Tap(run, screen, "Panel/Share");
  EXPECT_EQ(shared, (std::vector<std::string>{"Fizz Blast is a classic free bubble game!", "", "https://example.org/fizz"}));
}

TEST_F(CompleteTest, TheVipAdBonusAddsHalfAgainRecordsTheLevelAndReplaysTheThreeStarsWithoutLead) {
  GameRun run({});
  ASSERT_TRUE(EnterLevel(run));
  GameClient::GameModule::Links().IsVip = [] { return true; };
  Links().AdAddScore = [] { return 1000; };
  Links().IsVideoReady = [] { return true; };
  // Keeping the callback instead of calling it separates the tap from the end of the video, so the
  // test can look at the state in between.
  std::function<void()> onWatched;
  Links().ShowVideoAds = [&](std::function<void()> done) { onWatched = std::move(done); };
  // Gives level 1 an existing record of two stars and 450 points, so the checks below show that
  // the bonus raises a stored result.
  run.game().WinLevel(1, 2, 450);  // what the win sequence recorded

  MenuComplete* screen = OpenComplete(450);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->starCount, 2);
  ASSERT_TRUE(Shown(screen->goWatchAds));
  // Lets the first reveal finish, so that the later drop from two visible stars to one proves a
  // restart.
  run.host().RunFor(2.0f);
  EXPECT_EQ(StarsShown(*screen), 2);

  Tap(run, screen, "Panel/WatchAds");
  ASSERT_TRUE(onWatched);
  EXPECT_EQ(mainscript::Score, 450);  // nothing before the video ends
  // The score and the record change inside the callback itself: 1000 x 1.5 + 450 = 1950, which
  // passes 600 and makes three stars. The screen catches up in the following frames.
  onWatched();
  EXPECT_EQ(mainscript::Score, 1950);
  EXPECT_EQ(run.game().GetLevelStar(1), 3);
  EXPECT_EQ(run.game().GetLevelInfo(1)->Score, 1950);

  const long starsBefore = Played("scoringStar");
  run.host().Step(2);
  EXPECT_EQ(screen->starCount, 3);
  EXPECT_FALSE(Shown(screen->goWatchAds));
  EXPECT_EQ(Played("scoringStar") - starsBefore, 1);  // no lead: the first star at once
  EXPECT_EQ(StarsShown(*screen), 1);
  run.host().RunFor(1.6f);
  EXPECT_EQ(StarsShown(*screen), 3);
  EXPECT_EQ(screen->score->text, "1950");
}

TEST_F(CompleteTest, TheAdBonusWithoutAReadyVideoShowsATip) {
  GameRun run({});
  ASSERT_TRUE(EnterLevel(run));
  // The test sets no IsVideoReady link, which counts as not ready. The bonus button stays, so the
  // player can try again.
  Links().AdAddScore = [] { return 1000; };
  MenuComplete* screen = OpenComplete(450);
  Tap(run, screen, "Panel/WatchAds");
  EXPECT_EQ(TipText(), "The video is not ready yet. Please try again later.");
  EXPECT_EQ(mainscript::Score, 450);
  EXPECT_TRUE(Shown(screen->goWatchAds));
}

TEST_F(CompleteTest, MapAndNextLeaveTheLevelAndOnlyNextOpensTheNextLevel) {
  for (bool next : {false, true}) {
    SCOPED_TRACE(next ? "next" : "map");
    // Each pass needs a clean start, as the flags on the interface and the level record would
    // otherwise reach the second run.
    Reset();
    GameRun run({});
    ASSERT_TRUE(EnterLevel(run));
    run.game().WinLevel(1, 3, 700);
    MenuComplete* screen = OpenComplete(700);
    Tap(run, screen, next ? "Panel/Next" : "Panel/Map");
    EXPECT_EQ(GameRun::Find<MenuComplete>(), nullptr);
    EXPECT_TRUE(UI::Ins->Interface()->IsFromGame);
    EXPECT_EQ(UI::Ins->Interface()->IsNeedNext, next);
    ASSERT_TRUE(BackOnMap(run));
    run.host().RunFor(0.3f);  // the map offers the next level 0.1 s after it shows
    MenuPlay* start = GameRun::Top<MenuPlay>();
    // For the map button this checks that nothing opens, which means something only because the
    // wait above outlasts the map's delay.
    EXPECT_EQ(start != nullptr, next);
    if (start) {
      EXPECT_EQ(start->levelIndex, 2);
    }
  }
}

TEST_F(CompleteTest, TheBackKeyOnTheCompleteScreenGoesToTheMap) {
  GameRun run({});
  ASSERT_TRUE(EnterLevel(run));
  ASSERT_NE(OpenComplete(300), nullptr);
  // The screen gets one frame before the key press and one after it to react.
  run.host().Step();
  run.host().PressKey(engine::Key::Escape);
  run.host().Step();
  EXPECT_EQ(GameRun::Find<MenuComplete>(), nullptr);
  EXPECT_FALSE(UI::Ins->Interface()->IsNeedNext);
  ASSERT_TRUE(BackOnMap(run));
  run.host().RunFor(0.3f);
  EXPECT_EQ(GameRun::Top<MenuPlay>(), nullptr);
}

TEST_F(CompleteTest, TheEndDialogReturnsToTheMapByButtonOrBackKey) {
  for (bool key : {false, true}) {
    SCOPED_TRACE(key ? "back key" : "button");
    Reset();
    GameRun run({});
    ASSERT_TRUE(EnterLevel(run));
    ArriveEnd::show();
    ArriveEnd* end = GameRun::Top<ArriveEnd>();
    ASSERT_NE(end, nullptr);
    // The gems-and-lives bar opens together with the dialog.
    EXPECT_NE(GameRun::Top<TopBoard>(), nullptr);
    if (key) {
      run.host().PressKey(engine::Key::Escape);
      run.host().Step();
    } else {
      Tap(run, end, "Panel/OK");
    }
    EXPECT_EQ(GameRun::Find<ArriveEnd>(), nullptr);
    EXPECT_TRUE(UI::Ins->Interface()->IsFromGame);
    EXPECT_FALSE(UI::Ins->Interface()->IsNeedNext);
    ASSERT_TRUE(BackOnMap(run));
  }
}

TEST_F(CompleteTest, TheTutorialCardClosesByButtonOrBackKeyAndStaysInTheLevel) {
  GameRun run({});
  ASSERT_TRUE(EnterLevel(run));
  // Unlike the end dialog, closing the card must leave the scene alone: the game board is on top
  // again and the active scene is still "Game".
  Tutorial::show();
  Tap(run, GameRun::Top<Tutorial>(), "Panel/OK");
  EXPECT_EQ(GameRun::Find<Tutorial>(), nullptr);
  EXPECT_NE(GameRun::Top<GameBoard>(), nullptr);

  Tutorial::show();
  run.host().Step();
  run.host().PressKey(engine::Key::Escape);
  run.host().Step();
  EXPECT_EQ(GameRun::Find<Tutorial>(), nullptr);
  EXPECT_NE(GameRun::Top<GameBoard>(), nullptr);
  EXPECT_EQ(run.engine().activeSceneName(), "Game");
}

}  // namespace
}  // namespace GameUI::Testing
