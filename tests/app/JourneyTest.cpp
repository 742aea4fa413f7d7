// The program's own scenes, end to end and headless: the title, the map, the start dialog, and the
// real board of level 1 with the game board display over it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app/Program.h"
#include "engine/canvas/Graphic.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/UISystem.h"
#include "engine/testing/TestHost.h"
#include "game/board/Ball.h"
#include "game/board/DrawLine.h"
#include "game/board/GameScene.h"
#include "game/board/LevelData.h"
#include "game/board/Square.h"
#include "game/play/GameEvent.h"
#include "game/board/creatorBall.h"
#include "game/client/Client.h"
#include "game/play/mainscript.h"
#include "game/progress/GameModule.h"
#include "game/progress/InitScript.h"
#include "game/services/native/testing/ScriptedNativeHost.h"
#include "game/ui/ScreenLinks.h"
#include "game/ui/GameBoard.h"
#include "game/ui/LevelBoard.h"
#include "game/ui/MainBoard.h"
#include "game/ui/MenuPlay.h"
#include "game/ui/Modules.h"
#include "game/ui/UIRoot.h"
#include "game/ui/daily/DailySignDialog.h"
#include "game/ui/GameUIInterface.h"
#include "game/ui/outcome/BuyExtraBallsDialog.h"
#include "game/ui/outcome/MenuComplete.h"
#include "game/board/LevelEditorBase.h"
#include <string>
#include <vector>

namespace {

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

Ball* CatapultBall(engine::Engine& engine) {
  engine::GameObject* slot = engine.Find("boxCatapult");
  Square* square = slot ? slot->GetComponent<Square>() : nullptr;
  return square ? square->Busy() : nullptr;
}

// Loads the launcher with a colour and shoots at the centre of a cell, as a finger would.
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

// The map, also while a dialog sits on top of it.
GameUI::LevelBoard* GameRunMap() {
  return GameUI::ModMenu::Ins ? GameUI::ModMenu::Ins->gameObject().GetComponentInChildren<GameUI::LevelBoard>() : nullptr;
}

bool ReadyToShoot(engine::TestHost& host) {
  return host.RunUntil(
      [&] {
        Ball* b = CatapultBall(host.engine());
        // The level-start banner covers the board for its first moments: nothing is aimed or shot under it.
        const auto& covered = DrawLine::BoardCovered();
        return b && b->newBall && GameEvent::Status() == GameState::Playing && !creatorBall::Instance->levelMoving &&
               !(covered && covered());
      },
      8);
}

// The program's scenes and links on a test host, booted as app/main.cpp boots them.
void SetUpProgram(engine::TestHost& host) {
  GameClient::Client::ResetModuleFactories();
  GameClient::Client::Hooks() = {};
  app::BootProgram(host.engine());
}

void TearDownProgram() {
  mainscript::RemovePlayRules();
  GameClient::Client::ResetModuleFactories();
  GameClient::Client::Hooks() = {};
  LevelData::SetResourceRoot({});
}

// The map after the title's play button: while today's sign-in reward waits, the map opens the sign-in
// dialog over itself; the player closes it with its close button. True when the map is on top with
// the loading board gone.
bool MapShown(engine::TestHost& host) {
  if (!host.RunUntil(
          [] {
            return (Top<GameUI::LevelBoard>() || Top<GameUI::DailySignDialog>()) && GameUI::ModLoad::Ins &&
                   GameUI::ModLoad::Ins->Empty();
          },
          3)) {
    return false;
  }
  if (GameUI::DailySignDialog* sign = Top<GameUI::DailySignDialog>()) {
    engine::GameObject* close = sign->gameObject().FindChild("Panel/Close");
    if (!close) return false;
    TapOn(host, close);
  }
  return host.RunUntil([] { return Top<GameUI::LevelBoard>() != nullptr; }, 1);
}

// Title -> map; true when the map is up with the loading board gone.
bool OpenMap(engine::TestHost& host) {
  if (!host.LoadScene("Menu")) return false;
  if (!host.RunUntil(
          [] { return Top<GameUI::MainBoard>() != nullptr && GameUI::ModLoad::Ins && GameUI::ModLoad::Ins->Empty(); }, 5)) {
    return false;
  }
  TapOn(host, Top<GameUI::MainBoard>()->gameObject().FindChild("Play"));
  return MapShown(host);
}

TEST(Journey, FromTheTitleOntoTheBoardOfLevelOne) {
  engine::TestHost host;
  engine::Engine& engine = host.engine();
  SetUpProgram(host);
  ASSERT_TRUE(host.LoadScene("Menu"));
  ASSERT_TRUE(host.RunUntil(
      [] { return Top<GameUI::MainBoard>() != nullptr && GameUI::ModLoad::Ins && GameUI::ModLoad::Ins->Empty(); }, 5));
  TapOn(host, Top<GameUI::MainBoard>()->gameObject().FindChild("Play"));
  // A first run: today's sign-in reward waits, so the sign-in dialog opens over the map.
  ASSERT_TRUE(host.RunUntil([] { return Top<GameUI::DailySignDialog>() != nullptr; }, 3));
  ASSERT_TRUE(MapShown(host));

  GameUI::LevelBoard* map = Top<GameUI::LevelBoard>();
  ASSERT_NE(map->Point(1), nullptr);
  TapOn(host, map->Point(1)->gameObject().FindChild("Point"));
  ASSERT_NE(Top<GameUI::MenuPlay>(), nullptr);
  TapOn(host, Top<GameUI::MenuPlay>()->gameObject().FindChild("Panel/Play"));

  ASSERT_TRUE(host.RunUntil(
      [&] { return engine.activeSceneName() == "Game" && creatorBall::Instance && GameUI::GameBoard::Ins; }, 5));
  host.RunFor(2);
  EXPECT_EQ(GameClient::Client::Ins->Game->Stamina.NowValue(), 4);
  EXPECT_GT(engine.FindGameObjectsWithTag("Ball").size(), 30u);
  EXPECT_FALSE(host.log().Contains(engine::LogLevel::Exception, ""));

  if (const char* shot = std::getenv("FIZZ_JOURNEY_SHOT")) {
    EXPECT_TRUE(host.Screenshot(shot));
  }
  TearDownProgram();
}

// The pictures the start dialog shows in its pet row, left to right.
std::vector<std::string> PetsShown(GameUI::MenuPlay& dialog) {
  std::vector<std::string> shown;
  engine::GameObject* row = dialog.gameObject().FindChild("Panel/Pets");
  if (!row) return shown;
  for (engine::GameObject* slot : row->children()) {
    if (!slot->activeSelf()) continue;
    auto* image = slot->GetComponentInChildren<engine::Image>();
    shown.push_back(image && image->sprite ? image->sprite->name : "");
  }
  return shown;
}

// The first level opened in a run: the start dialog reads the shipped level file from the resources
// the program booted with, so it shows level 1's own pets (a red, a blue and a green one, in the
// order of the file) and nothing is reported missing.
TEST(Journey, TheFirstStartDialogShowsTheLevelsOwnPets) {
  engine::TestHost host;
  SetUpProgram(host);
  ASSERT_TRUE(OpenMap(host));
  GameUI::LevelBoard* map = Top<GameUI::LevelBoard>();
  ASSERT_NE(map->Point(1), nullptr);
  TapOn(host, map->Point(1)->gameObject().FindChild("Point"));
  GameUI::MenuPlay* dialog = Top<GameUI::MenuPlay>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->levelIndex, 1);
  EXPECT_EQ(PetsShown(*dialog), (std::vector<std::string>{"pet_red", "pet_blue", "pet_green"}));
  EXPECT_FALSE(host.log().Contains("missing")) << "a resource was looked for where it is not";
  if (const char* shot = std::getenv("FIZZ_START_DIALOG_SHOT")) {
    host.Step(30);
    EXPECT_TRUE(host.Screenshot(shot));
  }
  TearDownProgram();
}

template <class T>
T* Shown() {
  return GameUI::ModMenu::Ins ? GameUI::ModMenu::Ins->gameObject().GetComponentInChildren<T>() : nullptr;
}

// Waits for the complete screen to finish counting; its score text then shows the session's score.
bool CompleteScreenCounted(engine::TestHost& host) {
  return host.RunUntil(
      [] {
        GameUI::MenuComplete* done = Top<GameUI::MenuComplete>();
        return done && done->score && done->score->text == std::to_string(mainscript::Score);
      },
      30);
}

// First run -> map -> level 1 won by two real shots (a small fixture level with two pets): the win
// throws the moves left for bonus points, the complete screen counts up to the score and the result
// is recorded with three stars -> Next -> level 2 lost on its two moves -> extra balls bought with
// gems -> won -> recorded with two stars -> the map -> a restart shows both results still.
TEST(Journey, WinThreeStarsThenLoseBuyExtraBallsAndWinAndTheMapKeepsItAll) {
  std::string dir = (std::filesystem::temp_directory_path() / "fizz-journey-XXXXXX").string();
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  const char* source = std::getenv("FIZZ_SOURCE");  // set by CTest
  ASSERT_NE(source, nullptr);
  const std::filesystem::path fixtures = std::filesystem::path(source) / "tests/fixtures/levels/journey";
  {
    engine::TestHost host({.dataDir = dir});
    SetUpProgram(host);
    LevelData::SetResourceRoot(fixtures);
    ASSERT_TRUE(OpenMap(host));
    GameUI::LevelBoard* map = Top<GameUI::LevelBoard>();
    EXPECT_TRUE(map->Point(1)->isCurrent());
    EXPECT_TRUE(map->Point(2)->isLock);
    TapOn(host, map->Point(1)->gameObject().FindChild("Point"));
    ASSERT_NE(Top<GameUI::MenuPlay>(), nullptr);
    TapOn(host, Top<GameUI::MenuPlay>()->gameObject().FindChild("Panel/Play"));
    ASSERT_TRUE(host.RunUntil([&] { return host.engine().activeSceneName() == "Game" && creatorBall::Instance; }, 5));
    EXPECT_EQ(GameClient::Client::Ins->Game->Stamina.NowValue(), 4);

    // Each shot frees one pet: red at the red pet's cell, then blue at the blue one's.
    ASSERT_TRUE(ReadyToShoot(host));
    ShootAt(host, ItemColor::RED, 1, 2);
    ASSERT_TRUE(ReadyToShoot(host));
    EXPECT_EQ(LevelData::GetTargetCount(), 1);
    ShootAt(host, ItemColor::BLUE, 1, 7);
    ASSERT_TRUE(host.RunUntil([] { return GameEvent::Status() == GameState::WinProccess; }, 8));

    // Three moves left and the ball still waiting: 10 + 10 + 10 + 15 on top, enough for three stars.
    ASSERT_TRUE(host.RunUntil([] { return GameEvent::Status() == GameState::WinMenu; }, 20));
    EXPECT_EQ(mainscript::Score, 165);
    EXPECT_EQ(GameClient::Client::Ins->Game->GetLevelStar(1), 3);
    EXPECT_EQ(GameClient::Client::Ins->Game->Stamina.NowValue(), 5);  // the win gives the life back
    ASSERT_TRUE(CompleteScreenCounted(host));
    EXPECT_EQ(Top<GameUI::MenuComplete>()->score->text, "165");

    TapOn(host, Top<GameUI::MenuComplete>()->gameObject().FindChild("Panel/Next"));
    ASSERT_TRUE(host.RunUntil(
        [&] { return host.engine().activeSceneName() == "Empty" && Top<GameUI::MenuPlay>() && GameUI::ModLoad::Ins->Empty(); },
        3));
    EXPECT_EQ(Top<GameUI::MenuPlay>()->levelIndex, 2);
    map = GameRunMap();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->Point(1)->starCount, 3);
    EXPECT_FALSE(map->Point(2)->isLock);

    // Level 2 has two moves: the red pet and a stray ball are not enough.
    const int gems = GameClient::Client::Ins->Game->Gems;
    TapOn(host, Top<GameUI::MenuPlay>()->gameObject().FindChild("Panel/Play"));
    ASSERT_TRUE(host.RunUntil([&] { return host.engine().activeSceneName() == "Game" && creatorBall::Instance; }, 5));
    ASSERT_TRUE(ReadyToShoot(host));
    ShootAt(host, ItemColor::RED, 1, 2);
    ASSERT_TRUE(ReadyToShoot(host));
    ShootAt(host, ItemColor::GREEN, 0, 5);
    ASSERT_TRUE(host.RunUntil([] { return Top<GameUI::BuyExtraBallsDialog>() != nullptr; }, 8));
    EXPECT_EQ(GameEvent::Status(), GameState::PreFailed);
    EXPECT_EQ(LevelData::LimitAmount(), 0);
    TapOn(host, Top<GameUI::BuyExtraBallsDialog>()->gameObject().FindChild("Panel/Buy"));
    EXPECT_EQ(GameClient::Client::Ins->Game->Gems, gems - LevelEditorBase::THIS->FailedCost);
    EXPECT_EQ(LevelData::LimitAmount(), LevelEditorBase::THIS->ExtraFailedMoves);
    ASSERT_TRUE(ReadyToShoot(host));
    ShootAt(host, ItemColor::BLUE, 1, 7);
    ASSERT_TRUE(host.RunUntil([] { return GameEvent::Status() == GameState::WinMenu; }, 20));
    // 120 from the pets, then four moves and the waiting ball thrown: 10 + 10 + 10 + 15 + 15, and 10
    // for the stray ball caught by a pot as the board falls.
    EXPECT_EQ(mainscript::Score, 190);
    EXPECT_EQ(GameClient::Client::Ins->Game->GetLevelStar(2), 2);
    EXPECT_EQ(GameClient::Client::Ins->Game->GetLevelInfo(2)->Score, mainscript::Score);
    ASSERT_TRUE(CompleteScreenCounted(host));
    EXPECT_EQ(Top<GameUI::MenuComplete>()->score->text, "190");
    TapOn(host, Top<GameUI::MenuComplete>()->gameObject().FindChild("Panel/Map"));
    ASSERT_TRUE(host.RunUntil(
        [&] { return host.engine().activeSceneName() == "Empty" && Top<GameUI::LevelBoard>() && GameUI::ModLoad::Ins->Empty(); },
        3));
    EXPECT_FALSE(host.log().Contains(engine::LogLevel::Exception, ""));
  }
  TearDownProgram();
  {
    engine::TestHost again({.dataDir = dir});
    SetUpProgram(again);
    ASSERT_TRUE(OpenMap(again));
    GameUI::LevelBoard* map = Top<GameUI::LevelBoard>();
    EXPECT_EQ(map->Point(1)->starCount, 3);
    EXPECT_EQ(map->Point(2)->starCount, 2);
    EXPECT_TRUE(map->Point(3)->isCurrent());
  }
  TearDownProgram();
  std::filesystem::remove_all(dir);
}

// The complete screen's share button reaches the host through the booted program's link.
TEST(Journey, ShareGoesToTheHost) {
  engine::TestHost host;
  auto native = GameClient::Testing::ScriptedNativeHost::InstallOn(host.engine());
  native->Answer("init", {.content = R"({"Config":{"TypeName":"desktop"}})"});
  SetUpProgram(host);
  ASSERT_TRUE(OpenMap(host));
  ASSERT_TRUE(GameUI::Links().Share);
  GameUI::Links().Share("Come and play", "", "https://example.org/fizz");
  const auto shares = native->CallsOf("share");
  ASSERT_EQ(shares.size(), 1u) << native->Transcript();
  EXPECT_EQ(shares[0].Arg<std::string>(0), "Come and play");
  EXPECT_EQ(shares[0].Arg<std::string>(2), "https://example.org/fizz");
  TearDownProgram();
}

}  // namespace
