// Pictures of the board for people to look at (written under the build tree, screens/board), with
// checks that every ball drawn sits on its cell of the offset grid and no two overlap.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/game/board/GameBoardKit.h"

namespace {

std::filesystem::path ScreenDir() {
  std::filesystem::path dir(FIZZ_SCREEN_DIR);
  std::filesystem::create_directories(dir);
  return dir;
}

// Every board ball is on the centre of the cell that holds it, and the pitch keeps them apart.
void ExpectOnGrid(boardtest::GameBoard& board) {
  std::vector<Ball*> balls;
  for (engine::GameObject* child : board.engine().Find("-Ball")->children()) {
    if (Ball* b = child->GetComponent<Ball>()) balls.push_back(b);
  }
  ASSERT_FALSE(balls.empty());
  for (Ball* b : balls) {
    Square* cell = board.CellUnder(*b);
    ASSERT_NE(cell, nullptr) << b->name() << " is off the grid";
    EXPECT_EQ(cell->Busy(), b) << b->name() << " is not its cell's ball";
  }
  for (std::size_t i = 0; i < balls.size(); ++i) {
    for (std::size_t j = i + 1; j < balls.size(); ++j) {
      const float d =
          engine::Vec2::Distance(balls[i]->transform().position().xy(), balls[j]->transform().position().xy());
      EXPECT_GT(d, 0.66f) << balls[i]->name() << " overlaps " << balls[j]->name();
    }
  }
}

// A pixel of the screenshot is the colour of the ball drawn at that cell (its hue family).
void ExpectBallDrawnAt(boardtest::GameBoard& board, Ball* ball) {
  const engine::Vec2 px = board.host().renderer().WorldToPixel(ball->transform().position());
  const auto pixel = board.host().renderer().ReadPixel(static_cast<int>(px.x + 4), static_cast<int>(px.y + 4));
  ASSERT_TRUE(pixel.has_value());
  const engine::Color c = *pixel;
  switch (ball->itemKind()->color) {
    case ItemColor::RED:
      EXPECT_GT(c.r, c.b);
      EXPECT_GT(c.r, c.g);
      break;
    case ItemColor::GREEN:
      EXPECT_GT(c.g, c.r);
      EXPECT_GT(c.g, c.b);
      break;
    case ItemColor::BLUE:
      EXPECT_GT(c.b, c.r);
      break;
    default:
      break;
  }
}

TEST(BoardScreens, LevelOneAtRestWithTheLauncherFilled) {
  boardtest::GameBoard& board = boardtest::Shared();
  ASSERT_TRUE(board.Open(1));
  ASSERT_TRUE(board.Ready());
  board.host().RunFor(0.5f);
  ASSERT_NE(board.slot("boxSecond")->Busy(), nullptr);
  ASSERT_TRUE(board.host().Screenshot((ScreenDir() / "level1_rest.png").string()));
  ExpectOnGrid(board);
  ExpectBallDrawnAt(board, board.builder()->GetSquare(0, 0)->Busy());
  ExpectBallDrawnAt(board, board.builder()->GetSquare(0, 10)->Busy());
  ExpectBallDrawnAt(board, board.catapultBall());
}

TEST(BoardScreens, AimingWithABounce) {
  boardtest::GameBoard& board = boardtest::Shared();
  ASSERT_TRUE(board.Open(1));
  ASSERT_TRUE(board.Ready());
  board.Aim({-3.0f, -1.0f}, 30);
  ASSERT_TRUE(board.session().touchTheBorder[0]);
  ASSERT_TRUE(board.host().Screenshot((ScreenDir() / "level1_aim_bounce.png").string()));
  BoostVariables::AimBoost = true;
  board.host().PointerMove(board.Screen({-3.0f, -0.9f}));
  board.host().Step(30);
  ASSERT_TRUE(board.host().Screenshot((ScreenDir() / "level1_aim_boost.png").string()));
}

TEST(BoardScreens, ShotsInFlight) {
  boardtest::GameBoard board(1.0f / 60.0f, 720, 1280);
  ASSERT_TRUE(board.Open(901, boardtest::BoardFixtures()));
  ASSERT_TRUE(board.Ready());
  // Up a gap to the ceiling, caught half-way.
  Ball* ball = board.Shoot({0.37f, 1});
  ASSERT_NE(ball, nullptr);
  board.host().Step(18);
  ASSERT_TRUE(ball->setTarget);
  ASSERT_TRUE(board.host().Screenshot((ScreenDir() / "pillars_flight.png").string()));
  ASSERT_TRUE(board.Landed(ball));
  // A triple shot just after its launch, then the board once all three have landed.
  ASSERT_TRUE(board.Ready());
  board.session().SetPower(Powerups::TRIPLE);
  board.host().Step();
  board.Aim({-0.6f, 2}, 20);
  ASSERT_TRUE(board.host().Screenshot((ScreenDir() / "pillars_triple_aim.png").string()));
  board.Release({-0.6f, 2});
  board.host().Step(12);
  ASSERT_TRUE(board.host().Screenshot((ScreenDir() / "pillars_triple_flight.png").string()));
  ASSERT_TRUE(board.Ready());
  ASSERT_TRUE(board.host().Screenshot((ScreenDir() / "pillars_after.png").string()));
  ExpectOnGrid(board);
}

TEST(BoardScreens, BoostedAimUpAGap) {
  boardtest::GameBoard board(1.0f / 60.0f, 720, 1280);
  ASSERT_TRUE(board.Open(200));
  ASSERT_TRUE(board.Ready());
  BoostVariables::AimBoost = true;
  board.Aim({3.1f, 1}, 30);
  ASSERT_TRUE(board.host().Screenshot((ScreenDir() / "level200_aim_boost.png").string()));
}

class BoardScreensLevels : public ::testing::TestWithParam<int> {};

TEST_P(BoardScreensLevels, BuiltOnTheGrid) {
  boardtest::GameBoard& board = boardtest::Shared();
  ASSERT_TRUE(board.Open(GetParam()));
  ASSERT_TRUE(board.Ready());
  ASSERT_TRUE(board.host().Screenshot((ScreenDir() / ("level" + std::to_string(GetParam()) + ".png")).string()));
  ExpectOnGrid(board);
}

INSTANTIATE_TEST_SUITE_P(Shipped, BoardScreensLevels, ::testing::Values(1, 25, 100, 200, 300));

}  // namespace
