// Purchases in the whole program (as main.cpp puts it together) with the real desktop host and the
// real fizzblast-server on a free loopback port, tapped like a player: a gem pack bought through the
// sandbox sheet shows on the top bar and is on disk; remove-ads bought through the map's button takes
// the banner and the interstitials away and doubles the shop's video reward.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/Program.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/UISystem.h"
#include "engine/net/Http.h"
#include "engine/testing/TestHost.h"
#include "game/board/LevelData.h"
#include "game/board/creatorBall.h"
#include "game/client/Client.h"
#include "game/monetization/ads/AdsModule.h"
#include "game/monetization/iap/AdblockDialog.h"
#include "game/monetization/iap/IAPModule.h"
#include "game/monetization/iap/MenuCurrencyShop.h"
#include "game/play/mainscript.h"
#include "game/progress/GameModule.h"
#include "game/services/gamecentre/ZynGameCenter.h"
#include "game/services/native/NativeModule.h"
#include "game/ui/GameBoard.h"
#include "game/ui/LevelBoard.h"
#include "game/ui/MainBoard.h"
#include "game/ui/MenuPlay.h"
#include "game/ui/Modules.h"
#include "game/ui/TopBoard.h"
#include "game/ui/Widgets.h"
#include "game/ui/daily/DailySignDialog.h"
#include "game/ui/settings/MenuPause.h"
#include "host/AdNetwork.h"
#include "host/DesktopHost.h"
#include "host/SandboxStore.h"
#include "tests/game/services/gamecentre/FizzServer.h"

namespace {

namespace fs = std::filesystem;
using fizztest::FizzServer;
using namespace ZynPlugin::Data::Json;

// Both tests hand this id to the server's admin commands, so the products and the SupportIAP
// switch are stored under one app.
constexpr const char* kAppId = "048E8BFF5F7891FD18529181879F3A36";

// Looks only at the active items of the topmost group, and only at components on the item itself.
// It returns null while there is no menu, no group or no match, so it can be polled while scenes
// change.
template <class T>
T* Top() {
  if (!GameUI::ModMenu::Ins) return nullptr;
  ZynUI::UIGroupPtr group = GameUI::ModMenu::Ins->TopGroup();
  if (!group) return nullptr;
  for (const ZynUI::UIItem& item : group->Items) {
    if (item.Instance && item.Instance->activeInHierarchy()) {
      if (T* t = item.Instance->GetComponent<T>()) return t;
    }
  }
  return nullptr;
}

// Searches everything below the menu, so unlike Top it does not depend on which group is topmost.
template <class T>
T* Shown() {
  return GameUI::ModMenu::Ins ? GameUI::ModMenu::Ins->gameObject().GetComponentInChildren<T>() : nullptr;
}

// Taps the middle of an element, then steps three frames for the tap to take effect. A failed
// assertion here leaves only this function; the calling test carries on.
void TapOn(engine::TestHost& host, engine::GameObject* element) {
  ASSERT_NE(element, nullptr);
  ASSERT_TRUE(element->activeInHierarchy()) << element->name();
  auto* rt = element->GetComponent<engine::RectTransform>();
  ASSERT_NE(rt, nullptr);
  // Brings the layout up to date first, since the tap point is taken from the element's screen
  // rectangle.
  host.engine().GetSystem<engine::UISystem>()->UpdateLayout();
  host.Tap(rt->ScreenRect().center());
  host.Step(3);
}

// The steady clock does not jump when the system time is changed. Its value means something only
// as a difference between two calls.
double WallSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Steps frames until the condition holds, with a limit in real time because the server is a
// separate program that answers in its own time. The condition is tested before the clock, so one
// that already holds returns true without a step.
bool StepUntil(engine::TestHost& host, const std::function<bool()>& done, double wallSeconds = 10) {
  auto* http = host.engine().GetSystem<engine::Http>();
  const double end = WallSeconds() + wallSeconds;
  while (!done()) {
    if (WallSeconds() > end) return false;
    // Waits on the network between frames instead of spinning through them while an answer is on
    // its way.
    http->WaitForActivity(5);
    host.Step();
  }
  return true;
}

// An empty result stands for no visible tip, which lets the tests wait for a message by polling
// until the text is not empty.
std::string Tip() {
  return GameUI::CommonTip::Ins && GameUI::CommonTip::Ins->gameObject().activeSelf() && GameUI::CommonTip::Ins->Content
             ? GameUI::CommonTip::Ins->Content->text
             : std::string();
}

host::AdNetwork& Ads() {
  host::AdNetwork* network = host::AdNetwork::Live();
  EXPECT_NE(network, nullptr);
  return *network;
}

// Keeps the save and the machine id in one temporary folder and the server's database in another.
// The test bodies own the engine host and the server as locals, so both are gone before TearDown
// runs.
class PurchaseJourneyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string dir = (fs::temp_directory_path() / "fizz-iap-journey-XXXXXX").string();
    // mkdtemp writes the unique name over the X characters in place, so the path is copied to dir_
    // only afterwards.
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    dir_ = dir;
    Reset();
  }
  void TearDown() override {
    mainscript::RemovePlayRules();
    GameClient::IAPModule::Uninstall();
    GameClient::AdsModule::Uninstall();
    Reset();
    LevelData::SetResourceRoot({});
    std::error_code ec;
    // The error_code overload does not throw when the folder cannot be removed.
    fs::remove_all(dir_, ec);
  }
  // Clears state that belongs to the process rather than to the fixture. It runs before and after
  // each test, so neither an earlier test nor a later one shares it.
  static void Reset() {
    ZynPlugin::ZynGameCenter::ResetForNewProcess();
    GameClient::NativeModule::ResetForNewProcess();
    GameClient::Client::ResetModuleFactories();
    GameClient::Client::Hooks() = {};
  }

  // The admin commands and the running server must both use this path; that is how the server
  // finds what a test prepared.
  fs::path Db() const { return serverData_.path() / "server.db"; }
  void Admin(const std::vector<std::string>& args) {
    fizztest::AdminRun run = FizzServer::Admin(Db(), args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
  }

  // The program on the journey's levels with level 1 won, its game centre the test's server.
  host::DesktopHost& Start(engine::TestHost& host, const FizzServer& server) {
    // Written before the boot, and closed at the end of the statement because the stream is a
    // temporary. The 10 gems are the base of the later sums: 560 after the pack, 60 after the
    // video.
    std::ofstream(dir_ / "SaveData")
        << R"({"Game":{"Level":{"1":{"Star":3,"Score":165}},"IsNewPlayer":false,"Gems":10}})";
    std::ofstream(dir_ / "machine-id") << "0123456789abcdef0123456789abcdef\n";
    app::BootProgram(host.engine());
    host::DesktopHostDef def;
    // A fixed id from the test folder keeps the run independent of the machine it runs on.
    def.machineIdFiles = {dir_ / "machine-id"};
    // Reports success without starting any process.
    def.spawner = [](const std::vector<std::string>&) { return true; };
    desktop_ = host::InstallDesktopHost(host.engine(), std::move(def));
    // Set before ToMap loads the title, where it waits for the configuration from this server.
    ZynPlugin::ZynGameCenter::SetBaseURL(server.Url());
    const char* source = std::getenv("FIZZ_SOURCE");
    EXPECT_NE(source, nullptr);
    if (source) LevelData::SetResourceRoot(fs::path(source) / "tests/fixtures/levels/journey");
    return *desktop_;
  }

  // Title (with purchases switched on by the remote configuration), then the map.
  static bool ToMap(engine::TestHost& host) {
    if (!host.LoadScene("Menu")) return false;
    if (!host.RunUntil([] { return Top<GameUI::MainBoard>() && GameUI::ModLoad::Ins->Empty(); }, 5)) return false;
    // The switch arrives over the network, so this wait goes by real time through StepUntil.
    if (!StepUntil(host, [] { return GameClient::Client::Ins->Config.SupportIAP; })) return false;
    TapOn(host, Top<GameUI::MainBoard>()->gameObject().FindChild("Play"));
    // While today's sign-in reward waits, the map opens the sign-in dialog over itself: closed.
    if (!host.RunUntil(
            [] {
              return (Top<GameUI::LevelBoard>() || Top<GameUI::DailySignDialog>()) && GameUI::ModLoad::Ins->Empty();
            },
            3)) {
      return false;
    }
    if (GameUI::DailySignDialog* sign = Top<GameUI::DailySignDialog>()) {
      TapOn(host, sign->gameObject().FindChild("Panel/Close"));
      host.Step();
    }
    return Top<GameUI::LevelBoard>() != nullptr;
  }

  // Pay on the sheet, as the player does.
  static bool Pay(engine::TestHost& host, host::SandboxStore& store) {
    // True means only that the sheet came up and went away again. What the purchase grants may
    // come later, so the tests go on to wait for the tip.
    if (!StepUntil(
            host, [&] { return store.sheetShown(); }, 5))
      return false;
    TapOn(host, store.payButton());
    return StepUntil(host, [&] { return !store.sheetShown(); });
  }

  // Reads the file anew on each call, so the result is what was saved, not what the running client
  // holds. The fallback of -1 cannot be mistaken for a real count.
  int SavedGems() const {
    std::ifstream in(dir_ / "SaveData", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return (*(*JObject::OptParse(text, JObject::New()))["Game"]->OptObject())["Gems"]->OptInt(-1);
  }

  // Does nothing unless the environment names a folder for pictures.
  void Shot(engine::TestHost& host, const char* name) {
    if (const char* folder = std::getenv("FIZZ_UI_SHOTS")) {
      fs::create_directories(folder);
      EXPECT_TRUE(host.Screenshot((fs::path(folder) / name).string()));
    }
  }

  fs::path dir_;
  fizztest::TempFolder serverData_;
  std::shared_ptr<host::DesktopHost> desktop_;
};

// A macro because GTEST_SKIP returns from the function it stands in; inside a helper it would not
// end the test.
#define FIZZ_NEED_SERVER() \
  if (FizzServer::Program().empty()) GTEST_SKIP() << "this build has no fizzblast-server"

TEST_F(PurchaseJourneyTest, AGemPackBoughtThroughTheSheetShowsOnTheTopBarAndIsOnDisk) {
  FIZZ_NEED_SERVER();
  // Products and configuration go into the database before the server is started on it.
  Admin({"product", "defaults", "--app", kAppId});
  Admin({"config", "set", "SupportIAP", "true", "--app", kAppId});
  // Declared before the engine host and therefore destroyed after it, so the server is there for
  // as long as the program runs.
  FizzServer server({.db = Db()});
  engine::TestHost host({.dataDir = dir_.string()});
  host::DesktopHost& desktop = Start(host, server);
  ASSERT_TRUE(ToMap(host));
  GameUI::TopBoard* bar = Top<GameUI::TopBoard>();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->txtCoin->text, "10");

  TapOn(host, bar->gameObject().FindChild("Bar/Gems"));
  GameUI::MenuCurrencyShop* shop = GameUI::MenuCurrencyShop::Ins;
  ASSERT_NE(shop, nullptr);
  // The product list has to finish loading before its items can be counted and tapped.
  ASSERT_TRUE(StepUntil(host, [shop] { return !shop->loading(); }));
  host.Step();
  ASSERT_EQ(shop->Items().size(), 3u);
  TapOn(host, shop->Items()[1]->gameObject().FindChild("Buy"));
  ASSERT_TRUE(StepUntil(host, [&] { return desktop.store()->sheetShown(); }));
  EXPECT_EQ(desktop.store()->productText(), "Gems 550");
  Shot(host, "PurchaseSheetOverTheShop_en.png");
  ASSERT_TRUE(Pay(host, *desktop.store()));
  ASSERT_TRUE(StepUntil(host, [] { return !Tip().empty(); }));
  EXPECT_EQ(Tip(), "Purchase successful!");
  host.Step(2);
  // Looks the bar up again in whichever group is on top now. The screen, the client and the save
  // must all agree on 10 + 550 = 560.
  EXPECT_EQ(Top<GameUI::TopBoard>()->txtCoin->text, "560");
  EXPECT_EQ(GameClient::Client::Ins->Game->Gems, 560);
  EXPECT_EQ(SavedGems(), 560);
}

TEST_F(PurchaseJourneyTest, RemoveAdsTakesTheBannerAndInterstitialsAwayAndDoublesTheVideoReward) {
  FIZZ_NEED_SERVER();
  Admin({"product", "defaults", "--app", kAppId});
  Admin({"config", "set", "SupportIAP", "true", "--app", kAppId});
  FizzServer server({.db = Db()});
  engine::TestHost host({.dataDir = dir_.string()});
  host::DesktopHost& desktop = Start(host, server);
  // Loads the title separately to look at the banner before anything is bought; ToMap then loads
  // it again.
  ASSERT_TRUE(host.LoadScene("Menu"));
  ASSERT_TRUE(host.RunUntil([] { return Top<GameUI::MainBoard>() && GameUI::ModLoad::Ins->Empty(); }, 5));
  // Before: the title carries the banner.
  EXPECT_TRUE(Ads().bannerShown());
  ASSERT_TRUE(ToMap(host));

  host.Step();
  TapOn(host, Top<GameUI::LevelBoard>()->gameObject().FindChild("Left/VIP"));
  GameUI::AdblockDialog* dialog = GameUI::AdblockDialog::Ins;
  ASSERT_NE(dialog, nullptr);
  TapOn(host, dialog->gameObject().FindChild("Panel/Buy"));
  ASSERT_TRUE(Pay(host, *desktop.store()));
  ASSERT_TRUE(StepUntil(host, [] { return !Tip().empty(); }));
  EXPECT_EQ(Tip(), "Ads removed. Enjoy the game!");
  // Fatal, because everything below depends on the purchase having taken effect.
  ASSERT_TRUE(GameClient::Client::Ins->Ads->IsVip);

  // The shop's video now pays twice as much.
  host.Step();
  TapOn(host, Top<GameUI::TopBoard>()->gameObject().FindChild("Bar/Gems"));
  GameUI::MenuCurrencyShop* shop = GameUI::MenuCurrencyShop::Ins;
  ASSERT_NE(shop, nullptr);
  // Twice the plain reward, which makes that 25.
  EXPECT_EQ(shop->txtRewardNum->text, "x 50");
  ASSERT_TRUE(host.RunUntil([] { return Ads().IsVideoReady(); }, 3));
  TapOn(host, shop->gameObject().FindChild("Panel/VideoRow/Watch"));
  ASSERT_EQ(Ads().fullWindow(), host::AdNetwork::FullWindow::Video);
  // The close button is tapped only once the countdown has run out, so the video counts as
  // watched.
  ASSERT_TRUE(host.RunUntil([] { return Ads().videoSecondsLeft() <= 0; }, 20));
  TapOn(host, Ads().closeButton());
  host.Step(2);
  // The 10 saved gems plus the doubled 50; removing the ads took no gems.
  EXPECT_EQ(GameClient::Client::Ins->Game->Gems, 60);
  TapOn(host, shop->gameObject().FindChild("Panel/Close"));

  // Into level 2: no banner; the pause menu brings no interstitial though one is loaded.
  TapOn(host, Top<GameUI::LevelBoard>()->Point(2)->gameObject().FindChild("Point"));
  ASSERT_NE(Top<GameUI::MenuPlay>(), nullptr);
  TapOn(host, Top<GameUI::MenuPlay>()->gameObject().FindChild("Panel/Play"));
  ASSERT_TRUE(host.RunUntil([&] { return host.engine().activeSceneName() == "Game" && creatorBall::Instance; }, 5));
  ASSERT_TRUE(host.RunUntil([] { return GameUI::GameBoard::Ins && GameUI::ModLoad::Ins->Empty(); }, 3));
  host.RunFor(0.5f);
  EXPECT_FALSE(Ads().bannerShown());
  // Without a loaded interstitial, the check for no full window below would pass even if ads were
  // still on.
  ASSERT_TRUE(host.RunUntil([] { return Ads().IsInterstitialReady(); }, 3));
  TapOn(host, GameUI::GameBoard::Ins->gameObject().FindChild("Top/Pause"));
  ASSERT_NE(Shown<GameUI::MenuPause>(), nullptr);
  // Gives an interstitial a few frames to appear before its absence is checked.
  host.Step(3);
  EXPECT_EQ(Ads().fullWindow(), host::AdNetwork::FullWindow::None);
  EXPECT_FALSE(Ads().bannerShown());
}

}  // namespace
