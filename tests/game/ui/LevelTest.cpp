// The game board display over the real board of a level, headless, entered through the map and the
// start dialog: the aim line rests while a dialog is open over the board, the scores balls pop feed
// the praise, and a level whose file does not load is never started.
//
// Levels come from tests/fixtures/levels/ui/Levels (see the README there).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "UiTestSupport.h"
#include "game/board/Ball.h"
#include "game/board/DrawLine.h"
#include "game/board/GameScene.h"
#include "game/board/Square.h"
#include "game/board/creatorBall.h"
#include "game/play/GameEvent.h"
#include "game/play/mainscript.h"
#include "game/ui/GameBoard.h"
#include "game/ui/GameUIInterface.h"
#include "game/ui/LevelBoard.h"
#include "game/ui/MenuPlay.h"
#include "game/ui/TopBoard.h"
#include "game/ui/Widgets.h"
#include "game/ui/settings/InstallSettings.h"
#include "game/ui/settings/MenuPause.h"

namespace GameUI::Testing {
namespace {

fs::path Fixtures() {
  const char* source = std::getenv("FIZZ_SOURCE");
  return fs::path(source && *source ? source : FIZZ_TEST_SOURCE) / "tests" / "fixtures" / "levels" / "ui";
}

class LevelTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ResetPlay();
    mainscript::InstallPlayRules();
    InstallSettings();
    Links().PlayEffect = [this](const std::string& clip) { clips.push_back(clip); };
    LevelData::SessionLink link;
    link.progressLevel = [] { return GameClient::Client::Ins ? GameClient::Client::Ins->Game->CurrentLevel : 0; };
    LevelData::SetSessionLink(link);
  }
  void TearDown() override {
    mainscript::RemovePlayRules();
    ResetPlay();
    LevelData::SetSessionLink({});
    LevelData::SetResourceRoot({});
    UiTest::TearDown();
  }
  static void ResetPlay() {
    GameEvent::Links() = {};
    mainscript::Score = 0;
    mainscript::StopControl = false;
    Square::waitForAnim = false;
    creatorBall::requestedLevel.reset();
    Ball::PopupScoreHook() = {};
    DrawLine::BoardCovered() = {};
  }

  // Boots with the real board behind "Game" and the fixture levels, and opens the map.
  static bool BootToMap(GameRun& run) {
    run.engine().RegisterScene("Game", BuildGameScene);
    if (!run.Boot()) return false;
    LevelData::SetResourceRoot(Fixtures());
    MainBoard* title = GameRun::Top<MainBoard>();
    engine::GameObject* play = title ? title->gameObject().FindChild("Play") : nullptr;
    if (!play) return false;
    run.TapOn(*play);
    return run.host().RunUntil([] { return GameRun::Top<LevelBoard>() && ModLoad::Ins->Empty(); }, 2);
  }

  // Taps level's point on the map, then the start dialog's play button.
  static void PressPlay(GameRun& run, int level) {
    LevelBoard* map = GameRun::Top<LevelBoard>();
    ASSERT_NE(map, nullptr);
    LevelPoint* point = map->Point(level);
    ASSERT_NE(point, nullptr);
    run.TapOn(*point->gameObject().FindChild("Point"));
    MenuPlay* dialog = GameRun::Top<MenuPlay>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->levelIndex, level);
    run.TapOn(*dialog->gameObject().FindChild("Panel/Play"));
  }

  // From the map onto level 1's board: the banner gone, the launcher loaded, play on.
  static bool EnterLevel(GameRun& run) {
    PressPlay(run, 1);
    return run.host().RunUntil(
        [] {
          Ball* b = CatapultBall();
          return GameRun::Top<GameBoard>() && ModLoad::Ins->Empty() && GameEvent::Status() == GameState::Playing && b &&
                 b->newBall && !creatorBall::Instance->levelMoving;
        },
        6);
  }

  static Ball* CatapultBall() {
    mainscript* s = mainscript::Instance.get();
    engine::GameObject* slot = s ? s->boxCatapult.get() : nullptr;
    Square* square = slot ? slot->GetComponent<Square>() : nullptr;
    return square ? square->Busy() : nullptr;
  }
  static DrawLine* AimLine(GameRun& run) {
    engine::GameObject* o = run.engine().Find("DrawLine");
    return o ? o->GetComponent<DrawLine>() : nullptr;
  }
  static int ShownDots(DrawLine& line) {
    int n = 0;
    for (const auto& dot : line.pointers[0]) n += dot && dot->picture()->enabled() ? 1 : 0;
    for (const auto& dot : line.pointers2[0]) n += dot && dot->picture()->enabled() ? 1 : 0;
    return n;
  }
  static engine::Vec2 CellOnScreen(GameRun& run, int row, int col) {
    return run.host().WorldToScreen(creatorBall::Instance->GetSquare(row, col)->transform().position());
  }
  // Presses on the board at from, drags to to over a few frames; the pointer stays down.
  static void PressAndDrag(GameRun& run, engine::Vec2 from, engine::Vec2 to) {
    run.host().PointerDown(from);
    run.host().Step(2);
    for (int i = 1; i <= 4; ++i) {
      run.host().PointerMove(from + (to - from) * (static_cast<float>(i) / 4));
      run.host().Step();
    }
  }

  static std::string TipText() {
    return CommonTip::Ins && CommonTip::Ins->Content ? CommonTip::Ins->Content->text : "";
  }
  static bool TipShown() { return CommonTip::Ins && CommonTip::Ins->gameObject().activeSelf(); }

  long Played(const std::string& clip) const { return std::count(clips.begin(), clips.end(), clip); }

  std::vector<std::string> clips;
};

TEST_F(LevelTest, WhileThePauseDialogIsOpenTheAimLineRestsAndNothingIsShot) {
  DataDir data;
  GameRun run({.data = &data});
  ASSERT_TRUE(BootToMap(run));
  ASSERT_TRUE(EnterLevel(run));
  DrawLine* line = AimLine(run);
  ASSERT_NE(line, nullptr);
  mainscript* session = mainscript::Instance.get();
  Ball* ball = CatapultBall();
  const float moves = LevelData::LimitAmount();

  engine::GameObject* pauseButton = GameBoard::Ins->gameObject().FindChild("Top/Pause");
  ASSERT_NE(pauseButton, nullptr);
  run.TapOn(*pauseButton);
  MenuPause* pause = GameRun::Top<MenuPause>();
  ASSERT_NE(pause, nullptr);
  EXPECT_EQ(GameEvent::Status(), GameState::Playing);  // play goes on under the dialog
  // Whatever the press on the pause button left.
  Ball* predicted = session->ballOnLine[0].get();

  // A press and a drag up to the blue row, and the release there: no dot, no new prediction, no shot.
  const engine::Vec2 blues = CellOnScreen(run, 1, 2);
  PressAndDrag(run, run.host().WorldToScreen({0, -2, 0}), blues);
  EXPECT_EQ(ShownDots(*line), 0);
  EXPECT_EQ(session->ballOnLine[0].get(), predicted);
  run.host().PointerUp(blues);
  run.host().Step(3);
  EXPECT_FALSE(ball->launched);
  EXPECT_EQ(LevelData::LimitAmount(), moves);
  EXPECT_EQ(GameRun::Top<MenuPause>(), pause);

  // Closed, the board aims again: the dots follow the finger onto a blue ball, and the release shoots.
  run.TapOn(*pause->gameObject().FindChild("Panel/Continue"));
  ASSERT_EQ(GameRun::Top<GameBoard>(), GameBoard::Ins);
  PressAndDrag(run, run.host().WorldToScreen({0, -2, 0}), blues);
  EXPECT_GT(ShownDots(*line), 5);
  ASSERT_NE(session->ballOnLine[0].get(), nullptr);
  EXPECT_NE(session->ballOnLine[0].get(), predicted);
  EXPECT_EQ(session->ballOnLine[0]->itemKind()->color, ItemColor::BLUE);
  run.host().PointerUp(blues);
  run.host().Step(2);
  EXPECT_TRUE(ball->launched);
  EXPECT_EQ(LevelData::LimitAmount(), moves - 1);
  EXPECT_FALSE(run.host().log().Contains(engine::LogLevel::Exception, ""));
}

TEST_F(LevelTest, APopOfSevenBallsShowsTheFirstPraiseTier) {
  DataDir data;
  GameRun run({.data = &data});
  ASSERT_TRUE(BootToMap(run));
  ASSERT_TRUE(EnterLevel(run));
  GameBoard* board = GameBoard::Ins;
  ASSERT_NE(board, nullptr);

  // A blue ball under the six blues of the top row: seven pop, the last for 80 points.
  Ball* ball = CatapultBall();
  ball->SetItemKind(creatorBall::Instance->GetItemKindByColor(ItemColor::BLUE));
  const engine::Vec2 at = CellOnScreen(run, 1, 2);
  run.host().PointerDown(at);
  run.host().Step(2);
  run.host().PointerUp(at);
  ASSERT_TRUE(run.host().RunUntil([&] { return board->score >= 80; }, 3));
  EXPECT_EQ(board->score, 80);
  EXPECT_EQ(mainscript::Score, 20 + 30 + 40 + 50 + 60 + 70 + 80);
  ASSERT_TRUE(run.host().RunUntil([&] { return board->imgEffect->enabled(); }, 1));
  EXPECT_EQ(board->imgEffect->sprite, board->sprEffect[0]);
  EXPECT_EQ(board->txtEffect->text, "Good!");
  EXPECT_EQ(Played("scoreEff_1"), 1);
  ASSERT_TRUE(run.host().RunUntil([&] { return !board->imgEffect->enabled(); }, 2));
  EXPECT_EQ(board->score, 0);
}

TEST_F(LevelTest, TheBoardsHooksLeadToTheShownDisplayAndAreClearedWhenItGoes) {
  DataDir data;
  GameRun run({.data = &data});
  ASSERT_TRUE(BootToMap(run));
  EXPECT_FALSE(Ball::PopupScoreHook());
  EXPECT_FALSE(DrawLine::BoardCovered());
  ASSERT_TRUE(EnterLevel(run));
  ASSERT_TRUE(Ball::PopupScoreHook());
  ASSERT_TRUE(DrawLine::BoardCovered());
  EXPECT_FALSE(DrawLine::BoardCovered()());
  MenuPause::show();
  EXPECT_TRUE(DrawLine::BoardCovered()());
  ModMenu::Ins->Back(true);
  EXPECT_FALSE(DrawLine::BoardCovered()());

  UI::Ins->uiInterface->ExitGame(false);
  ASSERT_TRUE(run.host().RunUntil(
      [&] { return run.engine().activeSceneName() == "Empty" && GameRun::Top<LevelBoard>() && ModLoad::Ins->Empty(); },
      3));
  EXPECT_EQ(GameBoard::Ins, nullptr);
  EXPECT_FALSE(Ball::PopupScoreHook());
  EXPECT_FALSE(DrawLine::BoardCovered());
}

TEST_F(LevelTest, ALevelThatDoesNotLoadIsNotStartedAndCostsNoLife) {
  struct Case {
    int level;
    const char* why;
  };
  for (const Case& c : {Case{2, "a bad number"}, Case{3, "no file"}}) {
    SCOPED_TRACE(c.why);
    Reset();
    ResetPlay();
    DataDir data;
    GameRun run({.data = &data});
    ASSERT_TRUE(BootToMap(run));
    for (int level = 1; level < c.level; ++level) run.game().GetLevelInfo(level)->StarCount = 1;
    GameRun::Top<LevelBoard>()->Point(c.level)->Refresh();
    PressPlay(run, c.level);

    EXPECT_EQ(run.game().Stamina.NowValue(), 5);
    EXPECT_EQ(run.game().CurrentLevel, 0);
    EXPECT_EQ(GameRun::Top<MenuPlay>(), nullptr);
    EXPECT_NE(GameRun::Top<LevelBoard>(), nullptr);
    EXPECT_TRUE(TipShown());
    EXPECT_EQ(TipText(), "Level " + std::to_string(c.level) + " could not be loaded. No life was used.");
    EXPECT_TRUE(run.host().log().Contains(engine::LogLevel::Error, "Levels/" + std::to_string(c.level)));
    run.host().RunFor(0.5f);
    EXPECT_EQ(run.engine().activeSceneName(), "Menu");
    EXPECT_TRUE(ModLoad::Ins->Empty());
    EXPECT_NE(GameRun::Top<LevelBoard>(), nullptr);
  }
}

// On a first launch no level scene has been built yet: the map still finds the shipped level files.
TEST_F(LevelTest, TheMapFindsTheLevelFilesBeforeAnyLevelWasPlayed) {
  DataDir data;
  GameRun run({.data = &data});
  LevelData::SetResourceRoot({});
  ASSERT_TRUE(run.Boot());
  EXPECT_EQ(LevelData::ResourceRoot(), Resources());
  LevelBoard::show();
  run.host().Step();
  PressPlay(run, 1);
  EXPECT_EQ(run.game().CurrentLevel, 1);
  EXPECT_EQ(run.game().Stamina.NowValue(), 4);
  ASSERT_TRUE(run.host().RunUntil([&] { return run.engine().activeSceneName() == "Game" && GameBoard::Ins; }, 3));
  EXPECT_FALSE(run.host().log().Contains(engine::LogLevel::Error, "[LevelData]"));
}

TEST_F(LevelTest, TheCheckBeforeALevelLeavesTheLevelStoreAsItWas) {
  DataDir data;
  GameRun run({.data = &data});
  ASSERT_TRUE(BootToMap(run));
  ASSERT_TRUE(LevelData::LoadDataFromLocal(1, run.engine().random()));
  const LevelData before = LevelData::Current();
  EXPECT_TRUE(GameUIInterface::LevelLoads(4));
  EXPECT_FALSE(GameUIInterface::LevelLoads(2));
  EXPECT_TRUE(LevelData::Current() == before);
}

// Screenshots of the map with each tip this file's screens show, in the three languages, written to the
// folder FIZZ_UI_SHOTS names.
TEST_F(LevelTest, TipsInEveryLanguage) {
  FIZZ_SKIP_WITHOUT_SHOTS();
  const fs::path dir = ShotsFolder();
  for (const ShotLanguage& lang : kShotLanguages) {
    SCOPED_TRACE(lang.name);
    Reset();
    ResetPlay();
    DataDir data;
    GameRun run({.language = lang.device, .art = Art::All, .data = &data});
    ASSERT_TRUE(BootToMap(run));
    for (int level = 1; level <= 100; ++level) run.game().GetLevelInfo(level)->StarCount = 1;
    LevelBoard* map = GameRun::Top<LevelBoard>();
    auto shot = [&](const char* name) {
      ASSERT_TRUE(TipShown());
      run.host().RunFor(0.2f);
      ASSERT_TRUE(run.Shot(dir / lang.name / name));
      run.host().RunFor(1.0f);
    };

    map->Point(2)->Refresh();
    PressPlay(run, 2);
    shot("tip_level_not_loaded.png");
    InitScript::SpendLife(2);
    run.engine().clock().Advance(900 - 307);
    run.host().Step();
    run.TapOn(*GameRun::Top<TopBoard>()->gameObject().FindChild("Bar/Lives"));
    shot("tip_life_shop.png");
    InitScript::SpendLife(3);
    MenuPlay::show(1);
    run.host().RunFor(0.3f);
    run.TapOn(*GameRun::Top<MenuPlay>()->gameObject().FindChild("Panel/Play"));
    shot("tip_no_lives.png");
    ModMenu::Ins->Back(true);
    map->SetContentY(map->ContentYFor(101));
    run.host().Step();
    run.TapOn(*map->Point(101)->gameObject().FindChild("Point"));
    shot("tip_unlock_later.png");
  }
}

}  // namespace
}  // namespace GameUI::Testing
