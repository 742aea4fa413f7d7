// What the player feels of a shot: groups pop with rising points, pairs do nothing, cut-off clusters
// fall into the pots, balls under the ceiling stay.

#include <gtest/gtest.h>

#include "tests/game/play/PlayKit.h"

namespace {

using playtest::PlayBoard;

TEST_F(PlayBoard, ThreeOfAColourScoreTwentyThirtyForty) {
  OpenReady(1);
  Load(ItemColor::BLUE);
  // Under the blue pair at (0, 4) and (0, 5): the shot touches both.
  ShootAt(1, 4);
  ASSERT_TRUE(Settle());
  EXPECT_EQ(mainscript::Score, 20 + 30 + 40);
  EXPECT_EQ(At(0, 4), nullptr);
  EXPECT_EQ(At(0, 5), nullptr);
  EXPECT_EQ(board().session().ComboCount(), 2);  // the match check runs twice per plain shot
  EXPECT_NE(At(0, 0), nullptr);                  // the lone blue is not part of the group
}

TEST_F(PlayBoard, APairPopsNothingAndResetsTheCombo) {
  OpenReady(1);
  board().session().SetComboCount(4);
  Load(ItemColor::BLUE);
  ShootAt(1, 0);
  ASSERT_TRUE(Settle());
  EXPECT_EQ(mainscript::Score, 0);
  EXPECT_EQ(board().session().ComboCount(), 0);
  EXPECT_NE(At(0, 0), nullptr);
  EXPECT_EQ(CountBalls(ItemColor::BLUE), 2 + 2);
}

TEST_F(PlayBoard, ACutOffClusterFallsAndEachCaughtBallScoresOnce) {
  OpenReady(2);
  int greensDestroyed = 0;
  const int listener = Ball::AddDestroyListener([&](ItemColor c) { greensDestroyed += c == ItemColor::GREEN; });
  Load(ItemColor::BLUE);
  // At the lower blue: three blues pop and the two greens beside them lose their hold.
  ShootAt(1, 4);
  ASSERT_TRUE(Settle());
  Ball::RemoveDestroyListener(listener);
  EXPECT_EQ(CountBalls(ItemColor::GREEN), 0);
  EXPECT_LE(greensDestroyed, 2);
  EXPECT_EQ(mainscript::Score, 90 + 10 * greensDestroyed);
  // The yellow lost its neighbour but hangs under the ceiling.
  EXPECT_NE(At(0, 5), nullptr);
  EXPECT_EQ(CountBalls(ItemColor::YELLOW), 1);
}

}  // namespace
