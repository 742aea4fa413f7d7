/*
 * Drives the game's API over HTTP: session reports, heartbeats, the product catalogue, orders and
 * the sandbox payment. A test seeds the repository, sends calls, compares the answers, often as
 * exact text, and then reads the repository to see what was kept. Time is the fixture's now_,
 * which moves only when a test sets it. An order runs from created through paid to handed out, and
 * asking for paid orders is itself the step that marks them delivered. The last tests cover a
 * burst of connections and stopping a server around its start.
 */
#include <set>

#include "tests/server/ServerTestSupport.h"

namespace server::testing {
namespace {

class ApiTest : public ServerTest {};

TEST_F(ApiTest, FirstReportStoresTheSessionAndAnswersHeartbeatAndConfig) {
  repository_->SetConfig(kApp, "SupportIAP", "true", kStart);
  // Configuration values are stored as JSON text. A string therefore carries its own quotes, while
  // true and 30 go without and come back as a boolean and a number.
  repository_->SetConfig(kApp, "share_url", R"("https://s.example/x")", kStart);
  repository_->SetConfig(kApp, "hbTime", "30", kStart);
  repository_->SetConfig("OTHERAPP", "SupportCDKey", "true", kStart);

  const ApiAnswer answer = Api("Client.Report", OpenReport("S1", "D1", 500));
  ASSERT_EQ(answer.status, 200);
  ASSERT_TRUE(answer.HasPayload()) << answer.body;
  // hbTime is answered on its own, not inside the configuration; another app's keys stay out.
  EXPECT_EQ(answer.body, R"({"P":{"hbTime":30,"config":{"SupportIAP":true,"share_url":"https://s.example/x"}}})");

  const auto sessions = repository_->ListSessions({});
  ASSERT_EQ(sessions.size(), 1u);
  EXPECT_EQ(sessions[0].sessionId, "S1");
  EXPECT_EQ(sessions[0].appId, std::optional<std::string>(kApp));
  EXPECT_EQ(sessions[0].udid, std::optional<std::string>("D1"));
  EXPECT_EQ(sessions[0].pkgType, std::optional<std::string>("linux"));
  EXPECT_EQ(sessions[0].pkgVersion, std::optional<std::string>("100.0"));
  // openedAt is the time the client reported, 500; firstSeen is the server's clock. The two are
  // kept apart and may lie far from each other.
  EXPECT_EQ(sessions[0].openedAt, std::optional<std::int64_t>(500));
  EXPECT_EQ(sessions[0].firstSeen, kStart);
}

TEST_F(ApiTest, HeartbeatDefaultsWhenTheAppSetsNone) {
  const ApiAnswer answer = Api("Client.Report", OpenReport("S1", "D1", 500));
  // An app without settings gets an empty config object, which is not the same as leaving the
  // member out, as happens for an unknown session further down.
  EXPECT_EQ(answer.body, R"({"P":{"hbTime":60,"config":{}}})");
}

TEST_F(ApiTest, LaterReportsWithoutIdentityFindTheirAppThroughTheSession) {
  repository_->SetConfig(kApp, "SupportShare", "false", kStart);
  ASSERT_TRUE(Api("Client.Report", OpenReport("S1", "D1", 500)).HasPayload());

  // Neither app nor device is named here. The session id S1, stored by the open report before, is
  // the only way to the app, and SupportShare in the answer shows that it was found.
  auto params = Json::JObject::Parse(
      R"({"logs":[{"type":"login","sid":"S1","time":510,"uid":"U7","name":"Li"},)"
      R"({"type":"valid","sid":"S1","time":511,"uid":"U7"},{"type":"close","sid":"S1","time":530}],"time":600})");
  const ApiAnswer answer = Api("Client.Report", params);
  EXPECT_EQ(answer.body, R"({"P":{"hbTime":60,"config":{"SupportShare":false}}})");

  const auto sessions = repository_->ListSessions({});
  ASSERT_EQ(sessions.size(), 1u);
  EXPECT_EQ(sessions[0].uid, std::optional<std::string>("U7"));
  EXPECT_EQ(sessions[0].closedAt, std::optional<std::int64_t>(530));
  const auto log = repository_->SessionLog("S1");
  // The open of the first report is entry 0, and the three entries of this batch follow it in
  // order.
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[1].type, "login");
  EXPECT_EQ(log[1].name, "Li");
  EXPECT_EQ(log[3].type, "close");

  // The same batch again (its answer was lost): nothing new is stored.
  EXPECT_TRUE(Api("Client.Report", params).HasPayload());
  EXPECT_EQ(repository_->SessionLog("S1").size(), 4u);
}

TEST_F(ApiTest, BatchOfAnUnknownSessionKeepsTheClientsConfiguration) {
  const ApiAnswer answer =
      Api("Client.Report", R"({"logs":[{"type":"valid","sid":"NEVER","time":5,"uid":"U"}],"time":6})");
  // No "config" member: the client keeps the configuration it has.
  EXPECT_EQ(answer.body, R"({"P":{"hbTime":60}})");
  // The entry is kept although no app is known for it; only the configuration is left out of the
  // answer.
  EXPECT_EQ(repository_->SessionLog("NEVER").size(), 1u);
}

TEST_F(ApiTest, CloseOfTheOldSessionAndOpenOfTheNewArriveTogether) {
  ASSERT_TRUE(Api("Client.Report", OpenReport("OLD", "D1", 100)).HasPayload());
  auto params = OpenReport("NEW", "D1", 200);
  // Replaces the single open that OpenReport made. The identity of the report is the new
  // session's, while the close has to reach the old one through its own sid.
  auto logs = Json::JArray::Parse(R"([{"type":"close","sid":"OLD","time":150},{"type":"open","sid":"NEW","time":200}])");
  params->Set("logs", logs);
  ASSERT_TRUE(Api("Client.Report", params).HasPayload());
  store::SessionFilter filter;
  // Filtering by device also proves that both sessions are still tied to D1.
  filter.udid = "D1";
  const auto sessions = repository_->ListSessions(filter);
  ASSERT_EQ(sessions.size(), 2u);
  for (const auto& session : sessions) {
    if (session.sessionId == "OLD") {
      EXPECT_EQ(session.closedAt, std::optional<std::int64_t>(150));
    } else {
      EXPECT_EQ(session.openedAt, std::optional<std::int64_t>(200));
    }
  }
}

TEST_F(ApiTest, AliveIsRecordedPerSession) {
  ASSERT_TRUE(Api("Client.Report", OpenReport("S1", "D1", 500)).HasPayload());
  now_ = kStart + 60;
  // Each call adds one beat and moves lastAlive to the server's clock, so after the second S1 has
  // 2 beats and kStart + 120.
  EXPECT_EQ(Api("Client.Alive", R"({"sessionId":"S1"})").body, R"({"P":true})");
  now_ = kStart + 120;
  EXPECT_EQ(Api("Client.Alive", R"({"sessionId":"S1"})").body, R"({"P":true})");
  // A heartbeat may come before its session's first report got through.
  EXPECT_EQ(Api("Client.Alive", R"({"sessionId":"S2"})").body, R"({"P":true})");
  std::map<std::string, store::SessionRow> byId;
  for (const auto& row : repository_->ListSessions({})) byId[row.sessionId] = row;
  EXPECT_EQ(byId["S1"].beats, 2);
  EXPECT_EQ(byId["S1"].lastAlive, std::optional<std::int64_t>(kStart + 120));
  EXPECT_EQ(byId["S2"].beats, 1);
  // Its open arrives later and fills in the device.
  ASSERT_TRUE(Api("Client.Report", OpenReport("S2", "D2", 700)).HasPayload());
  for (const auto& row : repository_->ListSessions({})) byId[row.sessionId] = row;
  EXPECT_EQ(byId["S2"].udid, std::optional<std::string>("D2"));
  // The report completes the row that the heartbeat made: the count is neither reset nor raised by
  // it.
  EXPECT_EQ(byId["S2"].beats, 1);
}

// The products are added out of order, as 3, 1, 2, with positions equal to their ids. Product 9
// belongs to another app and has position 0, so it would come first if it slipped in; product 4 is
// withdrawn.
TEST_F(ApiTest, CatalogueListsOfferedProductsOfTheAppInTheirOrder) {
  AddProduct(3, 4.99, 30, 3);
  AddProduct(1, 0.99, 6, 1);
  AddProduct(2, 1.99, 12, 2, "[[1001,1]]");
  AddProduct(9, 9.99, 68, 0, "[[1000,1]]", "OTHERAPP");
  AddProduct(4, 2.99, 18, 4);
  repository_->RemoveProduct(kApp, 4, kStart);

  const ApiAnswer answer = Api("Order.GetList", Identity("D1"));
  ASSERT_TRUE(answer.HasPayload()) << answer.body;
  const auto list = answer.Payload()->GetArray();
  ASSERT_TRUE(list);
  std::vector<std::int64_t> ids;
  // An entry without an id would show up as -1 and fail the comparison.
  for (const auto& entry : *list) ids.push_back(entry->Get("id")->OptLong(-1));
  EXPECT_EQ(ids, (std::vector<std::int64_t>{1, 2, 3}));
  // Prices are doubles; the JSON model writes a double so that it reads back as one.
  EXPECT_EQ((*list)[0]->ToString(),
            R"({"id":1,"name":"Gems 1","payload":[[1000,100]],"info":{"name":"Pack","desc":"A pack","img":"gems",)"
            R"("type":0},"usPrice":0.9900000000,"cnPrice":6.000000000,"appStoreID":"","googlePlayID":"","order":1})");
}

TEST_F(ApiTest, CreateOrderMakesUniquePendingOrdersAtTheCurrentPrice) {
  AddProduct(1, 0.99, 6);
  auto params = Identity("D1", "U1");
  params->Set("id", 1);
  params->Set("count", 2);
  params->Set("payType", "desktop");
  std::set<std::string> ids;
  // The same request is sent 20 times. Each call must make a new order, as the server does not
  // treat equal requests as repeats; the set would shrink if two ids were the same.
  for (int i = 0; i < 20; ++i) {
    const ApiAnswer answer = Api("Order.CreateOrder", params);
    ASSERT_TRUE(answer.HasPayload()) << answer.body;
    // The game's JSON model reads fractions with float precision.
    EXPECT_EQ(answer.Payload()->Get("usPrice")->OptFloat(0), 0.99f);
    EXPECT_EQ(answer.Payload()->Get("cnPrice")->OptFloat(0), 6.0f);
    EXPECT_TRUE(answer.Payload()->Get("ext")->GetObject());
    const std::string id = answer.Payload()->Get("orderId")->OptString();
    EXPECT_EQ(id.size(), 32u);
    ids.insert(id);
  }
  EXPECT_EQ(ids.size(), 20u);

  // A new price applies to new orders only.
  AddProduct(1, 1.49, 9);
  const ApiAnswer later = Api("Order.CreateOrder", params);
  EXPECT_EQ(later.Payload()->Get("usPrice")->OptFloat(0), 1.49f);
  const auto orders = repository_->ListOrders({});
  ASSERT_EQ(orders.size(), 21u);
  int oldPrice = 0;
  for (const auto& order : orders) {
    EXPECT_EQ(order.status, store::OrderStatus::Pending);
    EXPECT_EQ(order.count, 2);
    EXPECT_EQ(order.udid, "D1");
    EXPECT_EQ(order.uid, "U1");
    EXPECT_EQ(order.payType, "desktop");
    // The stored price is compared as a double and matches 0.99 exactly; the float comparisons
    // above are needed only for values read through the JSON model.
    if (order.usPrice == 0.99) ++oldPrice;
  }
  EXPECT_EQ(oldPrice, 20);
}

TEST_F(ApiTest, CreateOrderRefusesProductsNotOffered) {
  AddProduct(1, 0.99, 6);
  AddProduct(2, 0.99, 6);
  repository_->RemoveProduct(kApp, 2, kStart);
  AddProduct(3, 0.99, 6, 0, "[[1000,1]]", "OTHERAPP");
  // Product 2 was withdrawn, 3 belongs to another app and 77 never existed. All three get the same
  // message, and no order is left behind.
  for (int id : {2, 3, 77}) {
    auto params = Identity("D1");
    params->Set("id", id);
    params->Set("count", 1);
    params->Set("payType", "desktop");
    params->Set("lang", "en");
    const ApiAnswer answer = Api("Order.CreateOrder", params);
    EXPECT_EQ(answer.Error(), "There is no product " + std::to_string(id) + ".") << answer.body;
  }
  EXPECT_TRUE(repository_->ListOrders({}).empty());
}

// Runs the server with the sandbox payment switched on, so that a test can pay an order without a
// store.
class PayTest : public ServerTest {
 protected:
  // The setting has to be in place before the server starts, which is why this builds its own
  // setup.
  void SetUp() override {
    ServerSetup setup;
    setup.sandboxPay = true;
    StartServer(setup);
  }

  std::string Order(const std::string& udid, const std::string& uid, std::int64_t product = 1, int count = 1) {
    auto params = Identity(udid, uid);
    params->Set("id", product);
    params->Set("count", count);
    params->Set("payType", "desktop");
    const ApiAnswer answer = Api("Order.CreateOrder", params);
    // EXPECT and not ASSERT, because the ASSERT macros return without a value and so cannot be
    // used in a function that returns one.
    EXPECT_TRUE(answer.HasPayload()) << answer.body;
    return answer.Payload()->Get("orderId")->OptString();
  }

  ApiAnswer Pay(const std::string& orderId) {
    auto client = Client();
    // Every payment uses the transaction id T-1, also for different orders, so an order is told
    // apart by its own id alone.
    return Parse(client.Post("/sandbox/pay", httplib::Params{{"orderId", orderId}, {"transactionId", "T-1"}}));
  }

  // Asking has an effect: the orders returned are marked delivered and a second call no longer
  // lists them. A test can check each paid order this way only once.
  std::vector<std::string> Delivered(const std::string& udid, const std::string& uid,
                                     const std::string& app = kApp) {
    auto params = Identity(udid, uid);
    // Replaces the app that Identity filled in, so the same device can ask on behalf of another
    // app.
    params->Set("appId", app);
    const ApiAnswer answer = Api("Order.GetPayResult", params);
    EXPECT_TRUE(answer.HasPayload()) << answer.body;
    std::vector<std::string> ids;
    for (const auto& order : *answer.Payload()->OptArray()) ids.push_back(order->Get("orderId")->OptString());
    return ids;
  }
};

TEST_F(PayTest, PaidOrdersAreHandedOutOnceAndMarkedDelivered) {
  AddProduct(1, 0.99, 6, 0, "[[1000,100],[1000,20]]");
  const std::string unpaid = Order("D1", "");
  const std::string first = Order("D1", "");
  const std::string second = Order("D1", "", 1, 3);
  // The order created last is paid first. The list below must follow the time of payment, so the
  // clock moves between the two payments.
  now_ = kStart + 10;
  EXPECT_EQ(Pay(second).body, R"({"orderId":")" + second + R"(","status":"paid","result":"paid"})");
  now_ = kStart + 20;
  EXPECT_EQ(Pay(first).body, R"({"orderId":")" + first + R"(","status":"paid","result":"paid"})");
  EXPECT_EQ(Pay(first).body, R"({"orderId":")" + first + R"(","status":"paid","result":"already paid"})");

  auto params = Identity("D1");
  const ApiAnswer answer = Api("Order.GetPayResult", params);
  // Oldest payment first, each with its goods and count.
  EXPECT_EQ(answer.body, R"({"P":[{"orderId":")" + second + R"(","productId":1,"payload":[[1000,100],[1000,20]],)"
                             R"("count":3},{"orderId":")" + first +
                             R"(","productId":1,"payload":[[1000,100],[1000,20]],"count":1}]})");
  // The call just above has handed both orders out. The unpaid one does not appear either and
  // stays pending.
  EXPECT_TRUE(Delivered("D1", "").empty());

  std::map<std::string, store::Order> byId;
  for (const auto& order : repository_->ListOrders({})) byId[order.id] = order;
  EXPECT_EQ(byId[unpaid].status, store::OrderStatus::Pending);
  EXPECT_EQ(byId[first].status, store::OrderStatus::Delivered);
  // The clock has not moved since the second payment, so delivery falls on kStart + 20 too.
  EXPECT_EQ(byId[first].deliveredAt, std::optional<std::int64_t>(kStart + 20));
  EXPECT_EQ(byId[first].storeTransaction, "T-1");
  // Paying again after delivery changes nothing and does not turn the order back into a paid one
  // that would be handed out again.
  EXPECT_EQ(Pay(first).body, R"({"orderId":")" + first + R"(","status":"delivered","result":"already delivered"})");
}

TEST_F(PayTest, OrdersGoToTheirDeviceOrAccountOfTheirAppOnly) {
  AddProduct(1, 0.99, 6);
  AddProduct(1, 0.99, 6, 0, "[[1000,1]]", "OTHERAPP");
  const std::string byAccount = Order("PHONE", "U1");
  const std::string byDevice = Order("D1", "");
  ASSERT_EQ(Pay(byAccount).status, 200);
  ASSERT_EQ(Pay(byDevice).status, 200);

  // The calls that must find nothing come first. Had one of them wrongly taken an order, the order
  // would also be missing from the two checks at the end.
  EXPECT_TRUE(Delivered("D1", "", "OTHERAPP").empty());
  EXPECT_TRUE(Delivered("D2", "").empty());
  EXPECT_TRUE(Delivered("", "").empty());
  // The account's purchase reaches it on another device; an empty uid matches no account.
  EXPECT_EQ(Delivered("TABLET", "U1"), std::vector<std::string>{byAccount});
  EXPECT_EQ(Delivered("D1", ""), std::vector<std::string>{byDevice});
}

// 8 threads ask 5 times each, 40 calls for 30 paid orders of one device.
TEST_F(PayTest, ConcurrentCallsNeverHandOutAnOrderTwice) {
  AddProduct(1, 0.99, 6);
  std::vector<std::string> paid;
  for (int i = 0; i < 30; ++i) {
    paid.push_back(Order("D1", ""));
    ASSERT_EQ(Pay(paid.back()).status, 200);
  }
  std::mutex mutex;
  std::multiset<std::string> handedOut;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int round = 0; round < 5; ++round) {
        const auto ids = Delivered("D1", "");
        // The lock covers only the shared set. The request before it runs unlocked, so the calls
        // of different threads can overlap on the server.
        std::lock_guard lock(mutex);
        handedOut.insert(ids.begin(), ids.end());
      }
    });
  }
  for (auto& thread : threads) thread.join();
  // A multiset keeps duplicates, so an order handed out twice makes the two sides differ just as a
  // lost one does.
  EXPECT_EQ(handedOut, std::multiset<std::string>(paid.begin(), paid.end()));
}

TEST_F(PayTest, SandboxRefusesUnknownAndMissingOrders) {
  EXPECT_EQ(Pay("0123456789abcdef0123456789abcdef").status, 404);
  auto client = Client();
  EXPECT_EQ(client.Post("/sandbox/pay", httplib::Params{{"other", "x"}})->status, 400);
  EXPECT_EQ(client.Post("/sandbox/pay", R"({"orderId":"x"})", "application/json")->status, 400);
}

TEST_F(ApiTest, SandboxPaymentIsOffUnlessEnabled) {
  AddProduct(1, 0.99, 6);
  auto params = Identity("D1");
  params->Set("id", 1);
  params->Set("count", 1);
  params->Set("payType", "desktop");
  const std::string id = Api("Order.CreateOrder", params).Payload()->Get("orderId")->OptString();
  auto client = Client();
  // The order does exist, so the 404 is not about an unknown id; the payment address itself is off
  // in the default setup. The check after it shows that the order was not touched.
  EXPECT_EQ(client.Post("/sandbox/pay", httplib::Params{{"orderId", id}})->status, 404);
  EXPECT_EQ(repository_->ListOrders({})[0].status, store::OrderStatus::Pending);
}

// A burst of new connections (every game starting at once after an outage) is accepted at once, not
// dropped by a short listen queue and retried by the kernel a second later.
TEST_F(ApiTest, BurstOfNewConnectionsIsServedWithoutDelay) {
  constexpr int kConnections = 200;
  std::atomic<int> served = 0;
  std::atomic<long long> slowestMs = 0;
  std::vector<std::thread> threads;
  for (int i = 0; i < kConnections; ++i) {
    threads.emplace_back([&] {
      // The clock starts before the client exists, so the time taken to connect is part of the
      // measurement.
      const auto started = std::chrono::steady_clock::now();
      auto client = Client();
      const auto result = client.Get("/health");
      const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                                  started)
                               .count();
      if (result && result->status == 200) ++served;
      long long seen = slowestMs;
      // Keeps the maximum without a lock. A failed exchange loads the current value into seen, and
      // the loop goes on only while ms is larger: with ms 40 and seen 25, another thread storing
      // 60 makes the exchange fail, seen becomes 60 and the loop ends.
      while (ms > seen && !slowestMs.compare_exchange_weak(seen, ms)) {
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(served, kConnections);
  // The bound lies below the one second after which the kernel would retry a dropped connection,
  // so a single retry already fails the test.
  EXPECT_LT(slowestMs, 900);
}

TEST_F(ApiTest, HealthAnswers) {
  auto client = Client();
  const auto result = client.Get("/health");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->body, R"({"ok":true})");
}

}  // namespace
}  // namespace server::testing

namespace server::testing {
namespace {

// A stop that comes before or just as the accept loop starts (a SIGTERM right after start-up) still
// ends it.
TEST(HttpServerTest, StopBeforeOrAsServingStartsEndsIt) {
  TempDir dir;
  store::SqliteRepository repository(dir.Path() / "s.db");
  Log log([](const std::string&) {}, false);
  // Each round builds and binds a new server on the shared repository. Round 0 stops it before
  // serving begins; the other 19 let the stop race with the start of the thread, to hit different
  // moments.
  for (int round = 0; round < 20; ++round) {
    HttpOptions options;
    options.threads = 2;
    HttpServer http(options, repository, SystemClock(), log);
    http.Bind();
    if (round == 0) http.Stop();
    std::thread serving([&] { http.Serve(); });
    if (round > 0) http.Stop();
    // There is no time limit here: if a stop were lost, Serve would not return and the test would
    // hang in this join instead of reporting a failure.
    serving.join();
  }
}

}  // namespace
}  // namespace server::testing
