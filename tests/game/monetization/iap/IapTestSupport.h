#pragma once
// A run of the headless game with everything the shops talk to for real: the reference server
// (fizzblast-server on a free loopback port with its sandbox payments), the game centre client pointed
// at it, and the desktop host with its sandbox store and ad network. The helpers make products and
// orders at the service, and tap the screens and the payment sheet as a player does.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/net/Http.h"
#include "game/client/json/Json.h"
#include "game/monetization/ads/AdsModule.h"
#include "game/monetization/iap/IAPModule.h"
#include "game/services/analytics/AnalytcsModule.h"
#include "game/services/gamecentre/InstallGameCenter.h"
#include "game/services/gamecentre/ZynGameCenter.h"
#include "game/services/native/NativeModule.h"
#include "game/ui/LevelBoard.h"
#include "game/ui/TopBoard.h"
#include "game/ui/Widgets.h"
#include "host/DesktopHost.h"
#include "host/DeviceIdentity.h"
#include "host/SandboxStore.h"
#include "tests/game/services/gamecentre/FizzServer.h"
#include "tests/game/ui/UiTestSupport.h"

namespace GameClient::Testing {

using fizztest::FizzServer;
using GameUI::Testing::Art;
using GameUI::Testing::DataDir;
using GameUI::Testing::GameRun;
using namespace ZynPlugin::Data::Json;
namespace fs = std::filesystem;

inline constexpr const char* kAppId = "048E8BFF5F7891FD18529181879F3A36";
inline constexpr const char* kMachine = "0123456789abcdef0123456789abcdef";

#define FIZZ_NEED_SERVER() \
  if (::fizztest::FizzServer::Program().empty()) GTEST_SKIP() << "this build has no fizzblast-server"

inline double WallSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

class IapTest : public GameUI::Testing::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ZynPlugin::ZynGameCenter::ResetForNewProcess();
    NativeModule::ResetForNewProcess();
    NativeModule::Install();
    ZynPlugin::InstallGameCenter();
    // The analytics module starts the game centre, as in the program.
    AnalytcsModule::Install();
    AdsModule::Install();
    IAPModule::Install();
    std::ofstream(machine_.path() / "machine-id") << kMachine << "\n";
  }
  void TearDown() override {
    IAPModule::Uninstall();
    AdsModule::Uninstall();
    ZynPlugin::ZynGameCenter::ResetForNewProcess();
    NativeModule::ResetForNewProcess();
    UiTest::TearDown();
  }

  // The device id the desktop host gives this test's game.
  static std::string Udid() { return host::AppSpecificDeviceId(kMachine, kAppId); }
  fs::path Db() const { return serverData_.path() / "server.db"; }

  void Admin(const std::vector<std::string>& args) {
    fizztest::AdminRun run = FizzServer::Admin(Db(), args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
  }
  // The default catalogue, and purchases switched on in the remote configuration.
  void DefaultShop() {
    Admin({"product", "defaults", "--app", kAppId});
    Admin({"config", "set", "SupportIAP", "true", "--app", kAppId});
  }
  void AddProduct(int id, const std::string& payload, int order, int type = 0, const std::string& usd = "0.99",
                  const std::string& cny = "6") {
    Admin(
        {"product", "add", "--app", kAppId, "--id", std::to_string(id), "--name", "Pack " + std::to_string(id),
         "--payload", payload, "--usd", usd, "--cny", cny, "--order", std::to_string(order), "--info",
         R"({"name":"Pack )" + std::to_string(id) + R"(","desc":"","img":"gem","type":)" + std::to_string(type) + "}"});
  }

  // One run of the game on data, with the desktop host and the game centre at server.
  struct Run {
    Run(const DataDir& data, const FizzServer& server, const fs::path& machineDir,
        engine::DeviceLanguage language = engine::DeviceLanguage::English, Art art = Art::Map)
        : game({.language = language, .art = art, .data = &data}) {
      host::DesktopHostDef def;
      def.machineIdFiles = {machineDir / "machine-id"};
      def.spawner = [this](const std::vector<std::string>& argv) {
        opened.push_back(argv);
        return true;
      };
      desktop = host::InstallDesktopHost(game.engine(), std::move(def));
      ZynPlugin::ZynGameCenter::SetBaseURL(server.Url());
    }

    // Frames as the game runs them; between frames the test sleeps only until a socket has news.
    bool StepUntil(const std::function<bool()>& done, double wallSeconds = 10) {
      auto* http = game.engine().GetSystem<engine::Http>();
      const double end = WallSeconds() + wallSeconds;
      while (!done()) {
        if (WallSeconds() > end) return false;
        http->WaitForActivity(5);
        game.host().Step();
      }
      return true;
    }
    // The title, then the remote configuration has come (purchases on, when the server says so).
    bool Boot(bool waitForPurchases = true) {
      if (!game.Boot()) return false;
      return !waitForPurchases || StepUntil([] { return Client::Ins && Client::Ins->Config.SupportIAP; });
    }
    bool BootToMap(bool waitForPurchases = true) {
      if (!Boot(waitForPurchases)) return false;
      GameUI::MainBoard* title = GameRun::Top<GameUI::MainBoard>();
      engine::GameObject* play = title ? title->gameObject().FindChild("Play") : nullptr;
      if (!play) return false;
      game.TapOn(*play);
      return game.host().RunUntil([] { return GameRun::Find<GameUI::LevelBoard>() && GameUI::ModLoad::Ins->Empty(); },
                                  3);
    }
    // Taps the node at path below the component's object.
    void Tap(const engine::Component* screen, const std::string& path) {
      ASSERT_NE(screen, nullptr) << path;
      engine::GameObject* node = screen->gameObject().FindChild(path);
      ASSERT_NE(node, nullptr) << path;
      ASSERT_TRUE(node->activeInHierarchy()) << path;
      game.TapOn(*node);
    }
    // The top bar of the top group (the map's, or a shop's own).
    static GameUI::TopBoard* TopBar() { return GameRun::Top<GameUI::TopBoard>(); }
    host::SandboxStore& store() { return *desktop->store(); }
    // Taps Pay on the sheet (which must be up) and waits until the payment is answered.
    bool Pay() {
      if (!StepUntil([&] { return store().sheetShown(); }, 5)) return false;
      game.TapOn(*store().payButton());
      return StepUntil([&] { return !store().sheetShown(); });
    }

    GameModule& progress() { return game.game(); }
    AdsModule& ads() { return *Client::Ins->Ads; }
    IAPModule& iap() { return *Client::Ins->IAP; }

    GameRun game;
    std::shared_ptr<host::DesktopHost> desktop;
    std::vector<std::vector<std::string>> opened;
  };

  // An order made at the service for this test's device, as a purchase the game started.
  static std::string CreateOrder(Run& run, const FizzServer& server, int product) {
    JObjectPtr params = Identity();
    params->Add("id", product);
    params->Add("count", 1);
    params->Add("payType", "desktop");
    JObjectPtr body = Post(run, server.Url() + "/api", {{"A", "Order.CreateOrder"}, {"P", params->ToString()}});
    JObjectPtr answer = body ? (*body)["P"]->OptObject(nullptr) : nullptr;
    EXPECT_NE(answer, nullptr);
    return answer ? (*answer)["orderId"]->OptString() : std::string();
  }
  // The store's word that the order was paid, given while the game does not look.
  static void PayAtTheService(Run& run, const FizzServer& server, const std::string& orderId) {
    JObjectPtr body = Post(run, server.Url() + "/sandbox/pay", {{"orderId", orderId}});
    ASSERT_NE(body, nullptr);
    EXPECT_EQ((*body)["result"]->OptString(), "paid");
  }
  static JObjectPtr Identity() {
    JObjectPtr params = JObject::New();
    params->Add("appId", kAppId);
    params->Add("pkgType", "linux");
    params->Add("udid", Udid());
    params->Add("uid", "");
    return params;
  }
  static JObjectPtr Post(Run& run, const std::string& url, engine::FormFields fields) {
    engine::HttpResult result;
    bool done = false;
    engine::HttpTransfer transfer =
        run.game.engine().GetSystem<engine::Http>()->PostForm(url, std::move(fields), [&](const engine::HttpResult& r) {
          result = r;
          done = true;
        });
    EXPECT_TRUE(run.StepUntil([&] { return done; }));
    return JObject::OptParse(result.body, nullptr);
  }

  // The save document on disk, or an empty object.
  static JObjectPtr Saved(const DataDir& data) {
    std::ifstream in(data.save(), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return JObject::OptParse(text, JObject::New());
  }
  static int SavedGems(const DataDir& data) { return (*(*Saved(data))["Game"]->OptObject())["Gems"]->OptInt(-1); }
  static bool SavedVip(const DataDir& data) { return (*(*Saved(data))["Ads"]->OptObject())["IsVip"]->OptBool(false); }
  static void WriteSave(const DataDir& data, const std::string& text) {
    std::ofstream out(data.save(), std::ios::binary | std::ios::trunc);
    out << text;
  }

  static std::string Tip() {
    return GameUI::CommonTip::Ins && GameUI::CommonTip::Ins->gameObject().activeSelf() &&
                   GameUI::CommonTip::Ins->Content
               ? GameUI::CommonTip::Ins->Content->text
               : std::string();
  }
  static void HideTip() {
    if (GameUI::CommonTip::Ins) GameUI::CommonTip::Ins->gameObject().SetActive(false);
  }

  fizztest::TempFolder serverData_;
  fizztest::TempFolder machine_;
};

}  // namespace GameClient::Testing
