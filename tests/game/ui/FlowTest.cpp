// The way through the game's screens, headless: first run -> title -> map -> start dialog -> level ->
// won -> map with the stars and the next level offered -> restart -> the map still shows them. And
// screenshots of the main screens in the three languages.

#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "game/client/Localization.h"
#include "game/ui/GameBoard.h"
#include "game/ui/GameUIInterface.h"
#include "game/ui/LevelBoard.h"
#include "game/ui/LoadBoard.h"
#include "game/ui/MainBoard.h"
#include "game/ui/MenuPlay.h"
#include "game/ui/TopBoard.h"

namespace GameUI::Testing {
namespace {

class FlowTest : public UiTest {
 protected:
  // Title -> map: the play button, then the loading board until the map shows.
  static bool OpenMap(GameRun& run) {
    MainBoard* title = GameRun::Top<MainBoard>();
    if (!title) return false;
    engine::GameObject* play = title->gameObject().FindChild("Play");
    if (!play) return false;
    run.TapOn(*play);
    return run.host().RunUntil([] { return GameRun::Find<LevelBoard>() && ModLoad::Ins->Empty(); }, 2);
  }

  static engine::GameObject* PointButton(LevelBoard& map, int level) {
    LevelPoint* point = map.Point(level);
    return point ? point->gameObject().FindChild("Point") : nullptr;
  }

  // Levels 1..last won with one to three stars, set directly (no save for each).
  static void Won(GameRun& run, int last) {
    for (int level = 1; level <= last; ++level) {
      GameClient::LevelInfo* info = run.game().GetLevelInfo(level);
      info->StarCount = 1 + (level * 7) % 3;
      info->Score = 500;
    }
  }

  static std::string SpriteOf(const engine::Ref<engine::Image>& image) {
    return image && image->sprite ? image->sprite->name : "";
  }
};

TEST_F(FlowTest, FromTheFirstRunThroughAWonLevelAndARestart) {
  DataDir data;
  {
    GameRun run({.data = &data});
    ASSERT_TRUE(run.Boot());
    EXPECT_EQ(run.game().Gems, 20);
    ASSERT_TRUE(OpenMap(run));

    LevelBoard* map = GameRun::Find<LevelBoard>();
    ASSERT_NE(map, nullptr);
    LevelPoint* one = map->Point(1);
    LevelPoint* two = map->Point(2);
    ASSERT_TRUE(one && two);
    EXPECT_FALSE(one->isLock);
    EXPECT_TRUE(one->isCurrent());
    EXPECT_TRUE(two->isLock);
    EXPECT_FALSE(two->isCurrent());
    EXPECT_EQ(SpriteOf(two->imgPoint), "map_disable");
    EXPECT_TRUE(two->txtLevelIndex->grey);
    EXPECT_EQ(one->gameObject().name(), "Level1");
    EXPECT_EQ(map->trsUnlockLevel.get(), one->GetComponent<engine::RectTransform>());

    // A locked level answers with a tip, the open one with its start dialog.
    run.TapOn(*PointButton(*map, 2));
    EXPECT_EQ(GameRun::Top<MenuPlay>(), nullptr);
    run.TapOn(*PointButton(*map, 1));
    MenuPlay* dialog = GameRun::Top<MenuPlay>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->levelIndex, 1);
    EXPECT_EQ(dialog->txtLv->text, "Level 1");

    run.TapOn(*dialog->gameObject().FindChild("Panel/Play"));
    EXPECT_EQ(run.game().Stamina.NowValue(), 4);
    EXPECT_EQ(run.game().CurrentLevel, 1);
    ASSERT_TRUE(run.host().RunUntil(
        [&] { return run.engine().activeSceneName() == "Game" && GameBoard::Ins && ModLoad::Ins->Empty(); }, 2));
    EXPECT_EQ(LevelData::GetTarget(), TargetType::RescuePets);
    EXPECT_FALSE(GameRun::Find<LevelBoard>());  // covered: its page is inactive

    // The play rules are not in yet: the win is recorded through the entry points the win sequence
    // calls (the life back, the best stars and score), then the complete screen's "next" button.
    InitScript::AddLife(1);
    run.game().WinLevel(1, 3, 720);
    UI::Ins->uiInterface->ExitGame(true);
    ASSERT_TRUE(run.host().RunUntil(
        [&] { return run.engine().activeSceneName() == "Empty" && GameRun::Top<MenuPlay>() && ModLoad::Ins->Empty(); },
        2));

    map = GameRun::Find<LevelBoard>();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->Point(1)->starCount, 3);
    EXPECT_EQ(SpriteOf(map->Point(1)->imgStar), "map_lv3");
    EXPECT_TRUE(map->Point(1)->imgStar->gameObject().activeSelf());
    EXPECT_FALSE(map->Point(2)->isLock);
    EXPECT_TRUE(map->Point(2)->isCurrent());
    EXPECT_EQ(GameRun::Top<MenuPlay>()->levelIndex, 2);
    EXPECT_EQ(run.game().Stamina.NowValue(), 5);
  }
  {
    GameRun again({.data = &data});
    ASSERT_TRUE(again.Boot());
    EXPECT_EQ(again.game().GetLevelStar(1), 3);
    ASSERT_TRUE(OpenMap(again));
    LevelBoard* map = GameRun::Find<LevelBoard>();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->Point(1)->starCount, 3);
    EXPECT_TRUE(map->Point(1)->imgStar->gameObject().activeSelf());
    EXPECT_TRUE(map->Point(2)->isCurrent());
    EXPECT_EQ(map->trsUnlockLevel.get(), map->Point(2)->GetComponent<engine::RectTransform>());
  }
}

TEST_F(FlowTest, TheMapScrollsToThePlayersLevelAndTheGoToButtonBringsItBack) {
  DataDir data;
  GameRun run({.data = &data});
  ASSERT_TRUE(run.Boot());
  Won(run, 149);
  ASSERT_TRUE(OpenMap(run));
  LevelBoard* map = GameRun::Find<LevelBoard>();
  ASSERT_NE(map, nullptr);
  EXPECT_TRUE(map->Point(150)->isCurrent());
  EXPECT_FLOAT_EQ(map->ContentY(), -(map->PointY(150) * map->contentScale - LevelBoard::kPointAnchor));
  run.host().Step(2);
  EXPECT_FALSE(map->goToLevel->activeSelf());

  map->SetContentY(map->ContentYFor(150) + 1500);  // scrolled well away, down the map
  run.host().Step(2);
  ASSERT_TRUE(map->goToLevel->activeSelf());
  run.TapOn(*map->goToLevel);
  EXPECT_TRUE(map->isGoToLevel);
  EXPECT_FALSE(map->goToLevel->activeSelf());
  ASSERT_TRUE(run.host().RunUntil([&] { return !map->isGoToLevel; }, 3));
  EXPECT_FLOAT_EQ(map->ContentY(), map->ContentYFor(150));
}

// Screenshots of the title, the map near level 1 and level 150, the start dialog and the game board, in
// the three languages, written to the folder FIZZ_UI_SHOTS names. Decoding every picture six times
// takes seconds, so the ordinary test run leaves it out.
TEST_F(FlowTest, ScreenshotsInEveryLanguage) {
  FIZZ_SKIP_WITHOUT_SHOTS();
  const fs::path dir = ShotsFolder();
  for (const ShotLanguage& lang : kShotLanguages) {
    SCOPED_TRACE(lang.name);
    Reset();
    DataDir data;
    {
      GameRun run({.language = lang.device, .art = Art::All, .data = &data});
      ASSERT_TRUE(run.Boot());
      EXPECT_EQ(ZynPlugin::Localization::Localization::CurrentPath(), std::string(lang.name) + "/");
      run.host().RunFor(0.5f);
      ASSERT_TRUE(run.Shot(dir / lang.name / "title.png"));
      LoadBoard::Show();
      run.host().RunFor(0.3f);
      ASSERT_TRUE(run.Shot(dir / lang.name / "loading.png"));
      ModLoad::Ins->Back(true);
      ASSERT_TRUE(OpenMap(run));
      run.host().RunFor(0.3f);
      ASSERT_TRUE(run.Shot(dir / lang.name / "map_level1.png"));

      LevelBoard* map = GameRun::Find<LevelBoard>();
      run.TapOn(*PointButton(*map, 1));
      run.host().RunFor(0.4f);
      ASSERT_TRUE(GameRun::Top<MenuPlay>());
      ASSERT_TRUE(run.Shot(dir / lang.name / "start_dialog.png"));

      run.TapOn(*GameRun::Top<MenuPlay>()->gameObject().FindChild("Panel/Play"));
      ASSERT_TRUE(run.host().RunUntil([] { return GameBoard::Ins && ModLoad::Ins->Empty(); }, 2));
      Links().SessionScore = [] { return 420; };
      run.host().RunFor(0.4f);
      ASSERT_TRUE(run.Shot(dir / lang.name / "game_banner.png"));
      GameBoard::Ins->SetEffect(160);
      run.host().RunFor(2.0f);
      GameBoard::Ins->SetEffect(1000000);
      run.host().RunFor(0.8f);
      ASSERT_TRUE(run.Shot(dir / lang.name / "game_board.png"));
      Links().SessionScore = {};
    }
    {
      GameRun run({.language = lang.device, .art = Art::All, .data = &data});
      ASSERT_TRUE(run.Boot());
      Won(run, 149);
      ASSERT_TRUE(OpenMap(run));
      run.host().RunFor(0.3f);
      ASSERT_TRUE(run.Shot(dir / lang.name / "map_level150.png"));
    }
  }
}

}  // namespace
}  // namespace GameUI::Testing
