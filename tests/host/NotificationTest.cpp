// The desktop host's local notifications, in the real headless game: what the client schedules on its
// way to the background is kept in the data directory and shown through the sink when due while the
// game is in the background (never in the game), daily ones repeat without stale bursts, returning
// cleans everything, and tests and headless runs never reach the desktop.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/services/analytics/NotificationModule.h"
#include "game/services/gamecentre/ZynGameCenter.h"
#include "game/services/native/NativeModule.h"
#include "host/DesktopHost.h"
#include "host/DesktopNotifier.h"
#include "host/NotificationSchedule.h"
#include "tests/game/services/analytics/ZoneScope.h"
#include "tests/game/ui/UiTestSupport.h"
#include "tests/host/HostTestSupport.h"

namespace host {
namespace {

using GameClient::NativeModule;
using GameClient::Testing::UnixMs;
using GameClient::Testing::ZoneScope;
using GameUI::Testing::DataDir;
using GameUI::Testing::GameRun;
using namespace ZynPlugin::Data::Json;
namespace fs = std::filesystem;

// Writes down what would have been shown.
class RecordingSink final : public NotificationSink {
 public:
  bool Show(const std::string& title, const std::string& message) override {
    shown.push_back(title + " | " + message);
    return true;
  }
  std::vector<std::string> shown;
};

constexpr const char* kLivesFull = "Lives refilled | All your lives are back. Come and play on!";
constexpr const char* kNoon = "Lunchtime bubbles | The pets are still trapped in bubbles. Come and rescue them!";
constexpr const char* kEvening = "Evening bubbles | Long day? Relax with a few levels!";

class NotificationTest : public GameUI::Testing::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    NativeModule::ResetForNewProcess();
    ZynPlugin::ZynGameCenter::ResetForNewProcess();
    NativeModule::Install();
    GameClient::NotificationModule::Install();
    testing::Write(machine_ / "machine-id", "0123456789abcdef0123456789abcdef\n");
  }
  void TearDown() override {
    ZynPlugin::ZynGameCenter::ResetForNewProcess();
    NativeModule::ResetForNewProcess();
    UiTest::TearDown();
  }

  std::shared_ptr<DesktopHost> Install(GameRun& run, std::shared_ptr<NotificationSink> sink) {
    DesktopHostDef def;
    def.machineIdFiles = {machine_ / "machine-id"};
    def.notificationSink = std::move(sink);
    def.analyticsServer = [] { return std::string(); };
    return InstallDesktopHost(run.engine(), std::move(def));
  }

  // Moves the clock on and lets the notifier look (it looks once a second of real time).
  static void Pass(GameRun& run, double seconds) {
    run.engine().clock().Advance(seconds);
    run.host().RunFor(1.1f);
  }

  static NotificationSchedule& Schedule(GameRun& run) { return DesktopNotifier::Ensure(run.engine())->schedule(); }

  testing::Folder machine_;
};

TEST_F(NotificationTest, WhatTheGameLeavesScheduledIsShownWhenDueWhileItIsMinimised) {
  ZoneScope zone("CST-8");
  DataDir data;
  GameRun run({.data = &data, .clock = engine::Clock::FromDateTime({2026, 3, 10, 15, 0, 0})});
  auto sink = std::make_shared<RecordingSink>();
  Install(run, sink);
  ASSERT_TRUE(run.Boot());
  ASSERT_TRUE(run.game().Stamina.ChangeValue(-2, true));  // full again in 30 minutes

  run.engine().SendApplicationFocus(false);  // minimised: the window loses focus, then is minimised
  run.engine().SendApplicationPause(true);
  run.host().Step(2);
  ASSERT_EQ(Schedule(run).entries().size(), 3u);
  // Kept in the data directory, as a phone's system keeps them.
  JObjectPtr file = JObject::OptParse(testing::Read(data.path() / NotificationSchedule::kFileName), nullptr);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ((*file)["scheduled"]->OptArray()->Count(), 3);

  // 12:00 went by three hours ago: it starts tomorrow, and nothing is shown late.
  run.host().RunFor(1.1f);
  EXPECT_TRUE(sink->shown.empty());

  Pass(run, 1799);
  EXPECT_TRUE(sink->shown.empty());
  Pass(run, 1);  // 15:30: the lives are full
  EXPECT_EQ(sink->shown, (std::vector<std::string>{kLivesFull}));
  Pass(run, 4.5 * 3600);  // 20:00
  EXPECT_EQ(sink->shown, (std::vector<std::string>{kLivesFull, kEvening}));
  Pass(run, 16 * 3600);  // 12:00 the next day
  EXPECT_EQ(sink->shown, (std::vector<std::string>{kLivesFull, kEvening, kNoon}));
  // The daily ones wait for their next day; the one-time one is gone.
  ASSERT_EQ(Schedule(run).entries().size(), 2u);
  EXPECT_EQ(Schedule(run).entries()[0].timeMs, UnixMs(2026, 3, 12, 12, 0, 0, 8));
  EXPECT_EQ(Schedule(run).entries()[1].timeMs, UnixMs(2026, 3, 11, 20, 0, 0, 8));

  // Back in the game: nothing is left to fire, on disk either.
  run.engine().SendApplicationPause(false);
  run.engine().SendApplicationFocus(true);
  run.host().Step(2);
  EXPECT_TRUE(Schedule(run).entries().empty());
  file = JObject::OptParse(testing::Read(data.path() / NotificationSchedule::kFileName), nullptr);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ((*file)["scheduled"]->OptArray()->Count(), 0);
  Pass(run, 8 * 3600);
  EXPECT_EQ(sink->shown.size(), 3u);
}

TEST_F(NotificationTest, NothingIsShownWhileThePlayerIsInTheGame) {
  ZoneScope zone("CST-8");
  DataDir data;
  GameRun run({.data = &data, .clock = engine::Clock::FromDateTime({2026, 3, 10, 15, 0, 0})});
  auto sink = std::make_shared<RecordingSink>();
  Install(run, sink);
  ASSERT_TRUE(run.Boot());
  GameClient::Client::Ins->Native->LocalNotification("Now", "in the game", UnixMs(2026, 3, 10, 15, 0, 5, 8), false);
  Pass(run, 10);
  EXPECT_TRUE(sink->shown.empty());
  EXPECT_EQ(Schedule(run).entries().size(), 1u);
  // Leaving the game within the grace shows it at once.
  run.engine().SendApplicationPause(true);
  run.host().Step(2);
  EXPECT_EQ(sink->shown, (std::vector<std::string>{"Now | in the game"}));
}

TEST_F(NotificationTest, TheScheduleOutlivesTheProgramAndADamagedOneIsSetAside) {
  DataDir data;
  {
    GameRun run({.data = &data});
    Install(run, std::make_shared<RecordingSink>());
    ASSERT_TRUE(run.Boot());
    NativeModule& native = *GameClient::Client::Ins->Native;
    native.LocalNotification("Daily", "every day", 1767268800000LL, true);
    native.LocalNotification("Once", std::string(2000, 'm'), 1767272400000LL, false);
    native.LocalNotification("Never", "no time", 0, false);  // refused: no time
  }
  {
    // Another run of the host reads it back (the game's start-up would clean it; the host alone does not).
    engine::TestHost host({.dataDir = data.path().string()});
    DesktopNotifier* notifier = DesktopNotifier::Ensure(host.engine());
    notifier->Configure(data.path(), std::make_shared<RecordingSink>());
    const auto& entries = notifier->schedule().entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].title, "Daily");
    EXPECT_TRUE(entries[0].repeatDaily);
    EXPECT_EQ(entries[0].timeMs, 1767268800000LL);
    EXPECT_EQ(entries[1].message.size(), NotificationSchedule::kMaxMessageBytes);
    EXPECT_FALSE(entries[1].repeatDaily);
  }
  testing::Write(data.path() / NotificationSchedule::kFileName, "{\"scheduled\": [");
  engine::LogCapture log;
  NotificationSchedule damaged(data.path() / NotificationSchedule::kFileName);
  EXPECT_TRUE(damaged.entries().empty());
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "set aside as notifications.json.bad"));
  EXPECT_TRUE(fs::exists(data.path() / "notifications.json.bad"));
}

TEST_F(NotificationTest, AFullScheduleDropsTheEarliestAddedAndAStaleOneTimeNoticeIsNotShown) {
  DataDir data;
  NotificationSchedule schedule(data.path() / NotificationSchedule::kFileName);
  const std::int64_t base = 1767268800000LL;
  for (int i = 0; i < 70; ++i) schedule.Add({"n" + std::to_string(i), "m", base + i * 1000LL, false}, base);
  ASSERT_EQ(schedule.entries().size(), NotificationSchedule::kMaxEntries);
  EXPECT_EQ(schedule.entries().front().title, "n6");
  // Two days late (the machine was asleep): dropped, not shown.
  EXPECT_TRUE(schedule.TakeDue(base + 2 * NotificationSchedule::kDayMs).empty());
  EXPECT_TRUE(schedule.entries().empty());
}

TEST_F(NotificationTest, ADailyReminderKeepsItsLocalTimeAndNeverComesTheMomentTheGameIsLeft) {
  ZoneScope zone("CET-1CEST,M3.5.0,M10.5.0/3");
  DataDir data;
  NotificationSchedule schedule(data.path() / NotificationSchedule::kFileName);
  // Left at 12:03 on the day before summer time: the 12:00 reminder is for tomorrow, not now.
  const std::int64_t leftAt = UnixMs(2026, 3, 28, 12, 3, 0, 1);
  schedule.Add({"Lunchtime", "m", UnixMs(2026, 3, 28, 12, 0, 0, 1), true}, leftAt);
  EXPECT_TRUE(schedule.TakeDue(leftAt).empty());
  // Tomorrow is summer time: 12:00 local is 10:00 UTC, 23 hours on.
  ASSERT_EQ(schedule.entries().size(), 1u);
  EXPECT_EQ(schedule.entries()[0].timeMs, UnixMs(2026, 3, 29, 12, 0, 0, 2));
  EXPECT_TRUE(schedule.TakeDue(UnixMs(2026, 3, 29, 11, 59, 59, 2)).empty());
  const auto due = schedule.TakeDue(UnixMs(2026, 3, 29, 12, 0, 30, 2));
  ASSERT_EQ(due.size(), 1u);
  EXPECT_EQ(due[0].title, "Lunchtime");
  EXPECT_EQ(schedule.entries()[0].timeMs, UnixMs(2026, 3, 30, 12, 0, 0, 2));
  // A week asleep: nothing stale is shown, and the reminder is back at its time of day.
  EXPECT_TRUE(schedule.TakeDue(UnixMs(2026, 4, 6, 18, 0, 0, 2)).empty());
  EXPECT_EQ(schedule.entries()[0].timeMs, UnixMs(2026, 4, 7, 12, 0, 0, 2));
}

TEST_F(NotificationTest, HeadlessRunsLogWhatIsDueAndShowNothingOnTheDesktop) {
  DataDir data;
  GameRun run({.data = &data});
  Install(run, nullptr);  // the default sink: the renderer is headless
  ASSERT_TRUE(run.Boot());
  const std::int64_t soon = DesktopNotifier::Ensure(run.engine())->NowMs() + 2000;
  GameClient::Client::Ins->Native->LocalNotification("Headless", "only logged", soon, false);
  run.engine().SendApplicationPause(true);
  Pass(run, 3);
  EXPECT_TRUE(run.host().log().Contains("Notification due, not shown in this run: \"Headless\""));
}

}  // namespace
}  // namespace host
