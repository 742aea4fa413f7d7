// The default catalogue of a new service (admin "product defaults") and the sandbox store's restore
// answer (POST /sandbox/restore).

#include "tests/server/ServerTestSupport.h"

namespace server::testing {
namespace {

constexpr const char* kAppId = "048E8BFF5F7891FD18529181879F3A36";

// Runs the admin commands as a program on a database file of its own; no server is started.
// GoogleTest builds a new fixture for each test, so each one begins without a catalogue.
class CatalogueAdminTest : public ::testing::Test {
 protected:
  ProgramRun Admin(std::vector<std::string> args) {
    args.insert(args.begin(), {"admin", "--db", Db()});
    return RunProgram(args);
  }
  std::string Db() const { return (dir_.Path() / "admin.db").string(); }

  TempDir dir_;
};

TEST_F(CatalogueAdminTest, TheDefaultsAreThreeGemPacksAndRemoveAdsLoadedOnceIntoANewApp) {
  ProgramRun run = Admin({"product", "defaults", "--app", kAppId});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  {
    // The enclosing block closes this repository before the next admin command opens the same
    // file.
    store::SqliteRepository repository(Db());
    const auto products = repository.Products(std::string(kAppId), false);
    ASSERT_EQ(products.size(), 4u);
    struct Expected {
      std::int64_t id;
      const char* payload;
      double usd;
      double cny;
      int type;
    };
    // Rows 1 to 3 grant item 1000 in growing amounts and have type 0; row 4 grants item 1001 once
    // and has type 1. The id doubles as the expected display order.
    const Expected expected[] = {{1, "[[1000,100]]", 0.99, 6, 0},
                                 {2, "[[1000,550]]", 4.99, 30, 0},
                                 {3, "[[1000,1200]]", 9.99, 68, 0},
                                 {4, "[[1001,1]]", 1.99, 12, 1}};
    for (std::size_t i = 0; i < 4; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(products[i].id, expected[i].id);
      EXPECT_EQ(products[i].payload, expected[i].payload);
      EXPECT_EQ(products[i].usPrice, expected[i].usd);
      EXPECT_EQ(products[i].cnPrice, expected[i].cny);
      EXPECT_EQ(products[i].order, expected[i].id);
      // The info column holds JSON as text. A parse failure gives null here, and the fatal check
      // below stops before it is dereferenced.
      const Json::JObjectPtr info = Json::JObject::OptParse(products[i].info, nullptr);
      ASSERT_NE(info, nullptr) << products[i].info;
      // The fallback of -1 matches neither type, so an absent "type" fails the check.
      EXPECT_EQ((*info)["type"]->OptInt(-1), expected[i].type);
      EXPECT_EQ((*info)["name"]->OptString(), products[i].name);
    }
    EXPECT_TRUE(repository.Products(std::string("OTHERAPP"), true).empty());
  }

  // The operator's changes stay: a second load changes nothing, also once a product was removed.
  ASSERT_EQ(Admin({"product", "remove", "--app", kAppId, "--id", "2"}).exitCode, 0);
  run = Admin({"product", "defaults", "--app", kAppId});
  // Finding a catalogue already there is not an error: the command exits with 0 and only says so.
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("has a catalogue already; nothing loaded"), std::string::npos) << run.out;
  store::SqliteRepository repository(Db());
  // Four products less the removed one. Had the second load filled the gap, there would be four
  // again.
  EXPECT_EQ(repository.Products(std::string(kAppId), false).size(), 3u);

  // Without --app the command has no target and exits with 2, unlike the successful runs above.
  EXPECT_EQ(Admin({"product", "defaults"}).exitCode, 2);
}

// Starts the server with sandbox payments on, which the pay and restore routes used here depend
// on, and adds two products so that paying for one can be told apart from owning the other.
class RestoreTest : public ServerTest {
 protected:
  void SetUp() override {
    ServerSetup setup;
    setup.sandboxPay = true;
    StartServer(setup);
    AddProduct(1, 0.99, 6);
    AddProduct(4, 1.99, 12, 4, "[[1001,1]]");
  }

  // Creates an unpaid order and returns its id. The check is not fatal because GoogleTest allows
  // fatal ones only in functions that return void.
  std::string Order(const std::string& udid, std::int64_t product) {
    auto params = Identity(udid);
    params->Set("id", product);
    params->Set("count", 1);
    params->Set("payType", "desktop");
    const ApiAnswer answer = Api("Order.CreateOrder", params);
    EXPECT_TRUE(answer.HasPayload()) << answer.body;
    return answer.Payload()->Get("orderId")->OptString();
  }
  // Returns 0 when no response arrived, so the caller's comparison with 200 fails without touching
  // an empty result.
  int Pay(const std::string& orderId) {
    auto client = Client();
    auto result = client.Post("/sandbox/pay", httplib::Params{{"orderId", orderId}});
    return result ? result->status : 0;
  }
  // The product id is text so that tests can also send values that are not numbers.
  ApiAnswer Restore(const std::string& udid, const std::string& productId, const std::string& app = kApp) {
    auto client = Client();
    return Parse(
        client.Post("/sandbox/restore", httplib::Params{{"appId", app}, {"udid", udid}, {"productId", productId}}));
  }
};

TEST_F(RestoreTest, AProductIsOwnedOnceAnOrderOfItWasPaidOnThatDevice) {
  const std::string unpaid = Order("D1", 4);
  // An order exists but is unpaid, which does not count as owning the product.
  EXPECT_EQ(Restore("D1", "4").body, R"({"productId":4,"owned":false})");
  const std::string gems = Order("D1", 1);
  ASSERT_EQ(Pay(gems), 200);
  // Paying for product 1 says nothing about product 4, even on the same device.
  EXPECT_EQ(Restore("D1", "4").body, R"({"productId":4,"owned":false})");

  // A second order of product 4; the answer must carry the id of this paid one and not of the
  // earlier unpaid one.
  const std::string noAds = Order("D1", 4);
  ASSERT_EQ(Pay(noAds), 200);
  EXPECT_EQ(Restore("D1", "4").body, R"({"productId":4,"owned":true,"orderId":")" + noAds + R"("})");
  // Delivered to the game, it is still owned.
  ASSERT_TRUE(Api("Order.GetPayResult", Identity("D1")).HasPayload());
  EXPECT_EQ(Restore("D1", "4").body, R"({"productId":4,"owned":true,"orderId":")" + noAds + R"("})");

  // Ownership belongs to one device within one app, so changing either gives false.
  EXPECT_EQ(Restore("D2", "4").body, R"({"productId":4,"owned":false})");
  EXPECT_EQ(Restore("D1", "4", "OTHERAPP").body, R"({"productId":4,"owned":false})");
}

TEST_F(RestoreTest, ABadFormIsRefusedAndTheRouteIsOffWithoutSandboxPayments) {
  // "4x" begins with a number but is refused, so the whole text has to be numeric. The last form
  // has a valid product and a device id of 200 characters.
  for (const auto& [udid, product] : std::vector<std::pair<std::string, std::string>>{
           {"", "4"}, {"D1", ""}, {"D1", "four"}, {"D1", "4x"}, {std::string(200, 'd'), "4"}}) {
    SCOPED_TRACE(udid + "/" + product);
    EXPECT_EQ(Restore(udid, product).status, 400);
  }
  // Starts the server again with default settings. The request that follows is well formed, so its
  // 404 comes from the route being off and not from the form.
  StartServer(ServerSetup{});
  EXPECT_EQ(Restore("D1", "4").status, 404);
}

}  // namespace
}  // namespace server::testing
