// The rainbow ball: it matches every colour with 2 and breaks once it has landed; the other boosts
// leave the ball as it is.

#include <gtest/gtest.h>

#include "engine/render/SpriteRenderer.h"
#include "game/play/BoostVariables.h"
#include "tests/game/play/PlayKit.h"

namespace {

using playtest::PlayBoard;

TEST_F(PlayBoard, OnlyTheColourBoostTurnsTheBallIntoARainbow) {
  OpenReady(1);
  Load(ItemColor::RED);
  Ball* ball = board().catapultBall();
  const auto before = ball->sprite()->sprite;
  for (BoostType other : {BoostType::ExtraSwitchBallsBoost, BoostType::AimBoost}) {
    ball->SetBoost(other);
    EXPECT_FALSE(ball->colorBoost);
    EXPECT_EQ(ball->sprite()->sprite, before);
  }
  ball->SetBoost(BoostType::ColorBallBoost);
  EXPECT_TRUE(ball->colorBoost);
  EXPECT_EQ(ball->gameObject().tag(), "Ball");
  ASSERT_NE(ball->sprite()->sprite, nullptr);
  EXPECT_EQ(ball->sprite()->sprite->name, "ball_rainbow");
}

TEST_F(PlayBoard, ARainbowTouchingOneBallPopsItAndItself) {
  OpenReady(1);
  Load(ItemColor::RED);
  board().catapultBall()->SetBoost(BoostType::ColorBallBoost);
  // Under the lone blue: a pair is enough for the rainbow.
  // The rainbow breaks as it lands, so hold it by a reference rather than ShootAt's pointer.
  engine::Ref<Ball> shot = board().Shoot(CellPos(1, 0));
  ASSERT_TRUE(shot);
  ASSERT_TRUE(Settle());
  EXPECT_EQ(At(0, 0), nullptr);
  EXPECT_EQ(At(1, 0), nullptr);
  EXPECT_TRUE(!shot || shot->Destroyed());
  EXPECT_GT(mainscript::Score, 0);
  EXPECT_NE(At(0, 4), nullptr);
}

TEST_F(PlayBoard, ARainbowBetweenTwoColoursPopsBothGroups) {
  OpenReady(12);
  Load(ItemColor::GREEN);
  board().catapultBall()->SetBoost(BoostType::ColorBallBoost);
  // Under blue (0, 1) and red (0, 2): each takes its whole pair with it.
  ASSERT_TRUE(board().Shoot(CellPos(1, 1)));
  ASSERT_TRUE(Settle());
  for (int col = 0; col < 4; ++col) EXPECT_EQ(At(0, col), nullptr) << col;
  EXPECT_EQ(At(1, 1), nullptr);
  EXPECT_NE(At(0, 10), nullptr);
}

}  // namespace
