// The daily sign-in module on a booted client: the status by the 08:00-based client clock, the reward
// table and the cycle, the paid gems through the economy's hand-over, the "DailySign" entry and the
// red-dot mark at load, rollover and sign.

#include <gtest/gtest.h>

#include "DailyTestSupport.h"
#include "game/client/DateTimeExt.h"

namespace GameClient::Testing {
namespace {

class DailySignModuleTest : public DailyTest {};

TEST_F(DailySignModuleTest, FirstRunCanCollectDayOneWhoseTenGemsArePaidOnce) {
  DailyRun run(dirs_, Jan(5));
  ASSERT_TRUE(run.Boot());
  DailySignModule& sign = run.sign();
  EXPECT_EQ(sign.Status(), DailyStatus::CanGet);
  EXPECT_TRUE(sign.NotifyMark.IsNotify());
  EXPECT_EQ(sign.DayNum, 0);
  for (int day = 0; day <= 8; ++day) {
    static constexpr int kTable[] = {0, 10, 15, 20, 25, 30, 35, 88, 0};
    EXPECT_EQ(sign.GetReward(day), kTable[day]) << day;
  }

  const int gems = run.game().Gems;
  EXPECT_EQ(sign.Sign(false), 10);
  EXPECT_EQ(run.game().Gems, gems + 10);
  EXPECT_EQ(InitScript::waitedPurchaseGems, 0);
  EXPECT_EQ(sign.DayNum, 1);
  EXPECT_EQ(sign.LastSignTime, DateTimeExt::ToTimeStamp(Jan(5)));
  EXPECT_EQ(sign.Status(), DailyStatus::AlreadyGet);
  EXPECT_FALSE(sign.NotifyMark.IsNotify());
  // The sign saved at once.
  JObjectPtr saved = JObject::Parse(ReadFile(dirs_.save()));
  ASSERT_TRUE(saved);
  EXPECT_EQ((*saved)["DailySign"]->ToString(),
            R"({"LastSignTime":)" + std::to_string(sign.LastSignTime) + R"(,"SignDayNum":1})");

  // A second sign the same day pays nothing, with or without a video.
  EXPECT_EQ(sign.Sign(true), 0);
  EXPECT_EQ(sign.Sign(false), 0);
  EXPECT_EQ(run.game().Gems, gems + 10);
  EXPECT_EQ(sign.DayNum, 1);
}

TEST_F(DailySignModuleTest, TheStatusFollowsTheCalendarDayOfTheClientClock) {
  struct Case {
    const char* name;
    engine::LocalDateTime signedAt;
    engine::LocalDateTime now;
    DailyStatus status;
  };
  const Case cases[] = {
      {"later the same day", Jan(5, 0, 0, 1), Jan(5, 23, 59, 59), DailyStatus::AlreadyGet},
      {"23:59 then 00:01", Jan(5, 23, 59), Jan(6, 0, 1), DailyStatus::CanGet},
      {"yesterday morning", Jan(5, 7, 0), Jan(6, 22, 0), DailyStatus::CanGet},
      {"a day missed", Jan(5, 12, 0), Jan(7, 0, 0, 1), DailyStatus::Break},
      {"a week missed", Jan(5, 12, 0), Jan(13, 9, 0), DailyStatus::Break},
      // Before 08:00 the client timestamp is still on the previous 08:00-based count, but the day is
      // the calendar's: signing at 07:59 and looking at 08:01 is the same day.
      {"before and after 08:00", Jan(6, 7, 59), Jan(6, 8, 1), DailyStatus::AlreadyGet},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestDirs dirs;
    DailyRun run(dirs, c.signedAt);
    ASSERT_TRUE(run.Boot());
    ASSERT_EQ(run.sign().Sign(false), 10);
    run.clock().Set(c.now);
    EXPECT_EQ(run.sign().Status(), c.status);
    EXPECT_EQ(run.sign().CanSign(), c.status != DailyStatus::AlreadyGet);
  }
}

TEST_F(DailySignModuleTest, AMissedDayBreaksTheStreakButNotTheCycle) {
  DailyRun run(dirs_, Jan(5, 10, 0));  // Monday
  ASSERT_TRUE(run.Boot());
  ASSERT_EQ(run.sign().Sign(false), 10);
  run.clock().Set(Jan(7, 10, 0));  // Wednesday, Tuesday missed
  EXPECT_EQ(run.sign().Status(), DailyStatus::Break);
  const int gems = run.game().Gems;
  EXPECT_EQ(run.sign().Sign(false), 15);  // day 2 of the cycle
  EXPECT_EQ(run.game().Gems, gems + 15);
  EXPECT_EQ(run.sign().DayNum, 2);
}

TEST_F(DailySignModuleTest, TheSeventhDayWithAVideoPaysDoubleAndTheNextDayStartsANewCycle) {
  WriteSave(dirs_, R"({"DailySign":{"LastSignTime":)" + std::to_string(DateTimeExt::ToTimeStamp(Jan(4, 9, 0))) +
                       R"(,"SignDayNum":6}})");
  {
    DailyRun run(dirs_, Jan(5, 9, 0));
    ASSERT_TRUE(run.Boot());
    EXPECT_EQ(run.sign().DayNum, 6);
    const int gems = run.game().Gems;
    EXPECT_EQ(run.sign().Sign(true), 176);
    EXPECT_EQ(run.game().Gems, gems + 176);
    EXPECT_EQ(run.sign().DayNum, 7);
    // Still the seventh day: the complete cycle only restarts when a reward waits.
    run.sign().CheckSign();
    EXPECT_EQ(run.sign().DayNum, 7);
  }
  DailyRun next(dirs_, Jan(6, 9, 0));
  ASSERT_TRUE(next.Boot());
  EXPECT_EQ(next.sign().DayNum, 0);
  EXPECT_EQ(next.sign().GetReward(next.sign().DayNum + 1), 10);
  EXPECT_EQ(next.sign().Sign(false), 10);
  EXPECT_EQ(next.sign().DayNum, 1);
}

TEST_F(DailySignModuleTest, ACycleLeftCompleteIsRestartedBySigningEvenWithoutALoad) {
  DailyRun run(dirs_, Jan(5, 9, 0));
  ASSERT_TRUE(run.Boot());
  run.sign().DayNum = 7;
  run.sign().LastSignTime = DateTimeExt::ToTimeStamp(Jan(4, 9, 0));
  EXPECT_EQ(run.sign().Sign(false), 10);
  EXPECT_EQ(run.sign().DayNum, 1);
}

TEST_F(DailySignModuleTest, TheStoredEntryIsReadWithDefaultsAndBoundsAndBadMembersAreLogged) {
  struct Case {
    const char* name;
    const char* document;
    int dayNum;
    std::int64_t lastSign;
    bool logged;
  };
  const Case cases[] = {
      {"no entry", "{}", 0, 0, false},
      {"empty entry", R"({"DailySign":{}})", 0, 0, false},
      {"stored", R"({"DailySign":{"LastSignTime":100,"SignDayNum":3}})", 3, 100, false},
      {"day count too high", R"({"DailySign":{"LastSignTime":100,"SignDayNum":12}})", 0, 100, true},
      {"day count negative", R"({"DailySign":{"LastSignTime":100,"SignDayNum":-2}})", 0, 100, true},
      {"not numbers", R"({"DailySign":{"LastSignTime":"soon","SignDayNum":true}})", 0, 0, true},
      {"not an object", R"({"DailySign":[1,2]})", 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestDirs dirs;
    WriteSave(dirs, c.document);
    DailyRun run(dirs, Jan(5));
    ASSERT_TRUE(run.Boot());
    // A day count clamped to 7 is a complete cycle and starts again, as the day's reward waits.
    EXPECT_EQ(run.sign().DayNum, c.dayNum);
    EXPECT_EQ(run.sign().LastSignTime, c.lastSign);
    EXPECT_EQ(run.session().log().Contains(engine::LogLevel::Error, "\"DailySign\""), c.logged);
    JObjectPtr saved = Saved(dirs, "DailySign");
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->Keys(), (std::vector<std::string>{"LastSignTime", "SignDayNum"}));
  }
}

TEST_F(DailySignModuleTest, TheMarkIsOnAtLoadOffAfterSigningAndOnAgainAtTheRollover) {
  std::vector<bool> heard;  // outlives the run, whose end resets the mark
  DailyRun run(dirs_, Jan(5, 23, 59, 50));
  ASSERT_TRUE(run.Boot());
  DailySignModule& sign = run.sign();
  sign.NotifyMark.AddListener([&](bool on) { heard.push_back(on); });
  ASSERT_EQ(sign.Sign(false), 10);
  run.Pass(0);
  EXPECT_FALSE(sign.NotifyMark.IsNotify());
  // Past midnight the progress module's rollover check (every 2 to 3 s) fires the event.
  run.Pass(15);
  EXPECT_TRUE(sign.NotifyMark.IsNotify());
  EXPECT_EQ(heard, (std::vector<bool>{true, false, true}));
}

}  // namespace
}  // namespace GameClient::Testing
