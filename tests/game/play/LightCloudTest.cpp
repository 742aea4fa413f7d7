// Light and cloud balls: a landing neighbour breaks a light and turns a cloud into a plain ball; the
// light and cloud check acts only while the game is Playing.

#include <gtest/gtest.h>

#include "tests/game/play/PlayKit.h"

namespace {

using playtest::PlayBoard;

// Level 10, row 0: blue blue LIGHT blue blue . CLOUD green . . red; the red pet hangs under the red.
constexpr int kLightCol = 2;
constexpr int kCloudCol = 6;

TEST_F(PlayBoard, ALandingBallBreaksALightWithoutClearingItsRow) {
  OpenReady(10);
  ASSERT_EQ(At(0, kLightCol)->gameObject().tag(), "light");
  Load(ItemColor::RED);
  ShootAt(1, kLightCol);
  ASSERT_TRUE(Settle());
  EXPECT_EQ(At(0, kLightCol), nullptr);
  // The shot resolves in BlockedGame, so the light's row clearing does not run.
  EXPECT_EQ(CountBalls(ItemColor::BLUE), 4);
  EXPECT_NE(At(1, kLightCol), nullptr);
}

TEST_F(PlayBoard, ALandingBallTurnsACloudIntoAPlainBallThatMatchesLater) {
  OpenReady(10);
  Load(ItemColor::RED);
  ShootAt(1, kCloudCol);
  ASSERT_TRUE(Settle());
  Ball* opened = At(0, kCloudCol);
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(opened->itemKind()->itemType, ItemTypes::Simple);
  EXPECT_TRUE(IsBallColor(opened->itemKind()->color));
  // A plain ball again: the cloud tag is gone, so the colour match finds it.
  EXPECT_EQ(opened->gameObject().tag(), "Ball");
}

struct CheckCase {
  GameState status;
  bool acts;
};

class LightCheck : public PlayBoard, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(LightCheck, ClearsTheLightsRowAndTheActivatingBallOnlyWhilePlaying) {
  OpenReady(10);
  engine::Ref<Ball> activator = At(0, kLightCol + 1);
  engine::Ref<Ball> light = At(0, kLightCol);
  GameEvent::SetStatus(GetParam().status);
  activator->FindLight(activator.get());
  GameEvent::SetStatus(GameState::Playing);
  // Settling also proves the opened cloud does not hold the input blocker.
  ASSERT_TRUE(Settle());
  if (GetParam().acts) {
    EXPECT_EQ(At(0, kLightCol), nullptr);
    EXPECT_EQ(At(0, kLightCol + 1), nullptr);
    for (int col : {0, 1, 4, kCloudCol + 1, 10}) EXPECT_EQ(At(0, col), nullptr) << col;
    // The cloud in the cleared row opens instead of going.
    ASSERT_NE(At(0, kCloudCol), nullptr);
    EXPECT_EQ(At(0, kCloudCol)->itemKind()->itemType, ItemTypes::Simple);
  } else {
    EXPECT_EQ(At(0, kLightCol), light.get());
    EXPECT_EQ(CountBalls(ItemColor::BLUE), 4);
  }
}

INSTANTIATE_TEST_SUITE_P(Statuses, LightCheck,
                         ::testing::Values(CheckCase{GameState::Playing, true}, CheckCase{GameState::BlockedGame, false},
                                           CheckCase{GameState::WinProccess, false}));

TEST_F(PlayBoard, TheCheckRecoloursATouchingCloudWhilePlaying) {
  OpenReady(10);
  Ball* cloud = At(0, kCloudCol);
  ASSERT_EQ(cloud->gameObject().tag(), "cloud");
  GameEvent::SetStatus(GameState::Playing);
  At(0, kLightCol + 2)->FindLight(nullptr);  // too far from the cloud
  EXPECT_EQ(cloud->itemKind()->itemType, ItemTypes::Breakable);
  At(0, kCloudCol + 1)->FindLight(nullptr);  // the green beside it
  EXPECT_EQ(cloud->itemKind()->itemType, ItemTypes::Simple);
  EXPECT_TRUE(IsBallColor(cloud->itemKind()->color));
  EXPECT_EQ(cloud->gameObject().tag(), "Ball");
  EXPECT_NE(At(0, kCloudCol + 1), nullptr);
}

}  // namespace
