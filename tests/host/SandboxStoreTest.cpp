// The desktop host's sandbox store behind the real bridge in the headless game, against the real
// fizzblast-server: the payment sheet's Pay marks the order paid at the service, Cancel and the back key
// leave it unpaid, a refused payment says so, one sheet at a time, and restore answers from what the
// service holds for the device. With FIZZ_UI_SHOTS=<folder> it also writes the sheet in every language.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/net/Http.h"
#include "game/services/native/NativeModule.h"
#include "host/DesktopHost.h"
#include "host/SandboxStore.h"
#include "tests/game/services/gamecentre/FizzServer.h"
#include "tests/game/ui/UiTestSupport.h"
#include "tests/host/HostTestSupport.h"

namespace host {
namespace {

using fizztest::FizzServer;
using GameClient::NativeModule;
using GameUI::Testing::Art;
using GameUI::Testing::DataDir;
using GameUI::Testing::GameRun;
using namespace ZynPlugin::Data::Json;
namespace fs = std::filesystem;

constexpr const char* kAppId = "048E8BFF5F7891FD18529181879F3A36";
constexpr const char* kDevice = "store-device-1";

#define FIZZ_NEED_SERVER() \
  if (FizzServer::Program().empty()) GTEST_SKIP() << "this build has no fizzblast-server"

double WallSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

class SandboxStoreTest : public GameUI::Testing::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    NativeModule::ResetForNewProcess();
    NativeModule::Install();
    testing::Write(machine_ / "machine-id", "0123456789abcdef0123456789abcdef\n");
  }
  void TearDown() override {
    NativeModule::ResetForNewProcess();
    UiTest::TearDown();
  }

  std::filesystem::path Db() const { return serverData_.path() / "server.db"; }

  // The host, with its store pointed at the server as device kDevice of the game.
  SandboxStore* Install(GameRun& run, const FizzServer& server) {
    DesktopHostDef def;
    def.machineIdFiles = {machine_ / "machine-id"};
    def.spawner = [](const std::vector<std::string>&) { return true; };
    auto host = InstallDesktopHost(run.engine(), std::move(def));
    SandboxStore* store = host->store();
    const std::string url = server.Url();
    store->SetServer([url] { return StoreServer{url, kAppId, kDevice}; });
    return store;
  }

  static bool StepUntil(GameRun& run, const std::function<bool()>& done, double wallSeconds = 10) {
    auto* http = run.engine().GetSystem<engine::Http>();
    const double end = WallSeconds() + wallSeconds;
    while (!done()) {
      if (WallSeconds() > end) return false;
      http->WaitForActivity(5);
      run.host().Step();
    }
    return true;
  }

  // One call of the service's API through the game's own transfers; the payload, or nullptr.
  static JTokenPtr Api(GameRun& run, const FizzServer& server, const std::string& action, const JObjectPtr& params) {
    engine::HttpResult result;
    bool done = false;
    engine::HttpTransfer transfer = run.engine().GetSystem<engine::Http>()->PostForm(
        server.Url() + "/api", {{"A", action}, {"P", params->ToString()}}, [&](const engine::HttpResult& r) {
          result = r;
          done = true;
        });
    EXPECT_TRUE(StepUntil(run, [&] { return done; }));
    JObjectPtr body = JObject::OptParse(result.body, nullptr);
    return body && body->ContainsKey("P") ? (*body)["P"] : nullptr;
  }
  static JObjectPtr Identity() {
    JObjectPtr params = JObject::New();
    params->Add("appId", kAppId);
    params->Add("pkgType", "linux");
    params->Add("udid", kDevice);
    params->Add("uid", "");
    return params;
  }
  // An order of the product made at the service, as the game's data for the host's "order".
  static JObjectPtr CreateOrder(GameRun& run, const FizzServer& server, int product, int count = 1) {
    JObjectPtr params = Identity();
    params->Add("id", product);
    params->Add("count", count);
    params->Add("payType", "desktop");
    JTokenPtr payload = Api(run, server, "Order.CreateOrder", params);
    JObjectPtr answer = payload ? payload->GetObject() : nullptr;
    EXPECT_NE(answer, nullptr);
    if (!answer) return JObject::New();
    static const char* kNames[] = {"", "Gems 100", "Gems 550", "Gems 1200", "Remove ads"};
    JObjectPtr data = JObject::New();
    data->Add("id", product);
    data->Add("name", kNames[product]);
    data->Add("storeID", "");
    data->Add("uid", "");
    data->Add("usPrice", (*answer)["usPrice"]->OptFloat(0));
    data->Add("cnPrice", (*answer)["cnPrice"]->OptFloat(0));
    data->Add("orderId", (*answer)["orderId"]->OptString());
    data->Add("count", count);
    data->Add("desc", "A test pack");
    data->Add("type", 0);
    data->Add("ext", (*answer)["ext"]->OptObject());
    return data;
  }
  // The goods the service hands out to the device now (and marks delivered).
  static std::string PaidGoods(GameRun& run, const FizzServer& server) {
    JTokenPtr payload = Api(run, server, "Order.GetPayResult", Identity());
    JArrayPtr orders = payload ? payload->GetArray() : nullptr;
    if (!orders) return "failed";
    std::string goods;
    for (const JTokenPtr& order : *orders)
      goods += (*order)["payload"]->ToString() + "x" + (*order)["count"]->ToString();
    return goods;
  }

  void LoadCatalogue() {
    fizztest::AdminRun run = FizzServer::Admin(Db(), {"product", "defaults", "--app", kAppId});
    EXPECT_EQ(run.exitCode, 0) << run.err;
  }

  static NativeModule& Native() { return *GameClient::Client::Ins->Native; }
  // What the callback heard: "" before its answer, else "null" or the answer's JSON.
  static NativeModule::Callback Note(std::string& heard) {
    return [&heard](const JObjectPtr& answer) { heard = answer ? answer->ToString() : "null"; };
  }

  fizztest::TempFolder serverData_;
  testing::Folder machine_;
};

TEST_F(SandboxStoreTest, PayShowsTheProductAndItsPriceAndMarksTheOrderPaidAtTheService) {
  FIZZ_NEED_SERVER();
  LoadCatalogue();
  FizzServer server({.db = Db()});
  ASSERT_TRUE(server.running());
  DataDir data;
  GameRun run({.data = &data});
  SandboxStore* store = Install(run, server);
  ASSERT_TRUE(run.Boot());

  JObjectPtr order = CreateOrder(run, server, 1);
  std::string heard;
  Native().Order(order, Note(heard));
  run.host().Step();
  ASSERT_TRUE(store->sheetShown());
  EXPECT_EQ(store->productText(), "Gems 100");
  EXPECT_EQ(store->priceText(), "$ 0.99");
  // The sheet covers the game: nothing is paid until Pay is tapped.
  EXPECT_EQ(PaidGoods(run, server), "");
  EXPECT_EQ(heard, "");

  run.TapOn(*store->payButton());
  ASSERT_TRUE(StepUntil(run, [&] { return !heard.empty(); }));
  EXPECT_FALSE(store->sheetShown());
  JObjectPtr answer = JObject::OptParse(heard, nullptr);
  ASSERT_NE(answer, nullptr) << heard;
  EXPECT_EQ((*answer)["orderId"]->OptString(), (*order)["orderId"]->OptString());
  EXPECT_EQ((*answer)["transactionId"]->OptString().rfind("desktop-", 0), 0u) << heard;
  EXPECT_EQ(PaidGoods(run, server), "[[1000,100]]x1");
}

TEST_F(SandboxStoreTest, CancelAndTheBackKeyAnswerNullAndLeaveTheOrderUnpaid) {
  FIZZ_NEED_SERVER();
  LoadCatalogue();
  FizzServer server({.db = Db()});
  DataDir data;
  GameRun run({.data = &data});
  SandboxStore* store = Install(run, server);
  ASSERT_TRUE(run.Boot());

  std::string heard;
  Native().Order(CreateOrder(run, server, 2), Note(heard));
  run.host().Step();
  ASSERT_TRUE(store->sheetShown());
  run.TapOn(*store->cancelButton());
  EXPECT_EQ(heard, "null");
  EXPECT_FALSE(store->sheetShown());

  heard.clear();
  Native().Order(CreateOrder(run, server, 3), Note(heard));
  run.host().Step();
  ASSERT_TRUE(store->sheetShown());
  run.host().PressKey(engine::Key::Escape);
  run.host().Step(2);
  EXPECT_EQ(heard, "null");
  EXPECT_FALSE(store->sheetShown());
  // The game's own back key did not act under the sheet: the title is still up, nothing asked to quit.
  EXPECT_FALSE(run.engine().quitRequested());

  EXPECT_EQ(PaidGoods(run, server), "");
}

TEST_F(SandboxStoreTest, OneSheetAtATimeAndARefusedPaymentSaysSo) {
  FIZZ_NEED_SERVER();
  LoadCatalogue();
  // A service without sandbox payments refuses them (404), as a store would refuse a card.
  FizzServer server({.db = Db(), .sandboxPay = false});
  DataDir data;
  GameRun run({.data = &data});
  SandboxStore* store = Install(run, server);
  ASSERT_TRUE(run.Boot());

  std::string first;
  std::string second;
  Native().Order(CreateOrder(run, server, 1), Note(first));
  Native().Order(CreateOrder(run, server, 2), Note(second));
  run.host().Step();
  EXPECT_EQ(second, "null");
  ASSERT_TRUE(store->sheetShown());
  EXPECT_EQ(store->productText(), "Gems 100");

  engine::LogCapture log;
  run.TapOn(*store->payButton());
  ASSERT_TRUE(StepUntil(run, [&] { return !first.empty(); }));
  EXPECT_EQ(first, "null");
  EXPECT_TRUE(log.Contains("not paid: the game centre did not take the payment"));
  EXPECT_EQ(PaidGoods(run, server), "");

  // An order without an id never reaches the sheet.
  std::string bad;
  Native().Order(JObject::Parse(R"({"name":"Gems 100","usPrice":0.99})"), Note(bad));
  run.host().Step();
  EXPECT_EQ(bad, "null");
  EXPECT_FALSE(store->sheetShown());
}

TEST_F(SandboxStoreTest, RestoreAnswersAnObjectOnlyForAPaidOrderOfTheProductOnThisDevice) {
  FIZZ_NEED_SERVER();
  LoadCatalogue();
  FizzServer server({.db = Db()});
  DataDir data;
  GameRun run({.data = &data});
  SandboxStore* store = Install(run, server);
  ASSERT_TRUE(run.Boot());
  auto restore = [&](int product) {
    std::string heard;
    JObjectPtr info = JObject::New();
    info->Add("id", product);
    info->Add("name", "Remove ads");
    Native().Restore(info, Note(heard));
    EXPECT_TRUE(StepUntil(run, [&] { return !heard.empty(); }));
    return heard;
  };

  EXPECT_EQ(restore(4), "null");
  // Ordered but cancelled: still nothing to restore.
  std::string heard;
  JObjectPtr noAds = CreateOrder(run, server, 4);
  Native().Order(noAds, Note(heard));
  run.host().Step();
  run.TapOn(*store->cancelButton());
  EXPECT_EQ(restore(4), "null");

  heard.clear();
  noAds = CreateOrder(run, server, 4);
  Native().Order(noAds, Note(heard));
  run.host().Step();
  run.TapOn(*store->payButton());
  ASSERT_TRUE(StepUntil(run, [&] { return !heard.empty(); }));
  ASSERT_NE(heard, "null");
  // Paid, then delivered to the game: restorable either way, on this device only, for this product only.
  EXPECT_EQ(restore(4), R"({"productId":4,"orderId":")" + (*noAds)["orderId"]->OptString() + R"("})");
  EXPECT_EQ(PaidGoods(run, server), "[[1001,1]]x1");
  EXPECT_EQ(restore(4), R"({"productId":4,"orderId":")" + (*noAds)["orderId"]->OptString() + R"("})");
  EXPECT_EQ(restore(1), "null");
  store->SetServer([url = server.Url()] { return StoreServer{url, kAppId, "another-device"}; });
  EXPECT_EQ(restore(4), "null");
}

TEST_F(SandboxStoreTest, TheSheetShowsYuanInSimplifiedChineseAndTheCountWhenAboveOne) {
  FIZZ_NEED_SERVER();
  LoadCatalogue();
  FizzServer server({.db = Db()});
  DataDir data;
  GameRun run({.language = engine::DeviceLanguage::ChineseSimplified, .data = &data});
  SandboxStore* store = Install(run, server);
  ASSERT_TRUE(run.Boot());
  std::string heard;
  Native().Order(CreateOrder(run, server, 2, 3), Note(heard));
  run.host().Step();
  ASSERT_TRUE(store->sheetShown());
  EXPECT_EQ(store->priceText(), "￥ 90");
  run.TapOn(*store->cancelButton());
}

TEST_F(SandboxStoreTest, ScreenshotsOfThePaymentSheet) {
  FIZZ_SKIP_WITHOUT_SHOTS();
  FIZZ_NEED_SERVER();
  LoadCatalogue();
  FizzServer server({.db = Db()});
  for (const GameUI::Testing::ShotLanguage& language : GameUI::Testing::kShotLanguages) {
    DataDir data;
    GameRun run({.language = language.device, .art = Art::All, .data = &data});
    SandboxStore* store = Install(run, server);
    ASSERT_TRUE(run.Boot());
    std::string heard;
    Native().Order(CreateOrder(run, server, 2), Note(heard));
    run.host().Step();
    ASSERT_TRUE(
        run.Shot(fs::path(GameUI::Testing::ShotsFolder()) / ("PaymentSheet_" + std::string(language.name) + ".png")));
    run.TapOn(*store->cancelButton());
  }
}

}  // namespace
}  // namespace host
