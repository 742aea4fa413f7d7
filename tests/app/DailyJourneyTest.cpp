// The sign-in calendar and the lucky wheel in the program as main.cpp puts it together, with the real
// desktop host and its ad network, headless and tapped like a player: the map opens the calendar, the
// doubled collect plays the host's video to its end, and a wheel spin is paid by another video; the
// banner shows while each dialog is open.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/Program.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/UISystem.h"
#include "engine/testing/TestHost.h"
#include "game/client/Client.h"
#include "game/monetization/ads/AdsModule.h"
#include "game/play/mainscript.h"
#include "game/progress/GameModule.h"
#include "game/progress/daily/DailySignModule.h"
#include "game/progress/daily/LuckyTurnModule.h"
#include "game/services/native/NativeModule.h"
#include "game/ui/LevelBoard.h"
#include "game/ui/MainBoard.h"
#include "game/ui/Modules.h"
#include "game/ui/Widgets.h"
#include "game/ui/daily/DailySignDialog.h"
#include "game/ui/daily/LuckyTurnDialog.h"
#include "host/AdNetwork.h"
#include "host/DesktopHost.h"

namespace {

namespace fs = std::filesystem;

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

void TapOn(engine::TestHost& host, engine::GameObject* element) {
  ASSERT_NE(element, nullptr);
  auto* rt = element->GetComponent<engine::RectTransform>();
  ASSERT_NE(rt, nullptr);
  host.engine().GetSystem<engine::UISystem>()->UpdateLayout();
  host.Tap(rt->ScreenRect().center());
  host.Step(3);
}

host::AdNetwork& Ads() {
  host::AdNetwork* network = host::AdNetwork::Live();
  EXPECT_NE(network, nullptr);
  return *network;
}

std::string Tip() {
  GameUI::CommonTip* tip = GameUI::CommonTip::Ins;
  return tip && tip->Content && tip->gameObject().activeSelf() ? tip->Content->text : "";
}

class DailyJourneyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string dir = (fs::temp_directory_path() / "fizz-daily-journey-XXXXXX").string();
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    dir_ = dir;
    GameClient::NativeModule::ResetForNewProcess();
    GameClient::Client::ResetModuleFactories();
    GameClient::Client::Hooks() = {};
  }
  void TearDown() override {
    mainscript::RemovePlayRules();
    GameClient::AdsModule::Uninstall();
    GameClient::Client::ResetModuleFactories();
    GameClient::Client::Hooks() = {};
    GameClient::NativeModule::ResetForNewProcess();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  void Start(engine::TestHost& host) {
    std::ofstream(dir_ / "machine-id") << "0123456789abcdef0123456789abcdef\n";
    app::BootProgram(host.engine());
    host::DesktopHostDef def;
    def.machineIdFiles = {dir_ / "machine-id"};
    def.spawner = [](const std::vector<std::string>&) { return true; };
    host::InstallDesktopHost(host.engine(), std::move(def));
  }

  // The host's video from the tap that starts it to its close button after the countdown.
  static void WatchVideo(engine::TestHost& host, engine::GameObject* button) {
    ASSERT_TRUE(host.RunUntil([] { return Ads().IsVideoReady(); }, 4));
    TapOn(host, button);
    ASSERT_EQ(Ads().fullWindow(), host::AdNetwork::FullWindow::Video);
    ASSERT_TRUE(host.RunUntil([] { return Ads().videoSecondsLeft() <= 0; }, 17));
    TapOn(host, Ads().closeButton());
    ASSERT_EQ(Ads().fullWindow(), host::AdNetwork::FullWindow::None);
  }

  fs::path dir_;
};

TEST_F(DailyJourneyTest, TheDoubledCollectAndAWheelSpinArePaidByTheHostsVideos) {
  engine::TestHost host({.dataDir = dir_.string()});
  Start(host);
  ASSERT_TRUE(host.LoadScene("Menu"));
  ASSERT_TRUE(host.RunUntil([] { return Top<GameUI::MainBoard>() && GameUI::ModLoad::Ins->Empty(); }, 5));
  TapOn(host, Top<GameUI::MainBoard>()->gameObject().FindChild("Play"));

  // A first day: the map opens the calendar, with the banner.
  ASSERT_TRUE(host.RunUntil([] { return Top<GameUI::DailySignDialog>() && GameUI::ModLoad::Ins->Empty(); }, 3));
  GameUI::DailySignDialog* calendar = Top<GameUI::DailySignDialog>();
  host.Step(2);
  EXPECT_TRUE(Ads().bannerShown());
  GameClient::GameModule& game = *GameClient::Client::Ins->Game;
  const int gems = game.Gems;
  WatchVideo(host, calendar->gameObject().FindChild("Panel/Buttons/AdsSign"));
  ASSERT_TRUE(host.RunUntil([&] { return game.Gems == gems + 20; }, 1));
  EXPECT_EQ(Tip(), "You got 20 gems!");
  EXPECT_EQ(GameClient::Client::Ins->Sign->Status(), GameClient::DailyStatus::AlreadyGet);
  EXPECT_TRUE(calendar->tip->activeInHierarchy());
  TapOn(host, calendar->gameObject().FindChild("Panel/Close"));
  host.Step();
  ASSERT_NE(Top<GameUI::LevelBoard>(), nullptr);
  EXPECT_FALSE(Ads().bannerShown());

  // The wheel, from the map's button: one spin for one video, its prize when the wheel stops.
  TapOn(host, Top<GameUI::LevelBoard>()->gameObject().FindChild("Left/Turn"));
  GameUI::LuckyTurnDialog* wheel = Top<GameUI::LuckyTurnDialog>();
  ASSERT_NE(wheel, nullptr);
  host.Step(2);
  EXPECT_TRUE(Ads().bannerShown());
  for (std::size_t i = 0; i < wheel->items.size(); ++i) wheel->items[i]->probability = i == 0 ? 100 : 0;
  const int before = game.Gems;
  WatchVideo(host, wheel->gameObject().FindChild("Spin"));
  ASSERT_TRUE(host.RunUntil([&] { return wheel->isStarted(); }, 1));
  EXPECT_EQ(GameClient::Client::Ins->LuckyTurn->TodayTurnTimes, 1);
  ASSERT_TRUE(host.RunUntil([&] { return !wheel->isSpinning(); }, 5));
  EXPECT_EQ(game.Gems, before + 15);
  EXPECT_EQ(Tip(), "You got 15 gems!");
  EXPECT_FLOAT_EQ(wheel->rotation(), 0.0f);
  EXPECT_FALSE(host.log().Contains(engine::LogLevel::Exception, ""));
}

}  // namespace
