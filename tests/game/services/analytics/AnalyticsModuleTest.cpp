// The analytics module through a real client start-up, the scripted host and an SDK that writes down
// what it is asked: the session follows the foreground, the device is the account, the named events
// reach the SDK, and the parameters are converted as the SDK needs them.

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "game/client/Defines.h"
#include "game/client/StatEvent.h"
#include "game/services/analytics/AnalytcsModule.h"
#include "game/services/gamecentre/InstallGameCenter.h"
#include "game/services/gamecentre/ZynGameCenter.h"
#include "game/services/native/NativeModule.h"
#include "game/services/native/testing/ScriptedNativeHost.h"
#include "tests/game/client/ClientTestSupport.h"
#include "tests/game/services/analytics/RecordingSdk.h"

namespace GameClient::Testing {
namespace {

using ZynPlugin::Data::Json::JValue;

class AnalyticsModuleTest : public ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    NativeModule::ResetForNewProcess();
    NativeModule::Install();
    AnalytcsModule::Install();
    ZynPlugin::ZynGameCenter::ResetForNewProcess();
  }
  void TearDown() override {
    StatEvent::SetSink({});
    ZynPlugin::ZynGameCenter::ResetForNewProcess();
    ZynPlugin::GameCenterStartLinks() = {};
    NativeModule::ResetForNewProcess();
    ClientTest::TearDown();
  }

  // Boots with a host that names the analytics application, the channel and the device.
  static bool Boot(Session& session, ScriptedNativeHost& host) {
    host.Answer("init", {.content = "{}"});
    host.Returns("getTallyAppID", std::string("TALLY-7"));
    host.Returns("getChannelName", std::string("desktop"));
    host.Returns("getDeviceID", std::string("DEV-1"));
    return session.Boot();
  }
};

TEST_F(AnalyticsModuleTest, TheSessionFollowsTheForegroundAndTheDeviceIsTheAccount) {
  Session session(dirs_);
  auto host = ScriptedNativeHost::InstallOn(session.engine());
  auto sdk = RecordingSdk::InstallOn(session.engine());
  ASSERT_TRUE(Boot(session, *host));
  EXPECT_EQ(sdk->calls, (std::vector<std::string>{"start(TALLY-7,desktop)", "account(DEV-1,none)"}));
  ASSERT_NE(Client::Ins->Analytcs, nullptr);
  EXPECT_TRUE(Client::Ins->Analytcs->sessionRunning());

  sdk->calls.clear();
  session.engine().SendApplicationPause(true);
  EXPECT_EQ(sdk->calls, (std::vector<std::string>{"end"}));
  EXPECT_FALSE(Client::Ins->Analytcs->sessionRunning());
  // A second pause (the desktop sends focus loss, then minimise) ends nothing more.
  session.engine().SendApplicationPause(true);
  session.engine().SendApplicationPause(false);
  EXPECT_EQ(sdk->calls, (std::vector<std::string>{"end", "start(TALLY-7,desktop)"}));
}

TEST_F(AnalyticsModuleTest, StartUpStartsTheGameCentreOnceWithTheGamesIdentityAndAgainOnReturn) {
  using ZynPlugin::ZynGameCenter;
  ZynPlugin::GameCenterStartLinks().PatchVersion = [] { return 3; };
  Session session(dirs_);
  auto host = ScriptedNativeHost::InstallOn(session.engine());
  host->Returns("getPkgType", std::string("linux"));
  host->Returns("getDeviceInfo", std::string(R"({"os":"Debian 12"})"));
  ASSERT_TRUE(Boot(session, *host));

  ASSERT_NE(ZynGameCenter::AppConfig, nullptr);
  EXPECT_EQ(ZynGameCenter::AppConfig->AppID(), Defines::ZYN_GAME_CENTER_APPID());
  EXPECT_EQ(ZynGameCenter::AppConfig->AppID().size(), 32u);
  EXPECT_EQ(ZynGameCenter::AppConfig->UDID(), "DEV-1");
  EXPECT_EQ(ZynGameCenter::AppConfig->PkgType(), "linux");
  EXPECT_EQ(ZynGameCenter::AppConfig->PkgVersion(), "100.3");  // VersionCode "." patch version
  EXPECT_EQ(ZynGameCenter::AppConfig->DeviceInfo()->ToString(), R"({"os":"Debian 12"})");
  // One start: one session opened, and the device named as the account.
  auto types = [] {
    std::vector<std::string> out;
    for (const JObjectPtr& entry : ZynGameCenter::logList) out.push_back((*entry)["type"]->OptString());
    return out;
  };
  EXPECT_EQ(types(), (std::vector<std::string>{"open", "login"}));
  EXPECT_EQ((*ZynGameCenter::logList.back())["uid"]->OptString(), "DEV-1");
  EXPECT_EQ((*ZynGameCenter::logList.back())["name"]->OptString(), "none");
  EXPECT_EQ(ZynGameCenter::CurUid, "DEV-1");
  const std::string first = ZynGameCenter::sessionID;

  // Back after 31 s away: started again, so the old session closes and a new one opens.
  session.engine().SendApplicationPause(true);
  session.engine().clock().Advance(31);
  session.engine().SendApplicationPause(false);
  EXPECT_EQ(types(), (std::vector<std::string>{"open", "login", "close", "open"}));
  EXPECT_NE(ZynGameCenter::sessionID, first);
}

TEST_F(AnalyticsModuleTest, NamedEventsReachTheSdkThroughTheModule) {
  Session session(dirs_);
  auto host = ScriptedNativeHost::InstallOn(session.engine());
  auto sdk = RecordingSdk::InstallOn(session.engine());
  ASSERT_TRUE(Boot(session, *host));
  auto params = JObject::New();
  params->Set("level", 12);
  StatEvent::LevelStart.Trigger(params);
  StatEvent::TutorialEnter.Trigger();
  Client::Ins->Analytcs->Event("custom", "a label nobody reads", nullptr);
  EXPECT_EQ(sdk->Events(), (std::vector<std::string>{R"(event(开局,{"level":12}))", "event(进入新手引导,null)",
                                                     "event(custom,null)"}));
  // The event ids the game names.
  EXPECT_EQ(StatEvent::Revive.ID(), "复活");
  EXPECT_EQ(StatEvent::Achievement.ID(), "点击成就");
  EXPECT_EQ(StatEvent::TutorialPass.ID(), "通过新手引导");
  EXPECT_EQ(StatEvent::TutorialSkip.ID(), "跳过新手引导");
  EXPECT_EQ(StatEvent::Share.ID(), "点击分享");
  EXPECT_EQ(StatEvent::Leaderboard.ID(), "点击排行榜");
}

TEST_F(AnalyticsModuleTest, ParametersAreTextsAndNumbersAndEverythingElseItsText) {
  auto params = JObject::New();
  params->Set("text", "开局");
  params->Set("int", 5);
  params->Set("long", std::int64_t{9007199254740993});
  params->Set("float", 1.5f);
  params->Set("double", 0.1);
  params->Set("list", JArray::Parse("[1,\"two\",3]"));
  params->Set("flag", true);
  params->Set("object", JObject::Parse(R"({"a":[1]})"));
  params->Set("nothing", nullptr);
  JObjectPtr sent = AnalytcsModule::EventParameters(params);
  ASSERT_NE(sent, nullptr);
  EXPECT_EQ(sent->Keys(),
            (std::vector<std::string>{"text", "int", "long", "float", "double", "list", "flag", "object"}));
  // Texts and numbers as they are, each number keeping its class (a 64-bit integer is not a double).
  EXPECT_EQ((*sent)["text"]->GetValue()->Value(), JValue::Scalar(std::string("开局")));
  EXPECT_EQ((*sent)["int"]->GetValue()->Value(), JValue::Scalar(std::int32_t{5}));
  EXPECT_EQ((*sent)["long"]->GetValue()->Value(), JValue::Scalar(std::int64_t{9007199254740993}));
  EXPECT_EQ((*sent)["float"]->GetValue()->Value(), JValue::Scalar(1.5f));
  EXPECT_EQ((*sent)["double"]->GetValue()->Value(), JValue::Scalar(0.1));
  // Everything else as its text.
  EXPECT_EQ((*sent)["list"]->GetValue()->Value(), JValue::Scalar(std::string(R"([1,"two",3])")));
  EXPECT_EQ((*sent)["flag"]->GetValue()->Value(), JValue::Scalar(std::string("True")));
  EXPECT_EQ((*sent)["object"]->GetValue()->Value(), JValue::Scalar(std::string(R"({"a":[1]})")));
  // A copy: changing what was sent leaves the caller's object alone.
  sent->Set("text", "changed");
  EXPECT_EQ((*params)["text"]->OptString(), "开局");
  EXPECT_EQ(AnalytcsModule::EventParameters(nullptr), nullptr);
}

TEST_F(AnalyticsModuleTest, WithoutAnSdkTheGameRunsAndSaysSoOnce) {
  Session session(dirs_);
  auto host = ScriptedNativeHost::InstallOn(session.engine());
  ASSERT_TRUE(Boot(session, *host));
  for (int i = 0; i < 3; ++i) StatEvent::Share.Trigger();
  session.engine().SendApplicationPause(true);
  session.engine().SendApplicationPause(false);
  std::size_t said = 0;
  for (const engine::LogEntry& entry : session.log().entries()) {
    if (entry.message.find("[Analytics]No analytics SDK") != std::string::npos) ++said;
  }
  EXPECT_EQ(said, 1u);
}

TEST_F(AnalyticsModuleTest, WithoutAClientATriggerDoesNothing) {
  ASSERT_EQ(Client::Ins, nullptr);
  StatEvent::LevelStart.Trigger();
  StatEvent::SetSink([](const std::string&, const JObjectPtr&) { throw std::runtime_error("broken sink"); });
  engine::LogCapture log;
  // A sink that fails is logged, never passed on to the button that triggered the event.
  EXPECT_NO_THROW(StatEvent::Share.Trigger());
  EXPECT_EQ(log.Count(engine::LogLevel::Exception), 1u);
}

}  // namespace
}  // namespace GameClient::Testing
