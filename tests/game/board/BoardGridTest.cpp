// The board builder: cell geometry, the grid queries and their edge cases, ball colours, the
// Round layout, the camera rule and the scroll that keeps the lowest balls in view.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "game/board/BoardGeometry.h"
#include "game/board/CameraSize.h"
#include "tests/game/board/GameBoardKit.h"

namespace {

using boardtest::GameBoard;
using engine::Vec2;

using Cell = std::pair<int, int>;

// Turns cells into (row, col) pairs so that lists can be compared and printed. Order and repeats
// are kept, so an expected list must match the query's walk exactly. The pointers are read without
// a check, so the list must hold no nulls.
std::vector<Cell> Cells(const std::vector<Square*>& squares) {
  std::vector<Cell> out;
  for (Square* sq : squares) out.emplace_back(sq->row, sq->col);
  return out;
}

// Takes the minimum over the children of "-Ball" in world space, so it follows the board as it
// scrolls. With no balls it returns the starting 1e9, which would satisfy a bare "greater than"
// check.
float LowestBallY(GameBoard& board) {
  float lowest = 1e9f;
  for (engine::GameObject* child : board.engine().Find("-Ball")->children())
    lowest = std::min(lowest, child->transform().position().y);
  return lowest;
}

// One level-1 board shared by the query tests, which change nothing.
class GridQueries : public ::testing::Test {
 protected:
  // gtest runs this once before the suite's first test but builds a new fixture object for each
  // test, hence the static board pointer. What one test changes on the board is still there for
  // the next.
  static void SetUpTestSuite() {
    board_ = &boardtest::Shared();
    ASSERT_TRUE(board_->Open(1));
    ASSERT_TRUE(board_->Ready());
  }
  creatorBall& grid() { return *board_->builder(); }
  // Goes through GetSquare, so a position outside the grid gives the nearest edge cell, not a
  // null.
  Square* at(int row, int col) { return grid().GetSquare(row, col); }

  static GameBoard* board_;
};

GameBoard* GridQueries::board_ = nullptr;

TEST_F(GridQueries, CellsSitOnTheOffsetGrid) {
  ASSERT_EQ(grid().squares.size(), static_cast<std::size_t>(71 * 11));
  // Cell positions are measured from "-Meshes", because that object carries the grid when the
  // board scrolls.
  const engine::Vec3 meshes = board_->engine().Find("-Meshes")->transform().position();
  for (Cell c : {Cell{0, 0}, Cell{1, 0}, Cell{1, 10}, Cell{2, 5}, Cell{70, 10}}) {
    const Square* sq = at(c.first, c.second);
    const float offset = c.first % 2 != 0 ? 0.33f : 0.0f;
    // Odd rows sit 0.33 to the right, about half the 0.67 column step. Relative to "-Meshes", row
    // 0 starts at -3.515, while cell (1, 10) is at -3.515 + 0.33 + 6.7 = 3.515, so the two row
    // kinds together span a symmetric width.
    EXPECT_NEAR(sq->transform().position().x, meshes.x - 3.515f + offset + 0.67f * c.second, 1e-4f);
    EXPECT_NEAR(sq->transform().position().y, meshes.y + 5.6f - 0.58f * c.first, 1e-4f);
    EXPECT_FLOAT_EQ(sq->offset, offset);
  }
  // Only row 0 can be attached to while nothing flies.
  EXPECT_TRUE(at(0, 3)->boxCollider->enabled());
  EXPECT_FALSE(at(1, 3)->boxCollider->enabled());
}

TEST_F(GridQueries, GetSquareClampsToTheGrid) {
  EXPECT_EQ(at(-3, 20), at(0, 10));
  EXPECT_EQ(at(200, -1), at(70, 0));
  // Cells are stored row by row, 11 to a row: (4, 3) is at index 3 + 44 = 47.
  EXPECT_EQ(at(4, 3), grid().squares[3 + 11 * 4].get());
}

// The result includes the centre and runs top row first, left to right. In the rows above and
// below, an even row touches columns c - 1 and c, an odd row c and c + 1. Neighbours outside the
// grid are dropped, not clamped: (1, 10) would also touch column 11 in rows 0 and 2, and the list
// simply lacks them.
TEST_F(GridQueries, GetSquaresAroundEdgeCases) {
  struct Case {
    Cell centre;
    std::vector<Cell> expected;
  };
  const Case cases[] = {
      {{0, 0}, {{0, 0}, {0, 1}, {1, 0}}},
      {{1, 10}, {{0, 10}, {1, 9}, {1, 10}, {2, 10}}},
      {{2, 5}, {{1, 4}, {1, 5}, {2, 4}, {2, 5}, {2, 6}, {3, 4}, {3, 5}}},
      {{3, 5}, {{2, 5}, {2, 6}, {3, 4}, {3, 5}, {3, 6}, {4, 5}, {4, 6}}},
      {{0, 10}, {{0, 9}, {0, 10}, {1, 9}, {1, 10}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Cells(grid().GetSquaresAround(at(c.centre.first, c.centre.second), 1)), c.expected)
        << "around (" << c.centre.first << ", " << c.centre.second << ")";
  }
}

TEST_F(GridQueries, GetSquaresAroundRadiusTwoKeepsRepeats) {
  const std::vector<Cell> cells = Cells(grid().GetSquaresAround(at(4, 5), 2));
  const std::set<Cell> unique(cells.begin(), cells.end());
  EXPECT_EQ(unique.size(), 19u);  // the cell, its 6 neighbours and the 12 of the second ring
  EXPECT_GT(cells.size(), unique.size());
  // Counts how often each cell was returned; a cell's count starts at 0 when the map first sees
  // it.
  std::map<Cell, int> seen;
  for (Cell c : cells) ++seen[c];
  // The cell and its first ring once; (2, 5) is reached from both (3, 4) and (3, 5).
  for (Cell c : {Cell{4, 5}, Cell{3, 4}, Cell{3, 5}, Cell{4, 4}, Cell{4, 6}, Cell{5, 4}, Cell{5, 5}}) {
    EXPECT_EQ(seen[c], 1) << c.first << ", " << c.second;
  }
  EXPECT_EQ(seen[(Cell{2, 5})], 2);
  for (Cell c : unique) {
    // One step to a neighbour changes the row and the column by at most 1, so two steps from (4,
    // 5) stay within rows 2 to 6 and columns 3 to 7.
    EXPECT_LE(std::abs(c.first - 4), 2);
    EXPECT_LE(std::abs(c.second - 5), 2);
  }
}

// The range is the pair of columns that a cell touches in the rows next to its own. For column 5
// that is 4 to 5 from an even row and 5 to 6 from an odd one, the same shift as in the neighbour
// lists above. InitRanges leaves its answer in firstCol and lastCol, so they must be read before
// the next call.
TEST_F(GridQueries, InitRangesFollowsTheRowShift) {
  grid().InitRanges(at(2, 5), 1);
  EXPECT_EQ(std::make_pair(grid().firstCol, grid().lastCol), std::make_pair(4, 5));
  grid().InitRanges(at(3, 5), 1);
  EXPECT_EQ(std::make_pair(grid().firstCol, grid().lastCol), std::make_pair(5, 6));
}

TEST_F(GridQueries, GetSquaresTakesTheRectangleAndLeftNeighbours) {
  // Level 1's row 3 is "0 3 3 9 1 1 7 1 2 8 0": cell (3, 0) and (3, 10) are empty.
  ASSERT_EQ(at(3, 0)->Busy(), nullptr);
  ASSERT_NE(at(3, 1)->Busy(), nullptr);
  // The points are (column, row), the reverse of the Cell pairs. The walk goes from the second
  // point to the first: here from row 2, column 0 to row 3, column 2. In the last case below it
  // runs from 11.7 down to 9, visiting 11, 10 and 9, with 11 clamped to 10.
  EXPECT_EQ(Cells(grid().GetSquares({2, 3}, {0, 2}, true)),
            (std::vector<Cell>{{2, 0}, {2, 1}, {2, 2}, {3, 0}, {3, 1}, {3, 2}}));
  // Empty (3, 10) is replaced by its left neighbour, which holds a ball; (3, 0) has none to its left.
  EXPECT_EQ(Cells(grid().GetSquares({10, 3}, {9, 3}, false)), (std::vector<Cell>{{3, 9}, {3, 9}}));
  EXPECT_EQ(Cells(grid().GetSquares({0, 3}, {0, 3}, false)), (std::vector<Cell>{{3, 0}}));
  // Backwards and clamped: columns beyond the grid repeat its last column.
  EXPECT_EQ(Cells(grid().GetSquares({9, 0}, {11.7f, 0}, true)), (std::vector<Cell>{{0, 10}, {0, 10}, {0, 9}}));
}

TEST_F(GridQueries, EveryLevelBallIsBoundToItsCell) {
  int balls = 0;
  for (const auto& ref : grid().squares) {
    if (Ball* b = ref->Busy()) {
      ++balls;
      // The link must hold both ways: the cell names its ball and the ball names that same cell.
      EXPECT_EQ(b->square.get(), ref.get());
      EXPECT_EQ(b->transform().position().xy(), ref->transform().position().xy());
    }
  }
  EXPECT_EQ(balls, 42);  // level 1: 44 cells, 2 empty
}

TEST(BoardGeometry, SweptCircleTouchesTheBoxFirstAtItsFaceOrCorner) {
  // The box spans -0.5 to 0.5 on both axes. The sweep yields the distance the circle's centre
  // travels before contact: from y = -3 to the bottom face is 2.5, less the radius 0.3 gives 2.2.
  const engine::Rect box{-0.5f, -0.5f, 1, 1};
  // Head-on below: touches when 0.3 from the bottom face.
  EXPECT_NEAR(*SweepCircleToBox({0, -3}, {0, 1}, 0.3f, box), 2.2f, 1e-5f);
  // Along the diagonal towards the corner: touches the corner circle.
  const Vec2 d = Vec2{1, 1}.Normalized();
  // The centre starts sqrt(8) = 2.828 from the box's middle and the corner lies sqrt(0.5) = 0.707
  // from it, so the travel is 2.828 - 0.707 - 0.3 = 1.821.
  EXPECT_NEAR(*SweepCircleToBox({-2, -2}, d, 0.3f, box), std::sqrt(8.0f) - std::sqrt(0.5f) - 0.3f, 1e-4f);
  // Passing 0.31 beside it misses; already touching is 0.
  EXPECT_FALSE(SweepCircleToBox({0.81f, -3}, {0, 1}, 0.3f, box).has_value());
  // At y = -0.7 the centre is only 0.2 below the face, less than the radius, so the circle
  // overlaps the box before it moves.
  EXPECT_EQ(*SweepCircleToBox({0, -0.7f}, {0, 1}, 0.3f, box), 0.0f);
  // The height 0.25 is within the box's span, so just the sideways gap counts: 2 - 0.5 = 1.5. A
  // point inside gives 0, not a negative depth.
  EXPECT_FLOAT_EQ(DistanceToBox({2, 0.25f}, box), 1.5f);
  EXPECT_FLOAT_EQ(DistanceToBox({0, 0}, box), 0.0f);
}

TEST(BoardCamera, HalfHeightFollowsTheScreenShape) {
  struct Case {
    int w, h;
    float half;
  };
  // The expected half-height is the height-to-width ratio, to two decimals, times 3.88: 2340 /
  // 1080 = 2.167 counts as 2.17. The squat 1200 x 1600 screen has a ratio of only 1.33 but still
  // gets 1.78.
  for (const Case& c : {Case{540, 960, 1.78f * 3.88f}, Case{1080, 1920, 1.78f * 3.88f}, Case{1080, 2340, 2.17f * 3.88f},
                        Case{1200, 1600, 1.78f * 3.88f}}) {
    EXPECT_NEAR(CameraSize::GameHalfHeight(c.w, c.h), c.half, 1e-4f) << c.w << "x" << c.h;
  }
  GameBoard& board = boardtest::Shared();
  ASSERT_TRUE(board.Open(1));
  // 1.78 x 3.88 = 6.9064. On a 9:16 screen this makes the view 2 x 6.9064 x 9 / 16 = 7.7697 wide,
  // slightly over 7.76 because 1.78 is rounded up, which is why the width check below needs a
  // tolerance as loose as 0.01.
  EXPECT_NEAR(board.camera().orthographicSize, 6.9064f, 1e-4f);
  // The play field's width fills the screen.
  EXPECT_NEAR(board.camera().worldRect().w, 7.76f, 0.01f);
}

TEST(BoardBalls, LauncherBallsTakeTheColoursLeftOnTheBoard) {
  GameBoard& board = boardtest::Shared();
  ASSERT_TRUE(board.Open(1));
  ASSERT_TRUE(board.Ready());
  // Level 1 has red, blue and green; take the green ones away.
  for (engine::GameObject* child : board.engine().Find("-Ball")->children()) {
    Ball* b = child->GetComponent<Ball>();
    if (b->itemKind()->color == ItemColor::GREEN) board.engine().Destroy(child);
  }
  // The colours are gathered again only after the green balls are destroyed and a frame has run,
  // so that the dictionary reflects the reduced board.
  board.host().Step();
  board.session().GetColorsInGame();
  ASSERT_EQ(mainscript::colorsDict.size(), 2u);
  std::set<ItemColor> made;
  // Forty draws make the set comparison below dependable: if both colours are equally likely, the
  // chance that one never appears is about 2 in a million million.
  for (int i = 0; i < 40; ++i) {
    Ball* b = board.session().createFirstBall({0, 0, 0});
    ASSERT_NE(b, nullptr);
    made.insert(b->itemKind()->color);
    EXPECT_EQ(b->gameObject().layer(), engine::kLayerNewBall);
    EXPECT_TRUE(b->enabled());
  }
  EXPECT_EQ(made, (std::set<ItemColor>{ItemColor::BLUE, ItemColor::RED}));
}

TEST(BoardBalls, RandomCellsTakeLevelColoursAndPetsAreTargets) {
  GameBoard& board = boardtest::Shared();
  ASSERT_TRUE(board.Open(25));  // holds random-colour cells (code 13) and pets
  const auto& levelColors = LevelData::Current().colorsDict;
  int pets = 0;
  for (engine::GameObject* child : board.engine().Find("-Ball")->children()) {
    Ball* b = child->GetComponent<Ball>();
    ASSERT_TRUE(b->itemKind());
    EXPECT_NE(b->itemKind()->color, ItemColor::random);
    // Only simple balls are held to the level's colours; other kinds just must not keep the random
    // placeholder colour.
    if (b->itemKind()->itemType == ItemTypes::Simple) {
      EXPECT_TRUE(std::any_of(levelColors.begin(), levelColors.end(),
                              [b](const auto& e) { return e.second == b->itemKind()->color; }));
    }
    EXPECT_EQ(b->isTarget, b->itemKind()->itemType == ItemTypes::Cub);
    pets += b->isTarget ? 1 : 0;
    EXPECT_NE(child->name().find("ball"), std::string::npos);
    // Balls resting on the board have their Ball component switched off, unlike the launcher balls
    // made by createFirstBall.
    EXPECT_FALSE(b->enabled());
  }
  EXPECT_EQ(pets, LevelData::GetTotalTargetCount());
}

TEST(BoardBalls, RoundLevelsHangSixRowsLower) {
  // The capture has to exist before Open, since the messages checked below are logged while the
  // level opens.
  engine::LogCapture log;
  GameBoard& board = boardtest::Shared();
  ASSERT_TRUE(board.Open(905, boardtest::BoardFixtures()));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Please add some cubs to the level!"));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, " PreTutorial.show"));
  creatorBall& grid = *board.builder();
  EXPECT_NE(grid.GetSquare(6, 0)->Busy(), nullptr);
  EXPECT_NE(grid.GetSquare(7, 5)->Busy(), nullptr);
  for (int row = 0; row < 6; ++row) {
    for (int col = 0; col < 11; ++col) EXPECT_EQ(grid.GetSquare(row, col)->Busy(), nullptr);
  }
  // Every cell may be attached to on a rotating board.
  grid.OffGridColliders();
  // On level 1 the collider of cell (1, 3) is off at rest; here a cell as deep as row 9 stays on.
  EXPECT_TRUE(grid.GetSquare(9, 4)->boxCollider->enabled());
}

TEST(BoardScroll, ATallBoardComesUpUntilItsLowestBallIsAtPointTwoAndGainsARow) {
  GameBoard& board = boardtest::Shared();
  ASSERT_TRUE(board.Open(200));  // 15 rows: the lowest ball starts at 5.6 - 14 x 0.58 = -2.52
  ASSERT_TRUE(board.Ready());
  EXPECT_NEAR(LowestBallY(board), 0.2f, 1e-3f);
  // The lift is 0.2 - (-2.52) = 2.72.
  EXPECT_NEAR(board.engine().Find("-Meshes")->transform().position().y, 2.72f, 1e-3f);
  // lastRow is an index, so 71 means 72 rows. The lift covers more than four row heights (2.72 /
  // 0.58 = 4.7), yet it adds a single row.
  EXPECT_EQ(board.builder()->lastRow, 71);
  EXPECT_EQ(board.builder()->squares.size(), 72u * 11u);
  // The added row continues the grid.
  EXPECT_NEAR(board.builder()->GetSquare(71, 0)->transform().position().y,
              board.builder()->GetSquare(70, 0)->transform().position().y - 0.58f, 1e-4f);
}

TEST(BoardScroll, InGameCheckLiftsABoardWhoseLowestBallIsAtMinusTwo) {
  GameBoard& board = boardtest::Shared();
  ASSERT_TRUE(board.Open(200));
  ASSERT_TRUE(board.Ready());
  engine::GameObject* meshes = board.engine().Find("-Meshes");
  // Moving "-Meshes" takes the balls along, so the lowest one goes from 0.2 to -2.0.
  meshes->transform().Translate({0, -2.2f, 0});
  ASSERT_NEAR(LowestBallY(board), -2.0f, 1e-3f);
  const float before = meshes->transform().position().y;
  const int rows = board.builder()->lastRow;
  board.builder()->MoveLevelDown();
  // Wait for the move to begin before waiting for it to end. With the second wait alone, a flag
  // not yet raised would pass at once and the positions would be read too early.
  ASSERT_TRUE(board.host().RunUntil([&] { return board.builder()->levelMoving; }, 1));
  ASSERT_TRUE(board.host().RunUntil([&] { return !board.builder()->levelMoving; }, 5));
  EXPECT_NEAR(meshes->transform().position().y - before, 2.2f, 1e-3f);
  EXPECT_NEAR(LowestBallY(board), 0.2f, 1e-3f);
  EXPECT_EQ(board.builder()->lastRow, rows + 1);
  EXPECT_EQ(GameEvent::Status(), GameState::Playing);
}

TEST(BoardScroll, ABoardComesDownButItsCeilingNeverPassesSix) {
  GameBoard& board = boardtest::Shared();
  ASSERT_TRUE(board.Open(200));
  ASSERT_TRUE(board.Ready());
  // Clear everything below row 9: the lowest ball rises well above 0.2.
  for (const auto& ref : board.builder()->squares) {
    if (ref->row > 9 && ref->Busy()) {
      // Destroy needs the ball that Busy returns, so the cell is emptied afterwards. Clearing it
      // by hand keeps the cell from still counting as occupied.
      board.engine().Destroy(&ref->Busy()->gameObject());
      ref->SetBusy(nullptr);
    }
  }
  board.host().Step();
  engine::GameObject* top = board.engine().Find("TopBorder");
  engine::GameObject* meshes = board.engine().Find("-Meshes");
  // With row 14 at 0.2, row 9 sits at 0.2 + 5 x 0.58 = 3.1, so the board has room to come down.
  const float lowest = LowestBallY(board);
  const float before = meshes->transform().position().y;
  ASSERT_GT(lowest, 1.0f);
  board.builder()->MoveLevelDown();
  ASSERT_TRUE(board.host().RunUntil([&] { return board.builder()->levelMoving; }, 1));
  ASSERT_TRUE(board.host().RunUntil([&] { return !board.builder()->levelMoving; }, 5));
  EXPECT_LT(meshes->transform().position().y, before - 0.5f);
  // It stops where its lowest ball is back at 0.2, or earlier where the ceiling reaches 6.0.
  EXPECT_GE(top->transform().position().y, 6.0f - 1e-3f);
  EXPECT_TRUE(std::abs(LowestBallY(board) - 0.2f) < 1e-3f || std::abs(top->transform().position().y - 6.0f) < 1e-3f)
      << "lowest " << LowestBallY(board) << " ceiling " << top->transform().position().y;
}

TEST(BoardScroll, AShortBoardStaysUnderTheCeiling) {
  GameBoard& board = boardtest::Shared();
  ASSERT_TRUE(board.Open(1));
  ASSERT_TRUE(board.Ready());
  engine::GameObject* top = board.engine().Find("TopBorder");
  EXPECT_FLOAT_EQ(top->transform().position().y, 6.0f);
  // The ceiling already stands at its limit of 6.0, so repeated calls, each given half a second to
  // act, must not let it drift.
  for (int i = 0; i < 3; ++i) {
    board.builder()->MoveLevelDown();
    board.host().RunFor(0.5f);
  }
  EXPECT_FLOAT_EQ(top->transform().position().y, 6.0f);
}

TEST(BoardScroll, WithoutTheCheckTheLowestBallEndsAtOnePointTwo) {
  engine::LogCapture log;
  GameBoard& board = boardtest::Shared();
  ASSERT_TRUE(board.Open(200));
  ASSERT_TRUE(board.Ready());
  // Drops the lowest ball from 0.2 to -2.8. MoveLevelUp is then called directly and lifts it by
  // 4.0 to 1.2, a different resting height from the 0.2 that MoveLevelDown gives.
  board.engine().Find("-Meshes")->transform().Translate({0, -3.0f, 0});
  board.builder()->MoveLevelUp();
  EXPECT_TRUE(log.Contains("move up"));
  board.host().Step(8);
  // The game leaves Playing during the lift, so the return to Playing serves as the sign that the
  // board has settled and can be measured.
  EXPECT_EQ(GameEvent::Status(), GameState::WaitForPopup);
  ASSERT_TRUE(board.host().RunUntil([&] { return GameEvent::Status() == GameState::Playing; }, 5));
  EXPECT_NEAR(LowestBallY(board), 1.2f, 1e-3f);
}

}  // namespace
