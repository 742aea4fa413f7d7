// The program's own scenes with the real desktop host and its ad network, headless and tapped like a
// player: inside a level the banner keeps the launcher and the pots clear, the pause menu brings an
// interstitial, and the out-of-moves video (watched to its end in the host's player) gives the extra
// balls, after which the level goes on to a win.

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
#include "game/board/Ball.h"
#include "game/board/DrawLine.h"
#include "game/board/LevelData.h"
#include "game/board/LevelEditorBase.h"
#include "game/board/Square.h"
#include "game/board/creatorBall.h"
#include "game/client/Client.h"
#include "game/monetization/ads/AdsModule.h"
#include "game/play/GameEvent.h"
#include "game/play/mainscript.h"
#include "game/progress/GameModule.h"
#include "game/services/native/NativeModule.h"
#include "game/ui/GameBoard.h"
#include "game/ui/LevelBoard.h"
#include "game/ui/MainBoard.h"
#include "game/ui/MenuPlay.h"
#include "game/ui/Modules.h"
#include "game/ui/daily/DailySignDialog.h"
#include "game/ui/outcome/BuyExtraBallsDialog.h"
#include "game/ui/outcome/MenuComplete.h"
#include "game/ui/settings/MenuPause.h"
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

template <class T>
T* Shown() {
  return GameUI::ModMenu::Ins ? GameUI::ModMenu::Ins->gameObject().GetComponentInChildren<T>() : nullptr;
}

void TapOn(engine::TestHost& host, engine::GameObject* element) {
  ASSERT_NE(element, nullptr);
  auto* rt = element->GetComponent<engine::RectTransform>();
  ASSERT_NE(rt, nullptr);
  host.engine().GetSystem<engine::UISystem>()->UpdateLayout();
  host.Tap(rt->ScreenRect().center());
  host.Step(3);
}

Ball* CatapultBall(engine::Engine& engine) {
  engine::GameObject* slot = engine.Find("boxCatapult");
  Square* square = slot ? slot->GetComponent<Square>() : nullptr;
  return square ? square->Busy() : nullptr;
}

void ShootAt(engine::TestHost& host, ItemColor colour, int row, int col) {
  Ball* ball = CatapultBall(host.engine());
  ASSERT_NE(ball, nullptr);
  ball->SetItemKind(creatorBall::Instance->GetItemKindByColor(colour));
  engine::Vec3 at = creatorBall::Instance->GetSquare(row, col)->transform().position();
  engine::Vec2 screen = host.WorldToScreen(at);
  host.PointerDown(screen);
  host.Step(2);
  host.PointerMove(screen);
  host.PointerUp(screen);
  host.Step();
}

bool ReadyToShoot(engine::TestHost& host) {
  return host.RunUntil(
      [&] {
        Ball* b = CatapultBall(host.engine());
        const auto& covered = DrawLine::BoardCovered();
        return b && b->newBall && GameEvent::Status() == GameState::Playing && !creatorBall::Instance->levelMoving &&
               !(covered && covered());
      },
      8);
}

// The title's play button opens the map, and while today's sign-in reward waits the map opens the
// sign-in dialog over itself: the player closes it. True when the map is on top.
bool OpenMap(engine::TestHost& host) {
  TapOn(host, Top<GameUI::MainBoard>()->gameObject().FindChild("Play"));
  if (!host.RunUntil(
          [] { return (Top<GameUI::LevelBoard>() || Top<GameUI::DailySignDialog>()) && GameUI::ModLoad::Ins->Empty(); },
          3)) {
    return false;
  }
  if (GameUI::DailySignDialog* sign = Top<GameUI::DailySignDialog>()) {
    TapOn(host, sign->gameObject().FindChild("Panel/Close"));
    host.Step();
  }
  return Top<GameUI::LevelBoard>() != nullptr;
}

host::AdNetwork& Ads() {
  host::AdNetwork* network = host::AdNetwork::Live();
  EXPECT_NE(network, nullptr);
  return *network;
}

class AdsJourneyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string dir = (fs::temp_directory_path() / "fizz-ads-journey-XXXXXX").string();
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
    LevelData::SetResourceRoot({});
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // The program as main.cpp puts it together, on the journey's two levels, with level 1 won.
  void Start(engine::TestHost& host) {
    std::ofstream(dir_ / "SaveData")
        << R"({"Game":{"Level":{"1":{"Star":3,"Score":165}},"IsNewPlayer":false,"Gems":0}})";
    std::ofstream(dir_ / "machine-id") << "0123456789abcdef0123456789abcdef\n";
    app::BootProgram(host.engine());
    host::DesktopHostDef def;
    def.machineIdFiles = {dir_ / "machine-id"};
    def.spawner = [](const std::vector<std::string>&) { return true; };
    host::InstallDesktopHost(host.engine(), std::move(def));
    const char* source = std::getenv("FIZZ_SOURCE");
    ASSERT_NE(source, nullptr);
    LevelData::SetResourceRoot(fs::path(source) / "tests/fixtures/levels/journey");
  }

  bool IntoLevelTwo(engine::TestHost& host) {
    if (!host.LoadScene("Menu")) return false;
    if (!host.RunUntil([] { return Top<GameUI::MainBoard>() && GameUI::ModLoad::Ins && GameUI::ModLoad::Ins->Empty(); },
                       5)) {
      return false;
    }
    if (!OpenMap(host)) return false;
    TapOn(host, Top<GameUI::LevelBoard>()->Point(2)->gameObject().FindChild("Point"));
    if (!Top<GameUI::MenuPlay>()) return false;
    TapOn(host, Top<GameUI::MenuPlay>()->gameObject().FindChild("Panel/Play"));
    return host.RunUntil([&] { return host.engine().activeSceneName() == "Game" && creatorBall::Instance; }, 5);
  }

  void Shot(engine::TestHost& host, const char* name) {
    if (const char* folder = std::getenv("FIZZ_UI_SHOTS")) {
      fs::create_directories(folder);
      EXPECT_TRUE(host.Screenshot((fs::path(folder) / name).string()));
    }
  }

  fs::path dir_;
};

TEST_F(AdsJourneyTest, ALevelWithTheBannerThePauseInterstitialAndTheOutOfMovesVideo) {
  engine::TestHost host({.dataDir = dir_.string()});
  Start(host);
  ASSERT_TRUE(IntoLevelTwo(host));
  ASSERT_TRUE(ReadyToShoot(host));

  // The banner is up during the level, and the launcher and the pots are drawn above it.
  ASSERT_TRUE(Ads().bannerShown());
  const float strip = host::AdNetwork::BannerHeight(
      {static_cast<float>(host.renderer().width()), static_cast<float>(host.renderer().height())});
  for (const char* name : {"boxCatapult", "Pot0", "Pot2", "Pot4"}) {
    engine::GameObject* object = host.engine().Find(name);
    ASSERT_NE(object, nullptr) << name;
    // The pots' pictures reach about 0.45 units below their centre.
    const engine::Vec3 p = object->transform().position();
    EXPECT_GT(host.WorldToScreen({p.x, p.y - 0.45f, p.z}).y, strip) << name;
  }
  Shot(host, "AdsLevelBanner_en.png");

  // Pause: the menu and an interstitial over it; the game stands still until it is closed.
  ASSERT_TRUE(host.RunUntil([] { return Ads().IsInterstitialReady(); }, 3));
  engine::GameObject* pause = GameUI::GameBoard::Ins->gameObject().FindChild("Top/Pause");
  TapOn(host, pause);
  ASSERT_EQ(Ads().fullWindow(), host::AdNetwork::FullWindow::Interstitial);
  ASSERT_NE(Shown<GameUI::MenuPause>(), nullptr);
  EXPECT_EQ(host.engine().time().timeScale, 0);
  Shot(host, "AdsInterstitial_en.png");
  ASSERT_TRUE(host.RunUntil([] { return Ads().canClose(); }, 4));
  TapOn(host, Ads().closeButton());
  EXPECT_EQ(Ads().fullWindow(), host::AdNetwork::FullWindow::None);
  EXPECT_EQ(host.engine().time().timeScale, 1);
  TapOn(host, Shown<GameUI::MenuPause>()->gameObject().FindChild("Panel/Continue"));
  ASSERT_EQ(Shown<GameUI::MenuPause>(), nullptr);

  // Two moves are not enough.
  ASSERT_TRUE(ReadyToShoot(host));
  ShootAt(host, ItemColor::RED, 1, 2);
  ASSERT_TRUE(ReadyToShoot(host));
  ShootAt(host, ItemColor::GREEN, 0, 5);
  ASSERT_TRUE(host.RunUntil([] { return Top<GameUI::BuyExtraBallsDialog>() != nullptr; }, 8));
  EXPECT_EQ(LevelData::LimitAmount(), 0);

  // No gems: the video. It plays in the host's player; the balls come only at its end.
  ASSERT_TRUE(host.RunUntil([] { return Ads().IsVideoReady(); }, 3));
  TapOn(host, Top<GameUI::BuyExtraBallsDialog>()->gameObject().FindChild("Panel/Watch"));
  ASSERT_EQ(Ads().fullWindow(), host::AdNetwork::FullWindow::Video);
  host.RunFor(7.5f);
  Shot(host, "AdsVideo_en.png");
  EXPECT_EQ(LevelData::LimitAmount(), 0);
  ASSERT_TRUE(host.RunUntil([] { return Ads().videoSecondsLeft() <= 0; }, 9));
  EXPECT_EQ(LevelData::LimitAmount(), 0);
  TapOn(host, Ads().closeButton());
  EXPECT_EQ(Ads().fullWindow(), host::AdNetwork::FullWindow::None);
  ASSERT_TRUE(host.RunUntil([] { return Top<GameUI::BuyExtraBallsDialog>() == nullptr; }, 1));
  EXPECT_EQ(LevelData::LimitAmount(), LevelEditorBase::THIS->ExtraFailedMoves);
  EXPECT_EQ(GameClient::Client::Ins->Game->Gems, 0);

  // The level goes on: the blue pet is freed and the level is won.
  ASSERT_TRUE(ReadyToShoot(host));
  ShootAt(host, ItemColor::BLUE, 1, 7);
  ASSERT_TRUE(host.RunUntil([] { return GameEvent::Status() == GameState::WinMenu; }, 20));
  EXPECT_GE(GameClient::Client::Ins->Game->GetLevelStar(2), 1);
  // The complete screen asks for its interstitial.
  ASSERT_TRUE(host.RunUntil([] { return Ads().fullWindow() == host::AdNetwork::FullWindow::Interstitial; }, 3));
  EXPECT_FALSE(host.log().Contains(engine::LogLevel::Exception, ""));
}

// The map's settings dialog brings the banner; the map under it is laid out above the strip, whole.
TEST_F(AdsJourneyTest, TheSettingsDialogShowsTheBannerOverTheMap) {
  engine::TestHost host({.dataDir = dir_.string()});
  Start(host);
  ASSERT_TRUE(host.LoadScene("Menu"));
  ASSERT_TRUE(host.RunUntil([] { return Top<GameUI::MainBoard>() && GameUI::ModLoad::Ins->Empty(); }, 5));
  ASSERT_TRUE(OpenMap(host));
  EXPECT_FALSE(Ads().bannerShown());
  TapOn(host, Top<GameUI::LevelBoard>()->gameObject().FindChild("Settings"));
  host.Step(20);
  EXPECT_TRUE(Ads().bannerShown());
  Shot(host, "AdsSettingsBanner_en.png");
}

}  // namespace
