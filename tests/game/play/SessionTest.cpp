// The session controller through whole shots: moves, stars, the win at the last freed pet, the loss
// once the moves are spent and the board has settled, and the launcher's colour refresh.

#include <gtest/gtest.h>

#include "engine/physics/Layers.h"
#include "tests/game/play/PlayKit.h"

namespace {

using playtest::PlayBoard;

TEST_F(PlayBoard, FreeingBothPetsWinsTheLevelWithItsScore) {
  OpenReady(3);
  ASSERT_EQ(LevelData::GetTotalTargetCount(), 2);
  const float moves = LevelData::LimitAmount();
  // Each shot touches only its pet: shot 20, pet freed (no points), the ball above it 40.
  Load(ItemColor::RED);
  ShootAt(1, 2);
  ASSERT_TRUE(Settle());
  EXPECT_EQ(mainscript::Score, 60);
  EXPECT_EQ(LevelData::GetTargetCount(), 1);
  EXPECT_EQ(GameEvent::Status(), GameState::Playing);
  EXPECT_EQ(board().session().stars, 0);
  EXPECT_FLOAT_EQ(LevelData::LimitAmount(), moves - 1);

  Load(ItemColor::BLUE);
  ShootAt(1, 7);
  ASSERT_TRUE(board().host().RunUntil([] { return GameEvent::Status() == GameState::WinProccess; }, 8));
  EXPECT_EQ(mainscript::Score, 120);
  EXPECT_EQ(LevelData::GetTargetCount(), 2);
  EXPECT_EQ(board().session().stars, 1);
}

TEST_F(PlayBoard, SpentMovesLoseOnceTheBoardHasSettled) {
  OpenReady(4);
  Load(ItemColor::BLUE);
  ShootAt(1, 4);
  ASSERT_TRUE(Settle());
  EXPECT_EQ(GameEvent::Status(), GameState::Playing);
  Load(ItemColor::BLUE);
  ShootAt(1, 0);
  ASSERT_TRUE(board().host().RunUntil([] { return GameEvent::Status() == GameState::OutOfMoves; }, 8));
  EXPECT_EQ(mainscript::Score, 90);
  EXPECT_LE(LevelData::LimitAmount(), 0);
}

TEST_F(PlayBoard, TheLossWaitsForEveryPoppedAndFallingBall) {
  OpenReady(2);
  // The last move: the loss test must still wait for the pops and the falling greens.
  LevelData::SetLimitAmount(1);
  Load(ItemColor::BLUE);
  ShootAt(1, 4);
  bool sawFalling = false;
  bool lostTooEarly = false;
  board().host().RunUntil(
      [&] {
        const bool busy = !board().engine().FindGameObjectsWithTag("Destroy").empty() ||
                          !board().session().destroyingBalls.empty();
        sawFalling = sawFalling || !board().engine().FindGameObjectsWithTag("Destroy").empty();
        if (busy && GameEvent::Status() == GameState::OutOfMoves) lostTooEarly = true;
        return GameEvent::Status() == GameState::OutOfMoves;
      },
      8);
  EXPECT_TRUE(sawFalling);
  EXPECT_FALSE(lostTooEarly);
  EXPECT_EQ(GameEvent::Status(), GameState::OutOfMoves);
}

TEST_F(PlayBoard, ALauncherBallWhoseColourLeftTheBoardIsRecoloured) {
  OpenReady(6);
  Load(ItemColor::BLUE);
  Square* next = board().slot("boxSecond");
  ASSERT_TRUE(next && next->Busy());
  next->Busy()->SetItemKind(board().builder()->GetItemKindByColor(ItemColor::BLUE));
  ShootAt(1, 0);
  ASSERT_TRUE(Settle());
  EXPECT_EQ(CountBalls(ItemColor::BLUE), 0);
  ASSERT_NE(board().catapultBall(), nullptr);
  // Only the red pet is left: its colour is the one the launcher may hold.
  EXPECT_EQ(board().catapultBall()->itemKind()->color, ItemColor::RED);
}

}  // namespace
