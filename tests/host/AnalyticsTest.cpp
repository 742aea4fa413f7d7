// The desktop's analytics SDK behind the real bridge in the real headless game, against the real
// fizzblast-server program on a free loopback port: sessions, the account and events are batched,
// queued in the data directory while the server is away (also across a restart of the game), delivered
// when it comes up and counted by `admin stats`; a batch the server refuses is dropped, the queue keeps
// within its bounds, and a damaged queue or a session a crash left open is dealt with.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "engine/net/Http.h"
#include "game/client/Defines.h"
#include "game/client/StatEvent.h"
#include "game/services/analytics/AnalytcsModule.h"
#include "game/services/analytics/AnalyticsSdk.h"
#include "game/services/analytics/NotificationModule.h"
#include "game/services/gamecentre/ZynGameCenter.h"
#include "game/services/native/NativeModule.h"
#include "host/DesktopAnalytics.h"
#include "host/DesktopHost.h"
#include "server/store/Sqlite.h"
#include "tests/game/services/gamecentre/FizzServer.h"
#include "tests/game/ui/UiTestSupport.h"
#include "tests/host/HostTestSupport.h"

namespace host {
namespace {

using fizztest::FizzServer;
using GameClient::NativeModule;
using GameClient::StatEvent;
using GameUI::Testing::DataDir;
using GameUI::Testing::GameRun;
using namespace ZynPlugin::Data::Json;
namespace fs = std::filesystem;

#define FIZZ_NEED_SERVER() \
  if (FizzServer::Program().empty()) GTEST_SKIP() << "this build has no fizzblast-server"

double WallSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Rows of the server's database file.
std::int64_t Count(const fs::path& db, const char* sql) {
  server::store::Database open = server::store::Database::Open(db.string());
  server::store::Statement query = open.Prepare(sql);
  query.Step();
  return query.Int(0);
}

// The records of the stored queue's batch `index`.
JArrayPtr Records(const JObject& queue, int index) { return (*(*queue["batches"])[index])["records"]->AsArray(); }

JObjectPtr Params(std::initializer_list<std::pair<const char*, int>> members) {
  JObjectPtr params = JObject::New();
  for (const auto& [name, value] : members) params->Set(name, value);
  return params;
}

class AnalyticsTest : public GameUI::Testing::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    NativeModule::ResetForNewProcess();
    ZynPlugin::ZynGameCenter::ResetForNewProcess();
    NativeModule::Install();
    GameClient::AnalytcsModule::Install();
    GameClient::NotificationModule::Install();
    testing::Write(machine_ / "machine-id", "0123456789abcdef0123456789abcdef\n");
  }
  void TearDown() override {
    StatEvent::SetSink({});
    ZynPlugin::ZynGameCenter::ResetForNewProcess();
    NativeModule::ResetForNewProcess();
    UiTest::TearDown();
  }

  // The desktop host whose analytics go to `url`.
  std::shared_ptr<DesktopHost> Install(GameRun& run, std::string url) {
    DesktopHostDef def;
    def.machineIdFiles = {machine_ / "machine-id"};
    def.analyticsServer = [url] { return url; };
    def.notificationSink = std::make_shared<LogNotificationSink>();
    return InstallDesktopHost(run.engine(), std::move(def));
  }

  static DesktopAnalytics& Sdk(GameRun& run) {
    return static_cast<DesktopAnalytics&>(*GameClient::AnalyticsBridge::Of(run.engine())->sdk());
  }

  // Frames, letting the transfers move between them.
  static bool StepUntil(GameRun& run, const std::function<bool()>& done, double wallSeconds = 15) {
    auto* http = run.engine().GetSystem<engine::Http>();
    const double end = WallSeconds() + wallSeconds;
    while (!done()) {
      if (WallSeconds() > end) return false;
      http->WaitForActivity(5);
      run.host().Step();
    }
    return true;
  }

  static std::string Url(int port) { return "http://127.0.0.1:" + std::to_string(port); }
  fs::path Db() const { return serverData_.path() / "server.db"; }

  testing::Folder machine_;
  fizztest::TempFolder serverData_;
};

TEST_F(AnalyticsTest, WhatWasRecordedOfflineIsDeliveredOnceTheServerComesUpEvenAfterARestart) {
  FIZZ_NEED_SERVER();
  const int port = fizztest::UnusedPort();
  ASSERT_GT(port, 0);
  std::string appId;
  DataDir data;
  // The real clock: the server counts days by its own.
  {
    GameRun run({.data = &data, .clock = -1});
    Install(run, Url(port));
    ASSERT_TRUE(run.Boot());
    // Without a "TallyAppID" in host.json the analytics go under the game's own application id.
    appId = GameClient::Client::Ins->Native->GetTallyAppID();
    EXPECT_EQ(appId, GameClient::Defines::ZYN_GAME_CENTER_APPID());
    ASSERT_EQ(appId.size(), 32u);
    StatEvent::LevelStart.Trigger(Params({{"level", 1}}));
    StatEvent::LevelWin.Trigger(Params({{"level", 1}, {"stars", 3}, {"score", 650}}));
    StatEvent::LevelStart.Trigger(Params({{"level", 2}}));
    run.engine().SendApplicationPause(true);  // the session ends: its batch is sealed and tried
    ASSERT_TRUE(StepUntil(run, [&] { return !Sdk(run).sending() && run.host().log().Contains("sending failed"); }));
    EXPECT_EQ(Sdk(run).queuedBatches(), 1u);
    EXPECT_EQ(Sdk(run).queuedRecords(), 0u + 1 + 1 + 3 + 1);  // start, account, three events, end
  }
  // Still there for the next run: the queue file in the data directory.
  const fs::path queue = data.path() / "analytics" / DesktopAnalytics::kQueueFile;
  JObjectPtr stored = JObject::OptParse(testing::Read(queue), nullptr);
  ASSERT_NE(stored, nullptr);
  ASSERT_EQ((*stored)["batches"]->OptArray()->Count(), 1);

  FizzServer server({.db = Db(), .port = port});
  ASSERT_TRUE(server.running()) << server.Log();
  {
    GameRun run({.data = &data, .clock = -1});
    Install(run, Url(port));
    ASSERT_TRUE(run.Boot());
    ASSERT_TRUE(StepUntil(run, [&] { return Sdk(run).queuedBatches() == 0 && !Sdk(run).sending(); })) << server.Log();
    // This run's own session goes with its end.
    run.engine().SendApplicationPause(true);
    ASSERT_TRUE(StepUntil(run, [&] { return Sdk(run).queuedBatches() == 0 && !Sdk(run).sending(); })) << server.Log();
  }

  EXPECT_EQ(Count(Db(), "SELECT COUNT(*) FROM analytics_batches"), 2);
  EXPECT_EQ(Count(Db(), "SELECT COUNT(*) FROM analytics_sessions WHERE ended_at >= started_at"), 2);
  EXPECT_EQ(Count(Db(), "SELECT COUNT(DISTINCT device) FROM analytics_sessions"), 1);
  EXPECT_EQ(Count(Db(), "SELECT COUNT(*) FROM analytics_events WHERE event_id = '开局' AND level = 1"), 1);
  EXPECT_EQ(Count(Db(),
                  "SELECT COUNT(*) FROM analytics_events WHERE event_id = '过关' AND level = 1 "
                  "AND params = '{\"level\":1,\"stars\":3,\"score\":650}'"),
            1);
  EXPECT_EQ(Count(Db(), "SELECT COUNT(*) FROM analytics_accounts WHERE name = 'none'"), 1);
  EXPECT_EQ(Count(Db(), "SELECT COUNT(*) FROM analytics_sessions WHERE channel = 'desktop' AND account <> ''"), 2);

  const fizztest::AdminRun stats = FizzServer::Admin(Db(), {"stats", "--app", appId, "--days", "2"});
  ASSERT_EQ(stats.exitCode, 0) << stats.err;
  EXPECT_NE(stats.out.find("\n    1         1         1      100%\n"), std::string::npos) << stats.out;
  EXPECT_NE(stats.out.find("\n    2         1         0        0%\n"), std::string::npos) << stats.out;
  EXPECT_EQ(stats.out.find("(no sessions)"), std::string::npos) << stats.out;
}

TEST_F(AnalyticsTest, ABatchTheServerRefusesIsDroppedAndTheNextOneGoesThrough) {
  FIZZ_NEED_SERVER();
  FizzServer server({.db = Db()});
  ASSERT_TRUE(server.running()) << server.Log();
  DataDir data;
  GameRun run({.data = &data});
  Install(run, server.Url());
  // A clock in 1990: no server takes records of that time.
  run.engine().clock().Set(engine::LocalDateTime{1990, 6, 1, 12, 0, 0});
  ASSERT_TRUE(run.Boot());
  Sdk(run).Seal();
  ASSERT_TRUE(StepUntil(run, [&] { return run.host().log().Contains(engine::LogLevel::Warning, "refused a batch"); }))
      << server.Log();
  EXPECT_EQ(Sdk(run).queuedBatches(), 0u);

  run.engine().clock().Set(engine::LocalDateTime{2026, 5, 4, 12, 0, 0});
  StatEvent::Share.Trigger(Params({{"level", 7}}));
  Sdk(run).Seal();
  ASSERT_TRUE(StepUntil(run, [&] { return Sdk(run).queuedBatches() == 0 && !Sdk(run).sending(); })) << server.Log();
  EXPECT_EQ(Count(Db(), "SELECT COUNT(*) FROM analytics_events WHERE event_id = '点击分享' AND level = 7"), 1);
  EXPECT_EQ(Count(Db(), "SELECT COUNT(*) FROM analytics_events WHERE time < 946684800"), 0);
}

class AnalyticsQueueTest : public ::testing::Test {
 protected:
  DesktopAnalyticsDef Def(std::size_t maxRecords = 10000) {
    DesktopAnalyticsDef def;
    def.dir = dir_.path();
    def.deviceId = [] { return std::string("DEV"); };
    def.maxQueuedRecords = maxRecords;
    return def;
  }
  fs::path QueueFile() const { return dir_.path() / DesktopAnalytics::kQueueFile; }

  engine::TestHost host_;
  testing::Folder dir_;
};

TEST_F(AnalyticsQueueTest, TheQueueKeepsWithinItsBoundsDroppingTheOldestAndSayingSoOnce) {
  engine::LogCapture log;
  {
    DesktopAnalytics sdk(host_.engine(), Def(10));
    sdk.StartSession("APP", "desktop");
    for (int i = 1; i <= 24; ++i) {
      sdk.Event("e" + std::to_string(i), nullptr);
      if (i % 4 == 0) sdk.Seal();  // batches of four
    }
    EXPECT_LE(sdk.queuedRecords(), 10u);
    EXPECT_GE(sdk.queuedRecords(), 7u);
  }
  std::size_t warnings = 0;
  for (const engine::LogEntry& entry : log.entries()) {
    if (entry.message.find("offline queue is full") != std::string::npos) ++warnings;
  }
  EXPECT_EQ(warnings, 1u);
  // What is left is the newest, and the file holds exactly that.
  const std::string text = testing::Read(QueueFile());
  EXPECT_NE(text.find("\"e24\""), std::string::npos);
  EXPECT_EQ(text.find("\"e1\""), std::string::npos);
  EXPECT_EQ(text.find("\"start\""), std::string::npos);
  DesktopAnalytics again(host_.engine(), Def(10));
  again.Seal();
  EXPECT_LE(again.queuedRecords(), 10u);
}

TEST_F(AnalyticsQueueTest, ASessionACrashLeftOpenEndsAtItsLastSignOfLife) {
  testing::Write(QueueFile(), R"({"version":1,"appId":"APP","channel":"desktop","account":{"id":"DEV","name":"none"},
    "session":{"sid":"s-1","start":1767225600,"alive":1767225640},"openSince":1767225600,
    "open":[{"type":"start","time":1767225600,"channel":"desktop","account":"DEV","sid":"s-1"}],"batches":[]})");
  DesktopAnalytics sdk(host_.engine(), Def());
  sdk.Seal();
  EXPECT_FALSE(sdk.sessionRunning());
  ASSERT_EQ(sdk.queuedBatches(), 1u);
  EXPECT_EQ(sdk.queuedRecords(), 2u);
  JObjectPtr stored = JObject::Parse(testing::Read(QueueFile()));
  JObjectPtr end = (*Records(*stored, 0))[1]->AsObject();
  EXPECT_EQ((*end)["type"]->OptString(), "end");
  EXPECT_EQ((*end)["sid"]->OptString(), "s-1");
  EXPECT_EQ((*end)["time"]->OptLong(0), 1767225640);
  EXPECT_FALSE((*stored)["session"]->GetObject());
}

TEST_F(AnalyticsQueueTest, ADamagedQueueIsSetAsideAndRecordingStartsAfresh) {
  for (const char* damaged : {"{\"batches\": [", "[1,2,3]", "\x01\x02 not json"}) {
    SCOPED_TRACE(damaged);
    fs::remove(dir_.path() / "queue.json.bad");
    testing::Write(QueueFile(), damaged);
    {
      engine::LogCapture log;
      DesktopAnalytics sdk(host_.engine(), Def());
      sdk.StartSession("APP", "desktop");
      EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "set aside as queue.json.bad"));
      EXPECT_EQ(testing::Read(dir_.path() / "queue.json.bad"), damaged);
      EXPECT_EQ(sdk.queuedRecords(), 1u);
    }
    // The new queue: this run's session, started and ended.
    JObjectPtr fresh = JObject::OptParse(testing::Read(QueueFile()), nullptr);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(Records(*fresh, 0)->Count(), 2);
  }
  // A batch that lost its records is left out; the others are kept.
  testing::Write(QueueFile(), R"({"batches":[{"appId":"A","device":"D","batch":"b1"},
    {"appId":"A","device":"D","batch":"b2","records":[{"type":"end","sid":"s","time":1767225600}]}]})");
  engine::LogCapture log;
  DesktopAnalytics sdk(host_.engine(), Def());
  sdk.Seal();
  EXPECT_EQ(sdk.queuedBatches(), 1u);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "1 damaged entries"));
}

TEST_F(AnalyticsQueueTest, AnEventKeepsAtMostWhatTheHostBoundsAndTheRestIsCutOnce) {
  DesktopAnalytics sdk(host_.engine(), Def());
  JObjectPtr params = JObject::New();
  for (int i = 0; i < 40; ++i) params->Set("p" + std::to_string(i), i);
  params->Set("p0", std::string(300, 'x') + "开局");
  engine::LogCapture log;
  sdk.Event("many", params);
  sdk.Event("many", params);
  sdk.Seal();
  JObjectPtr stored = JObject::Parse(testing::Read(QueueFile()));
  JObjectPtr event = (*Records(*stored, 0))[0]->AsObject();
  JObjectPtr kept = (*event)["params"]->AsObject();
  EXPECT_EQ(kept->Count(), 32);
  EXPECT_EQ((*kept)["p0"]->OptString(), std::string(256, 'x'));
  EXPECT_EQ((*kept)["p31"]->OptInt(-1), 31);
  EXPECT_EQ(log.Count(engine::LogLevel::Warning), 1u);
}

}  // namespace
}  // namespace host
