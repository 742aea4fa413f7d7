/*
 * Drives the HTTP client against servers running in the same process and checks what a transfer's
 * handle and callback report. A test starts a transfer, then pumps the Http object through
 * PumpUntil until a condition holds or a wall-clock limit runs out. Server handlers run on other
 * threads, so results they share with a test are guarded by a mutex, while client callbacks run
 * inside Pump on the test's own thread. The handle owns its transfer: once it is destroyed,
 * overwritten or cancelled, the callback does not come. The last test lets the engine do the
 * pumping instead.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/net/Http.h"
#include "engine/testing/TestHost.h"
#include "tests/engine/net/LocalServers.h"

namespace engine {
namespace {

using fizztest::LocalHttpServer;
using fizztest::LocalHttpsServer;
using fizztest::PatternBody;
using fizztest::ScriptedServer;
using fizztest::SilentServer;

// The steady clock cannot jump, so a change of the system time neither cuts a wait short nor
// prolongs it.
double WallSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Pumps as a frame loop would, sleeping only until the sockets have something to say.
bool PumpUntil(Http& http, const std::function<bool()>& done, double wallSeconds = 5) {
  // The limit turns a transfer that hangs into a false result, which the callers assert on,
  // instead of a test that never returns.
  const double end = WallSeconds() + wallSeconds;
  http.Pump();
  while (!done()) {
    if (WallSeconds() > end) return false;
    http.WaitForActivity(10);
    http.Pump();
  }
  return true;
}

void PumpFor(Http& http, double wallSeconds) {
  // The condition never holds, so this pumps for the full time. It gives a callback that should
  // not come the chance to show itself.
  PumpUntil(
      http, [] { return false; }, wallSeconds);
}

std::string Head(std::size_t contentLength) {
  // Written by hand for the scripted servers, so a test can announce a length and then send less,
  // or send it in parts.
  return "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
         std::to_string(contentLength) + "\r\n\r\n";
}

// Serves "/hello", "/status/<code>" and "/big/<bytes>" (with a length) and "/chunked/<bytes>" (without).
void Routes(httplib::Server& s) {
  s.Get("/hello", [](const httplib::Request&, httplib::Response& res) { res.set_content("hello", "text/plain"); });
  s.Get(R"(/status/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
    res.status = std::stoi(req.matches[1]);
    res.set_content("body of " + std::string(req.matches[1]), "text/plain");
  });
  s.Get(R"(/big/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content(PatternBody(std::stoul(req.matches[1])), "application/octet-stream");
  });
  s.Get(R"(/chunked/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
    // The provider runs after this handler has returned, once for each piece, so the body is held
    // by a shared pointer that the lambda copies.
    auto body = std::make_shared<std::string>(PatternBody(std::stoul(req.matches[1])));
    res.set_chunked_content_provider("application/octet-stream", [body](std::size_t offset, httplib::DataSink& sink) {
      // Without a length the end has to be signalled explicitly, once the offset has reached the
      // end of the body.
      if (offset >= body->size()) {
        sink.done();
        return true;
      }
      // At most 64 KiB go out at a time, so a body of 300000 bytes takes five pieces.
      const std::size_t n = std::min<std::size_t>(64 * 1024, body->size() - offset);
      return sink.write(body->data() + offset, n);
    });
  });
  s.Get("/redirect", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/hello"); });
  s.Get("/redirect-file",
        [](const httplib::Request&, httplib::Response& res) { res.set_redirect("file:///etc/hostname"); });
}

class HttpTest : public ::testing::Test {
 protected:
  // Declared before the client, so it is destroyed after it: no transfer outlives the server it
  // talks to.
  LocalHttpServer server_{Routes};
  Http http_;
};

TEST_F(HttpTest, GetDeliversCodeBodyAndProgressOnceOnCompletion) {
  int calls = 0;
  HttpResult seen;
  HttpTransfer t = http_.Get(server_.Url("/hello"), [&](const HttpResult& r) {
    ++calls;
    seen = r;
  });
  // Starting a transfer does not complete it, however fast the server is; that takes a pump.
  EXPECT_FALSE(t.isDone());
  EXPECT_EQ(t.progress(), 0);
  EXPECT_EQ(http_.inFlight(), 1u);
  ASSERT_TRUE(PumpUntil(http_, [&] { return calls > 0; }));
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(seen.ok());
  EXPECT_EQ(seen.responseCode, 200);
  EXPECT_EQ(seen.body, "hello");
  EXPECT_TRUE(t.isDone());
  EXPECT_TRUE(t.succeeded());
  EXPECT_EQ(t.text(), "hello");
  EXPECT_EQ(t.progress(), 1);
  EXPECT_EQ(http_.inFlight(), 0u);
  // More pumping after completion would reveal a second call.
  PumpFor(http_, 0.02);
  EXPECT_EQ(calls, 1);
}

TEST_F(HttpTest, AnErrorStatusIsAnErrorThatKeepsTheAnswer) {
  struct Case {
    int code;
    const char* error;
  };
  const Case cases[] = {{404, "HTTP/1.1 404 Not Found"}, {500, "HTTP/1.1 500 Internal Server Error"}};
  for (const Case& c : cases) {
    HttpTransfer t = http_.Get(server_.Url("/status/" + std::to_string(c.code)));
    ASSERT_TRUE(PumpUntil(http_, [&] { return t.isDone(); }));
    EXPECT_FALSE(t.succeeded());
    // The error is the status line, but unlike a transfer that broke off, this one keeps its code
    // and body for the caller to read.
    EXPECT_EQ(t.error(), c.error);
    EXPECT_EQ(t.responseCode(), c.code);
    EXPECT_EQ(t.text(), "body of " + std::to_string(c.code));
  }
}

TEST_F(HttpTest, PostSendsTheFieldsInOrderEscaped) {
  // The handler fills these on a server thread, so both sides take the lock.
  std::mutex mutex;
  std::string body, type;
  std::multimap<std::string, std::string> params;
  LocalHttpServer echo([&](httplib::Server& s) {
    s.Post("/api", [&](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex);
      body = req.body;
      type = req.get_header_value("Content-Type");
      for (const auto& p : req.params) params.insert(p);
      res.set_content("{}", "application/json");
    });
  });
  // The values contain the characters with a meaning in a form (&, =, +, % and space) and some
  // non-ASCII text, and the last name consists of nothing but separators.
  const FormFields fields{
      {"A", "Client.Report"}, {"P", R"({"name":"a&b=c","n":1})"}, {"text", "红 球 + 100%"}, {"empty", ""}, {"=&", "é"}};
  HttpTransfer t = http_.PostForm(echo.Url("/api"), fields);
  ASSERT_TRUE(PumpUntil(http_, [&] { return t.isDone(); }));
  ASSERT_TRUE(t.succeeded()) << t.error();
  std::lock_guard lock(mutex);
  EXPECT_EQ(type, "application/x-www-form-urlencoded");
  EXPECT_EQ(body,
            "A=Client.Report&P=%7B%22name%22%3A%22a%26b%3Dc%22%2C%22n%22%3A1%7D"
            "&text=%E7%BA%A2+%E7%90%83+%2B+100%25&empty=&%3D%26=%C3%A9");
  // What a server decodes is what was given.
  ASSERT_EQ(params.size(), fields.size());
  // The expected text above could share a mistake with the encoder, so the fields are also
  // compared after an independent decoder has read them.
  for (const auto& [name, value] : fields) {
    auto it = params.find(name);
    ASSERT_NE(it, params.end()) << name;
    EXPECT_EQ(it->second, value) << name;
  }
}

TEST_F(HttpTest, GetAppendsTheFieldsToTheQuery) {
  std::mutex mutex;
  std::string target;
  LocalHttpServer echo([&](httplib::Server& s) {
    s.Get("/page", [&](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex);
      target = req.get_param_value("uid");
      res.set_content("ok", "text/plain");
    });
  });
  HttpRequestDef def;
  def.url = echo.Url("/page");
  // For a GET the form has no body to go into, so the fields travel in the URL. The "&" in the
  // value would split it in two if it were not escaped.
  def.form = {{"uid", "a&b c"}};
  HttpTransfer t = http_.Start(std::move(def));
  ASSERT_TRUE(PumpUntil(http_, [&] { return t.isDone(); }));
  ASSERT_TRUE(t.succeeded()) << t.error();
  std::lock_guard lock(mutex);
  EXPECT_EQ(target, "a&b c");
}

TEST_F(HttpTest, AServerThatNeverAnswersEndsAtTheTimeOut) {
  SilentServer silent;
  HttpRequestDef def;
  def.url = silent.Url("/api");
  def.timeoutSeconds = 0.2;
  const double start = WallSeconds();
  HttpTransfer t = http_.Start(std::move(def));
  // Shares the client and the silent server with the timed request, to show that a time-out ends
  // only the transfer it was set on.
  HttpTransfer untimed = http_.Get(silent.Url("/other"));
  ASSERT_TRUE(PumpUntil(http_, [&] { return t.isDone(); }));
  const double took = WallSeconds() - start;
  // The lower bound leaves 10 ms for rounding in the timers; the upper one is wide so that a busy
  // machine does not fail the test.
  EXPECT_GE(took, 0.19);
  EXPECT_LT(took, 1.5);
  EXPECT_FALSE(t.succeeded());
  EXPECT_NE(t.error().find("timed out"), std::string::npos) << t.error();
  // Zero means that no status line was ever received.
  EXPECT_EQ(t.responseCode(), 0);
  // Without a time-out of its own the other one is still waiting.
  EXPECT_FALSE(untimed.isDone());
  EXPECT_EQ(http_.inFlight(), 1u);
}

TEST_F(HttpTest, ARefusedConnectionFails) {
  HttpTransfer t = http_.Get("http://127.0.0.1:" + std::to_string(fizztest::RefusedPort()) + "/api");
  ASSERT_TRUE(PumpUntil(http_, [&] { return t.isDone(); }));
  EXPECT_FALSE(t.succeeded());
  // Without its first letter the word matches both "Connect" and "connect".
  EXPECT_NE(t.error().find("onnect"), std::string::npos) << t.error();
  EXPECT_EQ(t.responseCode(), 0);
  EXPECT_EQ(t.text(), "");
}

TEST_F(HttpTest, ATenMegabyteBodyArrivesWhole) {
  // 10 MiB, below the default cap of 16 MiB that is checked at the end.
  const std::size_t size = 10u << 20;
  HttpTransfer t = http_.Get(server_.Url("/big/" + std::to_string(size)));
  ASSERT_TRUE(PumpUntil(http_, [&] { return t.isDone(); }));
  ASSERT_TRUE(t.succeeded()) << t.error();
  ASSERT_EQ(t.text().size(), size);
  // Compared inside EXPECT_TRUE because EXPECT_EQ would print both bodies on a mismatch.
  EXPECT_TRUE(t.text() == PatternBody(size));
  EXPECT_EQ(http_.maxBodyBytes(), 16u << 20);
}

TEST_F(HttpTest, ABodyOverTheCapIsAnErrorWithAndWithoutALength) {
  struct Case {
    const char* route;
    std::size_t bytes;
    bool ok;
  };
  // The cap is inclusive: 4000 bytes pass and 4001 fail. A chunked answer announces no length, so
  // there the limit can only be noticed while the bytes arrive.
  const Case cases[] = {
      {"/big/", 4000, true},      {"/big/", 4001, false},       {"/chunked/", 4000, true},
      {"/chunked/", 4001, false}, {"/chunked/", 300000, false},
  };
  for (const Case& c : cases) {
    HttpRequestDef def;
    def.url = server_.Url(c.route + std::to_string(c.bytes));
    def.maxBodyBytes = 4000;
    HttpTransfer t = http_.Start(std::move(def));
    ASSERT_TRUE(PumpUntil(http_, [&] { return t.isDone(); })) << def.url;
    EXPECT_EQ(t.succeeded(), c.ok) << c.route << c.bytes << ": " << t.error();
    if (c.ok) {
      EXPECT_EQ(t.text(), PatternBody(c.bytes));
    } else {
      EXPECT_EQ(t.error(), "Response body over the limit of 4000 bytes");
      // What had arrived before the limit was hit is discarded, so a truncated body cannot be
      // mistaken for an answer.
      EXPECT_EQ(t.text(), "");
    }
  }
}

TEST_F(HttpTest, TheSystemCapAppliesWhereARequestSetsNone) {
  EXPECT_EQ(http_.maxBodyBytes(), 16u << 20);
  http_.SetMaxBodyBytes(64);
  // Neither request sets a cap of its own, so the 64 set above applies: 65 bytes are over it and
  // 64 still fit.
  HttpTransfer over = http_.Get(server_.Url("/chunked/65"));
  HttpTransfer fits = http_.Get(server_.Url("/big/64"));
  ASSERT_TRUE(PumpUntil(http_, [&] { return over.isDone() && fits.isDone(); }));
  EXPECT_EQ(over.error(), "Response body over the limit of 64 bytes");
  EXPECT_TRUE(fits.succeeded()) << fits.error();
  // Zero does not mean "no limit" or "nothing allowed"; it brings back the default.
  http_.SetMaxBodyBytes(0);
  EXPECT_EQ(http_.maxBodyBytes(), 16u << 20);
}

TEST_F(HttpTest, ABodyCutMidTransferIsAnError) {
  // Announces 100000 bytes but sends 1000 and closes, which leaves the 99000 that the error has to
  // mention.
  ScriptedServer cut({Head(100000) + PatternBody(1000)});
  HttpTransfer t = http_.Get(cut.Url("/patch"));
  ASSERT_TRUE(PumpUntil(http_, [&] { return t.isDone(); }));
  EXPECT_FALSE(t.succeeded());
  EXPECT_NE(t.error().find("99000 bytes remaining"), std::string::npos) << t.error();
  // The status arrived before the break, so a code of 200 alone does not prove success;
  // succeeded() does.
  EXPECT_EQ(t.responseCode(), 200);
}

TEST_F(HttpTest, ProgressIsTheShareOfTheBodyReceived) {
  // The second part is held back until Release, which freezes the transfer at 250 of 1000 bytes
  // for as long as the checks need.
  ScriptedServer held({Head(1000) + PatternBody(250), PatternBody(750)});
  std::vector<float> progress;
  HttpTransfer t = http_.Get(held.Url("/patch"));
  // The text received so far can be read while the transfer is still running.
  ASSERT_TRUE(PumpUntil(http_, [&] { return t.text().size() == 250; }));
  EXPECT_FLOAT_EQ(t.progress(), 0.25f);
  EXPECT_FALSE(t.isDone());
  held.Release();
  ASSERT_TRUE(PumpUntil(http_, [&] { return t.isDone(); }));
  ASSERT_TRUE(t.succeeded()) << t.error();
  EXPECT_EQ(t.text().size(), 1000u);
  EXPECT_EQ(t.progress(), 1);
}

TEST_F(HttpTest, AHundredTransfersAreInFlightAtOnce) {
  constexpr int kCount = 100;
  std::mutex mutex;
  std::condition_variable arrived;
  int waiting = 0;
  bool allTogether = false;
  // Each answer waits until all hundred requests are at the server: that can only happen when none
  // waits for another.
  LocalHttpServer gathering(
      [&](httplib::Server& s) {
        s.Get("/n", [&](const httplib::Request& req, httplib::Response& res) {
          std::unique_lock lock(mutex);
          ++waiting;
          arrived.notify_all();
          // The count never goes down, so the hundredth arrival lets every waiting handler go. If
          // some request never comes, the wait gives up after 5 s and the handler answers without
          // setting the flag.
          if (arrived.wait_for(lock, std::chrono::seconds(5), [&] { return waiting >= kCount; })) allTogether = true;
          res.set_content(req.get_param_value("i"), "text/plain");
        });
      },
      kCount + 4);
  std::vector<HttpTransfer> transfers;
  std::vector<int> finished;
  for (int i = 0; i < kCount; ++i) {
    // The index is captured by value because the loop variable changes. The list needs no lock,
    // since callbacks run on the thread that pumps. The server echoes the index, which later shows
    // that no answer reached the wrong transfer.
    transfers.push_back(
        http_.Start(HttpRequestDef{.method = HttpMethod::Get,
                                   .url = gathering.Url("/n"),
                                   .form = {{"i", std::to_string(i)}},
                                   .onDone = [&finished, i](const HttpResult&) { finished.push_back(i); }}));
  }
  // All of them count as in flight before the first pump.
  EXPECT_EQ(http_.inFlight(), static_cast<std::size_t>(kCount));
  // The limit of 10 s is longer than the 5 s the handlers wait, so requests that run one after
  // another are not cut off before the handlers have given up.
  ASSERT_TRUE(PumpUntil(
      http_, [&] { return finished.size() == kCount; }, 10));
  for (int i = 0; i < kCount; ++i) {
    ASSERT_TRUE(transfers[i].succeeded()) << i << ": " << transfers[i].error();
    EXPECT_EQ(transfers[i].text(), std::to_string(i));
  }
  std::lock_guard lock(mutex);
  EXPECT_TRUE(allTogether);
}

TEST_F(HttpTest, AnEmptyAddressFailsAtOnceAndCallsBackAtTheNextPump) {
  int calls = 0;
  std::string error;
  HttpTransfer t = http_.PostForm("", {{"A", "x"}}, [&](const HttpResult& r) {
    ++calls;
    error = r.error;
  });
  // The handle shows the failure at once, but the callback waits for Pump. A caller is therefore
  // never called back from inside its own PostForm, before it has even stored the handle.
  EXPECT_TRUE(t.isDone());
  EXPECT_EQ(t.error(), "No address (offline)");
  EXPECT_EQ(http_.inFlight(), 0u);
  EXPECT_EQ(calls, 0);
  http_.Pump();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(error, "No address (offline)");
  http_.Pump();
  EXPECT_EQ(calls, 1);
}

TEST_F(HttpTest, AnOwnerThatWentAwayIsNeverCalledBack) {
  // The callback reaches into its owner through a raw pointer: after the owner is freed, a call
  // would be a use after free (which the sanitizers report).
  struct Owner {
    // The handle is a member, so destroying the owner destroys it too, and that is what cancels
    // the transfer.
    HttpTransfer transfer;
    int calls = 0;
  };
  ScriptedServer held({Head(10) + "01234", "56789"});
  auto owner = std::make_unique<Owner>();
  Owner* raw = owner.get();
  int calls = 0;
  owner->transfer = http_.Get(held.Url("/x"), [raw, &calls](const HttpResult&) {
    ++calls;
    ++raw->calls;
  });
  // Half of the ten bytes have arrived, so the owner is destroyed while the transfer is truly
  // under way.
  ASSERT_TRUE(PumpUntil(http_, [&] { return raw->transfer.text().size() == 5; }));
  owner.reset();
  EXPECT_EQ(http_.inFlight(), 0u);
  // Sends the remaining bytes, which would complete the transfer if it were still alive.
  held.Release();
  PumpFor(http_, 0.05);
  EXPECT_EQ(calls, 0);

  // Moving a new transfer over an old one, or cancelling, drops the old one's callback too.
  int oldCalls = 0, newCalls = 0, cancelledCalls = 0;
  HttpTransfer slot = http_.Get(server_.Url("/hello"), [&](const HttpResult&) { ++oldCalls; });
  // The assignment overwrites a handle whose transfer is still running; only the new callback may
  // fire.
  slot = http_.Get(server_.Url("/hello"), [&](const HttpResult&) { ++newCalls; });
  HttpTransfer cancelled = http_.Get(server_.Url("/hello"), [&](const HttpResult&) { ++cancelledCalls; });
  cancelled.Cancel();
  EXPECT_FALSE(cancelled.valid());
  // This one has already failed and its callback is merely queued for the next pump; cancelling
  // has to remove it from there as well.
  HttpTransfer failedEarly = http_.Get("", [&](const HttpResult&) { ++cancelledCalls; });
  failedEarly.Cancel();
  ASSERT_TRUE(PumpUntil(http_, [&] { return slot.isDone(); }));
  PumpFor(http_, 0.05);
  EXPECT_EQ(oldCalls, 0);
  EXPECT_EQ(newCalls, 1);
  EXPECT_EQ(cancelledCalls, 0);
}

TEST_F(HttpTest, AHandleOutlivingTheSystemReadsStopped) {
  SilentServer silent;
  int calls = 0;
  // Held by a pointer so that the client can be destroyed while the handle is still in scope.
  auto http = std::make_unique<Http>();
  HttpTransfer t = http->Get(silent.Url("/x"), [&](const HttpResult&) { ++calls; });
  http->Pump();
  http.reset();
  EXPECT_TRUE(t.isDone());
  EXPECT_EQ(t.error(), "Transfers stopped");
  // Cancelling now must not reach into the destroyed client.
  t.Cancel();
  // Shutting down ends the transfer for the handle but does not run its callback.
  EXPECT_EQ(calls, 0);
}

TEST_F(HttpTest, CallbacksMayStartTransfersAndAThrowingOneStopsNothingElse) {
  LogCapture log;
  std::vector<std::string> order;
  // Lives outside the callback that fills it. A handle local to the callback would be destroyed on
  // return and cancel the second transfer.
  HttpTransfer second;
  HttpTransfer first = http_.Get(server_.Url("/hello"), [&](const HttpResult&) {
    order.push_back("first");
    second = http_.Get(server_.Url("/status/201"),
                       [&](const HttpResult& r) { order.push_back("second " + std::to_string(r.responseCode)); });
    // Thrown after the second transfer has started: the exception is caught and logged, and the
    // later pumps still complete that transfer.
    throw std::runtime_error("callback broke");
  });
  ASSERT_TRUE(PumpUntil(http_, [&] { return order.size() == 2; }));
  EXPECT_EQ(order, (std::vector<std::string>{"first", "second 201"}));
  EXPECT_TRUE(log.Contains(LogLevel::Exception, "callback broke"));
}

TEST_F(HttpTest, RedirectsAreFollowedOnlyToHttp) {
  HttpTransfer ok = http_.Get(server_.Url("/redirect"));
  HttpTransfer file = http_.Get(server_.Url("/redirect-file"));
  // Asks for the local file without a redirect, so the limit to HTTP is tested for the first
  // address as well as for the one a server sends back.
  HttpTransfer direct = http_.Get("file:///etc/hostname");
  ASSERT_TRUE(PumpUntil(http_, [&] { return ok.isDone() && file.isDone() && direct.isDone(); }));
  EXPECT_TRUE(ok.succeeded()) << ok.error();
  EXPECT_EQ(ok.text(), "hello");
  EXPECT_FALSE(file.succeeded());
  // An empty text shows that none of the file's content came through, not just that an error was
  // set.
  EXPECT_EQ(file.text(), "");
  EXPECT_FALSE(direct.succeeded());
  EXPECT_EQ(direct.text(), "");
}

TEST(HttpTls, CertificatesAreVerified) {
  // One server serves both blocks. Each block makes its own client because the trusted authority
  // is given at construction.
  LocalHttpsServer server(Routes);
  {
    // The system's store does not know this self-signed certificate.
    Http http;
    HttpTransfer t = http.Get(server.Url("/hello"));
    ASSERT_TRUE(PumpUntil(http, [&] { return t.isDone(); }));
    EXPECT_FALSE(t.succeeded());
    EXPECT_NE(t.error().find("certificate"), std::string::npos) << t.error();
    EXPECT_EQ(t.text(), "");
  }
  {
    // Trusted as an authority, the same server is reached by the name its certificate carries.
    Http http(HttpDef{.caPem = server.certificatePem()});
    HttpTransfer t = http.Get(server.Url("/hello"));
    ASSERT_TRUE(PumpUntil(http, [&] { return t.isDone(); }));
    EXPECT_TRUE(t.succeeded()) << t.error();
    EXPECT_EQ(t.text(), "hello");
    // A name the certificate does not carry fails even with the authority trusted.
    HttpTransfer wrongName = http.Get("https://127.0.0.1:" + std::to_string(server.port()) + "/hello");
    ASSERT_TRUE(PumpUntil(http, [&] { return wrongName.isDone(); }));
    EXPECT_FALSE(wrongName.succeeded());
    EXPECT_NE(wrongName.error().find("127.0.0.1"), std::string::npos) << wrongName.error();
    EXPECT_EQ(wrongName.text(), "");
  }
}

// In a running engine: answers complete in BeginFrame, before the Update of the same frame.
class Watcher : public Component {
 public:
  // Points at the test's own handle and does not own it.
  HttpTransfer* transfer = nullptr;
  std::uint64_t sawDoneAt = 0;

 protected:
  void Update() override {
    // Keeps the first frame in which the transfer was seen done; zero stands for "not yet", so
    // later frames do not overwrite it.
    if (!sawDoneAt && transfer && transfer->isDone()) sawDoneAt = engine().time().frameCount;
  }
};

TEST(HttpInEngine, TheEngineCompletesTransfersBeforeUpdate) {
  LocalHttpServer server(Routes);
  TestHost host;
  // The test host brings its own Http system, and nobody calls Pump here: host.Step has to do it.
  Http* http = host.engine().GetSystem<Http>();
  ASSERT_NE(http, nullptr);
  std::uint64_t doneAt = 0;
  HttpTransfer t =
      http->Get(server.Url("/hello"), [&](const HttpResult&) { doneAt = host.engine().time().frameCount; });
  auto* watcher = host.engine().CreateObject("watcher")->AddComponent<Watcher>();
  watcher->transfer = &t;
  const double end = WallSeconds() + 5;
  while (!doneAt && WallSeconds() < end) {
    // Waits for the sockets before stepping, so the loop does not spin through thousands of empty
    // frames.
    http->WaitForActivity(10);
    host.Step();
  }
  ASSERT_NE(doneAt, 0u);
  EXPECT_TRUE(t.succeeded());
  // Had the transfer completed after Update, the watcher would have seen it one frame later than
  // the callback.
  EXPECT_EQ(watcher->sawDoneAt, doneAt);
}

}  // namespace
}  // namespace engine
