// The notification module through a real client start-up and the scripted host: what is scheduled when
// the game goes to the background (the daily reminders, and the lives-full message while lives are
// missing), what is cleaned, the fire times of NotificationTime, and the texts in the three languages.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/progress/GameModule.h"
#include "game/services/analytics/NotificationModule.h"
#include "game/services/native/NativeModule.h"
#include "game/services/native/testing/ScriptedNativeHost.h"
#include "tests/game/client/ClientTestSupport.h"
#include "tests/game/services/analytics/ZoneScope.h"

namespace GameClient::Testing {
namespace {

// UTC+8 without daylight saving, as the game's home market.
constexpr const char* kChinaZone = "CST-8";

struct Scheduled {
  std::string title;
  std::string message;
  std::int64_t time;
  bool repeat;
  bool operator==(const Scheduled&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Scheduled& s) {
  return out << "{" << s.title << " | " << s.message << " | " << s.time << " | " << (s.repeat ? "daily" : "once")
             << "}";
}

const Scheduled kNoon{"Lunchtime bubbles", "The pets are still trapped in bubbles. Come and rescue them!",
                      UnixMs(2026, 3, 10, 12, 0, 0, 8), true};
const Scheduled kEvening{"Evening bubbles", "Long day? Relax with a few levels!", UnixMs(2026, 3, 10, 20, 0, 0, 8),
                         true};

class NotificationModuleTest : public ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    NativeModule::ResetForNewProcess();
    NativeModule::Install();
    GameModule::Install();
    NotificationModule::Install();
  }
  void TearDown() override {
    NativeModule::ResetForNewProcess();
    ClientTest::TearDown();
  }

  // Boots on 2026-03-10 at 15:00:00 local time and forgets the start-up's calls.
  static bool BootAt1500(Session& session, ScriptedNativeHost& host) {
    host.Answer("init", {.content = "{}"});
    session.host().clock().Set(engine::LocalDateTime{2026, 3, 10, 15, 0, 0});
    return session.Boot();
  }

  static std::vector<Scheduled> ScheduledBy(const ScriptedNativeHost& host) {
    std::vector<Scheduled> out;
    for (const RecordedCall& call : host.CallsOf("localNotification")) {
      out.push_back({call.Arg<std::string>(0).value_or("?"), call.Arg<std::string>(1).value_or("?"),
                     call.Arg<std::int64_t>(2).value_or(-1), call.Arg<bool>(3).value_or(false)});
    }
    return out;
  }
};

TEST_F(NotificationModuleTest, At1500WithFullLivesTheBackgroundGetsExactlyTheTwoDailyReminders) {
  ZoneScope zone(kChinaZone);
  Session session(dirs_);
  auto host = ScriptedNativeHost::InstallOn(session.engine());
  ASSERT_TRUE(BootAt1500(session, *host));
  // Nothing of an earlier run fires: start-up cleans first and schedules nothing.
  EXPECT_EQ(host->CountOf("cleanNotification"), 1);
  EXPECT_EQ(host->CountOf("localNotification"), 0);
  ASSERT_EQ(Client::Ins->Game->Stamina.NowValue(), Client::Ins->Game->Stamina.MaxValue());

  host->ClearCalls();
  session.engine().SendApplicationPause(true);
  // 12:00 lies three hours back today: the host repeats it from there, tomorrow first.
  EXPECT_EQ(ScheduledBy(*host), (std::vector<Scheduled>{kNoon, kEvening})) << host->Transcript();
  EXPECT_EQ(host->CountOf("cleanNotification"), 0);

  // Back in the game: every notification goes, none is added.
  host->ClearCalls();
  session.engine().SendApplicationPause(false);
  EXPECT_EQ(host->CountOf("cleanNotification"), 1);
  EXPECT_EQ(host->CountOf("localNotification"), 0);

  // The next background schedules the same two again, not four.
  host->ClearCalls();
  session.engine().SendApplicationPause(true);
  EXPECT_EQ(ScheduledBy(*host).size(), 2u);
}

TEST_F(NotificationModuleTest, WithLivesMissingTheLivesFullMessageComesFirstAtNowPlusTheRefillTime) {
  ZoneScope zone(kChinaZone);
  struct Case {
    int spent;
    int refillSeconds;
  };
  for (const Case c : {Case{1, 900}, Case{2, 1800}, Case{5, 4500}}) {
    SCOPED_TRACE(c.spent);
    TestDirs dirs;  // each case from a first run: the pause saves the lives spent
    Session session(dirs);
    auto host = ScriptedNativeHost::InstallOn(session.engine());
    ASSERT_TRUE(BootAt1500(session, *host));
    GameModule& game = *Client::Ins->Game;
    ASSERT_TRUE(game.Stamina.ChangeValue(-c.spent, true));
    ASSERT_EQ(game.Stamina.RestoreAllTime(), c.refillSeconds);
    host->ClearCalls();
    session.engine().SendApplicationPause(true);
    const Scheduled livesFull{"Lives refilled", "All your lives are back. Come and play on!",
                              UnixMs(2026, 3, 10, 15, 0, 0, 8) + c.refillSeconds * 1000LL, false};
    EXPECT_EQ(ScheduledBy(*host), (std::vector<Scheduled>{livesFull, kNoon, kEvening})) << host->Transcript();
  }
}

TEST_F(NotificationModuleTest, LivesAboveTheMaximumNeedNoLivesFullMessage) {
  ZoneScope zone(kChinaZone);
  Session session(dirs_);
  auto host = ScriptedNativeHost::InstallOn(session.engine());
  ASSERT_TRUE(BootAt1500(session, *host));
  ASSERT_TRUE(Client::Ins->Game->Stamina.ChangeValue(3, true));  // 8 of 5: bought or rewarded
  host->ClearCalls();
  session.engine().SendApplicationPause(true);
  EXPECT_EQ(ScheduledBy(*host), (std::vector<Scheduled>{kNoon, kEvening}));
}

TEST_F(NotificationModuleTest, TheTextsAreThePlayersLanguage) {
  ZoneScope zone(kChinaZone);
  struct Case {
    engine::DeviceLanguage language;
    const char* noon;
    const char* evening;
    const char* livesFull;
  };
  const Case cases[] = {
      {engine::DeviceLanguage::ChineseSimplified, "午间泡泡时间", "晚间泡泡时间", "体力已回满"},
      {engine::DeviceLanguage::ChineseTraditional, "午間泡泡時間", "晚間泡泡時間", "體力已回滿"},
      {engine::DeviceLanguage::English, "Lunchtime bubbles", "Evening bubbles", "Lives refilled"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.noon);
    BootDef boot;
    boot.deviceLanguage = [language = c.language] { return language; };
    TestDirs dirs;
    Session session(dirs, boot);
    auto host = ScriptedNativeHost::InstallOn(session.engine());
    ASSERT_TRUE(BootAt1500(session, *host));
    ASSERT_TRUE(Client::Ins->Game->Stamina.ChangeValue(-1, true));
    host->ClearCalls();
    session.engine().SendApplicationPause(true);
    const std::vector<Scheduled> scheduled = ScheduledBy(*host);
    ASSERT_EQ(scheduled.size(), 3u);
    EXPECT_EQ(scheduled[0].title, c.livesFull);
    EXPECT_EQ(scheduled[1].title, c.noon);
    EXPECT_EQ(scheduled[2].title, c.evening);
    for (const Scheduled& s : scheduled) {
      EXPECT_FALSE(s.message.empty());
      EXPECT_EQ(s.message.find("NotificationModule_"), std::string::npos) << s.message;
    }
  }
}

TEST_F(NotificationModuleTest, ADailyReminderIsAddedOnceHoweverOftenItIsAdded) {
  Session session(dirs_);
  auto host = ScriptedNativeHost::InstallOn(session.engine());
  ASSERT_TRUE(BootAt1500(session, *host));
  NotificationModule& module = *Client::Ins->Notification;
  ASSERT_EQ(module.RepeatDayMessage.size(), 2u);
  auto extra = std::make_shared<NotificationInfo>();
  extra->Title = "t";
  module.AddRepeat(extra);
  module.AddRepeat(extra);
  module.AddRepeat(module.RepeatDayMessage[0]);
  module.AddRepeat(std::make_shared<NotificationInfo>(*extra));  // equal, but another object
  EXPECT_EQ(module.RepeatDayMessage.size(), 4u);
}

TEST(NotificationTimeTest, FireTimesFillTheUnsetPartsAndWriteThemBack) {
  ZoneScope zone(kChinaZone);
  const double now = engine::Clock::FromDateTime({2026, 3, 10, 15, 42, 17});
  struct Case {
    const char* name;
    NotificationTime time;
    std::int64_t expected;
    int hour, minute, second;  // written back
  };
  const Case cases[] = {
      {"Hour 12 alone", {12, -1, -1, 0}, UnixMs(2026, 3, 10, 12, 0, 0, 8), 12, 0, 0},
      {"nothing set: this hour", {-1, -1, -1, 0}, UnixMs(2026, 3, 10, 15, 0, 0, 8), 15, 0, 0},
      {"a minute only", {-1, 30, -1, 0}, UnixMs(2026, 3, 10, 15, 30, 0, 8), 15, 30, 0},
      {"every part", {20, 5, 9, 0}, UnixMs(2026, 3, 10, 20, 5, 9, 8), 20, 5, 9},
      {"from now, parts untouched", {12, -1, -1, 90}, UnixMs(2026, 3, 10, 15, 43, 47, 8), 12, -1, -1},
      {"out of the day: kept in it", {25, 61, -7, 0}, UnixMs(2026, 3, 10, 23, 59, 0, 8), 25, 61, -7},
  };
  for (Case c : cases) {
    EXPECT_EQ(c.time.FireTime(now), c.expected) << c.name;
    EXPECT_EQ(c.time.Hour, c.hour) << c.name;
    EXPECT_EQ(c.time.Minute, c.minute) << c.name;
    EXPECT_EQ(c.time.Second, c.second) << c.name;
  }
}

TEST(NotificationTimeTest, ATimeOfDayUsesTheOffsetOfThatMomentAcrossADaylightSavingChange) {
  // Central Europe moves to summer time at 02:00 on 2026-03-29: a reminder set at 01:00 for 12:00 is
  // due at 12:00 summer time (10:00 UTC), not at 12:00 of the winter offset (11:00 UTC).
  ZoneScope zone("CET-1CEST,M3.5.0,M10.5.0/3");
  NotificationTime noon{12, 0, 0, 0};
  EXPECT_EQ(noon.FireTime(engine::Clock::FromDateTime({2026, 3, 29, 1, 0, 0})), UnixMs(2026, 3, 29, 12, 0, 0, 2));
  NotificationTime winter{12, 0, 0, 0};
  EXPECT_EQ(winter.FireTime(engine::Clock::FromDateTime({2026, 3, 28, 9, 0, 0})), UnixMs(2026, 3, 28, 12, 0, 0, 1));
}

}  // namespace
}  // namespace GameClient::Testing
