// The aim line: its paths and predictions, the dots it places and hides, and what it leaves alone.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/render/SpriteRenderer.h"
#include "tests/game/board/GameBoardKit.h"

namespace {

using boardtest::GameBoard;
using engine::Vec2;

int ShownDots(const std::array<engine::Ref<LinePoint>, DrawLine::kFirstDots>& row) {
  int n = 0;
  for (const auto& dot : row) n += dot->picture()->enabled() ? 1 : 0;
  return n;
}

int ShownDots(const std::array<engine::Ref<LinePoint>, DrawLine::kSecondDots>& row) {
  int n = 0;
  for (const auto& dot : row) n += dot->picture()->enabled() ? 1 : 0;
  return n;
}

int LitDots(const std::array<engine::Ref<LinePoint>, DrawLine::kSecondDots>& row) {
  int n = 0;
  for (const auto& dot : row) n += dot->light->activeSelf() ? 1 : 0;
  return n;
}

class AimLine : public ::testing::Test {
 protected:
  void SetUp() override {
    board_ = &boardtest::Shared();
    ASSERT_TRUE(board().Open(1));
    ASSERT_TRUE(board().Ready());
  }
  GameBoard& board() { return *board_; }
  DrawLine& line() { return board().aimLine(); }
  mainscript& session() { return board().session(); }

  GameBoard* board_ = nullptr;
};

TEST_F(AimLine, MadeOnceAtSetUpAndHiddenUntilThePointerIsDown) {
  for (int k = 0; k < DrawLine::kPaths; ++k) {
    EXPECT_EQ(ShownDots(line().pointers[static_cast<std::size_t>(k)]), 0);
    EXPECT_EQ(ShownDots(line().pointers2[static_cast<std::size_t>(k)]), 0);
  }
  EXPECT_EQ(board().engine().Find("DrawLine")->children().size(), 135u);
  EXPECT_EQ(DrawLine::waypoints[0], BoardLayout::kCatapult.xy());
}

TEST_F(AimLine, AStraightPathEndsOnTheFirstBallItMeets) {
  board().Aim({0, 2}, 2);
  Ball* hit = session().ballOnLine[0].get();
  ASSERT_NE(hit, nullptr);
  EXPECT_FALSE(session().touchTheBorder[0]);
  EXPECT_FALSE(session().reverseMesh[0]);
  // Level 1's lowest row, straight above the launcher.
  EXPECT_EQ(hit->square->row, 3);
  EXPECT_EQ(DrawLine::waypoints[1], DrawLine::waypoints[2]);
  EXPECT_NEAR(DrawLine::waypoints[1].x, 0, 1e-3f);
  // One segment: only first-segment dots, up to the ball.
  EXPECT_GT(ShownDots(line().pointers[0]), 5);
  EXPECT_EQ(ShownDots(line().pointers2[0]), 0);
  // The dots take the catapult ball's colour, in the picture of that colour.
  Ball* ball = board().catapultBall();
  EXPECT_EQ(line().col, DrawLine::DotColor(ball));
  EXPECT_EQ(line().pointers[0][1]->picture()->sprite->name, DrawLine::DotPicture(ball->itemKind()->color));
  EXPECT_EQ(line().pointers[0][1]->picture()->color, engine::Color::White());
}

TEST_F(AimLine, ABouncedPathMeetsTheBallBeyondTheWall) {
  board().Aim({-3, -1}, 2);
  EXPECT_TRUE(session().touchTheBorder[0]);
  ASSERT_TRUE(session().ballOnLine[0]);
  const Vec2 bounce = session().collidingPoints[0];
  EXPECT_NEAR(bounce.x, -BoardLayout::kWallInner, 1e-4f);
  EXPECT_EQ(DrawLine::waypoints[1], bounce);
  // The second segment leaves the left wall turned 10 degrees further from the vertical than the
  // mirror image of the first.
  const Vec2 in = (bounce - DrawLine::waypoints[0]).Normalized();
  const Vec2 out = (DrawLine::waypoints[2] - bounce).Normalized();
  const float inAngle = std::atan2(-in.x, in.y) * engine::kRadToDeg;
  const float outAngle = std::atan2(out.x, out.y) * engine::kRadToDeg;
  EXPECT_NEAR(outAngle, inAngle + 10, 1e-2f);
  // Without the aim boost three second-segment dots are placed over 1.0 unit, unlit; the last one
  // has nothing to glide to and goes unseen.
  const auto& second = line().pointers2[0];
  EXPECT_NEAR(Vec2::Distance(second[2]->startPoint, bounce), 1.0f, 1e-4f);
  EXPECT_EQ(ShownDots(second), DrawLine::kSecondDotsPlain - 1);
  EXPECT_FALSE(second[3]->picture()->enabled());
  EXPECT_EQ(LitDots(second), 0);
}

TEST_F(AimLine, OffTheRightWallTheSecondSegmentIsTheMirrorImage) {
  board().Aim({3, -1.2f}, 2);
  ASSERT_TRUE(session().touchTheBorder[0]);
  const Vec2 bounce = session().collidingPoints[0];
  EXPECT_NEAR(bounce.x, BoardLayout::kWallInner, 1e-4f);
  const Vec2 in = (bounce - DrawLine::waypoints[0]).Normalized();
  const Vec2 out = (DrawLine::waypoints[2] - bounce).Normalized();
  EXPECT_NEAR(out.x, -in.x, 1e-4f);
  EXPECT_NEAR(out.y, in.y, 1e-4f);
}

TEST_F(AimLine, TheAimBoostLengthensAndLightsTheSecondSegment) {
  BoostVariables::AimBoost = true;
  EXPECT_EQ(line().GetAimPoints(), DrawLine::kSecondDots);
  // A low bounce whose second segment is longer than 12 units: all 25 dots are placed and lit (the
  // last one unseen, with nothing to glide to).
  board().Aim({-3.7f, -3.2f}, 2);
  ASSERT_GT(Vec2::Distance(DrawLine::waypoints[1], DrawLine::waypoints[2]), 12.0f);
  EXPECT_EQ(ShownDots(line().pointers2[0]), DrawLine::kSecondDots - 1);
  EXPECT_EQ(LitDots(line().pointers2[0]), DrawLine::kSecondDots);
  EXPECT_NEAR(Vec2::Distance(line().pointers2[0][24]->startPoint, DrawLine::waypoints[1]), 12.0f, 1e-3f);
  BoostVariables::AimBoost = false;
  EXPECT_EQ(line().GetAimPoints(), DrawLine::kSecondDotsPlain);
}

TEST_F(AimLine, BelowTheShootingBandDotsHideAndPredictionsStay) {
  board().Aim({0.3f, 2}, 2);
  Ball* predicted = session().ballOnLine[0].get();
  ASSERT_NE(predicted, nullptr);
  board().host().PointerMove(board().Screen({-2.5f, -4.0f}));
  board().host().Step(2);
  EXPECT_EQ(ShownDots(line().pointers[0]), 0);
  EXPECT_EQ(session().ballOnLine[0].get(), predicted);
  // Releasing there fires nothing.
  Ball* ball = board().catapultBall();
  board().Release({-2.5f, -4.0f});
  EXPECT_FALSE(ball->launched);
}

TEST_F(AimLine, WhileADialogCoversTheBoardNothingIsPlacedAgain) {
  board().Aim({0.3f, 2}, 2);
  Ball* predicted = session().ballOnLine[0].get();
  const Vec2 end = DrawLine::waypoints[1];
  DrawLine::BoardCovered() = [] { return true; };
  board().host().PointerMove(board().Screen({-3, -1}));
  board().host().Step(3);
  EXPECT_EQ(session().ballOnLine[0].get(), predicted);
  EXPECT_FALSE(session().touchTheBorder[0]);
  EXPECT_EQ(DrawLine::waypoints[1], end);
  EXPECT_GT(ShownDots(line().pointers[0]), 0);
  DrawLine::BoardCovered() = {};
  board().host().Step();
  EXPECT_TRUE(session().touchTheBorder[0]);
}

// A press that began under a dialog belongs to the dialog, even when the dialog closes before the
// finger lifts (its button was pressed): the board draws nothing for it, predicts nothing, shoots nothing.
TEST_F(AimLine, APressThatBeganUnderADialogDrawsPredictsAndShootsNothing) {
  for (bool touches : {false, true}) {
    SCOPED_TRACE(touches ? "touches" : "mouse");
    SetBoardUsesTouches(touches);
    Ball* ball = board().catapultBall();
    ASSERT_NE(ball, nullptr);
    session().ballOnLine[0].Reset();
    session().reverseMesh[0].Reset();
    const float moves = LevelData::LimitAmount();
    int consulted = 0;
    bool covered = true;
    DrawLine::BoardCovered() = [&] {
      ++consulted;
      return covered;
    };
    board().Aim({0.3f, 2}, 3);
    EXPECT_GT(consulted, 0);
    EXPECT_EQ(ShownDots(line().pointers[0]), 0);
    EXPECT_FALSE(session().ballOnLine[0]);
    EXPECT_FALSE(session().reverseMesh[0]);
    covered = false;
    board().host().PointerMove(board().Screen({0.2f, 2}));
    board().host().Step(2);
    EXPECT_EQ(ShownDots(line().pointers[0]), 0);
    EXPECT_FALSE(session().ballOnLine[0]);
    board().Release({0.2f, 2});
    EXPECT_FALSE(ball->launched);
    EXPECT_EQ(LevelData::LimitAmount(), moves);
    // The next press is the board's again.
    board().Aim({0.3f, 2}, 2);
    EXPECT_GT(ShownDots(line().pointers[0]), 0);
    EXPECT_TRUE(session().ballOnLine[0]);
    // Released while a dialog covers the board: nothing fires either.
    covered = true;
    board().Release({0.3f, 2});
    EXPECT_FALSE(ball->launched);
    DrawLine::BoardCovered() = {};
  }
  SetBoardUsesTouches(false);
  Ball* ball = board().catapultBall();
  EXPECT_NE(board().Shoot({0.3f, 2}), nullptr);
  EXPECT_TRUE(ball->launched);
}

TEST_F(AimLine, AimingAllocatesNoDots) {
  board().Aim({0, 2}, 1);
  const std::size_t objects = board().engine().objectCount();
  for (int i = 0; i < 30; ++i) {
    board().host().PointerMove(board().Screen({-3.5f + 0.2f * static_cast<float>(i), 1}));
    board().host().Step();
  }
  EXPECT_EQ(board().engine().objectCount(), objects);
  EXPECT_EQ(board().engine().Find("DrawLine")->children().size(), 135u);
}

TEST_F(AimLine, DotsGlideTowardsTheNextDot) {
  board().Aim({0, 2}, 1);
  LinePoint* dot = line().pointers[0][2].get();
  const Vec2 start = dot->startPoint;
  const Vec2 next = dot->nextPoint;
  ASSERT_NE(start, next);
  EXPECT_NEAR(Vec2::Distance(start, next), DrawLine::kFirstSpacing, 1e-4f);
  const Vec2 before = dot->transform().position().xy();
  board().host().Step();
  const Vec2 now = dot->transform().position().xy();
  // One frame at 5 units a second, along the segment.
  EXPECT_NEAR(Vec2::Distance(before, now), 5.0f / 60.0f, 1e-3f);
  EXPECT_NEAR(Vec2::Dot((now - before).Normalized(), (next - start).Normalized()), 1, 1e-4f);
  // The last placed dot of the segment has nothing to glide to and goes unseen.
  int last = 0;
  for (int i = 0; i < DrawLine::kFirstDots; ++i) {
    if (line().pointers[0][static_cast<std::size_t>(i)]->startPoint != DrawLine::waypoints[1]) last = i;
  }
  EXPECT_TRUE(line().pointers[0][static_cast<std::size_t>(last)]->picture()->enabled());
  EXPECT_FALSE(line().pointers[0][static_cast<std::size_t>(last + 1)]->picture()->enabled());
}

TEST_F(AimLine, ReleasingHidesEverythingAndKeepsThePredictionsForTheLaunch) {
  board().Aim({0, 2}, 2);
  Ball* predicted = session().ballOnLine[0].get();
  Ball* ball = board().catapultBall();
  board().Release({0, 2});
  EXPECT_FALSE(line().draw);
  EXPECT_EQ(ShownDots(line().pointers[0]), 0);
  EXPECT_EQ(ball->targetBall.get(), predicted);
}

TEST_F(AimLine, ATripleBallTracesItsSidePaths) {
  board().Aim({0, 2}, 2);
  EXPECT_EQ(ShownDots(line().pointers[1]), 0);
  board().Release({3, 7});  // above the band: nothing fires
  board().session().SetPower(Powerups::TRIPLE);
  board().Aim({0, 2}, 2);
  EXPECT_GT(ShownDots(line().pointers[1]), 0);
  EXPECT_GT(ShownDots(line().pointers[2]), 0);
  // A power-up ball has no ball colour: the neutral dot, tinted.
  EXPECT_EQ(line().col, DrawLine::DotColor(board().catapultBall()));
  EXPECT_EQ(line().pointers[1][1]->picture()->sprite->name, "aim_dot");
  EXPECT_EQ(line().pointers[1][1]->picture()->color, line().col);
  // Path 1 aims 1.5 to the right of the pointer, path 2 1.5 to the left.
  ASSERT_TRUE(session().ballOnLine[1] && session().ballOnLine[2]);
  EXPECT_GT(session().ballOnLine[1]->transform().position().x, session().ballOnLine[0]->transform().position().x);
  EXPECT_LT(session().ballOnLine[2]->transform().position().x, session().ballOnLine[0]->transform().position().x);
}

TEST_F(AimLine, ACeilingPathPredictsTheFirstFreeTopCell) {
  boardtest::ResetBoardState();
  ASSERT_TRUE(board().Open(901, boardtest::BoardFixtures()));
  ASSERT_TRUE(board().Ready());
  board().Aim({0.37f, 1}, 2);
  Square* cell = session().reverseMesh[0].get();
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->row, 0);
  EXPECT_EQ(cell->Busy(), nullptr);
  EXPECT_FALSE(session().ballOnLine[0]);
  // The path ends at the ceiling.
  EXPECT_EQ(DrawLine::waypoints[1], DrawLine::waypoints[2]);
  EXPECT_EQ(ShownDots(line().pointers2[0]), 0);
  // Moving onto a pillar forgets it.
  board().host().PointerMove(board().Screen({-2.8f, 1}));
  board().host().Step();
  EXPECT_FALSE(session().reverseMesh[0]);
  EXPECT_TRUE(session().ballOnLine[0]);
}

}  // namespace
