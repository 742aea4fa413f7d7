/*
 * Runs the real server program as a child process and judges it from outside, by its exit code,
 * its output, its HTTP answers and the database file it leaves behind. RunProgram covers runs that
 * end by themselves, RunningProgram those that serve until a signal arrives. Port 0 lets the
 * system choose a free port, and servers that start keep their database in a temporary directory.
 * After the crash test has restarted and stopped the server, it compares what the clients were
 * told with what the file holds.
 */
#include <signal.h>

#include <set>

#include "tests/server/ServerTestSupport.h"

namespace server::testing {
namespace {

constexpr const char* kApp = "048E8BFF5F7891FD18529181879F3A36";

// The timeouts keep a request to a dead or stuck server from hanging the test; the result is then
// empty and must be checked before use.
httplib::Client ClientOf(int port) {
  httplib::Client client("127.0.0.1", port);
  client.set_connection_timeout(2);
  client.set_read_timeout(5);
  return client;
}

TEST(ProgramTest, PrintsItsPortServesAndStopsOnSigterm) {
  TempDir dir;
  // Declared after dir, so the process is ended before its directory is removed.
  RunningProgram program({"--db", (dir.Path() / "p.db").string(), "--port", "0"});
  auto client = ClientOf(program.Port());
  const auto health = client.Get("/health");
  ASSERT_TRUE(health);
  EXPECT_EQ(health->body, R"({"ok":true})");
  // This server runs without --sandbox-pay, so the payment route must not be there.
  EXPECT_EQ(client.Post("/sandbox/pay", httplib::Params{{"orderId", "x"}})->status, 404);
  // Zero means that the program caught the signal and exited by itself; being killed by SIGTERM
  // would give 128 + 15 = 143.
  EXPECT_EQ(program.Signal(SIGTERM), 0);
}

TEST(ProgramTest, RefusesBadCommandLines) {
  // In turn: no database twice, a port above 65535, an unknown option, and an option without its
  // value.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {}, {"--port", "0"}, {"--db", "x.db", "--port", "99999"}, {"--db", "x.db", "--bogus"}, {"--db"}}) {
    const ProgramRun run = RunProgram(args);
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_NE(run.err.find("usage: fizzblast-server"), std::string::npos);
  }
  EXPECT_EQ(RunProgram({"--help"}).exitCode, 0);
}

TEST(ProgramTest, RefusesAnAddressItCannotBind) {
  TempDir dir;
  RunningProgram first({"--db", (dir.Path() / "a.db").string(), "--port", "0"});
  // The second server has its own database, so the taken port is the only thing the two compete
  // for. The exit code is 1 here, apart from the 2 of a wrong command line.
  const ProgramRun second =
      RunProgram({"--db", (dir.Path() / "b.db").string(), "--port", std::to_string(first.Port())});
  EXPECT_EQ(second.exitCode, 1);
  EXPECT_NE(second.err.find("cannot listen"), std::string::npos) << second.err;
}

// kill -9 in the middle of a burst of orders being made, paid and delivered: after a restart every
// acknowledged step is in the database.
TEST(ProgramTest, CrashLosesNoAcknowledgedOrder) {
  TempDir dir;
  const std::string db = (dir.Path() / "crash.db").string();
  ASSERT_EQ(RunProgram({"admin", "--db", db, "product", "add", "--app", kApp, "--id", "1", "--name", "Gems",
                        "--payload", "[[1000,100]]", "--usd", "0.99", "--cny", "6"})
                .exitCode,
            0);
  // Held by pointer so that the same variable can later take the restarted server.
  auto program = std::make_unique<RunningProgram>(
      std::vector<std::string>{"--db", db, "--port", "0", "--sandbox-pay", "--threads", "16"});
  const int port = program->Port();

  struct Acknowledged {
    std::set<std::string> created, paid, delivered;
    int deliveredTwice = 0;
  };
  constexpr int kClients = 8;
  // Sized before the threads start and never resized, so each thread can write its own element
  // without a lock. The main thread reads them only after the joins.
  std::vector<Acknowledged> acked(kClients);
  std::atomic<int> deliveredCount = 0;
  std::atomic<bool> stop = false;
  std::vector<std::thread> clients;
  for (int c = 0; c < kClients; ++c) {
    clients.emplace_back([&, c] {
      auto client = ClientOf(port);
      const std::string udid = "DEVICE-" + std::to_string(c);
      const std::string identity =
          std::string(R"("appId":")") + kApp + R"(","pkgType":"linux","udid":")" + udid + R"(","uid":"")";
      Acknowledged& mine = acked[c];
      // Gives null when the connection fails, the status is not 200, or the answer has no "P". The
      // loop below then stops, which is how the clients end once the server is killed.
      const auto api = [&](const std::string& action, const std::string& params) -> Json::JTokenPtr {
        const auto result = client.Post("/api", httplib::Params{{"A", action}, {"P", "{" + params + "}"}});
        if (!result || result->status != 200) return nullptr;
        const auto answer = Json::JObject::OptParse(result->body, nullptr);
        if (!answer || !answer->ContainsKey("P")) return nullptr;
        return (*answer)["P"];
      };
      while (!stop) {
        const auto order = api("Order.CreateOrder", identity + R"(,"id":1,"count":1,"payType":"desktop")");
        if (!order) break;
        const std::string id = order->Get("orderId")->OptString();
        // An id is noted only after the answer has arrived. An order stored just before the crash
        // may therefore be missing here, but a noted one must be in the database.
        mine.created.insert(id);
        const auto paid = client.Post("/sandbox/pay", httplib::Params{{"orderId", id}});
        if (!paid || paid->status != 200) break;
        mine.paid.insert(id);
        const auto goods = api("Order.GetPayResult", identity);
        if (!goods) break;
        for (const auto& entry : *goods->OptArray()) {
          // insert reports false for an id that is already in the set, which means that the same
          // order was handed out twice.
          if (!mine.delivered.insert(entry->Get("orderId")->OptString()).second) ++mine.deliveredTwice;
          ++deliveredCount;
        }
      }
    });
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // The kill waits for progress, not for a fixed time, so it lands while the clients are busy on
  // slow and fast machines alike. The deadline ends the wait if the burst stalls.
  while (deliveredCount < 120 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // The signal goes out before stop is set, so the clients are still in their loops when the
  // server dies.
  EXPECT_EQ(program->Signal(SIGKILL), 128 + SIGKILL);
  stop = true;
  for (auto& client : clients) client.join();
  ASSERT_GE(deliveredCount, 120) << "the burst did not get going";

  // The restarted server opens the crashed database and serves it.
  program = std::make_unique<RunningProgram>(std::vector<std::string>{"--db", db, "--port", "0"});
  auto client = ClientOf(program->Port());
  ASSERT_TRUE(client.Get("/health"));
  EXPECT_EQ(program->Signal(SIGTERM), 0);

  store::SqliteRepository repository(db);
  store::OrderFilter all;
  // A high limit keeps the listing from being cut short, which would look like lost orders.
  all.limit = 1'000'000;
  std::map<std::string, store::OrderStatus> status;
  for (const auto& order : repository.ListOrders(all)) status[order.id] = order.status;
  std::size_t created = 0;
  for (const Acknowledged& mine : acked) {
    EXPECT_EQ(mine.deliveredTwice, 0);
    created += mine.created.size();
    for (const std::string& id : mine.created) EXPECT_TRUE(status.count(id)) << "lost order " << id;
    for (const std::string& id : mine.paid) {
      // A paid order may have been delivered as well by now, so any status but Pending will do.
      EXPECT_NE(status[id], store::OrderStatus::Pending) << "lost payment of " << id;
    }
    for (const std::string& id : mine.delivered) {
      EXPECT_EQ(status[id], store::OrderStatus::Delivered) << "lost delivery of " << id;
    }
  }
  // Not an equality: orders whose answer was lost in the crash are stored but appear in no
  // client's set.
  EXPECT_GE(status.size(), created);
  store::Database check = store::Database::Open(db);
  // SQLite answers this with the single row "ok" when it finds no damage.
  store::Statement integrity = check.Prepare("PRAGMA integrity_check");
  ASSERT_TRUE(integrity.Step());
  EXPECT_EQ(integrity.Text(0), "ok");
}

}  // namespace
}  // namespace server::testing
