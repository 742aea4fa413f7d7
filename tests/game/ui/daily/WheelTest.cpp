// The lucky wheel in the real headless game: opened from the map's wheel button, spun by taps through a
// rewarded video on the scripted host, its easing and resting angle on fixed steps, the prizes and
// their tips at every multiplier, the upgrade dialog and its refusals, the daily limit and the extra
// spin, the rim lights, the red dots, and a game killed in the middle of a spin.

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "DailyUiSupport.h"
#include "engine/core/Random.h"
#include "engine/input/Input.h"

namespace GameUI::Testing {
namespace {

using GameClient::LuckyTurnItemType;
using GameClient::LuckyTurnModule;

// Sector indexes of the shipped wheel.
enum Sector { kCoin15 = 0, kLives2 = 1, kAgain1 = 2, kLives1 = 3, kAgain2 = 4, kCoin99 = 5 };

// The fixture opens the wheel from the map, rigs its weights so that a draw has a known result,
// and steps through a spin. A press plays a video; once that is watched the spin is counted, its
// sector is fixed and the wheel starts turning, and the prize is paid when it comes to rest. The
// tests read the module's counters, the labels, the toast and the save at these points, because a
// refusal, a closed dialog or a killed process gives a different result at each of them. Rigging
// has to come before the spin it is meant for.
class WheelTest : public DailyUiTest {
 protected:
  static LuckyTurnDialog* Wheel() { return GameRun::Find<LuckyTurnDialog>(); }

  // Boots to the map, collects today's sign-in (so the calendar stays shut) and opens the wheel with
  // the map's button.
  static LuckyTurnDialog* OpenWheel(GameRun& run) {
    if (!BootToMap(run)) return nullptr;
    // The calendar lies over the map when today's reward waits. Back closes it without pressing a
    // collect button, so gems read later hold no sign-in reward, and the step lets the closing
    // finish before the map is tapped.
    if (DailySignDialog* sign = GameRun::Top<DailySignDialog>()) {
      ModMenu::Ins->Back(true);
      run.host().Step();
      (void)sign;
    }
    engine::GameObject* button = MapButton("Turn");
    // A hidden button gives null as a missing one does, so callers have to check the result before
    // using it.
    if (!button || !button->activeInHierarchy()) return nullptr;
    run.TapOn(*button);
    return GameRun::Top<LuckyTurnDialog>();
  }

  // Every draw lands on one sector from now on.
  static void Rig(LuckyTurnDialog& wheel, int sector) {
    // With one weight at 100 and the others at 0 the draw can give only that sector, and the
    // weights still sum to 100. The change lasts for this dialog until Rig is called again.
    for (std::size_t i = 0; i < wheel.items.size(); ++i)
      wheel.items[i]->probability = static_cast<int>(i) == sector ? 100 : 0;
  }

  // Taps the spin button and runs until the wheel starts turning (the video answers a few frames
  // later, the spin starts at the end of that frame).
  static bool StartSpin(GameRun& run, LuckyTurnDialog& wheel) {
    engine::GameObject* spin = wheel.gameObject().FindChild("Spin");
    if (!spin) return false;
    run.TapOn(*spin);
    // Waits for isStarted, not for the press, because the wheel turns only after the video's
    // answer. One second is ample for the five frames of the slow host.
    return run.host().RunUntil([&] { return wheel.isStarted(); }, 1);
  }
  // A whole spin, until its prize is paid.
  static bool SpinOnce(GameRun& run, LuckyTurnDialog& wheel) {
    // The order matters: a wheel that has not started also reads as not spinning, so the second
    // wait alone could end before the spin began. Five seconds leave a margin over the four-second
    // turn.
    return StartSpin(run, wheel) && run.host().RunUntil([&] { return !wheel.isSpinning(); }, 5);
  }

  // The delayed answer replaces the one from AddHost and keeps the press, the video and the start
  // of the turn on separate frames.
  static std::shared_ptr<ScriptedNativeHost> AddSlowVideoHost(GameRun& run) {
    auto host = AddHost(run);
    host->Answer("showVideoAds", {.content = kWatched, .kind = AnswerKind::AfterFrames, .frames = 5});
    return host;
  }

  // Returns void because the ASSERT macros return from the function they stand in. Each call
  // spends 5 gems, so read the balance after it when only the prize matters.
  static void Upgrade(GameRun& run, LuckyTurnDialog& wheel) {
    Tap(run, &wheel, "Upgrade");
    LuckyTurnUpgradeDialog* dialog = GameRun::Top<LuckyTurnUpgradeDialog>();
    ASSERT_NE(dialog, nullptr);
    Tap(run, dialog, "Panel/OK");
  }

  static bool SpinDot(const LuckyTurnDialog& wheel) {
    engine::GameObject* dot = wheel.gameObject().FindChild("Spin/Dot");
    return dot && dot->activeInHierarchy();
  }
};

TEST_F(WheelTest, ASpinEasesOverFourSecondsAndRestsOnItsSectorWhereTheNextStarts) {
  DataDir data;
  GameRun run({.data = &data, .clock = Jan(5, 10)});
  auto host = AddSlowVideoHost(run);
  LuckyTurnDialog* wheel = OpenWheel(run);
  ASSERT_NE(wheel, nullptr);
  EXPECT_EQ(wheel->txtFreeTimes->text, "Spins left today: 3/3");
  EXPECT_EQ(wheel->txtUpgradeTimes->text, "x1.0");
  Rig(*wheel, kLives1);
  host->ClearCalls();

  ASSERT_TRUE(StartSpin(run, *wheel));
  EXPECT_EQ(host->CountOf("showVideoAds"), 1);
  // The spin is counted when the wheel starts, not when the prize is paid, so leaving in the
  // middle does not give it back.
  EXPECT_EQ(Turn().TodayTurnTimes, 1);
  EXPECT_EQ(wheel->txtFreeTimes->text, "Spins left today: 2/3");
  EXPECT_EQ(wheel->currentIndex(), kLives1);
  const float start = wheel->startAngle();
  // Sectors are 60 degrees apart, so index 3 rests at 3 * 60 = 180, and five full turns add 5 *
  // 360 = 1800.
  EXPECT_FLOAT_EQ(wheel->finalAngle(), 180.0f + 1800.0f);
  EXPECT_FLOAT_EQ(wheel->rotation(), start);
  // s = a^3 (a (6a - 15) + 10) at a = t / 4, on 1/60 s steps of unscaled time.
  for (int second = 1; second <= 3; ++second) {
    run.host().Step(60);
    // The three seconds give a = 0.25, 0.5 and 0.75, where s is about 0.104, 0.5 and 0.896: slow
    // at both ends and fast in the middle.
    const float a = static_cast<float>(second) / 4;
    const float s = a * a * a * (a * (6 * a - 15) + 10);
    EXPECT_NEAR(wheel->rotation(), start + (wheel->finalAngle() - start) * s, 0.05f) << second;
    EXPECT_TRUE(wheel->isStarted());
  }
  EXPECT_NEAR(LuckyTurnDialog::Ease(0.5f), 0.5f, 1e-6f);
  const int lives = run.game().Stamina.NowValue();
  // The 180 steps above and these 61 make 241, one frame past the 240 of a four-second turn.
  run.host().Step(61);
  EXPECT_FALSE(wheel->isSpinning());
  // The full turns are dropped at rest, 1980 - 1800 = 180, and that angle is where the next spin
  // starts.
  EXPECT_FLOAT_EQ(wheel->rotation(), 180.0f);
  EXPECT_FLOAT_EQ(wheel->startAngle(), 180.0f);
  EXPECT_EQ(run.game().Stamina.NowValue(), lives + 1);
  EXPECT_EQ(TipText(), "You got 1 lives!");

  // The next spin turns from 180 to 120 + 1800 degrees.
  Rig(*wheel, kAgain1);
  ASSERT_TRUE(StartSpin(run, *wheel));
  EXPECT_FLOAT_EQ(wheel->rotation(), 180.0f);
  // Half of the four seconds, where the easing is 0.5: 180 + 1740 * 0.5 = 1050 degrees.
  run.host().Step(120);
  EXPECT_NEAR(wheel->rotation(), 180.0f + (1920.0f - 180.0f) * 0.5f, 0.05f);
  ASSERT_TRUE(run.host().RunUntil([&] { return !wheel->isSpinning(); }, 3));
  EXPECT_FLOAT_EQ(wheel->rotation(), 120.0f);
  EXPECT_EQ(TipText(), "You won an extra spin!");
  // The second spin raised the count to 2 when it started, and its extra-spin prize took it back
  // to 1.
  EXPECT_EQ(Turn().TodayTurnTimes, 1);
}

TEST_F(WheelTest, AMultiplierOfOneAndAHalfPays22GemsOr3LivesAboveTheMaximum) {
  struct Case {
    int sector;
    int gems;
    int lives;
    const char* tip;
  };
  // Fractions are dropped, not rounded: 15 * 1.5 = 22.5 pays 22 and 99 * 1.5 = 148.5 pays 148,
  // while 2 lives * 1.5 is exactly 3.
  for (const Case& c : {Case{kCoin15, 22, 0, "You got 22 gems!"}, Case{kLives2, 0, 3, "You got 3 lives!"},
                        Case{kCoin99, 148, 0, "You got 148 gems!"}}) {
    SCOPED_TRACE(c.sector);
    // Every case starts as a new process on its own empty data folder, so neither the used spins
    // nor the gems of one case reach the next.
    Reset();
    ResetDaily();
    DataDir data;
    GameRun run({.data = &data, .clock = Jan(5, 10)});
    AddSlowVideoHost(run);
    LuckyTurnDialog* wheel = OpenWheel(run);
    ASSERT_NE(wheel, nullptr);
    Upgrade(run, *wheel);
    EXPECT_EQ(wheel->txtUpgradeTimes->text, "x1.5");
    // Read after the upgrade, so its cost of 5 gems stays out of the comparison.
    const int gems = run.game().Gems;
    const int lives = run.game().Stamina.NowValue();
    // Pins the starting lives, so that a prize of 3 has to bring them to 8 and is not cut off at
    // the maximum.
    ASSERT_EQ(lives, 5);
    Rig(*wheel, c.sector);
    ASSERT_TRUE(SpinOnce(run, *wheel));
    EXPECT_EQ(run.game().Gems, gems + c.gems);
    EXPECT_EQ(run.game().Stamina.NowValue(), lives + c.lives);
    EXPECT_EQ(TipText(), c.tip);
    // The multiplier is good for one prize: the label and the module are both back at 1 once it is
    // paid.
    EXPECT_EQ(wheel->txtUpgradeTimes->text, "x1.0");
    EXPECT_FLOAT_EQ(Turn().UpgradeTimes, 1.0f);
  }
}

TEST_F(WheelTest, FourUpgradesReachThreeForTwentyGemsAFifthIsRefusedAndAPrizeResetsIt) {
  DataDir data;
  GameRun run({.data = &data, .clock = Jan(5, 10)});
  AddSlowVideoHost(run);
  LuckyTurnDialog* wheel = OpenWheel(run);
  ASSERT_NE(wheel, nullptr);
  // Enough for the four upgrades at 5 gems each with 10 left over, so the fifth cannot be refused
  // for lack of gems.
  run.game().Gems = 30;
  // The upgrade dialog writes the multiplier without a trailing zero, "x1" and "x2", while the
  // wheel's label always has one decimal, "x1.0" and "x3.0".
  const char* befores[] = {"x1", "x1.5", "x2", "x2.5"};
  const char* afters[] = {"x1.5", "x2", "x2.5", "x3"};
  // The tip names the boost above the plain prize, not the multiplier: at x1.5 it says 0.5x, at x3
  // it says 2x.
  const char* tips[] = {"Upgraded! Prizes are now boosted by 0.5x.", "Upgraded! Prizes are now boosted by 1x.",
                        "Upgraded! Prizes are now boosted by 1.5x.", "Upgraded! Prizes are now boosted by 2x."};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    Tap(run, wheel, "Upgrade");
    LuckyTurnUpgradeDialog* dialog = GameRun::Top<LuckyTurnUpgradeDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->txtBefore->text, befores[i]);
    EXPECT_EQ(dialog->txtAfter->text, afters[i]);
    EXPECT_EQ(dialog->txtCost->text, "x5");
    Tap(run, dialog, "Panel/OK");
    // A successful upgrade closes its dialog, while the refusal further down leaves it open, so
    // there the test has to close it by hand.
    EXPECT_EQ(GameRun::Top<LuckyTurnUpgradeDialog>(), nullptr);
    EXPECT_EQ(TipText(), tips[i]);
  }
  EXPECT_EQ(run.game().Gems, 10);
  EXPECT_EQ(wheel->txtUpgradeTimes->text, "x3.0");

  Tap(run, wheel, "Upgrade");
  LuckyTurnUpgradeDialog* dialog = GameRun::Top<LuckyTurnUpgradeDialog>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->txtBefore->text, "x3");
  EXPECT_EQ(dialog->txtAfter->text, "x3");
  Tap(run, dialog, "Panel/OK");
  EXPECT_EQ(TipText(), "The prize multiplier is already at its maximum.");
  EXPECT_NE(GameRun::Top<LuckyTurnUpgradeDialog>(), nullptr);
  EXPECT_EQ(run.game().Gems, 10);
  Tap(run, dialog, "Panel/Close");
  ASSERT_EQ(GameRun::Top<LuckyTurnDialog>(), wheel);

  Rig(*wheel, kCoin15);
  ASSERT_TRUE(SpinOnce(run, *wheel));
  // The sector's 15 gems times three is 45, on top of the 10 left after the upgrades.
  EXPECT_EQ(run.game().Gems, 10 + 45);
  EXPECT_EQ(wheel->txtUpgradeTimes->text, "x1.0");
}

TEST_F(WheelTest, AnUpgradeIsRefusedWithoutGemsOrWithoutASpinLeftAndWhileTheWheelTurns) {
  DataDir data;
  GameRun run({.data = &data, .clock = Jan(5, 10)});
  AddSlowVideoHost(run);
  LuckyTurnDialog* wheel = OpenWheel(run);
  ASSERT_NE(wheel, nullptr);
  // One gem short of the price of 5.
  run.game().Gems = 4;
  Tap(run, wheel, "Upgrade");
  LuckyTurnUpgradeDialog* dialog = GameRun::Top<LuckyTurnUpgradeDialog>();
  ASSERT_NE(dialog, nullptr);
  Tap(run, dialog, "Panel/OK");
  EXPECT_EQ(TipText(), "Not enough gems!");
  EXPECT_EQ(run.game().Gems, 4);
  EXPECT_FLOAT_EQ(Turn().UpgradeTimes, 1.0f);

  // No spin left today: the multiplier would only fall back at midnight.
  run.game().Gems = 50;
  // Set on the module while the upgrade dialog is still open from the first refusal. With 50 gems
  // in hand only the used-up spins can be the reason for this one.
  Turn().TodayTurnTimes = LuckyTurnModule::MaxTurnTimes;
  Tap(run, dialog, "Panel/OK");
  EXPECT_EQ(TipText(), "No spins left today. Come back tomorrow!");
  EXPECT_EQ(run.game().Gems, 50);
  EXPECT_FLOAT_EQ(Turn().UpgradeTimes, 1.0f);
  Tap(run, dialog, "Panel/Close");

  // While the wheel turns, the upgrade button does nothing.
  Turn().TodayTurnTimes = 0;
  Rig(*wheel, kCoin15);
  ASSERT_TRUE(StartSpin(run, *wheel));
  // Tap demands that the button is shown, so it stays visible during the turn and the press is
  // simply ignored.
  Tap(run, wheel, "Upgrade");
  EXPECT_EQ(GameRun::Top<LuckyTurnUpgradeDialog>(), nullptr);
  EXPECT_EQ(GameRun::Top<LuckyTurnDialog>(), wheel);
}

TEST_F(WheelTest, ThreeSpinsUseUpTheDayTheTipSaysSoAndTheRedDotsGoOff) {
  DataDir data;
  GameRun run({.data = &data, .clock = Jan(5, 10)});
  auto host = AddSlowVideoHost(run);
  LuckyTurnDialog* wheel = OpenWheel(run);
  ASSERT_NE(wheel, nullptr);
  // The red dots follow a mark that is refreshed about every three seconds, so the test waits a
  // little longer than one round before reading them.
  run.host().RunFor(3.2f);  // the mark's refresh
  EXPECT_TRUE(SpinDot(*wheel));
  EXPECT_TRUE(MapDot("Turn"));
  Rig(*wheel, kCoin15);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(SpinOnce(run, *wheel)) << i;
  EXPECT_EQ(wheel->txtFreeTimes->text, "Spins left today: 0/3");
  // Both dots are off right after the last spin, without waiting for another refresh.
  EXPECT_FALSE(SpinDot(*wheel));
  EXPECT_FALSE(MapDot("Turn"));
  host->ClearCalls();
  ClearTip();
  Tap(run, wheel, "Spin");
  EXPECT_EQ(TipText(), "No spins left today. Come back tomorrow!");
  // The daily limit is checked before the video, so a player without spins is not made to watch
  // one for nothing.
  EXPECT_EQ(host->CountOf("showVideoAds"), 0);
  // A whole refresh passes with a video still ready, which must not switch the dot on again while
  // no spin is left.
  run.host().RunFor(3.2f);
  EXPECT_FALSE(MapDot("Turn"));
  EXPECT_EQ(Turn().TodayTurnTimes, 3);

  // Midnight gives the day's spins back, in the open dialog too.
  run.host().clock().Set(Jan(6, 0, 0, 5));
  ASSERT_TRUE(run.host().RunUntil([&] { return wheel->txtFreeTimes->text == "Spins left today: 3/3"; }, 3.5f));
  // The label changes as soon as the new day is noticed, but the dot may need one more refresh of
  // the mark.
  run.host().RunFor(3.2f);
  EXPECT_TRUE(SpinDot(*wheel));
}

TEST_F(WheelTest, AnExtraSpinAfterTheThirdAllowsAFourth) {
  DataDir data;
  GameRun run({.data = &data, .clock = Jan(5, 10)});
  AddSlowVideoHost(run);
  LuckyTurnDialog* wheel = OpenWheel(run);
  ASSERT_NE(wheel, nullptr);
  // Starts with two of the three spins used, so the next one is the last of the day.
  Turn().TodayTurnTimes = 2;
  Rig(*wheel, kAgain2);
  ASSERT_TRUE(StartSpin(run, *wheel));
  // The last spin is already counted while the wheel turns; only the prize at rest gives one back.
  EXPECT_EQ(Turn().TurnsLeft(), 0);
  ASSERT_TRUE(run.host().RunUntil([&] { return !wheel->isSpinning(); }, 5));
  EXPECT_EQ(TipText(), "You won an extra spin!");
  EXPECT_EQ(wheel->txtFreeTimes->text, "Spins left today: 1/3");
  const int gems = run.game().Gems;
  Rig(*wheel, kCoin99);
  ASSERT_TRUE(SpinOnce(run, *wheel));
  EXPECT_EQ(run.game().Gems, gems + 99);
  // The spin won was given back as 3 - 1 = 2 used, and using it makes 3 again, so the count stays
  // within the limit after the extra spin.
  EXPECT_EQ(Turn().TodayTurnTimes, 3);
}

TEST_F(WheelTest, NoReadyVideoOrAVideoNotWatchedSpinsNothing) {
  DataDir data;
  GameRun run({.data = &data, .clock = Jan(5, 10)});
  auto host = AddHost(run);
  LuckyTurnDialog* wheel = OpenWheel(run);
  ASSERT_NE(wheel, nullptr);
  host->Returns("isVideoAdsReady", false);
  host->ClearCalls();
  Tap(run, wheel, "Spin");
  EXPECT_EQ(TipText(), "The video is not ready yet. Please try again later.");
  EXPECT_EQ(host->CountOf("showVideoAds"), 0);
  host->Returns("isVideoAdsReady", true);
  // The video now plays but is reported as unfinished, which must use up no spin and start no
  // turn.
  host->Answer("showVideoAds", {.content = R"({"Status":false})"});
  Tap(run, wheel, "Spin");
  run.host().Step(5);
  EXPECT_EQ(host->CountOf("showVideoAds"), 1);
  EXPECT_FALSE(wheel->isSpinning());
  EXPECT_EQ(Turn().TodayTurnTimes, 0);
  // Not stuck: the next press plays the next video.
  host->Answer("showVideoAds", {.content = kWatched});
  Tap(run, wheel, "Spin");
  // AddHost's answer has no frame delay, so two steps are enough for it to arrive.
  run.host().Step(2);
  EXPECT_EQ(host->CountOf("showVideoAds"), 2);
  EXPECT_TRUE(wheel->isSpinning());
}

TEST_F(WheelTest, TheCloseButtonAndTheBackKeyWaitForTheWheelAndTheBannerShowsWhileOpen) {
  DataDir data;
  GameRun run({.data = &data, .clock = Jan(5, 10)});
  auto host = AddSlowVideoHost(run);
  LuckyTurnDialog* wheel = OpenWheel(run);
  ASSERT_NE(wheel, nullptr);
  EXPECT_EQ(LastBanner(*host), "show");
  Rig(*wheel, kCoin15);
  ASSERT_TRUE(StartSpin(run, *wheel));
  // The close button and the Escape key are both tried during the turn. Neither may remove the
  // dialog or stop the wheel, which still has to reach its prize.
  Tap(run, wheel, "Close");
  run.host().PressKey(engine::Key::Escape);
  run.host().Step(2);
  EXPECT_EQ(GameRun::Top<LuckyTurnDialog>(), wheel);
  EXPECT_TRUE(wheel->isStarted());
  ASSERT_TRUE(run.host().RunUntil([&] { return !wheel->isSpinning(); }, 5));
  // Cleared so that the single hide counted below belongs to this closing and not to an earlier
  // screen.
  host->ClearCalls();
  run.host().PressKey(engine::Key::Escape);
  run.host().Step(2);
  EXPECT_EQ(GameRun::Find<LuckyTurnDialog>(), nullptr);
  EXPECT_EQ(host->CountOf("hideBannerAds"), 1);
  EXPECT_EQ(LastBanner(*host), "hide");
  EXPECT_NE(GameRun::Top<LevelBoard>(), nullptr);
}

TEST_F(WheelTest, TheRimLightsBlinkEveryHalfSecondAtRestAndEveryTenthWhileTurning) {
  DataDir data;
  GameRun run({.data = &data, .clock = Jan(5, 10)});
  AddSlowVideoHost(run);
  LuckyTurnDialog* wheel = OpenWheel(run);
  ASSERT_NE(wheel, nullptr);
  // An even number is needed for the alternation check: it also compares the last light with the
  // first, and an odd ring would have two equal neighbours there.
  ASSERT_EQ(wheel->goLight.size(), 12u);
  // Frames between changes of the lights over `frames` frames; every pattern alternates lights.
  auto gaps = [&](int frames) {
    std::vector<int> out;
    std::vector<bool> last = wheel->Lights();
    // Counts the frames since the last change. Measuring starts somewhere inside an interval, so
    // the first gap is usually too short and the loops below begin at index 1.
    int since = 0;
    for (int f = 0; f < frames; ++f) {
      run.host().Step();
      ++since;
      std::vector<bool> now = wheel->Lights();
      for (std::size_t j = 0; j < now.size(); ++j) EXPECT_NE(now[j], now[(j + 1) % now.size()]);
      if (now != last) {
        out.push_back(since);
        since = 0;
        last = now;
      }
    }
    return out;
  };
  std::vector<int> idle = gaps(100);
  ASSERT_GE(idle.size(), 3u);
  // Half a second is 30 frames of 1/60 s; one frame either way allows for where the timer falls.
  for (std::size_t i = 1; i < idle.size(); ++i) EXPECT_NEAR(idle[i], 30, 1) << i;
  Rig(*wheel, kCoin15);
  ASSERT_TRUE(StartSpin(run, *wheel));
  // One second of the turn holds about ten changes at 6 frames each, so asking for eight leaves
  // some slack.
  std::vector<int> spinning = gaps(60);
  ASSERT_GE(spinning.size(), 8u);
  for (std::size_t i = 1; i < spinning.size(); ++i) EXPECT_NEAR(spinning[i], 6, 1) << i;
}

TEST_F(WheelTest, TheWheelButtonsDotFollowsTheVideoReadinessWithinThreeSeconds) {
  DataDir data;
  GameRun run({.data = &data, .clock = Jan(5, 10)});
  auto host = AddHost(run);
  ASSERT_TRUE(BootToMap(run));
  // Closes the calendar that the boot leaves over the map, since this test needs the map's button
  // and not the wheel.
  ModMenu::Ins->Back(true);
  ASSERT_TRUE(run.host().RunUntil([] { return MapDot("Turn"); }, 3.1f));
  // Only the video's readiness changes; the day's spins are untouched, so the dot can go off for
  // no other reason.
  host->Returns("isVideoAdsReady", false);
  ASSERT_TRUE(run.host().RunUntil([] { return !MapDot("Turn"); }, 3.1f));
  host->Returns("isVideoAdsReady", true);
  ASSERT_TRUE(run.host().RunUntil([] { return MapDot("Turn"); }, 3.1f));
}

TEST_F(WheelTest, AGameKilledMidSpinPaysThePrizeAtTheNextStartAndKeepsTheCount) {
  DataDir data;
  int gems = 0;
  {
    GameRun run({.data = &data, .clock = Jan(5, 10)});
    AddSlowVideoHost(run);
    LuckyTurnDialog* wheel = OpenWheel(run);
    ASSERT_NE(wheel, nullptr);
    Rig(*wheel, kCoin99);
    gems = run.game().Gems;
    ASSERT_TRUE(StartSpin(run, *wheel));
    // One second into the four-second turn, well before the prize would be paid in the normal way.
    run.host().Step(60);
    ASSERT_TRUE(wheel->isStarted());
    // The drawn prize is on disk while the wheel still turns, and this is what lets the next start
    // pay it.
    ZynPlugin::Data::Json::JObjectPtr entry = SavedEntry(data, "LuckyTurn");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->Get("PendingPrize.Type")->OptInt(0), static_cast<int>(LuckyTurnItemType::CoinX99));
    // The process is killed: nothing more runs.
  }
  Reset();
  ResetDaily();
  // One minute later on the same day, so a new day cannot be what changes the spin count.
  GameRun again({.data = &data, .clock = Jan(5, 10, 1)});
  AddHost(again);
  ASSERT_TRUE(again.Boot());
  // The prize is paid during the boot, before the map or the wheel is opened.
  EXPECT_EQ(again.game().Gems, gems + 99);
  EXPECT_EQ(Turn().TodayTurnTimes, 1);
  // The pending prize has to be gone once paid, or every later start would pay it again.
  EXPECT_FALSE(Turn().PendingPrize);
  // Leaves time for the save to be written before the file is read again.
  again.host().RunFor(3.2f);
  ZynPlugin::Data::Json::JObjectPtr entry = SavedEntry(data, "LuckyTurn");
  ASSERT_TRUE(entry);
  EXPECT_FALSE(entry->ContainsKey("PendingPrize"));
}

TEST_F(WheelTest, TenThousandDrawsOverTheShippedWeightsKeepEverySectorWithinOneAndAHalfPoints) {
  GameRun run({.clock = Jan(5, 10)});
  AddHost(run);
  LuckyTurnDialog* wheel = OpenWheel(run);
  ASSERT_NE(wheel, nullptr);
  const std::vector<int> weights = wheel->Probabilities();
  ASSERT_EQ(weights.size(), 6u);
  int sum = 0;
  for (int w : weights) sum += w;
  EXPECT_EQ(sum, 100);
  // The shipped sectors in order, each with its prize.
  const LuckyTurnItemType types[] = {LuckyTurnItemType::CoinX15,     LuckyTurnItemType::StaminaX2,
                                     LuckyTurnItemType::FreeAgain_1, LuckyTurnItemType::StaminaX1,
                                     LuckyTurnItemType::FreeAgain_2, LuckyTurnItemType::CoinX99};
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(wheel->items[i]->type, types[i]) << i;

  // A fixed seed makes the draws the same on every run, so this test cannot fail by chance now and
  // then.
  engine::Random random(20260105);
  std::array<int, 6> counts{};
  constexpr int kDraws = 10000;
  for (int i = 0; i < kDraws; ++i) {
    const int index = LuckyTurnModule::GetRandomValue(weights, random);
    // Checked before the cast below, which would turn a negative index into a huge one and write
    // outside the array.
    ASSERT_GE(index, 0);
    ++counts[static_cast<std::size_t>(index)];
  }
  for (std::size_t i = 0; i < 6; ++i) {
    // The weights sum to 100, so each one is also its expected percentage. For 10000 draws 1.5
    // points are 150 draws, about three standard deviations even for a sector with a weight of 50.
    EXPECT_NEAR(100.0 * counts[i] / kDraws, weights[i], 1.5) << i;
  }
}

TEST_F(WheelTest, AVideoThatEndsAfterTheWheelClosedCountsTheSpinAndPaysAtOnce) {
  DataDir data;
  GameRun run({.data = &data, .clock = Jan(5, 10)});
  auto host = AddHost(run);
  // Twenty frames leave time to close the wheel and open it again before the video ends.
  host->Answer("showVideoAds", {.content = kWatched, .kind = AnswerKind::AfterFrames, .frames = 20});
  LuckyTurnDialog* wheel = OpenWheel(run);
  ASSERT_NE(wheel, nullptr);
  Rig(*wheel, kCoin15);
  const int gems = run.game().Gems;
  Tap(run, wheel, "Spin");
  // Closing works here because only the video is running; the wheel has not begun to turn.
  Tap(run, wheel, "Close");
  EXPECT_EQ(GameRun::Find<LuckyTurnDialog>(), nullptr);
  run.host().Step();
  // Opened again before the video ends: the count shows once the video paid.
  TapMap(run, "Turn");
  LuckyTurnDialog* again = GameRun::Top<LuckyTurnDialog>();
  ASSERT_NE(again, nullptr);
  // The spin is counted only when the video has been watched, so the reopened wheel still shows
  // all three.
  EXPECT_EQ(again->txtFreeTimes->text, "Spins left today: 3/3");
  run.host().Step(20);
  EXPECT_EQ(Turn().TodayTurnTimes, 1);
  // With the dialog that asked for the video gone there is nothing to turn, so the prize is paid
  // straight away and none stays pending.
  EXPECT_EQ(run.game().Gems, gems + 15);
  EXPECT_EQ(TipText(), "You got 15 gems!");
  EXPECT_FALSE(Turn().PendingPrize);
  EXPECT_EQ(again->txtFreeTimes->text, "Spins left today: 2/3");
  // The reopened wheel only updates its label; it does not take over the spin of the closed one.
  EXPECT_FALSE(again->isSpinning());
}

}  // namespace
}  // namespace GameUI::Testing
