// The bridge's module through a real client start-up and the scripted host: every operation's method
// and arguments, start-up waiting for "init", delivery on the next frame, the device id, bad answers.

#include <gtest/gtest.h>
#include <time.h>

#include <functional>
#include <string>
#include <vector>

#include "game/client/Defines.h"
#include "game/client/SecurePrefs.h"
#include "game/services/native/NativeBridge.h"
#include "game/services/native/NativeModule.h"
#include "game/services/native/testing/ScriptedNativeHost.h"
#include "tests/game/client/ClientTestSupport.h"

namespace GameClient::Testing {
namespace {

// Stands in the Ads slot: notes what start-up had done when its turn came.
class ProbeModule : public BaseModule {
 public:
  // Static, because the client builds and owns the probe through the slot's factory and the tests
  // never hold the object. SetUp clears inits and typeNameAtInit before each test; frameAtInit
  // keeps its last value, so read it only once inits shows that Init has run.
  static inline int inits = 0;
  static inline std::string typeNameAtInit;
  static inline std::uint64_t frameAtInit = 0;

  void Init(const JObjectPtr& /*json*/, InitCallback cb) override {
    ++inits;
    // Copies the setting as it stands at this moment. Reading Config later, from the test body,
    // could not tell whether the answer was applied before or after this module's turn.
    typeNameAtInit = Client::Ins->Config.TypeName;
    frameAtInit = Client::Ins->engine().time().frameCount;
    // Reports completion inside Init, so the probe adds no frame of its own to start-up. The frame
    // counts in the tests rely on that.
    cb();
  }
};

// Adjacent raw literals join into one JSON text. SupportPay is left out on purpose, so that a test
// can see a missing key leave its setting false while the named ones change.
constexpr const char* kInitAnswer =
    R"({"Config":{"TypeName":"desktop","UseLumo":true,"LumoAppID":"L-42","SupportQuit":true},)"
    R"("LoginData":{"type":"desk","openid":"u-1"}})";

// CPU time used by the calling thread, not time on the clock: time spent descheduled on a busy
// machine does not count. Seconds and nanoseconds are joined into one value, so 2 s and 500000000
// ns give 2.5.
double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

class NativeModuleTest : public ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    // The module keeps state that outlives a client, such as the cached device id, so it is
    // cleared here and again in TearDown. Otherwise one test's id would answer the next one's.
    // Tests that play a second process call it again without another Install and still get a
    // module.
    NativeModule::ResetForNewProcess();
    NativeModule::Install();
    ProbeModule::inits = 0;
    ProbeModule::typeNameAtInit.clear();
    Client::SetModuleFactory(ModuleSlot::Ads, [](Client&) { return std::make_unique<ProbeModule>(); });
    // Both hooks capture this fixture and count into its members, so they must not be called after
    // the fixture is gone.
    Client::Hooks().showLoadBoard = [this] { ++loadBoardShown_; };
    Client::Hooks().onReady = [this] { ++readyCalls_; };
  }
  void TearDown() override {
    NativeModule::ResetForNewProcess();
    ClientTest::TearDown();
  }

  // A session with the scripted host and the bridge installed.
  std::shared_ptr<ScriptedNativeHost> Install(Session& session) { return ScriptedNativeHost::InstallOn(session.engine()); }

  // Boots with an immediate answer and forgets the start-up's calls.
  static bool BootAnswered(Session& session, ScriptedNativeHost& host, std::string answer = kInitAnswer) {
    // The answer has to be in place before Boot, which is when the module sends "init".
    host.Answer("init", {.content = std::move(answer)});
    if (!session.Boot()) return false;
    // From here calls() holds only what the test itself causes, so indexes and counts start at
    // zero. setCallbackCount() is not reset by this: the restart test boots through this helper
    // and still expects a count of 2.
    host.ClearCalls();
    return true;
  }

  // Looks the module up through Client::Ins on each use, so after a restart it yields the new
  // client's module. It needs a client whose Native slot is filled.
  static NativeModule& Native() { return *Client::Ins->Native; }

  int loadBoardShown_ = 0;
  int readyCalls_ = 0;
};

TEST_F(NativeModuleTest, StartUpHandsOverTheCallbackThenWaitsForInitAndAppliesItsAnswer) {
  Session session(dirs_);
  auto host = Install(session);
  host->Answer("init", {.content = kInitAnswer});
  ASSERT_TRUE(session.Boot());
  ASSERT_NE(Client::Ins->Native, nullptr);
  // At least two, not exactly two: other calls may follow "init" during start-up. The check is an
  // ASSERT because the next lines index into the list.
  ASSERT_GE(host->calls().size(), 2u) << host->Transcript();
  EXPECT_EQ(host->calls()[0].method, "setCallback");
  EXPECT_EQ(host->calls()[1].method, "init");
  // The only argument is the callback id under which the host must answer. Ids count up from 1 in
  // a fresh process, so the first one handed out is 1.
  EXPECT_EQ(host->calls()[1].args, (NativeArgs{std::int32_t{1}}));
  EXPECT_EQ(host->setCallbackCount(), 1);
  EXPECT_EQ(host->CountOf("init"), 1);

  const ClientConfig& config = Client::Ins->Config;
  EXPECT_EQ(config.TypeName, "desktop");
  EXPECT_TRUE(config.UseLumo);
  EXPECT_EQ(config.LumoAppID, "L-42");
  EXPECT_TRUE(config.SupportQuit);
  // Not named in the answer, so it keeps its default.
  EXPECT_FALSE(config.SupportPay);
  // The Config object is also kept as it came, beside the typed fields, so keys without a field of
  // their own can still be read.
  EXPECT_EQ((*config.NativeConfig)["TypeName"]->OptString(), "desktop");
  ASSERT_TRUE(Client::Ins->LoginData);
  EXPECT_EQ((*Client::Ins->LoginData)["openid"]->OptString(), "u-1");
  // The next module started after the configuration was applied.
  EXPECT_EQ(ProbeModule::typeNameAtInit, "desktop");
  // The log says what was applied, never the login data's content.
  EXPECT_TRUE(session.log().Contains("[Native]init answered: Config given, LoginData given"));
  EXPECT_TRUE(session.log().Contains("[Native]Native configuration applied: TypeName=desktop UseLumo=true"));
  EXPECT_FALSE(session.log().Contains("u-1"));
  EXPECT_EQ(readyCalls_, 1);
}

TEST_F(NativeModuleTest, StartUpWaitsForAnInitAnswerThreeFramesLate) {
  Session session(dirs_);
  auto host = Install(session);
  host->Answer("init", {.content = kInitAnswer, .kind = AnswerKind::AfterFrames, .frames = 3});
  // Loads the scene and steps by hand instead of calling Boot(), because the test must stop at the
  // very frame in which "init" is asked and count from there.
  session.host().LoadScene("Menu");
  ASSERT_TRUE(session.host().RunUntil([&] { return host->CountOf("init") == 1; }, 1));
  // If "init" is asked in frame 10, frames 11 and 12 (the loop) must show no progress, and the
  // single Step after it reaches frame 13, where the answer is heard and start-up finishes.
  const std::uint64_t asked = session.engine().time().frameCount;
  for (int frame = 1; frame <= 2; ++frame) {
    session.host().Step();
    EXPECT_FALSE(Client::IsInited()) << "frame " << frame;
    EXPECT_EQ(ProbeModule::inits, 0) << "no module starts before the answer (frame " << frame << ")";
    // "test" is the value the configuration has before any answer arrives, so this shows that
    // nothing was applied early.
    EXPECT_EQ(Client::Ins->Config.TypeName, "test");
  }
  EXPECT_EQ(loadBoardShown_, 1);
  session.host().Step();
  EXPECT_TRUE(Client::IsInited());
  EXPECT_EQ(ProbeModule::inits, 1);
  // The probe starts in the same frame that delivers the answer: start-up loses no further frame
  // once the wait is over.
  EXPECT_EQ(ProbeModule::frameAtInit, asked + 3);
  EXPECT_EQ(ProbeModule::typeNameAtInit, "desktop");
  EXPECT_EQ(readyCalls_, 1);
  EXPECT_EQ(host->CountOf("init"), 1);
}

TEST_F(NativeModuleTest, AHostThatNeverAnswersLeavesTheLoadingBoardUpWithoutBusyWork) {
  Session session(dirs_);
  auto host = Install(session);
  host->Answer("init", {.kind = AnswerKind::Never});
  session.host().LoadScene("Menu");
  ASSERT_TRUE(session.host().RunUntil([&] { return host->CountOf("init") == 1; }, 1));
  // Taken after "init" has been asked, so the work of loading the scene does not count towards the
  // average per frame.
  const double cpuBefore = ThreadCpuSeconds();
  constexpr int kFrames = 1200;  // 20 s of game time
  // 1200 frames at 60 a second are 20 s, twice the 10 s after which the warning comes. A warning
  // repeated each frame, or at a short interval, would therefore show up in the count below.
  session.host().Step(kFrames);
  const double cpuPerFrame = (ThreadCpuSeconds() - cpuBefore) / kFrames;

  EXPECT_FALSE(Client::IsInited());
  EXPECT_EQ(loadBoardShown_, 1);
  EXPECT_EQ(readyCalls_, 0);
  EXPECT_EQ(ProbeModule::inits, 0);
  // Asked once, never again: no retry, no polling of the host.
  EXPECT_EQ(host->calls().size(), 2u) << host->Transcript();
  // The one pending callback is that of "init". It is kept however long the host takes, so a late
  // answer could still let start-up go on.
  EXPECT_EQ(Native().nativeDelegate->PendingCount(), 1u);
  // One warning after 10 s, not one a frame.
  std::size_t warnings = 0;
  // The comparison yields true or false and adds 1 or 0, so this counts the matching messages.
  for (const auto& entry : session.log().entries()) warnings += entry.message.find("still waiting for the module Native") != std::string::npos;
  EXPECT_EQ(warnings, 1u);
  // Waiting costs a frame nothing noticeable (the idle frame of a sanitized build is well under this).
  EXPECT_LT(cpuPerFrame, 0.002);
  // Nothing was saved while waiting.
  EXPECT_FALSE(fs::exists(dirs_.save()));
}

TEST_F(NativeModuleTest, AnAnswerGivenInsideTheCallIsHeardOnTheNextFrame) {
  Session session(dirs_);
  auto host = Install(session);
  host->Answer("init", {.content = kInitAnswer, .kind = AnswerKind::Immediate});
  session.host().LoadScene("Menu");
  ASSERT_TRUE(session.host().RunUntil([&] { return host->CountOf("init") == 1; }, 1));
  // The answer was sent inside "init" but is not heard inside it, nor later in that frame.
  EXPECT_FALSE(Client::IsInited());
  // The answer has arrived but its callback still counts as pending: it is taken off the list on
  // delivery, not when the host sends.
  EXPECT_EQ(Native().nativeDelegate->PendingCount(), 1u);
  session.host().Step();
  EXPECT_TRUE(Client::IsInited());

  // The same for any call: the order's answer waits for the next frame's delivery.
  host->Answer("order", {.content = R"({"OrderID":"7"})"});
  int heard = 0;
  JObjectPtr paid;
  Native().Order(nullptr, [&](const JObjectPtr& answer) {
    ++heard;
    paid = answer;
  });
  // Checked before any Step, so a callback run from inside Order would fail here. Callers may rely
  // on Order returning before their callback runs, even when the host answers at once.
  EXPECT_EQ(heard, 0);
  session.host().Step();
  ASSERT_EQ(heard, 1);
  ASSERT_TRUE(paid);
  EXPECT_EQ((*paid)["OrderID"]->OptString(), "7");
}

TEST_F(NativeModuleTest, AHostThatAnswersTwiceIsHeardOnce) {
  Session session(dirs_);
  auto host = Install(session);
  host->Answer("init", {.content = kInitAnswer, .kind = AnswerKind::Twice});
  ASSERT_TRUE(session.Boot());
  // A second "init" answer that got through would run the rest of start-up again and start the
  // modules after Native twice.
  EXPECT_EQ(ProbeModule::inits, 1);
  EXPECT_EQ(readyCalls_, 1);
  // Both ids of a video each answered twice: each callback once.
  host->Answer("showVideoAds", {.content = R"({"Status":true})", .kind = AnswerKind::Twice, .idArgument = 1});
  // idArgument is the position, in the call's arguments, of the id to answer. "showVideoAds" sends
  // the placement at 0, the started callback's id at 1 and the finished one's at 2. This script
  // adds to the one for position 1 and does not replace it, since both callbacks are expected to
  // fire.
  host->Answer("showVideoAds", {.content = R"({"Status":true})", .kind = AnswerKind::Twice, .idArgument = 2});
  int started = 0;
  int finished = 0;
  Native().ShowVideoAds("default", [&](const JObjectPtr&) { ++started; }, [&](const JObjectPtr& answer) {
    ++finished;
    EXPECT_TRUE(answer && (*answer)["Status"]->OptBool(false));
  });
  // Two frames, so that a duplicate delivered one frame after the first answer would be counted as
  // well.
  session.host().Step(2);
  EXPECT_EQ(started, 1);
  EXPECT_EQ(finished, 1);
}

TEST_F(NativeModuleTest, EveryOperationSendsItsMethodWithItsArgumentsInOrder) {
  Session session(dirs_);
  auto host = Install(session);
  ASSERT_TRUE(BootAnswered(session, *host));
  NativeModule& native = Native();
  // Does nothing, because no answer is scripted for these calls. It is there only to make the
  // module hand out an id, as a null callback takes none.
  auto cb = [](const JObjectPtr&) {};
  JObjectPtr ext = JObject::New();
  ext->Add("autoVisitor", true);
  JObjectPtr info = JObject::New();
  info->Add("GoodsID", "gems_60");

  // The expected arguments are a function and not a fixed list, since the ids depend on how many
  // callbacks the cases before have registered.
  struct Case {
    const char* method;
    std::function<void()> call;
    // The expected arguments; ids are the next ones the delegate hands out (first, second).
    std::function<NativeArgs(std::int32_t first, std::int32_t second)> args;
  };
  // The table also fixes how odd values travel. A null JSON object goes out as "{}" and a null
  // callback as -1 without using up an id: if the next id is 5, two callbacks get 5 and 6, while a
  // null one followed by a real one gives -1 and 5. The score 9876543210 does not fit 32 bits and
  // goes as decimal text, while the notification time goes as a 64-bit number.
  const std::vector<Case> cases = {
      {"login", [&] { native.Login(ext, cb); }, [](auto a, auto) { return NativeArgs{std::string(R"({"autoVisitor":true})"), a}; }},
      {"login", [&] { native.Login(nullptr, nullptr); }, [](auto, auto) { return NativeArgs{std::string("{}"), std::int32_t{-1}}; }},
      {"logout", [&] { native.Logout(); }, [](auto, auto) { return NativeArgs{}; }},
      {"openUserCenter", [&] { native.OpenUserCenter(); }, [](auto, auto) { return NativeArgs{}; }},
      {"getTallyAppID", [&] { native.GetTallyAppID(); }, [](auto, auto) { return NativeArgs{}; }},
      {"getChannelName", [&] { native.GetChannelName(); }, [](auto, auto) { return NativeArgs{}; }},
      {"getPkgType", [&] { native.GetPkgType(); }, [](auto, auto) { return NativeArgs{}; }},
      {"getDeviceInfo", [&] { native.GetDeviceInfo(); }, [](auto, auto) { return NativeArgs{}; }},
      {"order", [&] { native.Order(info, cb); }, [](auto a, auto) { return NativeArgs{std::string(R"({"GoodsID":"gems_60"})"), a}; }},
      {"restore", [&] { native.Restore(info, nullptr); }, [](auto, auto) { return NativeArgs{std::string(R"({"GoodsID":"gems_60"})"), std::int32_t{-1}}; }},
      {"openWebView", [&] { native.OpenNativeView("https://fizzblast.example/faq?a=1&b=2"); },
       [](auto, auto) { return NativeArgs{std::string("https://fizzblast.example/faq?a=1&b=2")}; }},
      {"review", [&] { native.Review(); }, [](auto, auto) { return NativeArgs{}; }},
      {"initAds", [&] { native.InitAds(); }, [](auto, auto) { return NativeArgs{}; }},
      {"isVideoAdsReady", [&] { native.IsVideoAdsReady("default"); }, [](auto, auto) { return NativeArgs{std::string("default")}; }},
      {"showVideoAds", [&] { native.ShowVideoAds("default", cb, cb); }, [](auto a, auto b) { return NativeArgs{std::string("default"), a, b}; }},
      {"showVideoAds", [&] { native.ShowVideoAds("", nullptr, cb); }, [](auto a, auto) { return NativeArgs{std::string(""), std::int32_t{-1}, a}; }},
      {"showInterAds", [&] { native.ShowInterAds("pause", cb, nullptr); }, [](auto a, auto) { return NativeArgs{std::string("pause"), a, std::int32_t{-1}}; }},
      {"showBannerAds", [&] { native.ShowBannerAds("bottom"); }, [](auto, auto) { return NativeArgs{std::string("bottom")}; }},
      {"hideBannerAds", [&] { native.HideBannerAds(); }, [](auto, auto) { return NativeArgs{}; }},
      {"showNativeAds", [&] { native.ShowNativeAds("end", "0.1|0.2|0.8|0.3"); },
       [](auto, auto) { return NativeArgs{std::string("end"), std::string("0.1|0.2|0.8|0.3")}; }},
      {"hideNativeAds", [&] { native.HideNativeAds(); }, [](auto, auto) { return NativeArgs{}; }},
      {"showFloatAds", [&] { native.ShowFloatAds("map", "0|0|1|1"); }, [](auto, auto) { return NativeArgs{std::string("map"), std::string("0|0|1|1")}; }},
      {"hideFloatAds", [&] { native.HideFloatAds(); }, [](auto, auto) { return NativeArgs{}; }},
      {"initLeaderboard", [&] { native.InitLeaderboard(); }, [](auto, auto) { return NativeArgs{}; }},
      {"showLeaderboard", [&] { native.ShowLeaderboard("stars"); }, [](auto, auto) { return NativeArgs{std::string("stars")}; }},
      {"reportLeaderboard", [&] { native.ReportLeaderboard("stars", 9876543210LL); },
       [](auto, auto) { return NativeArgs{std::string("stars"), std::string("9876543210")}; }},
      {"share", [&] { native.Share("Fizz!", "", "https://s.fizzblast.example/play"); },
       [](auto, auto) { return NativeArgs{std::string("Fizz!"), std::string(""), std::string("https://s.fizzblast.example/play")}; }},
      {"vibrator", [&] { native.Vibrator(200, 128); }, [](auto, auto) { return NativeArgs{std::int32_t{200}, std::int32_t{128}}; }},
      {"localNotification", [&] { native.LocalNotification("Lives", "Full again", 1767225600000LL, true); },
       [](auto, auto) { return NativeArgs{std::string("Lives"), std::string("Full again"), std::int64_t{1767225600000LL}, true}; }},
      {"cleanNotification", [&] { native.CleanNotification(); }, [](auto, auto) { return NativeArgs{}; }},
      {"quit", [&] { native.Quit(); }, [](auto, auto) { return NativeArgs{}; }},
  };
  for (const Case& c : cases) {
    host->ClearCalls();
    // cbID() is the last id handed out, so the next call gets one more. It must be read before the
    // call, which moves it on.
    const std::int32_t next = native.nativeDelegate->cbID() + 1;
    c.call();
    // Exactly one call for each operation. An operation that asked the host something else first
    // would fail here, and the transcript shows what it sent.
    ASSERT_EQ(host->calls().size(), 1u) << c.method << "\n" << host->Transcript();
    const RecordedCall& call = host->calls()[0];
    EXPECT_EQ(call.method, c.method);
    EXPECT_EQ(call.args, c.args(next, next + 1))
        << "sent " << DescribeCall(call.method, call.args) << ", expected " << DescribeCall(c.method, c.args(next, next + 1));
  }
}

TEST_F(NativeModuleTest, WhatTheHostReturnsIsReadByKind) {
  Session session(dirs_);
  auto host = Install(session);
  ASSERT_TRUE(BootAnswered(session, *host));
  NativeModule& native = Native();
  // Nothing is scripted for these methods yet, and a missing return value reads as the empty value
  // of its kind: empty text, false, or an object without keys. Callers need no null check.
  EXPECT_EQ(native.GetChannelName(), "");
  EXPECT_FALSE(native.IsVideoAdsReady(""));
  EXPECT_EQ(native.GetDeviceInfo()->Count(), 0);

  host->Returns("getTallyAppID", std::string("TALLY-1"));
  host->Returns("getChannelName", std::string("desktop"));
  host->Returns("getPkgType", true);  // the wrong kind reads as nothing
  host->Returns("isVideoAdsReady", true);
  host->Returns("getDeviceInfo", std::string(R"({"OS":"Debian","Cores":8})"));
  EXPECT_EQ(native.GetTallyAppID(), "TALLY-1");
  EXPECT_EQ(native.GetChannelName(), "desktop");
  EXPECT_EQ(native.GetPkgType(), "");
  EXPECT_TRUE(native.IsVideoAdsReady("default"));
  JObjectPtr deviceInfo = native.GetDeviceInfo();
  EXPECT_EQ((*deviceInfo)["OS"]->OptString(), "Debian");
  EXPECT_EQ((*deviceInfo)["Cores"]->OptInt(0), 8);

  // An array, plain text, nothing, and 10 << 20 = 10485760 opening braces. The last one is a test
  // of depth as well as size: a parser that went one call deeper for each brace without a limit
  // would run out of stack.
  for (const std::string& bad : std::vector<std::string>{"[1,2]", "not json", "", std::string(10 << 20, '{')}) {
    host->Returns("getDeviceInfo", bad);
    // A new capture on each pass, so the limit of one line holds for each bad answer and not for
    // the four together.
    engine::LogCapture log;
    JObjectPtr empty = native.GetDeviceInfo();
    // A bad answer must still give an object, never null, because callers index into the result
    // directly.
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->Count(), 0);
    EXPECT_LE(log.entries().size(), 1u);
  }
  // The text "true" is not the boolean true: no conversion between kinds takes place.
  host->Returns("isVideoAdsReady", std::string("true"));
  EXPECT_FALSE(native.IsVideoAdsReady(""));
}

TEST_F(NativeModuleTest, TheDeviceIdIsCleanedFallsBackToThePlatformAndIsStored) {
  struct Case {
    const char* name;
    NativeValue answer;
    bool platform;     // the platform's own id is expected
    std::string want;  // otherwise this
  };
  const Case cases[] = {
      {"spaces before, inside and after", std::string("  4f2a 91c0-77 ee  "), false, "4f2a91c0-77ee"},
      {"clean", std::string("5a1d8e30-3c2f-4b8e-9d41-0f6c2a7b9e13"), false, "5a1d8e30-3c2f-4b8e-9d41-0f6c2a7b9e13"},
      {"empty", std::string(""), true, ""},
      {"only spaces", std::string("   "), true, ""},
      {"all zero", std::string("00000000-0000-0000-0000-000000000000"), true, ""},
      {"all zero with spaces", std::string(" 00000000-0000-0000-0000-000000000000 "), true, ""},
      {"no text at all", NativeValue{}, true, ""},
  };
  for (const Case& c : cases) {
    // Each case gets folders of its own. With the shared dirs_ the id stored by the first case
    // would be read back by the second, and the host would not be asked at all.
    TestDirs dirs;
    // Drops the id cached in memory as well. Fresh folders alone would still leave the previous
    // case's id to be returned.
    NativeModule::ResetForNewProcess();
    Session session(dirs);
    auto host = Install(session);
    ASSERT_TRUE(BootAnswered(session, *host)) << c.name;
    host->Returns("getDeviceID", c.answer);
    // The platform's id is known only once the session exists, so the table carries a flag and the
    // value is looked up here.
    const std::string want = c.platform ? session.platform().deviceId() : c.want;
    // Guards the comparisons below: if the platform's id were empty, a module that returned
    // nothing would pass them.
    ASSERT_FALSE(want.empty());
    EXPECT_EQ(Native().GetDeviceID(), want) << c.name;
    // The cleaned id is what gets stored, not the host's raw text, so a later run reads the same
    // value this one returned.
    EXPECT_EQ(SecurePrefs::GetString(Defines::SettingUDID), want) << c.name;
    // Cached: the host is asked once.
    EXPECT_EQ(Native().GetDeviceID(), want) << c.name;
    EXPECT_EQ(host->CountOf("getDeviceID"), 1) << c.name;
  }
}

TEST_F(NativeModuleTest, ALaterRunReadsTheStoredDeviceIdWithoutAskingTheHost) {
  {
    // The inner block ends the first session before the second one opens the same folders, as two
    // runs of the game would follow each other.
    Session session(dirs_);
    auto host = Install(session);
    ASSERT_TRUE(BootAnswered(session, *host));
    host->Returns("getDeviceID", std::string("first-run-id"));
    EXPECT_EQ(Native().GetDeviceID(), "first-run-id");
  }
  // Without this the id would still be in memory and the test would pass even if nothing had been
  // written to disk.
  NativeModule::ResetForNewProcess();
  Session session(dirs_);
  auto host = Install(session);
  ASSERT_TRUE(BootAnswered(session, *host));
  // A different answer on purpose: asking the host again would change the id, and both checks
  // below would notice.
  host->Returns("getDeviceID", std::string("another-id"));
  EXPECT_EQ(Native().GetDeviceID(), "first-run-id");
  EXPECT_EQ(host->CountOf("getDeviceID"), 0);
}

TEST_F(NativeModuleTest, InitAnswersOfTheWrongShapeLetStartUpGoOnWithoutAConfiguration) {
  struct Case {
    const char* name;
    std::string answer;
    bool configApplied;
    bool loginData;
  };
  // Config and LoginData are judged separately: a LoginData of the wrong kind is left out while a
  // good Config beside it is still applied. The 10 MB row is well-formed JSON with a good
  // TypeName, yet nothing of it is applied, so the answer is turned down for its size and not for
  // its shape.
  const Case cases[] = {
      {"not JSON", "<<init failed>>", false, false},
      {"an array", R"([{"Config":{"TypeName":"desktop"}}])", false, false},
      {"empty", "", false, false},
      {"Config not an object", R"({"Config":"desktop","LoginData":[1]})", false, false},
      {"LoginData a text", R"({"Config":{"TypeName":"desktop"},"LoginData":"token"})", true, false},
      {"LoginData null", R"({"Config":{"TypeName":"desktop"},"LoginData":null})", true, false},
      {"10 MB", R"({"Config":{"TypeName":"desktop","Pad":")" + std::string(10 << 20, 'x') + "\"}}", false, false},
  };
  for (const Case& c : cases) {
    TestDirs dirs;
    Session session(dirs);
    auto host = Install(session);
    host->Answer("init", {.content = c.answer});
    ASSERT_TRUE(session.Boot()) << c.name;
    // "test" means the configuration is as it was before start-up asked the host.
    EXPECT_EQ(Client::Ins->Config.TypeName, c.configApplied ? "desktop" : "test") << c.name;
    EXPECT_EQ(static_cast<bool>(Client::Ins->LoginData), c.loginData) << c.name;
    // The probe saw the final value, so start-up reached the next module only after the bad answer
    // had been dealt with.
    EXPECT_EQ(ProbeModule::typeNameAtInit, Client::Ins->Config.TypeName) << c.name;
    EXPECT_FALSE(session.log().Contains(engine::LogLevel::Exception, "")) << c.name;
  }
}

TEST_F(NativeModuleTest, BadAnswersAfterStartUpAreDroppedOrReadAsNull) {
  Session session(dirs_);
  auto host = Install(session);
  ASSERT_TRUE(BootAnswered(session, *host));
  NativeModule& native = Native();
  std::vector<JObjectPtr> heard;
  int calls = 0;
  native.Order(nullptr, [&](const JObjectPtr& answer) {
    ++calls;
    heard.push_back(answer);
  });
  // Read straight after Order, while the last id handed out is still the order's. A call with a
  // callback in between would move it on.
  const std::int32_t id = native.nativeDelegate->cbID();

  struct Case {
    const char* name;
    std::function<void()> send;
    std::size_t maxLines;
  };
  // The order of the rows matters. The 10 MB answer carries the order's real id, so it uses up the
  // callback; the row after it sends a good answer for the same id and finds nobody waiting. The
  // rows before it must leave the order pending.
  const std::vector<Case> cases = {
      {"an unknown id", [&] { host->SendCallback(id + 100, "{}"); }, 1},
      {"the no-callback id", [&] { host->SendCallback(-1, "{}"); }, 1},
      {"an event nobody hears", [&] { host->SendEvent("Ads.Closed", R"({"placement":"x"})"); }, 0},
      {"an event with a name of noise", [&] { host->SendEvent(std::string("\x01\xff\n", 3), "\x00"); }, 0},
      {"a huge event", [&] { host->SendEvent("User.Logout", std::string(10 << 20, 'x')); }, 0},
      {"10 MB for the order", [&] { host->SendCallback(id, R"({"OrderID":")" + std::string(10 << 20, '1') + "\"}"); }, 1},
      {"the order again", [&] { host->SendCallback(id, R"({"OrderID":"2"})"); }, 1},
  };
  for (const Case& c : cases) {
    // Opened before the send, so it catches what is logged on arrival as well as on delivery in
    // the next frame. maxLines keeps a noisy host from filling the log.
    engine::LogCapture log;
    c.send();
    session.host().Step();
    EXPECT_LE(log.entries().size(), c.maxLines) << c.name;
  }
  ASSERT_EQ(calls, 1);
  // The oversized answer reaches the caller as null and is not dropped in silence, so code waiting
  // for the order still gets its one call. Callbacks must therefore expect null.
  EXPECT_EQ(heard[0], nullptr);
  EXPECT_TRUE(Client::IsInited());
}

TEST_F(NativeModuleTest, EventsReachTheSubscribersOfTheCurrentClient) {
  Session session(dirs_);
  auto host = Install(session);
  ASSERT_TRUE(BootAnswered(session, *host));
  std::vector<std::string> heard;
  // The number returned is what RemoveEvent needs to take off this one subscriber. The second
  // registration ignores its number because it stays to the end.
  const int first = Native().RegisterEvent("User.Logout", [&](const JObjectPtr& c) { heard.push_back("a:" + (*c)["why"]->OptString()); });
  Native().RegisterEvent("User.Logout", [&](const JObjectPtr&) { heard.push_back("b"); });
  host->SendEvent("User.Logout", R"({"why":"expired"})");
  EXPECT_TRUE(heard.empty());  // heard on the next frame
  session.host().Step();
  // Subscribers of one event are called in the order they registered.
  EXPECT_EQ(heard, (std::vector<std::string>{"a:expired", "b"}));
  heard.clear();
  Native().RemoveEvent("User.Logout", first);
  // The empty object has no "why", which no longer matters: the only subscriber that reads it has
  // just been removed.
  host->SendEvent("User.Logout", "{}");
  session.host().Step();
  EXPECT_EQ(heard, (std::vector<std::string>{"b"}));
  // OnEvent dispatches at once, as if the host had sent it.
  heard.clear();
  Native().OnEvent("User.Logout", "{}");
  EXPECT_EQ(heard, (std::vector<std::string>{"b"}));
}

TEST_F(NativeModuleTest, AnAnswerMeantForTheClientBeforeARestartReachesNoCallbackOfTheNewOne) {
  Session session(dirs_);
  auto host = Install(session);
  ASSERT_TRUE(BootAnswered(session, *host));
  int oldHeard = 0;
  Native().Order(nullptr, [&](const JObjectPtr&) { ++oldHeard; });
  // The id the host still holds when the old client goes away.
  const std::int32_t oldId = Native().nativeDelegate->cbID();

  // The wait that follows asks for both the second setCallback and IsInited(), since IsInited()
  // alone could still be true of the old client just after this call.
  Client::Ins->RestartGame();
  // The new client has handed the host its callback and finished start-up.
  ASSERT_TRUE(session.host().RunUntil([&] { return host->setCallbackCount() == 2 && Client::IsInited(); }, 3));
  // The new client's ids go on from the old ones.
  int newHeard = 0;
  Native().Order(nullptr, [&](const JObjectPtr&) { ++newHeard; });
  // The new client's "init" takes an id before this order does. With "init" as 1 and the old order
  // as 2, the new "init" gets at least 3 and the new order at least 4, which is more than 2 + 1.
  // If ids began again at 1, the late answer could hit a callback of the new client.
  EXPECT_GT(Native().nativeDelegate->cbID(), oldId + 1);
  host->SendCallback(oldId, R"({"OrderID":"late"})");
  session.host().Step();
  EXPECT_EQ(oldHeard, 0);
  EXPECT_EQ(newHeard, 0);
  // The counterpart to the late answer: the new client does hear answers to its own ids, so the
  // zero above is not merely a dead connection.
  host->SendCallback(Native().nativeDelegate->cbID(), R"({"OrderID":"new"})");
  session.host().Step();
  EXPECT_EQ(newHeard, 1);
}

TEST_F(NativeModuleTest, WithoutAHostStartUpGoesOnAndCallsAnswerNothing) {
  Session session(dirs_);
  // Install(session) is left out, so no host is there to be asked. Boot must still succeed, with
  // the configuration left as it was.
  ASSERT_TRUE(session.Boot());
  EXPECT_TRUE(session.log().Contains(engine::LogLevel::Error, "No native host is installed"));
  EXPECT_EQ(Client::Ins->Config.TypeName, "test");
  // Opened after start-up, so the error logged while booting is not among the lines counted below.
  engine::LogCapture log;
  EXPECT_EQ(Native().GetChannelName(), "");
  // The same call again on purpose: the missing host is logged once for a method, not once for
  // each call, as the count at the end shows.
  EXPECT_EQ(Native().GetChannelName(), "");
  EXPECT_FALSE(Native().IsVideoAdsReady(""));
  EXPECT_FALSE(Native().GetDeviceID().empty());  // the platform's id
  std::size_t channelLines = 0;
  for (const auto& entry : log.entries()) channelLines += entry.message.find("getChannelName") != std::string::npos;
  EXPECT_EQ(channelLines, 1u);
}

}  // namespace
}  // namespace GameClient::Testing
