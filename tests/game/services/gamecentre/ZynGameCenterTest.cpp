// The game-centre client on its own: sessions and what is stored, the stored state read back, offline
// queuing, the service addresses, and the four outcomes of a call read from answers a local server gives
// (answers the reference server never gives, like text that is not JSON).

#include <gtest/gtest.h>

#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "tests/engine/net/LocalServers.h"
#include "tests/game/services/gamecentre/GameCentreTestSupport.h"

namespace ZynPlugin::Testing {
namespace {

using Json::JArray;
using Json::JObject;
using Json::JObjectPtr;
using Json::JTokenPtr;

// These tests need no fizzblast-server and so are never skipped; where an answer matters, a small
// HTTP server inside the test gives it.
class SessionTest : public GameCentreTest {};

TEST_F(SessionTest, TheFirstRunMakesASessionAndStoresItsOpenEntry) {
  GcRun run(data_.path().string());
  int configs = 0;
  std::string configSeen;
  ZynGameCenter::OnConfigInited.Add([&](const JObjectPtr& config) {
    ++configs;
    configSeen = config ? config->ToString() : "null";
  });
  ZynGameCenter::Init(Identity());

  // The clock behind Now() moves only when a test advances it, so a time read after Init can be
  // compared exactly with the one Init used.
  const std::int64_t now = ZynGameCenter::Now();
  EXPECT_TRUE(std::regex_match(ZynGameCenter::sessionID, std::regex("[0-9a-f]{32}"))) << ZynGameCenter::sessionID;
  EXPECT_EQ(ZynGameCenter::sessionStart, now);
  ASSERT_EQ(Types(ZynGameCenter::logList), "open");
  // The comparison is on text, so the order of the keys counts too: here sid stands before time,
  // while login and valid entries have time first.
  const std::string open =
      R"({"type":"open","sid":")" + ZynGameCenter::sessionID + R"(","time":)" + std::to_string(now) + "}";
  EXPECT_EQ(ZynGameCenter::logList.front()->ToString(), open);
  EXPECT_EQ(run.prefs().GetString(ZynGameCenter::kSessionLogKey), "[" + open + "]");
  EXPECT_EQ(run.prefs().GetString(ZynGameCenter::kSessionNowKey), ZynGameCenter::sessionID + "," + std::to_string(now));
  // The stored keys are on disk, not only in memory.
  EXPECT_EQ(engine::Preferences(run.prefs().File()).GetString(ZynGameCenter::kSessionNowKey),
            run.prefs().GetString(ZynGameCenter::kSessionNowKey));
  EXPECT_EQ(configs, 1);
  EXPECT_EQ(configSeen, "{}");

  // The client's regular work needs the engine's frames, so Init puts a behaviour on an object of
  // its own.
  engine::GameObject* object = run.engine().Find(ZynGameCenter::kObjectName);
  ASSERT_NE(object, nullptr);
  EXPECT_NE(object->GetComponent<ZynGameCenterBehaviour>(), nullptr);
  // Another Init keeps the one object.
  ZynGameCenter::Init(Identity());
  run.host().Step();
  int objects = 0;
  for (engine::GameObject* root : run.engine().RootObjects()) objects += root->name() == ZynGameCenter::kObjectName;
  EXPECT_EQ(objects, 1);

  // Two sessions never share an id.
  const std::string first = ZynGameCenter::sessionID;
  // 40 s without a newer sign of life is over the 30 s limit, so this Init makes a new session
  // instead of going on with the first.
  run.engine().clock().Advance(40);
  ZynGameCenter::Init(Identity());
  EXPECT_NE(ZynGameCenter::sessionID, first);
}

TEST_F(SessionTest, TheSignOfLifeIsStoredEveryTenSecondsAndOnPause) {
  GcRun run(data_.path().string());
  ZynGameCenter::Init(Identity());
  const std::int64_t start = ZynGameCenter::Now();
  // Reads the preferences anew at each call, so every check sees the value stored last.
  auto alive = [&] { return run.prefs().GetString(ZynGameCenter::kAliveKey); };
  EXPECT_EQ(alive(), std::to_string(start));

  // Two clocks are at work: Advance moves the time that Now() gives, StepFor the game time that
  // counts the ten seconds. After 9.5 s of steps nothing is written although Now() has moved by
  // 60; at 10.5 s the write comes and holds start + 60.
  run.engine().clock().Advance(60);
  run.StepFor(9.5f);
  EXPECT_EQ(alive(), std::to_string(start));
  run.StepFor(1.0f);
  EXPECT_EQ(alive(), std::to_string(start + 60));

  run.engine().clock().Advance(3);
  // Pause and quit write at once, without waiting for the ten seconds: 60 + 3 gives 63, and 2 more
  // give 65.
  run.engine().SendApplicationPause(true);
  EXPECT_EQ(alive(), std::to_string(start + 63));
  run.engine().clock().Advance(2);
  run.engine().SendApplicationQuit();
  EXPECT_EQ(alive(), std::to_string(start + 65));
}

// The stored session, its last sign of life and now decide whether the next start goes on with it.
TEST_F(SessionTest, TheNextStartKeepsClosesOrRenewsTheStoredSession) {
  struct Case {
    const char* name;
    // Relative to now; nullopt: no ZYN_ALIVE stored.
    std::optional<std::int64_t> alive;
    const char* aliveText;  // when set, stored instead of a number
    // Relative to now, like alive; stored after the comma of the session key.
    std::int64_t start;
    // The old session goes on and no entry is added.
    bool kept;
    // A close entry for the old session goes before the new open. Not looked at when kept is true.
    bool closed;
  };
  // A session is kept when its sign of life lies between its start and now and is at most 30 s
  // old: -30 is kept, -31 is closed. A sign of life that is missing, unreadable or outside that
  // span gives no usable closing time, so the old session gets no close entry.
  const Case cases[] = {
      {"back after 20 s", -20, nullptr, -100, true, false},
      {"back after exactly 30 s", -30, nullptr, -100, true, false},
      {"back after 31 s", -31, nullptr, -100, false, true},
      {"the clock moved back (the sign of life is later than now)", 50, nullptr, -100, false, false},
      {"a sign of life before the session start", -120, nullptr, -100, false, false},
      {"no sign of life", std::nullopt, nullptr, -100, false, false},
      {"a sign of life that is not a number", std::nullopt, "soon", -100, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A folder for each case, so that nothing stored by one case reaches the next.
    fizztest::TempFolder data;
    std::int64_t now = 0;
    {
      // This run only writes the preferences and never calls Init. It ends with the block, before
      // the second run opens the same folder.
      GcRun run(data.path().string());
      // Taken here but compared with times from the second run, so both runs must start at the
      // same clock value.
      now = ZynGameCenter::Now();
      run.prefs().SetString(ZynGameCenter::kSessionNowKey, "oldsession," + std::to_string(now + c.start));
      if (c.alive) run.prefs().SetString(ZynGameCenter::kAliveKey, std::to_string(now + *c.alive));
      if (c.aliveText) run.prefs().SetString(ZynGameCenter::kAliveKey, c.aliveText);
      run.prefs().SetString(ZynGameCenter::kSessionLogKey, "[]");
      // SetString alone does not promise the value is on disk, and the second run can only read
      // the file.
      ASSERT_TRUE(run.prefs().Save());
    }
    ZynGameCenter::ResetForNewProcess();
    GcRun run(data.path().string());
    ZynGameCenter::Init(Identity());
    if (c.kept) {
      EXPECT_EQ(ZynGameCenter::sessionID, "oldsession");
      EXPECT_EQ(ZynGameCenter::sessionStart, now + c.start);
      EXPECT_TRUE(ZynGameCenter::logList.empty());
      EXPECT_EQ(run.StoredLog()->Count(), 0);
      // The checks below are for a new session only.
      continue;
    }
    EXPECT_NE(ZynGameCenter::sessionID, "oldsession");
    EXPECT_EQ(ZynGameCenter::sessionStart, now);
    EXPECT_EQ(run.prefs().GetString(ZynGameCenter::kSessionNowKey),
              ZynGameCenter::sessionID + "," + std::to_string(now));
    if (c.closed) {
      ASSERT_EQ(Types(ZynGameCenter::logList), "close,open");
      // The close entry bears the last sign of life and not the time of this start: for the -31
      // case that is now - 31, so the time the game was away is not counted as play.
      EXPECT_EQ(ZynGameCenter::logList.front()->ToString(),
                R"({"type":"close","sid":"oldsession","time":)" + std::to_string(now + *c.alive) + "}");
      EXPECT_EQ(Types(run.StoredLog()), "close,open");
    } else {
      EXPECT_EQ(Types(ZynGameCenter::logList), "open");
      EXPECT_EQ(Types(run.StoredLog()), "open");
    }
  }
}

// Coming back to the foreground is Init again in the same process: the pause stored the sign of life.
TEST_F(SessionTest, ReturningToTheForegroundAfter20SecondsKeepsTheSessionAndAfter31ClosesIt) {
  GcRun run(data_.path().string());
  ZynGameCenter::Init(Identity());
  const std::string first = ZynGameCenter::sessionID;
  // Takes the first open entry away, so that the list shows only what the later Init calls add.
  ZynGameCenter::logList.clear();

  run.engine().clock().Advance(5);
  run.engine().SendApplicationPause(true);
  const std::int64_t paused = ZynGameCenter::Now();
  // The pause stored second 5 and this Init comes at second 25: 20 s are within the limit, so no
  // entry is made.
  run.engine().clock().Advance(20);
  ZynGameCenter::Init(ZynGameCenter::AppConfig);
  EXPECT_EQ(ZynGameCenter::sessionID, first);
  EXPECT_TRUE(ZynGameCenter::logList.empty());

  // A new pause moves the sign of life to second 25. Init then comes at second 56, which is 31 s
  // later and one too many.
  run.engine().SendApplicationPause(true);
  const std::int64_t pausedAgain = ZynGameCenter::Now();
  run.engine().clock().Advance(31);
  ZynGameCenter::Init(ZynGameCenter::AppConfig);
  ASSERT_EQ(Types(ZynGameCenter::logList), "close,open");
  EXPECT_EQ((*ZynGameCenter::logList.front())["sid"]->OptString(), first);
  // Closed at the time of the second pause, not of the first and not of the return.
  EXPECT_EQ((*ZynGameCenter::logList.front())["time"]->OptLong(0), pausedAgain);
  EXPECT_EQ(pausedAgain, paused + 20);
  EXPECT_NE(ZynGameCenter::sessionID, first);
  EXPECT_EQ((*ZynGameCenter::logList.back())["sid"]->OptString(), ZynGameCenter::sessionID);
}

TEST_F(SessionTest, TheStoredStateIsReadOnceOnTheFirstStartOfAProcess) {
  {
    GcRun run(data_.path().string());
    // Written without an Init in this run, so the keys hold exactly these values when the next run
    // starts.
    run.prefs().SetInt(ZynGameCenter::kHbIntervalKey, 7);
    run.prefs().SetString(ZynGameCenter::kConfigKey, R"({"SupportCDKey":true})");
    run.prefs().SetString(ZynGameCenter::kSessionLogKey,
                          R"([{"type":"login","sid":"a","time":1,"uid":"u","name":"n"},5,{"type":"valid","sid":"a"}])");
    ASSERT_TRUE(run.prefs().Save());
  }
  GcRun run(data_.path().string());
  std::vector<std::string> configs;
  // Only one call is expected, already with the stored configuration: the defaults are not
  // announced first.
  ZynGameCenter::OnConfigInited.Add([&](const JObjectPtr& config) { configs.push_back(config->ToString()); });
  ZynGameCenter::Init(Identity());
  EXPECT_EQ(ZynGameCenter::hbInterval, 7);
  EXPECT_EQ(ZynGameCenter::Config->ToString(), R"({"SupportCDKey":true})");
  EXPECT_EQ(configs, std::vector<std::string>{R"({"SupportCDKey":true})"});
  // The stored entries first (an element that is not an object is skipped and said), then the new open.
  EXPECT_EQ(Types(ZynGameCenter::logList), "login,valid,open");
  EXPECT_TRUE(run.log().Contains(engine::LogLevel::Warning, "not objects"));

  // Later starts of the same process do not read the keys again.
  run.prefs().SetInt(ZynGameCenter::kHbIntervalKey, 9);
  run.prefs().SetString(ZynGameCenter::kConfigKey, "{}");
  ZynGameCenter::Init(Identity());
  EXPECT_EQ(ZynGameCenter::hbInterval, 7);
  EXPECT_EQ(configs.back(), R"({"SupportCDKey":true})");
}

TEST_F(SessionTest, DamagedStoredKeysGiveTheDefaultsAndAFreshSession) {
  {
    GcRun run(data_.path().string());
    run.prefs().SetString(ZynGameCenter::kConfigKey, "{not json");
    // An array cut off in the middle, as a broken write might leave it. The whole list is given
    // up, not read up to the damage.
    run.prefs().SetString(ZynGameCenter::kSessionLogKey, "[{\"type\":");
    // The key normally holds the session id, a comma and the start time. Without the comma there
    // is no start to judge by, so a new session is made with no close entry.
    run.prefs().SetString(ZynGameCenter::kSessionNowKey, "no-comma-here");
    run.prefs().SetString(ZynGameCenter::kHbIntervalKey, "12");  // another type than int
    ASSERT_TRUE(run.prefs().Save());
  }
  GcRun run(data_.path().string());
  ZynGameCenter::Init(Identity());
  EXPECT_EQ(ZynGameCenter::Config->ToString(), "{}");
  // The text "12" is not converted: a value of the wrong type counts as missing and the interval
  // stays 0.
  EXPECT_EQ(ZynGameCenter::hbInterval, 0);
  EXPECT_EQ(Types(ZynGameCenter::logList), "open");
  EXPECT_TRUE(run.log().Contains(engine::LogLevel::Error, "not a JSON array"));
  EXPECT_TRUE(run.log().Contains(engine::LogLevel::Warning, "is unreadable"));
}

TEST_F(SessionTest, OfflineNothingIsSentAndEveryEntryIsStoredInOrder) {
  GcRun run(data_.path().string());
  // An empty address is accepted and means offline: entries are queued and stored, but no request
  // is made.
  ASSERT_TRUE(ZynGameCenter::SetBaseURL(""));
  ASSERT_EQ(ZynGameCenter::BaseURL(), "");  // the shipped build names no service
  ZynGameCenter::Init(Identity());
  ZynGameCenter::SetAccount("player-7", "Lin");
  ZynGameCenter::SetTodayValid();
  run.StepFor(2);
  EXPECT_EQ(GcRun::Pending(), 0u);
  EXPECT_FALSE(ZynGameCenter::sendingList);
  const Json::JArrayPtr stored = run.StoredLog();
  ASSERT_EQ(Types(stored), "open,login,valid");
  const std::string sid = ZynGameCenter::sessionID;
  const std::string now = std::to_string(ZynGameCenter::Now());
  // The login entry carries the user id and the name, the valid entry below only the user id. Both
  // hold the session id, so they stay tied to their session even when delivered by a later run.
  EXPECT_EQ((*stored)[1]->ToString(),
            R"({"type":"login","time":)" + now + R"(,"sid":")" + sid + R"(","uid":"player-7","name":"Lin"})");
  EXPECT_EQ((*stored)[2]->ToString(),
            R"({"type":"valid","time":)" + now + R"(,"sid":")" + sid + R"(","uid":"player-7"})");
  EXPECT_EQ(ZynGameCenter::CurUid, "player-7");
}

TEST_F(SessionTest, TheServiceAddressesComeFromTheBaseURL) {
  GcRun run(data_.path().string());
  // The slash at the end is dropped, or the addresses built from it would have two.
  ASSERT_TRUE(ZynGameCenter::SetBaseURL("http://127.0.0.1:8760/"));
  EXPECT_EQ(ZynGameCenter::BaseURL(), "http://127.0.0.1:8760");
  EXPECT_EQ(ZynGameCenter::ApiURL(), "http://127.0.0.1:8760/api");
  EXPECT_EQ(ZynGameCenter::CheckUpdateURL(), "http://127.0.0.1:8760/api/update/check");
  // Before Init there is no identity yet; the parameters stay in the address with empty values.
  EXPECT_EQ(ZynGameCenter::FeedBackURL(), "http://127.0.0.1:8760/feedback?appId=&udid=&uid=");

  ZynGameCenter::Init(Identity());
  const std::string feedback = ZynGameCenter::FeedBackURL();
  EXPECT_EQ(feedback, std::string("http://127.0.0.1:8760/feedback?appId=") + kAppId + "&udid=device-1&uid=");
  EXPECT_TRUE(feedback.ends_with("&uid="));
  // A user id is sent as a value, whatever it holds.
  ZynGameCenter::SetAccount("li lei&x=1", "Li");
  EXPECT_TRUE(ZynGameCenter::FeedBackURL().ends_with("&uid=li+lei%26x%3D1")) << ZynGameCenter::FeedBackURL();

  // A refused address returns false and leaves the one in use as it was.
  EXPECT_FALSE(ZynGameCenter::SetBaseURL("ftp://127.0.0.1/"));
  EXPECT_TRUE(run.log().Contains(engine::LogLevel::Error, "only http:// and https://"));
  EXPECT_EQ(ZynGameCenter::BaseURL(), "http://127.0.0.1:8760");
  ASSERT_TRUE(ZynGameCenter::SetBaseURL(""));
  // Without a base the derived addresses are empty too, not a bare "/api", so a caller can tell
  // from them that there is no service.
  EXPECT_EQ(ZynGameCenter::ApiURL(), "");
  EXPECT_EQ(ZynGameCenter::FeedBackURL(), "");
}

TEST_F(SessionTest, ABatchWithAnOpenEntryWaitsForAnIdentityWithAnAppID) {
  fizztest::LocalHttpServer server([](httplib::Server& s) {
    s.Post("/api", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(R"({"P":{"hbTime":0}})", "application/json");
    });
  });
  GcRun run(data_.path().string());
  ASSERT_TRUE(ZynGameCenter::SetBaseURL(server.Url("")));
  // The address is good and only the app id is missing, so nothing but the identity can hold the
  // batch back.
  ZynGameCenter::Init(Identity(""));
  run.StepFor(1);
  EXPECT_EQ(GcRun::Pending(), 0u);
  EXPECT_EQ(Types(ZynGameCenter::logList), "open");
  EXPECT_EQ(Types(run.StoredLog()), "open");
  // Said once, not every frame.
  std::size_t said = 0;
  for (const auto& entry : run.log().entries()) said += entry.message == "[ZynGameCenter] Report failed: AppID is null";
  EXPECT_EQ(said, 1u);

  // Still the same session, as no time has passed, so no second open is made. The waiting entry
  // goes out now that the identity is complete.
  ZynGameCenter::Init(Identity());
  ASSERT_TRUE(run.StepUntil([] { return ZynGameCenter::logList.empty() && !ZynGameCenter::sendingList; }));
  EXPECT_EQ(Types(run.StoredLog()), "");
}

// The four outcomes of a call, from what the service answers; and what the request carries.
TEST_F(SessionTest, ACallEndsInOneOfFourOutcomes) {
  // The handler runs on a thread of the local server while the test reads on its own, so received
  // is touched only under this lock.
  std::mutex mutex;
  std::vector<std::pair<std::string, std::string>> received;
  fizztest::LocalHttpServer server([&](httplib::Server& s) {
    s.Post("/api", [&](const httplib::Request& req, httplib::Response& res) {
      // The request is a form in which A names the action and P holds the parameters as JSON text.
      const std::string a = req.get_param_value("A");
      {
        std::lock_guard lock(mutex);
        received.emplace_back(a, req.get_param_value("P"));
      }
      if (a == "text") res.set_content("<html>busy</html>", "text/html");
      if (a == "array") res.set_content("[1,2]", "application/json");
      // P is filled as well, to show that an error text wins: the caller gets the error and no
      // payload.
      if (a == "error") res.set_content(R"({"E":"兑换码不存在","P":1})", "application/json");
      // E counts as an error only when it is text; with a number the payload is passed on as
      // usual.
      if (a == "numberE") res.set_content(R"({"E":5,"P":{"a":1}})", "application/json");
      if (a == "payload") res.set_content(R"({"P":[["coin",5]]})", "application/json");
      if (a == "none") res.set_content(R"({})", "application/json");
      if (a == "status") {
        // The body is valid JSON with an error text, but the status decides first: the caller gets
        // a transport failure and "later" is never reported as the service's error.
        res.status = 503;
        res.set_content(R"({"E":"later"})", "application/json");
      }
    });
  });
  GcRun run(data_.path().string());
  ASSERT_TRUE(ZynGameCenter::SetBaseURL(server.Url("")));

  struct Case {
    const char* action;
    std::optional<std::string> netError;  // "*": any text
    std::optional<std::string> error;
    const char* payload;  // nullptr: no payload
  };
  // The outcomes are a transport failure, an error, a payload, and success without a payload. An
  // answer that is not a JSON object uses the error slot with a fixed text.
  const Case cases[] = {
      {"text", std::nullopt, "Response format error!", nullptr},
      {"array", std::nullopt, "Response format error!", nullptr},
      {"error", std::nullopt, "兑换码不存在", nullptr},
      {"numberE", std::nullopt, std::nullopt, R"({"a":1})"},
      {"payload", std::nullopt, std::nullopt, R"([["coin",5]])"},
      {"none", std::nullopt, std::nullopt, nullptr},
      {"status", "*", std::nullopt, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    bool done = false;
    std::optional<std::string> netError, error;
    JTokenPtr payload;
    JObjectPtr params = JObject::New();
    params->Add("code", "AB 12&");
    ZynGameCenter::RequestAPI(c.action, params, [&](const auto& n, const auto& e, const JTokenPtr& p) {
      done = true;
      netError = n;
      error = e;
      payload = p;
    });
    EXPECT_FALSE(done);  // never inside the call
    ASSERT_TRUE(run.StepUntil([&] { return done; }));
    // The wording of a transport failure is left open, since it may come from the HTTP library; it
    // must only be there and not be empty.
    if (c.netError) {
      ASSERT_TRUE(netError);
      EXPECT_FALSE(netError->empty());
    } else {
      EXPECT_FALSE(netError) << *netError;
    }
    // Compares the optionals themselves, so a missing error equals only a missing one and not an
    // empty text.
    EXPECT_EQ(error, c.error);
    if (c.payload) {
      ASSERT_NE(payload, nullptr);
      EXPECT_EQ(payload->ToString(), c.payload);
    } else {
      EXPECT_EQ(payload, nullptr);
    }
  }
  std::lock_guard lock(mutex);
  // One request for each case: a call that fails is not repeated, unlike a report of the send
  // loop.
  ASSERT_EQ(received.size(), std::size(cases));
  // The space and the & arrive unchanged, so the JSON text was escaped for the form and decoded
  // once.
  EXPECT_EQ(received[0], (std::pair<std::string, std::string>{"text", R"({"code":"AB 12&"})"}));
}

TEST_F(SessionTest, ACallThatCannotConnectIsATransportFailureAndAThrowingCallbackIsLogged) {
  GcRun run(data_.path().string());
  ASSERT_TRUE(ZynGameCenter::SetBaseURL("http://127.0.0.1:" + std::to_string(fizztest::UnusedPort())));
  bool done = false;
  std::optional<std::string> netError;
  ZynGameCenter::RequestAPI("Client.Alive", JObject::New(), [&](const auto& n, const auto& e, const JTokenPtr& p) {
    done = true;
    netError = n;
    EXPECT_FALSE(e);
    EXPECT_EQ(p, nullptr);
    // Thrown after the results are recorded. The exception must stop inside the client, or it
    // would leave through the frame step and end the test; the log line names the action it
    // belongs to.
    throw std::runtime_error("broken screen");
  });
  ASSERT_TRUE(run.StepUntil([&] { return done; }));
  ASSERT_TRUE(netError);
  EXPECT_FALSE(netError->empty());
  EXPECT_TRUE(run.log().Contains(engine::LogLevel::Error, "The answer to Client.Alive failed: broken screen"));
}

}  // namespace
}  // namespace ZynPlugin::Testing
