// The game-centre client against the real fizzblast-server on a free loopback port with a temporary
// database: the first report and its identity, the remote configuration and heartbeat, the send loop's
// failure rules, the offline queue, feedback and its red point, and an order paid in the sandbox.

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "engine/net/Http.h"
#include "game/services/gamecentre/ZynGamePayOrder.h"
#include "tests/game/services/gamecentre/GameCentreTestSupport.h"

namespace ZynPlugin::Testing {
namespace {

using fizztest::FizzServer;
using Json::JArray;
using Json::JArrayPtr;
using Json::JObject;
using Json::JObjectPtr;
using Json::JTokenPtr;

// GTEST_SKIP returns from the function it stands in, so this must be written in the test body
// itself, before anything is started; inside a helper it would leave only the helper.
#define FIZZ_NEED_SERVER() \
  if (FizzServer::Program().empty()) GTEST_SKIP() << "this build has no fizzblast-server"

// Admin commands and the running server work on the same database file, so a test can prepare data
// before the start and look at the result while the server is up.
class ServerTest : public GameCentreTest {
 protected:
  std::filesystem::path Db() const { return serverData_.path() / "server.db"; }

  // Runs an admin command of the server; the test fails when it does.
  std::string Admin(const std::vector<std::string>& args) {
    // EXPECT and not ASSERT, because ASSERT needs a function that returns void. After a failed
    // command the output is still returned and the test goes on.
    fizztest::AdminRun run = FizzServer::Admin(Db(), args);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return run.out;
  }
  std::string Sessions() { return Admin({"sessions", "--app", kAppId, "--logs"}); }

  // Both lists must be checked: entries under way have left logList and stand in sendingList. It
  // also holds after the service has refused a batch, so a test that needs acceptance must ask
  // Sessions() too.
  static bool Delivered() { return ZynGameCenter::logList.empty() && !ZynGameCenter::sendingList; }
  std::size_t LogCount(GcRun& run, std::string_view text) {
    std::size_t n = 0;
    // Each comparison adds 0 or 1, so an entry counts once however often the text stands in it.
    for (const auto& entry : run.log().entries()) n += entry.message.find(text) != std::string::npos;
    return n;
  }
  // The log entry types the server holds for a session, in its order.
  static std::vector<std::string> ServerEntries(const std::string& sessions, const std::string& sid) {
    // An unknown session gives an empty list. The rest of the session's own line is dropped, then
    // the indented lines below it are read until the first line without two leading spaces, where
    // the next session would begin.
    std::vector<std::string> types;
    const std::size_t at = sessions.find("session " + sid);
    if (at == std::string::npos) return types;
    std::istringstream lines(sessions.substr(at));
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line) && line.rfind("  ", 0) == 0) {
      // The type runs from column 2 to the next space: in "  open 17" that space is at 6, and 6 -
      // 2 gives the four letters "open". Without a further space the length is huge and substr
      // takes the rest of the line.
      types.push_back(line.substr(2, line.find(' ', 2) - 2));
    }
    return types;
  }

  // A fixture member outlives the locals of the test body, so the server and the client are gone
  // before the folder with the database is.
  fizztest::TempFolder serverData_;
};

TEST_F(ServerTest, TheFirstReportCarriesTheIdentityAndBringsTheConfigurationAndHeartbeat) {
  FIZZ_NEED_SERVER();
  Admin({"config", "set", "SupportCDKey", "true", "--app", kAppId});
  Admin({"config", "set", "hbTime", "5", "--app", kAppId});
  FizzServer server({.db = Db()});
  ASSERT_TRUE(server.running()) << server.Log();
  GcRun run(data_.path().string());
  ASSERT_TRUE(ZynGameCenter::SetBaseURL(server.Url()));
  std::vector<std::string> configs;
  // Added before Init, because Init itself already announces the stored configuration; a later
  // listener would miss that first call.
  ZynGameCenter::OnConfigInited.Add([&](const JObjectPtr& config) { configs.push_back(config->ToString()); });

  ZynGameCenter::Init(Identity());
  ASSERT_TRUE(run.StepUntil(Delivered)) << server.Log();
  // The first call comes from Init with nothing stored, the second from the service's answer.
  // hbTime was set in the same way but does not appear here: it goes to hbInterval instead.
  EXPECT_EQ(configs, (std::vector<std::string>{"{}", R"({"SupportCDKey":true})"}));
  EXPECT_EQ(ZynGameCenter::hbInterval, 5);
  // Both values are also written to the preferences, from which the next process start takes them
  // before any service has answered.
  EXPECT_EQ(run.prefs().GetInt(ZynGameCenter::kHbIntervalKey, -1), 5);
  EXPECT_EQ(run.prefs().GetString(ZynGameCenter::kConfigKey), R"({"SupportCDKey":true})");
  EXPECT_EQ(run.prefs().GetString(ZynGameCenter::kSessionLogKey), "[]");

  const std::string sid = ZynGameCenter::sessionID;
  std::string sessions = Sessions();
  EXPECT_NE(sessions.find("session " + sid + " app=" + kAppId + " udid=device-1 pkgType=linux pkgVersion=100.0"),
            std::string::npos)
      << sessions;
  EXPECT_EQ(ServerEntries(sessions, sid), std::vector<std::string>{"open"});
  EXPECT_NE(sessions.find("beats=0"), std::string::npos) << sessions;

  // The heartbeat every 5 s of the game's unscaled time.
  run.StepFor(5.1f);
  ASSERT_TRUE(run.StepUntil([] { return GcRun::Pending() == 0; }));
  sessions = Sessions();
  EXPECT_NE(sessions.find("beats=1"), std::string::npos) << sessions;
}

TEST_F(ServerTest, AReportThatFailsInTransportIsRetriedWithTheLaterEntriesInOrder) {
  FIZZ_NEED_SERVER();
  // Nothing listens here at first, so the connection fails. The server is started on this same
  // port later, which lets the client reach it without a new base URL.
  const int port = fizztest::UnusedPort();
  // Made later, but goes after the client: a server stopping waits for the client's open connection.
  std::optional<FizzServer> server;
  GcRun run(data_.path().string());
  ASSERT_TRUE(ZynGameCenter::SetBaseURL("http://127.0.0.1:" + std::to_string(port)));
  ZynGameCenter::Init(Identity());
  ASSERT_TRUE(run.StepUntil([&] { return LogCount(run, "[ZynGameCenter] Report failed: ") == 1; }));
  // The failed batch went back into the queue and sendingList was released; without both, the
  // entry would be lost or the loop would stay blocked.
  EXPECT_EQ(Types(ZynGameCenter::logList), "open");
  EXPECT_FALSE(ZynGameCenter::sendingList);
  ZynGameCenter::SetAccount("player-7", "Lin");
  ZynGameCenter::SetTodayValid();
  // The entry that failed stays ahead of those made after it, in the stored copy as well, so the
  // service never sees a login before its open.
  EXPECT_EQ(Types(run.StoredLog()), "open,login,valid");
  // A refused connection is not asked again every frame.
  run.StepFor(0.5f);
  EXPECT_EQ(LogCount(run, "[ZynGameCenter] Report failed: "), 1u);

  server.emplace(FizzServer::Def{.db = Db(), .port = port});
  ASSERT_TRUE(server->running()) << server->Log();
  // The test calls nothing to start the retry: stepping the game is enough for the client's own
  // loop to try again.
  ASSERT_TRUE(run.StepUntil(Delivered)) << server->Log();
  EXPECT_EQ(ServerEntries(Sessions(), ZynGameCenter::sessionID), (std::vector<std::string>{"open", "login", "valid"}));
  EXPECT_EQ(Types(run.StoredLog()), "");
}

TEST_F(ServerTest, AReportAnsweredWithAnErrorIsLoggedAndNotSentAgain) {
  FIZZ_NEED_SERVER();
  FizzServer server({.db = Db()});
  ASSERT_TRUE(server.running()) << server.Log();
  GcRun run(data_.path().string());
  ASSERT_TRUE(ZynGameCenter::SetBaseURL(server.Url()));
  ZynGameCenter::Init(Identity());
  ASSERT_TRUE(run.StepUntil(Delivered));
  // Kept to show at the end that the refused entry changed nothing on the server.
  const std::string before = Sessions();

  // An entry the service refuses: a login without its session.
  JObjectPtr broken = JObject::New();
  broken->Add("type", "login");
  broken->Add("time", ZynGameCenter::Now());
  ZynGameCenter::AddLog(broken);
  ASSERT_TRUE(run.StepUntil(Delivered));
  // "Report error" means that the service answered and refused, "Report failed" that no usable
  // answer came. Only the second keeps the batch: a refused one would be refused again and hold up
  // the entries behind it.
  EXPECT_EQ(LogCount(run, "[ZynGameCenter] Report error: "), 1u);
  EXPECT_EQ(Types(run.StoredLog()), "");
  run.StepFor(2);
  EXPECT_EQ(GcRun::Pending(), 0u);
  EXPECT_EQ(LogCount(run, "[ZynGameCenter] Report error: "), 1u);
  EXPECT_EQ(Sessions(), before);
}

TEST_F(ServerTest, OnlyOneBatchIsInFlightAndEntriesMadeMeanwhileGoInTheNext) {
  FIZZ_NEED_SERVER();
  FizzServer server({.db = Db()});
  ASSERT_TRUE(server.running()) << server.Log();
  GcRun run(data_.path().string());
  ASSERT_TRUE(ZynGameCenter::SetBaseURL(server.Url()));
  ZynGameCenter::Init(Identity());
  // One step lets the send loop take the whole queue as its batch, which moves "open" from logList
  // to sendingList.
  run.host().Step();
  ASSERT_TRUE(ZynGameCenter::sendingList);
  EXPECT_EQ(Types(*ZynGameCenter::sendingList), "open");
  ZynGameCenter::SetTodayValid();
  // Asking for a send while a batch is under way must not start a second request, so the pending
  // count stays at 1 and "valid" waits in the queue.
  ZynGameCenter::SendLog();
  EXPECT_EQ(GcRun::Pending(), 1u);
  EXPECT_EQ(Types(ZynGameCenter::logList), "valid");
  // Stored: the batch in flight, then the queue.
  EXPECT_EQ(Types(run.StoredLog()), "open,valid");
  ASSERT_TRUE(run.StepUntil(Delivered));
  EXPECT_EQ(ServerEntries(Sessions(), ZynGameCenter::sessionID), (std::vector<std::string>{"open", "valid"}));
}

TEST_F(ServerTest, EntriesQueuedOfflineAreDeliveredWhenTheServiceIsThere) {
  FIZZ_NEED_SERVER();
  std::string sid;
  {
    // No service configured: the game plays offline.
    GcRun run(data_.path().string());
    ASSERT_TRUE(ZynGameCenter::SetBaseURL(""));
    ZynGameCenter::Init(Identity());
    ZynGameCenter::SetAccount("player-7", "Lin");
    run.StepFor(1);
    ZynGameCenter::SetTodayValid();
    sid = ZynGameCenter::sessionID;
    // Quitting stores the sign of life, which the second run needs to go on with the same session.
    run.engine().SendApplicationQuit();
  }
  // Calls the server program directly and leaves the exit code unchecked, unlike the fixture's
  // Admin: nothing has yet made a database at this path.
  EXPECT_TRUE(FizzServer::Admin(Db(), {"sessions"}).out.find(sid) == std::string::npos);

  // The client's state is static and would survive the first GcRun. Clearing it means the entries
  // below can only come from the preferences on disk.
  ZynGameCenter::ResetForNewProcess();
  FizzServer server({.db = Db()});
  ASSERT_TRUE(server.running()) << server.Log();
  GcRun run(data_.path().string());
  ASSERT_TRUE(ZynGameCenter::SetBaseURL(server.Url()));
  ZynGameCenter::Init(Identity());
  // Back within 30 s: the same session, nothing new but what waited.
  EXPECT_EQ(ZynGameCenter::sessionID, sid);
  EXPECT_EQ(Types(ZynGameCenter::logList), "open,login,valid");
  ASSERT_TRUE(run.StepUntil(Delivered)) << server.Log();
  const std::string sessions = Sessions();
  EXPECT_EQ(ServerEntries(sessions, sid), (std::vector<std::string>{"open", "login", "valid"}));
  EXPECT_NE(sessions.find("udid=device-1"), std::string::npos) << sessions;
  // SetAccount is not called in this run; the user id travels in the stored login entry.
  EXPECT_NE(sessions.find("uid=player-7"), std::string::npos) << sessions;
}

TEST_F(ServerTest, AFeedbackReplyRaisesTheRedPointUntilThePageIsRead) {
  FIZZ_NEED_SERVER();
  FizzServer server({.db = Db()});
  ASSERT_TRUE(server.running()) << server.Log();
  GcRun run(data_.path().string());
  ASSERT_TRUE(ZynGameCenter::SetBaseURL(server.Url()));
  ZynGameCenter::Init(Identity());
  const std::string page = ZynGameCenter::FeedBackURL();
  EXPECT_EQ(page, server.Url() + "/feedback?appId=" + kAppId + "&udid=device-1&uid=");

  // Turns the callback into a plain result by stepping the game until it has come. The optional
  // tells "no answer yet" from an answer of false; a missing answer fails the test and counts as
  // false.
  auto redPoint = [&] {
    std::optional<bool> answer;
    ZynGameCenter::CheckFeedbackRedPoint("ignored", [&](bool on) { answer = on; });
    EXPECT_TRUE(run.StepUntil([&] { return answer.has_value(); }));
    return answer.value_or(false);
  };
  EXPECT_FALSE(redPoint());

  // The player writes on the page (as the web view would post its form).
  engine::HttpTransfer posted =
      run.http().PostForm(server.Url() + "/feedback",
                          {{"appId", kAppId}, {"udid", "device-1"}, {"uid", ""}, {"message", "Level 12 is hard"}});
  ASSERT_TRUE(run.StepUntil([&] { return posted.isDone(); }));
  const std::string list = Admin({"feedback", "list", "--app", kAppId});
  std::smatch id;
  // The reply command needs the number the server gave the message, so it is taken from the
  // listing; only one message exists, so the first match is the right one.
  ASSERT_TRUE(std::regex_search(list, id, std::regex("feedback (\\d+) "))) << list;
  Admin({"feedback", "reply", id[1].str(), "Try the long aiming line!"});
  EXPECT_TRUE(redPoint());

  // Opening the page reads the reply.
  engine::HttpTransfer opened = run.http().Get(page);
  ASSERT_TRUE(run.StepUntil([&] { return opened.isDone(); }));
  EXPECT_TRUE(opened.succeeded()) << opened.error();
  EXPECT_NE(opened.text().find("Try the long aiming line!"), std::string::npos);
  EXPECT_FALSE(redPoint());
}

TEST_F(ServerTest, AnOrderPaidInTheSandboxIsDeliveredOnceWithItsCount) {
  FIZZ_NEED_SERVER();
  Admin({"product", "add", "--app", kAppId, "--id", "3", "--name", "Gem pack", "--payload", "[[1000,100]]", "--usd",
         "0.99", "--cny", "6", "--googleplay", "gems_100", "--order", "2"});
  FizzServer server({.db = Db()});
  ASSERT_TRUE(server.running()) << server.Log();
  GcRun run(data_.path().string());
  ASSERT_TRUE(ZynGameCenter::SetBaseURL(server.Url()));
  ZynGameCenter::Init(Identity());

  std::optional<std::vector<ZynGamePayOrder>> list;
  ZynGamePayOrder::GetOrderList([&](std::vector<ZynGamePayOrder> orders) { list = std::move(orders); });
  ASSERT_TRUE(run.StepUntil([&] { return list.has_value(); }));
  ASSERT_EQ(list->size(), 1u);
  // Refers into list, which must therefore stay unchanged until the last StartPay below.
  const ZynGamePayOrder& product = list->front();
  EXPECT_EQ(product.ID, 3);
  EXPECT_EQ(product.Name, "Gem pack");
  EXPECT_EQ(product.Payload->ToString(), "[[1000,100]]");
  EXPECT_FLOAT_EQ(product.UsPrice, 0.99f);
  EXPECT_FLOAT_EQ(product.CnPrice, 6.0f);
  EXPECT_EQ(product.GooglePlayID, "gems_100");
  EXPECT_EQ(product.OrderIndex, 2);
  // Payload and OrderIndex are not part of this form. The user id is empty because no account was
  // set.
  EXPECT_EQ(product.ToJson()->ToString(),
            R"({"id":3,"name":"Gem pack","storeID":"gems_100","uid":"","usPrice":0.99,"cnPrice":6.0})");

  // The native billing's part: the sandbox marks the order paid, as a store would.
  JObjectPtr handed;
  ZynGamePayOrder::PayCallback billingAnswer;
  std::optional<JObjectPtr> paid;
  JObjectPtr other = JObject::Parse(R"({"payType":"desktop","desc":"100 gems","productType":1})");
  // StartPay first gets an order from the service, then hands its data to the billing callback
  // together with the function that reports the billing's end. The test keeps that function, pays
  // in between and calls it later.
  product.StartPay(
      2, other,
      [&](const JObjectPtr& data, ZynGamePayOrder::PayCallback cb) {
        handed = data;
        billingAnswer = std::move(cb);
      },
      [&](const JObjectPtr& answer) { paid = answer; });
  ASSERT_TRUE(run.StepUntil([&] { return handed != nullptr; }));
  engine::HttpTransfer pay =
      run.http().PostForm(server.Url() + "/sandbox/pay", {{"orderId", (*handed)["orderId"]->OptString()}});
  ASSERT_TRUE(run.StepUntil([&] { return pay.isDone(); }));
  EXPECT_TRUE(pay.succeeded()) << pay.error() << " " << pay.text();
  // The final callback runs inside this call, so paid is checked without another step.
  billingAnswer(JObject::New());
  ASSERT_TRUE(paid.has_value());
  ASSERT_NE(*paid, nullptr);
  ASSERT_NE(handed, nullptr);
  // The data handed over joins three sources: the product's id, storeID and price, the count from
  // the call, and the caller's extra fields, where productType arrives as "type".
  EXPECT_EQ((*handed)["id"]->OptInt(0), 3);
  EXPECT_EQ((*handed)["storeID"]->OptString(), "gems_100");
  EXPECT_EQ((*handed)["count"]->OptInt(0), 2);
  EXPECT_EQ((*handed)["desc"]->OptString(), "100 gems");
  EXPECT_EQ((*handed)["type"]->OptInt(0), 1);
  EXPECT_FALSE((*handed)["orderId"]->OptString().empty());
  EXPECT_FLOAT_EQ((*handed)["usPrice"]->OptFloat(0), 0.99f);
  EXPECT_TRUE((*handed)["ext"]->GetObject());

  // Three results must be told apart: an optional still empty means no answer, a null array a
  // failed call, and an empty array that nothing is waiting.
  auto payResult = [&] {
    std::optional<JArrayPtr> goods;
    ZynGamePayOrder::GetPayResult([&](const JArrayPtr& g) { goods = g; });
    EXPECT_TRUE(run.StepUntil([&] { return goods.has_value(); }));
    return goods.value_or(nullptr);
  };
  JArrayPtr goods = payResult();
  ASSERT_NE(goods, nullptr);
  // The payload [[1000,100]] was bought with count 2, so its one element comes twice in a single
  // flat array.
  EXPECT_EQ(goods->ToString(), "[[1000,100],[1000,100]]");
  // Delivered: the next ask finds nothing.
  goods = payResult();
  ASSERT_NE(goods, nullptr);
  EXPECT_EQ(goods->ToString(), "[]");

  // An unreachable service is "nothing" for every order call.
  server.Kill();
  goods = payResult();
  EXPECT_EQ(goods, nullptr);
  std::optional<JObjectPtr> failed;
  product.StartPay(
      1, other, [&](const JObjectPtr&, ZynGamePayOrder::PayCallback) { ADD_FAILURE() << "paid offline"; },
      [&](const JObjectPtr& answer) { failed = answer; });
  ASSERT_TRUE(run.StepUntil([&] { return failed.has_value(); }));
  EXPECT_EQ(*failed, nullptr);
}

}  // namespace
}  // namespace ZynPlugin::Testing
