/*
 * Queues requests on HttpManager, steps an engine host frame by frame and checks when the
 * callbacks run and what they receive. The answers come from servers on this machine, so a test
 * either steps until a socket has delivered (StepUntil) or runs a stretch of engine time (RunFor)
 * when the passing of time is what matters. Count() tells how many requests the manager still
 * holds and inFlight() how many transfers engine::Http still runs. Tests that end a request early
 * check both, since dropping a request must also stop its transfer.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/net/Http.h"
#include "engine/testing/TestHost.h"
#include "game/services/net/HttpManager.h"
#include "tests/engine/net/LocalServers.h"

namespace ZynPlugin {
namespace {

using Error = std::optional<std::string>;
using engine::HttpTransfer;

// Reads the steady clock, so a deadline built from it is moved neither by a change of the system
// time nor by the engine's timeScale. Only the difference of two readings has a meaning.
double WallSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The empty line ends the headers, so whatever is appended counts as body. A test may announce
// more than it appends: Head(10) + "01234" leaves the client waiting for five more bytes.
std::string Head(std::size_t contentLength) {
  return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(contentLength) + "\r\n\r\n";
}

void Routes(httplib::Server& s) {
  s.Post("/api", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content("{\"echo\":\"" + req.get_param_value("A") + "\"}", "application/json");
  });
  s.Get("/hello", [](const httplib::Request&, httplib::Response& res) { res.set_content("hello", "text/plain"); });
  s.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
    res.status = 404;
    res.set_content("no such page", "text/plain");
  });
}

class HttpManagerTest : public ::testing::Test {
 protected:
  engine::Engine& engine() { return host_.engine(); }
  engine::Http& http() { return *engine().GetSystem<engine::Http>(); }
  // Instance makes the manager when there is none, so call this again after the manager's object
  // was destroyed instead of keeping an old reference.
  HttpManager& manager() { return HttpManager::Instance(engine()); }
  double realTime() { return engine().time().realtimeSinceStartup; }

  // Frames as the game runs them; between frames the test sleeps only until a socket has news.
  bool StepUntil(const std::function<bool()>& done, double wallSeconds = 5) {
    // The limit is wall time because real sockets set the pace here, however far the engine's
    // clock gets meanwhile.
    const double end = WallSeconds() + wallSeconds;
    // The condition comes before the deadline: if it already holds, the result is true without a
    // frame being run.
    while (!done()) {
      if (WallSeconds() > end) return false;
      http().WaitForActivity(5);
      host_.Step();
    }
    return true;
  }

  // Members are destroyed in reverse order, so the engine in host_ goes first, while the server it
  // may still be talking to exists.
  fizztest::LocalHttpServer server_{Routes};
  engine::TestHost host_;
};

TEST_F(HttpManagerTest, LivesOnOnePersistentObjectThatSurvivesSceneLoads) {
  engine().RegisterScene("Empty", [](engine::Engine&) {});
  HttpManager& first = manager();
  EXPECT_EQ(&first, HttpManager::Ins);
  EXPECT_EQ(&manager(), &first);
  engine::GameObject* object = engine().Find("HttpManager(Auto)");
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->GetComponent<HttpManager>(), &first);
  ASSERT_TRUE(host_.LoadScene("Empty"));
  EXPECT_EQ(&manager(), &first);
  EXPECT_EQ(engine().Find("HttpManager(Auto)"), object);
}

TEST_F(HttpManagerTest, CompletesWithNothingOnSuccessAndTheTransferToRead) {
  int calls = 0;
  // Starts as a text, so the nullopt expected below can only have come from the callback.
  Error error = "not called";
  std::string body;
  long code = 0;
  manager().SimplePost(server_.Url("/api"), {{"A", "Client.Report"}, {"P", "{}"}},
                       [&](const Error& e, const HttpTransfer& t) {
                         ++calls;
                         error = e;
                         body = t.text();
                         code = t.responseCode();
                       });
  EXPECT_EQ(manager().Count(), 1u);
  ASSERT_TRUE(StepUntil([&] { return calls > 0; }));
  EXPECT_EQ(error, std::nullopt);
  EXPECT_EQ(body, "{\"echo\":\"Client.Report\"}");
  EXPECT_EQ(code, 200);
  EXPECT_EQ(manager().Count(), 0u);
  // A request left in the queue would complete again in these extra frames.
  host_.Step(3);
  EXPECT_EQ(calls, 1);
}

TEST_F(HttpManagerTest, FailuresCompleteWithTheTransfersErrorText) {
  struct Case {
    std::string url;
    std::string error;
    long code;
  };
  // A 404 counts as a failure although a full answer arrived, and it keeps its status code. The
  // other two never get an HTTP answer, so their code is 0.
  const Case cases[] = {
      {server_.Url("/missing"), "HTTP/1.1 404 Not Found", 404},
      {"http://127.0.0.1:" + std::to_string(fizztest::RefusedPort()) + "/api", "Failed to connect", 0},
      {"", "No address (offline)", 0},
  };
  for (const Case& c : cases) {
    // The outer optional tells whether the callback ran, the inner one whether it got an error.
    // Assigning an empty e still gives seen a value, so a wrong success ends the wait and fails
    // the check after it.
    std::optional<Error> seen;
    long code = -1;
    manager().SimpleGet(c.url, [&](const Error& e, const HttpTransfer& t) {
      seen = e;
      code = t.responseCode();
    });
    ASSERT_TRUE(StepUntil([&] { return seen.has_value(); })) << c.url;
    ASSERT_TRUE(seen->has_value()) << c.url;
    EXPECT_NE((*seen)->find(c.error), std::string::npos) << **seen;
    EXPECT_EQ(code, c.code) << c.url;
  }
}

TEST_F(HttpManagerTest, AnUnansweredRequestTimesOutInRealTimeAndItsTransferStops) {
  fizztest::SilentServer silent;
  HttpManager& queue = manager();
  // The game's clock is stopped (a paused game): time-outs count real time all the same.
  engine().time().timeScale = 0;
  std::optional<Error> seen;
  double seenAt = 0;
  // Taken before the request is added, so seenAt is the request's age in real time.
  const double added = realTime();
  HttpManager::RequestDef def;
  def.timeOut = 0.5f;
  def.onDone = [&](const Error& e, const HttpTransfer& t) {
    // The time-out is reported while the transfer is still unfinished, so a callback must not take
    // it for a complete answer.
    EXPECT_FALSE(t.isDone());
    seen = e;
    seenAt = realTime() - added;
  };
  queue.Get(silent.Url("/patch"), std::move(def));
  // 0.45 s is short of the 0.5 s limit; the further 0.1 s below brings the total to 0.55 s, past
  // it.
  host_.RunFor(0.45f);
  EXPECT_FALSE(seen.has_value());
  EXPECT_EQ(http().inFlight(), 1u);
  host_.RunFor(0.1f);
  ASSERT_TRUE(seen.has_value());
  EXPECT_EQ(*seen, Error("TimeOut"));
  // The first frame past the time-out, not a frame later.
  EXPECT_GT(seenAt, 0.5);
  // One frame before the report the limit had not been passed. With frames of 0.02 s, a report at
  // 0.51 s would pass and one at 0.53 s would fail.
  EXPECT_LE(seenAt - host_.frame(), 0.5);
  EXPECT_EQ(engine().time().time, 0);
  EXPECT_EQ(queue.Count(), 0u);
  EXPECT_EQ(http().inFlight(), 0u);
}

TEST_F(HttpManagerTest, SimpleRequestsWaitTwentySecondsAndUpdateTrafficForever) {
  fizztest::SilentServer silent;
  std::optional<Error> simple, update;
  const double added = realTime();
  double simpleAt = 0;
  manager().SimpleGet(silent.Url("/config"), [&](const Error& e, const HttpTransfer&) {
    simple = e;
    simpleAt = realTime() - added;
  });
  manager().Post(
      silent.Url("/update"), {{"P", "{}"}},
      HttpManager::RequestDef{.timeOut = 0, .onDone = [&](const Error& e, const HttpTransfer&) { update = e; }});
  // The steps add up to 19.9 s, 20.1 s and 60.1 s: just before the simple request's limit, just
  // after it, and far beyond it for the update.
  host_.RunFor(19.9f);
  EXPECT_FALSE(simple.has_value());
  host_.RunFor(0.2f);
  ASSERT_TRUE(simple.has_value());
  EXPECT_EQ(*simple, Error("TimeOut"));
  EXPECT_GT(simpleAt, 20.0);
  EXPECT_LE(simpleAt - host_.frame(), 20.0);
  host_.RunFor(40);
  EXPECT_FALSE(update.has_value());
  EXPECT_EQ(manager().Count(), 1u);
  EXPECT_EQ(http().inFlight(), 1u);
}

TEST_F(HttpManagerTest, RequestsAreExaminedInTheOrderTheyWereAdded) {
  std::vector<std::string> events;
  // The callbacks run after add has returned, so name is captured by copy; events outlives them
  // and is captured by reference.
  auto add = [&](const std::string& name, std::string url) {
    manager().SimpleGet(
        std::move(url),
        [&events, name](const Error& e, const HttpTransfer&) {
          events.push_back("done " + name + (e ? " failed" : ""));
        },
        [&events, name](float p) { events.push_back("progress " + name + " " + std::to_string(p).substr(0, 3)); });
  };
  add("a", server_.Url("/hello"));
  add("b", "");
  add("c", server_.Url("/hello"));
  // All three finish before the next frame looks at them, whatever order the answers came in.
  engine::Http& transfers = http();
  const double end = WallSeconds() + 5;
  // Pump moves the transfers on without a frame of the host, so the manager notices nothing until
  // the single Step below. That step must then deliver everything, each request's completion
  // before its last progress report.
  while (transfers.inFlight() > 0 && WallSeconds() < end) {
    transfers.WaitForActivity(5);
    transfers.Pump();
  }
  host_.Step();
  EXPECT_EQ(events, (std::vector<std::string>{"done a", "progress a 1.0", "done b failed", "progress b 0.0", "done c",
                                              "progress c 1.0"}));
}

TEST_F(HttpManagerTest, ProgressIsReportedEveryFrameWhileTheTransferRuns) {
  // The first part holds 250 of the 1000 announced bytes, so progress rests at 250 / 1000 = 0.25
  // until Release sends the remainder. A float holds 0.25 exactly, which allows the == below.
  fizztest::ScriptedServer held({Head(1000) + std::string(250, 'x'), std::string(750, 'y')});
  std::vector<float> progress;
  bool done = false;
  manager().Get(held.Url("/patch"), HttpManager::RequestDef{.timeOut = 0,
                                                            .onDone =
                                                                [&](const Error& e, const HttpTransfer& t) {
                                                                  EXPECT_EQ(e, std::nullopt);
                                                                  EXPECT_EQ(t.text().size(), 1000u);
                                                                  done = true;
                                                                },
                                                            .onProgress = [&](float p) { progress.push_back(p); }});
  ASSERT_TRUE(StepUntil([&] { return !progress.empty() && progress.back() == 0.25f; }));
  const std::size_t before = progress.size();
  // No new bytes arrive, yet each frame reports the unchanged value: three frames, three reports.
  host_.Step(3);
  EXPECT_EQ(progress.size(), before + 3);
  EXPECT_EQ(progress.back(), 0.25f);
  held.Release();
  ASSERT_TRUE(StepUntil([&] { return done; }));
  // onDone runs before the final progress report of the same frame, and StepUntil looks only after
  // the whole frame, so 1.0 is already recorded.
  EXPECT_EQ(progress.back(), 1.0f);
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  const std::size_t after = progress.size();
  host_.Step(2);
  EXPECT_EQ(progress.size(), after);
}

class Caller : public engine::Component {
 public:
  int answers = 0;
};

TEST_F(HttpManagerTest, ARequestWhoseOwnerWasFreedCompletesIntoNothing) {
  // Half of the body is held back, so the request is still running when its owner goes.
  fizztest::ScriptedServer held({Head(10) + "01234", "56789"});
  engine::GameObject* object = engine().CreateObject("Caller");
  Caller* caller = object->AddComponent<Caller>();
  // The callback reaches the owner through a raw pointer: a call after the owner is freed would be
  // a use after free, which the sanitizers report; the count outside tells the optimised build.
  int calls = 0;
  manager().SimpleGet(
      held.Url("/x"),
      [caller, &calls](const Error&, const HttpTransfer&) {
        ++calls;
        ++caller->answers;
      },
      [caller, &calls](float) {
        ++calls;
        ++caller->answers;
      },
      caller);
  ASSERT_TRUE(StepUntil([&] { return held.connections() == 1; }));
  const int callsBefore = calls;
  engine().Destroy(object);
  host_.Step();
  EXPECT_EQ(engine().Find("Caller"), nullptr);
  // The frame before freed the owner; by the end of this one the manager has dropped the request
  // and its transfer.
  host_.Step();
  EXPECT_EQ(manager().Count(), 0u);
  EXPECT_EQ(http().inFlight(), 0u);
  // Sends the missing bytes and gives a late callback ten frames to show itself.
  held.Release();
  for (int i = 0; i < 10; ++i) {
    http().WaitForActivity(5);
    host_.Step();
  }
  EXPECT_EQ(manager().Count(), 0u);
  // Progress reports came while the owner lived (one in the frame of Destroy, when it still
  // exists); none after it was freed.
  EXPECT_EQ(calls, callsBefore + 1);
}

TEST_F(HttpManagerTest, CancelDropsARequestWithoutACall) {
  fizztest::SilentServer silent;
  int calls = 0;
  const auto id = manager().SimpleGet(
      silent.Url("/x"), [&](const Error&, const HttpTransfer&) { ++calls; }, [&](float) { ++calls; });
  host_.Step();
  EXPECT_EQ(calls, 1);  // one progress report
  EXPECT_TRUE(manager().Cancel(id));
  // The id is no longer known after the first call, so cancelling twice is harmless and returns
  // false.
  EXPECT_FALSE(manager().Cancel(id));
  EXPECT_EQ(http().inFlight(), 0u);
  // Longer than the 20 s limit of simple requests: one still queued would report its time-out
  // here.
  host_.RunFor(25);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(manager().Count(), 0u);
}

TEST_F(HttpManagerTest, CallbacksMayQueueMoreAndAThrowingOneStopsNothing) {
  engine::LogCapture log;
  std::vector<std::string> events;
  manager().SimpleGet(server_.Url("/hello"), [&](const Error&, const HttpTransfer&) {
    events.push_back("first");
    // Adds to the queue while the manager is busy completing a request, so its walk over the
    // requests must tolerate growth.
    manager().SimpleGet(server_.Url("/hello"), [&](const Error& e, const HttpTransfer& t) {
      events.push_back("second " + t.text() + (e ? " failed" : ""));
    });
    // Thrown after the new request was queued. The manager logs it, and the other requests still
    // complete.
    throw std::runtime_error("first callback broke");
  });
  // Added last but expected first, as it has no server to wait for.
  manager().SimpleGet("", [&](const Error&, const HttpTransfer&) { events.push_back("offline"); });
  ASSERT_TRUE(StepUntil([&] { return events.size() == 3; }));
  EXPECT_EQ(events, (std::vector<std::string>{"offline", "first", "second hello"}));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Exception, "first callback broke"));
}

TEST_F(HttpManagerTest, DestroyingTheManagerDropsEveryRequest) {
  fizztest::SilentServer silent;
  int calls = 0;
  HttpManager& queue = manager();
  queue.SimpleGet(silent.Url("/a"), [&](const Error&, const HttpTransfer&) { ++calls; });
  queue.SimpleGet(silent.Url("/b"), [&](const Error&, const HttpTransfer&) { ++calls; });
  host_.Step();
  EXPECT_EQ(http().inFlight(), 2u);
  // The object goes during the following Step; after that queue refers to a freed component and
  // must not be used.
  engine().Destroy(&queue.gameObject());
  host_.Step();
  EXPECT_EQ(HttpManager::Ins, nullptr);
  EXPECT_EQ(http().inFlight(), 0u);
  host_.RunFor(25);
  EXPECT_EQ(calls, 0);
  // The next use makes a new one.
  bool answered = false;
  // An error leaves answered false, so a failed request shows as StepUntil running out of time.
  manager().SimpleGet(server_.Url("/hello"), [&](const Error& e, const HttpTransfer&) { answered = !e; });
  ASSERT_TRUE(StepUntil([&] { return answered; }));
}

}  // namespace
}  // namespace ZynPlugin
