// Client timestamps and day boundaries, the timer module, and the self-refilling lives, with the
// engine's clock moved by hand.

#include <gtest/gtest.h>

#include <limits>

#include "ClientTestSupport.h"
#include "game/client/AutoRestoreValue.h"
#include "game/client/DateTimeExt.h"
#include "game/client/SystemModule.h"
#include "game/client/TimerModule.h"

namespace GameClient::Testing {
namespace {

// 2026-01-01 00:00:00 of the local clock, the test host's default.
constexpr double kNewYear = 1767225600;
// Stamps run eight hours behind the local clock: 1767225600 - 28800 = 1767196800.
constexpr std::int64_t kNewYearStamp = 1767225600 - 8 * 3600;

TEST(DateTimeExtTest, TimestampsCountFromEightInTheMorningOfNewYear1970) {
  struct Case {
    double local;
    std::int64_t stamp;
  };
  // The eight hours are subtracted and the fraction is dropped toward zero: half a second before
  // eight gives -0.5 and thus 0, not -1. Local midnight of 1970 gives -28800.
  const Case cases[] = {
      {8 * 3600, 0}, {8 * 3600 + 1.9, 1}, {8 * 3600 - 0.5, 0}, {0, -8 * 3600}, {kNewYear, kNewYearStamp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.local);
    EXPECT_EQ(DateTimeExt::ToTimeStamp(c.local), c.stamp);
  }
  // 3723 seconds are 1 hour, 2 minutes and 3 seconds, which the fields below must show.
  engine::LocalDateTime t = DateTimeExt::ToDateTime(kNewYearStamp + 3723);
  EXPECT_EQ((std::array<int, 6>{t.year, t.month, t.day, t.hour, t.minute, t.second}),
            (std::array<int, 6>{2026, 1, 1, 1, 2, 3}));
  // Converting back must return the same stamp, so both directions use the same offset.
  EXPECT_EQ(DateTimeExt::ToTimeStamp(t), kNewYearStamp + 3723);
}

TEST(DateTimeExtTest, TheDayStartsAtLocalMidnight) {
  struct Case {
    std::int64_t stamp;
    std::int64_t dayStart;
  };
  // The start is found on the local clock, not by rounding the stamp. Stamp 0 is eight in the
  // morning, so its day began at -28800. Stamp -28801 is one second before that midnight and
  // belongs to the day before, so negative values must round down and not toward zero.
  const Case cases[] = {
      {kNewYearStamp, kNewYearStamp},
      {kNewYearStamp + 1, kNewYearStamp},
      {kNewYearStamp + 86399, kNewYearStamp},
      {kNewYearStamp + 86400, kNewYearStamp + 86400},
      {kNewYearStamp - 1, kNewYearStamp - 86400},
      {0, -8 * 3600},
      {-8 * 3600 - 1, -8 * 3600 - 86400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stamp);
    EXPECT_EQ(DateTimeExt::GetDayStart(c.stamp), c.dayStart);
  }
}

class ClockTest : public BoundHostTest {};

TEST_F(ClockTest, SystemModuleReadsTheEngineClock) {
  SystemModule system;
  engine::LocalDateTime lastSecond;
  lastSecond.year = 2026;
  lastSecond.month = 3;
  lastSecond.day = 9;
  lastSecond.hour = 23;
  lastSecond.minute = 59;
  lastSecond.second = 59;
  // The last second of a day lets a single step of the clock cross midnight.
  clock().Set(lastSecond);
  std::int64_t before = system.NowTimeStamp();
  EXPECT_EQ(system.NowTime().hour, 23);
  // 23:59:59 lies 86399 seconds after midnight.
  EXPECT_EQ(system.TodayStart(), before - 86399);
  clock().Advance(1);
  EXPECT_EQ(system.NowTimeStamp(), before + 1);
  // Exactly at midnight the new day has begun, so its start equals the current stamp.
  EXPECT_EQ(system.TodayStart(), before + 1);
  EXPECT_EQ(system.NowTime().day, 10);
  EXPECT_EQ(system.GetMiscValue("anything"), "");
}

TEST_F(ClockTest, SystemModuleResetsItsMarkWhenDestroyed) {
  SystemModule system;
  std::vector<bool> seen;
  system.MainLeftNotifyMark.ChangeNotify(true);
  // The listener is called with the current value as soon as it is added, which accounts for the
  // first true. Destroy must then set the mark to false before it drops the listeners, or the
  // second entry would be missing.
  system.MainLeftNotifyMark.AddListener([&](bool on) { seen.push_back(on); });
  system.Destroy();
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));
  EXPECT_EQ(system.MainLeftNotifyMark.ListenerCount(), 0u);
}

class LivesTest : public BoundHostTest {
 protected:
  // Every lives test starts from the same fixed moment, so stamps and waiting times are
  // repeatable.
  void SetUp() override {
    BoundHostTest::SetUp();
    clock().Set(kNewYear);
  }
  std::int64_t Now() const { return DateTimeExt::NowTimeStamp(); }
  // Negative seconds turn the clock back, which some tests below rely on.
  void Wait(double seconds) { clock().Advance(seconds); }
};

TEST_F(LivesTest, SpendingFromFullRefillsOneLifeEveryFifteenMinutes) {
  Stamina lives;
  lives.SetValue(5, 0);
  std::int64_t t = Now();
  ASSERT_TRUE(lives.ChangeValue(-1, false));
  EXPECT_EQ(lives.NowValue(), 4);
  EXPECT_EQ(lives.restoreEnd(), t + 900);
  struct Step {
    double wait;
    int value;
    int next;
    bool restoring;
  };
  // The waits add up to 899, 900 and 5900 seconds after the spend. One second before the end the
  // value is still 4; at 900 it is full, and from then on the time to the next life stays 0.
  const Step steps[] = {{899, 4, 1, true}, {1, 5, 0, false}, {5000, 5, 0, false}};
  for (const Step& s : steps) {
    Wait(s.wait);
    SCOPED_TRACE(Now() - t);
    EXPECT_EQ(lives.NowValue(), s.value);
    EXPECT_EQ(lives.RestoreNextTime(), s.next);
    EXPECT_EQ(lives.IsRestoring(), s.restoring);
  }
}

TEST_F(LivesTest, BuyingWhileRestoringOverflowsAndStopsRestoring) {
  Stamina lives;
  lives.SetValue(3, Now());
  Wait(100);
  // 3 + 5 = 8 lies above the maximum of 5 and is kept. With nothing left to restore, the start is
  // set to 0.
  ASSERT_TRUE(lives.ChangeValue(5, false));
  EXPECT_EQ(lives.value(), 8);
  EXPECT_EQ(lives.NowValue(), 8);
  EXPECT_FALSE(lives.IsRestoring());
  EXPECT_EQ(lives.restoreStart(), 0);
}

TEST_F(LivesTest, SpendingKeepsThePhaseOfTheLifeInProgress) {
  Stamina lives;
  std::int64_t t = Now();
  lives.SetValue(1, t);
  // 1000 seconds are one whole life of 900 and 100 seconds of the next. The spend therefore goes
  // from 2 to 1, the start moves to t + 900, and 800 seconds remain.
  Wait(1000);
  std::vector<std::pair<int, int>> changes;
  lives.OnChange = [&](int oldValue, int newValue) { changes.emplace_back(oldValue, newValue); };
  ASSERT_TRUE(lives.ChangeValue(-1, false));
  // The listener is told the refilled value 2 as the old one, not the 1 that was set at the
  // beginning.
  EXPECT_EQ(changes, (std::vector<std::pair<int, int>>{{2, 1}}));
  EXPECT_EQ(lives.value(), 1);
  EXPECT_EQ(lives.restoreStart(), t + 900);
  EXPECT_EQ(lives.RestoreNextTime(), 800);
  Wait(799);
  EXPECT_EQ(lives.NowValue(), 1);
  Wait(1);
  EXPECT_EQ(lives.NowValue(), 2);
}

TEST_F(LivesTest, ASpendLargerThanTheValueIsRefused) {
  Stamina lives;
  lives.SetValue(2, Now());
  std::int64_t start = lives.restoreStart();
  bool changed = false;
  lives.OnChange = [&](int, int) { changed = true; };
  // A refusal changes nothing: not the value, not the refill start, and no listener is called.
  EXPECT_FALSE(lives.ChangeValue(-3, false));
  EXPECT_EQ(lives.value(), 2);
  EXPECT_EQ(lives.restoreStart(), start);
  EXPECT_FALSE(changed);
}

TEST_F(LivesTest, LivesRefillWhileTheGameIsClosed) {
  Stamina before;
  before.SetValue(2, Now());
  ZynPlugin::Data::Json::JObjectPtr stored = before.ToJson();
  // The saved form is the pair of value and refill start; the lives gained in between are not
  // stored but worked out after loading.
  EXPECT_EQ(stored->ToString(), R"({"Value":2,"RestoreStart":)" + std::to_string(Now()) + "}");
  // 7200 seconds would bring 8 lives, but refilling stops at the maximum of 5.
  Wait(2 * 3600);
  Stamina after;
  after.Init(stored);
  EXPECT_EQ(after.NowValue(), 5);
  EXPECT_EQ(after.RestoreAllTime(), 0);
}

TEST_F(LivesTest, AnUnusableStoredMemberTakesItsDefaultAndTheOtherIsKept) {
  using ZynPlugin::Data::Json::JObject;
  struct Case {
    const char* stored;
    int value;
    bool restoring;
  };
  // Each member falls back separately. A missing start keeps the value 2 and begins refilling now,
  // while a missing or non-numeric value becomes the full 5, whatever the start says.
  const Case cases[] = {
      {R"({"Value":2})", 2, true},                        // refills from now
      {R"({"Value":"two","RestoreStart":0})", 5, false},  // full
      {R"({"RestoreStart":12})", 5, false},
      {"{}", 5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    Stamina lives;
    lives.Init(JObject::Parse(c.stored));
    EXPECT_EQ(lives.NowValue(), c.value);
    EXPECT_EQ(lives.IsRestoring(), c.restoring);
  }
  Stamina none;
  // A null object is accepted and gives full lives.
  none.Init(nullptr);
  EXPECT_EQ(none.NowValue(), 5);
  EXPECT_TRUE(log().Contains(engine::LogLevel::Error, "\"Value\""));
}

TEST_F(LivesTest, AClockSetBackKeepsTheLivesAndRefillsFromTheNewNow) {
  Stamina lives;
  lives.SetValue(3, Now());
  // The refill start now lies 1800 seconds ahead of the clock.
  Wait(-1800);
  // Reading moves such a start to the current time, so no life is lost and the next one takes the
  // full 900 seconds. Without that move, the start would still be 900 seconds ahead after the next
  // wait and no life would be gained.
  EXPECT_EQ(lives.NowValue(), 3);
  EXPECT_EQ(lives.RestoreNextTime(), 900);
  EXPECT_EQ(lives.RestoreAllTime(), 2 * 900);
  Wait(900);
  EXPECT_EQ(lives.NowValue(), 4);
  // Spending keeps no phase from a start that lay in the future.
  Wait(-5000);
  ASSERT_TRUE(lives.ChangeValue(-1, true));
  EXPECT_EQ(lives.restoreStart(), Now());
  EXPECT_EQ(lives.NowValue(), 3);
}

TEST_F(LivesTest, StoredExtremesNeitherOverflowNorLeaveTheRange) {
  struct Case {
    const char* name;
    std::string stored;  // "NOW" stands for the time of loading
    int value;           // NowValue right after loading
  };
  // Values are limited to the range from 0 to the highest int, and those above the maximum of 5
  // stay. The earliest start must count as long ago and fill up to 5 without the subtraction
  // overflowing; the latest counts as the future, so refilling begins now and 2 remains.
  const Case cases[] = {
      {"the lowest int", R"({"Value":-2147483648,"RestoreStart":0})", 0},
      {"a negative value", R"({"Value":-3,"RestoreStart":NOW})", 0},
      {"the highest int", R"({"Value":2147483647,"RestoreStart":0})", 2147483647},
      {"a long beyond the int", R"({"Value":2147483648,"RestoreStart":0})", 2147483647},
      {"a float beyond the int", R"({"Value":1e30,"RestoreStart":1})", 2147483647},
      {"the earliest start", R"({"Value":2,"RestoreStart":-9223372036854775808})", 5},
      {"the latest start", R"({"Value":2,"RestoreStart":9223372036854775807})", 2},
      {"a start beyond the long", R"({"Value":0,"RestoreStart":1e300})", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string stored = c.stored;
    // The time of loading is known only at run time, so it is put into the text here.
    if (const std::size_t at = stored.find("NOW"); at != std::string::npos) {
      stored.replace(at, 3, std::to_string(Now()));
    }
    Stamina lives;
    lives.Init(ZynPlugin::Data::Json::JObject::Parse(stored));
    EXPECT_EQ(lives.NowValue(), c.value);
    EXPECT_GE(lives.RestoreNextTime(), 0);
    EXPECT_LE(lives.RestoreNextTime(), 900);
    EXPECT_GE(lives.RestoreAllTime(), 0);
    EXPECT_LE(lives.RestoreAllTime(), 5 * 900);
    EXPECT_TRUE(lives.ChangeValue(1, true));
    // At the highest int, adding one is accepted but leaves the value where it is.
    EXPECT_EQ(lives.NowValue(), c.value == 2147483647 ? 2147483647 : c.value + 1);
    EXPECT_TRUE(lives.ChangeValue(-1, true));
    // The lowest int has no positive counterpart, so comparing the spend by negating it would
    // overflow; it must be refused like any spend that is too large.
    EXPECT_FALSE(lives.ChangeValue(std::numeric_limits<int>::min(), true));
    Wait(10 * 900);
    EXPECT_GE(lives.NowValue(), 0);
    Stamina back;
    // Saving and loading must agree on the value even after these extremes.
    back.Init(lives.ToJson());
    EXPECT_EQ(back.NowValue(), lives.NowValue());
  }
}

TEST_F(LivesTest, ARefillStartInTheFutureRefillsFromNow) {
  Stamina lives;
  // The start is 30000 seconds ahead; it is replaced by the current time, and the three missing
  // lives take 3 * 900 seconds.
  lives.SetValue(2, Now() + 30000);
  EXPECT_EQ(lives.NowValue(), 2);
  EXPECT_EQ(lives.restoreStart(), Now());
  EXPECT_EQ(lives.RestoreNextTime(), 900);
  EXPECT_EQ(lives.RestoreAllTime(), 3 * 900);
  Wait(900);
  EXPECT_EQ(lives.NowValue(), 3);
}

TEST_F(LivesTest, ChangesReportOnlyVisibleDifferences) {
  // The first argument forbids overflow; the maximum is 5 and one unit returns every 60 seconds.
  AutoRestoreValue value(false, 5, 60);
  std::vector<std::pair<int, int>> changes;
  value.OnChange = [&](int oldValue, int newValue) { changes.emplace_back(oldValue, newValue); };
  value.SetValue(9, 0);  // capped: cannot overflow
  EXPECT_EQ(value.value(), 5);
  value.SetValue(5, 0);  // no visible change
  // Raising the maximum leaves two units to restore, 2 * 60 = 120 seconds. The value seen is still
  // 5, so the listener is not called, just as for the repeated SetValue before.
  value.SetMaxValue(7);  // now restoring from 5
  EXPECT_EQ(value.RestoreAllTime(), 120);
  EXPECT_TRUE(value.ChangeValue(4, false));  // capped at the maximum
  EXPECT_EQ(value.value(), 7);
  EXPECT_TRUE(value.ChangeValue(3, true));  // by hand it may overflow
  EXPECT_EQ(value.value(), 10);
  EXPECT_EQ(changes, (std::vector<std::pair<int, int>>{{0, 5}, {5, 9}, {7, 10}}));
}

TEST_F(LivesTest, BuyStateDependsOnTheLimitAndTheGems) {
  struct Case {
    int lives;
    int gems;
    StaminaBuyState state;
  };
  // The limit is checked before the gems, so 5 lives with 100 gems give ReachLimit. The price lies
  // at 25 gems: 24 are too few and 25 are enough.
  const Case cases[] = {
      {4, 24, StaminaBuyState::NoGem},
      {4, 25, StaminaBuyState::CanBuy},
      {5, 100, StaminaBuyState::ReachLimit},
      {7, 100, StaminaBuyState::ReachLimit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lives);
    Stamina lives;
    lives.Gems = [gems = c.gems] { return gems; };
    lives.SetValue(c.lives, 0);
    EXPECT_EQ(lives.GetBuyState(), c.state);
    std::vector<bool> answers;
    lives.BuyStamina([&](bool ok) { answers.push_back(ok); });
    // A refused purchase answers false before the call returns, while a possible one has not
    // answered by then.
    EXPECT_EQ(answers, c.state == StaminaBuyState::CanBuy ? std::vector<bool>{} : std::vector<bool>{false});
  }
  // The third argument is the limit for buying. It is never lower than the maximum, so 3 becomes 5
  // and 8 stays 8; 0 stays 0 and means that no limit is reached.
  EXPECT_EQ(Stamina(5, 900, 3).LimitValue(), 5);
  EXPECT_EQ(Stamina(5, 900, 8).LimitValue(), 8);
  EXPECT_EQ(Stamina(5, 900, 0).LimitValue(), 0);
  EXPECT_FALSE(Stamina(5, 900, 0).IsReachLimit());
}

TEST(TimerModuleTest, ActionsOfOneIntervalRunTogetherInTheOrderAdded) {
  TimerModule timer;
  std::vector<std::string> runs;
  timer.AddUpdateTimer(2.0f, [&] { runs.push_back("a"); });
  // The id is kept because removal needs both the interval and the id.
  int b = timer.AddUpdateTimer(2.0f, [&] { runs.push_back("b"); });
  timer.AddUpdateTimer(2.0f, [&] { runs.push_back("c"); });
  timer.AddUpdateTimer(5.0f, [&] { runs.push_back("slow"); });
  struct Check {
    double now;
    std::vector<std::string> runs;
  };
  // Checks are at least a second apart. At 2.2 only 0.7 seconds have passed since the check at
  // 1.5; at 2.6 it is 1.1, so the actions due after 2 seconds run. At 5.8 that interval has run
  // only 1.1 seconds since 4.7, while the 5 second one is due for the first time.
  const Check checks[] = {
      {0.9, {}},               // no check within the first second
      {1.5, {}},               // checked; 2 s have not passed
      {2.2, {}},               // too soon after the last check
      {2.6, {"a", "b", "c"}},  // then "b" is removed
      {4.7, {"a", "c"}},
      {5.8, {"slow"}},
  };
  for (const Check& check : checks) {
    SCOPED_TRACE(check.now);
    runs.clear();
    timer.Step(check.now, 0);
    EXPECT_EQ(runs, check.runs);
    // Removal takes effect from the next row on. The exact comparison works because it uses the
    // same literal as the table.
    if (check.now == 2.6) timer.RemoveUpdateTimer(2.0f, b);
  }
}

TEST(TimerModuleTest, DatedActionsRunOnceInTimestampOrder) {
  TimerModule timer;
  std::vector<std::string> runs;
  timer.AddTimer(100, [&] { runs.push_back("100"); });
  timer.AddTimer(50, [&] { runs.push_back("50"); });
  timer.AddTimer(200, [&] { runs.push_back("200"); });
  int removed = timer.AddTimer(60, [&] { runs.push_back("60"); });
  timer.RemoveTimer(60, removed);
  // The first argument drives the spacing of the checks and the second is the timestamp for dated
  // actions. At 150 the actions for 50 and 100 are due, and they run by timestamp although 100 was
  // added first.
  timer.Step(2, 150);
  EXPECT_EQ(runs, (std::vector<std::string>{"50", "100"}));
  timer.Step(3.5, 300);
  // 1.5 seconds after the previous step a check does take place, so the unchanged list shows that
  // actions which have run are not repeated.
  timer.Step(5, 300);
  EXPECT_EQ(runs, (std::vector<std::string>{"50", "100", "200"}));
}

TEST(TimerModuleTest, AFailingActionIsLoggedAndTheOthersStillRun) {
  engine::LogCapture log;
  TimerModule timer;
  std::vector<std::string> runs;
  // The failing action is added first, so the other one runs only if the exception is caught for
  // each action and not around the whole group.
  timer.AddUpdateTimer(2.0f, [&] { throw std::runtime_error("boom"); });
  timer.AddUpdateTimer(2.0f, [&] { runs.push_back("after"); });
  timer.Step(2.5, 0);
  EXPECT_EQ(runs, (std::vector<std::string>{"after"}));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Exception, "boom"));
}

}  // namespace
}  // namespace GameClient::Testing
