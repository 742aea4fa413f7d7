// What the player feels of a shot: groups pop with rising points, pairs do nothing, cut-off clusters
// fall into the pots, balls under the ceiling stay.

#include <gtest/gtest.h>

#include <vector>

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

// The game board's praise is fed from PopupScoreHook: every value scored reaches it, in order, with
// the score already holding it.
TEST_F(PlayBoard, EveryScoredValueReachesThePopupScoreHook) {
  OpenReady(1);
  std::vector<int> values;
  std::vector<int> scores;
  Ball::PopupScoreHook() = [&](int value) {
    values.push_back(value);
    scores.push_back(mainscript::Score);
  };
  Load(ItemColor::BLUE);
  ShootAt(1, 4);
  ASSERT_TRUE(Settle());
  Ball::PopupScoreHook() = {};
  EXPECT_EQ(values, (std::vector<int>{20, 30, 40}));
  EXPECT_EQ(scores, (std::vector<int>{20, 50, 90}));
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
  // Where each green was last seen: one that drifted past the outer pots goes below the world unscored.
  std::vector<std::pair<engine::Ref<Ball>, float>> greens = {{At(1, 3), 0.f}, {At(2, 3), 0.f}};
  Load(ItemColor::BLUE);
  // At the lower blue: three blues pop and the two greens beside them lose their hold.
  ShootAt(1, 4);
  ASSERT_TRUE(board().host().RunUntil(
      [&] {
        for (auto& [ball, y] : greens) {
          if (ball) y = ball->transform().position().y;
        }
        return Settled();
      },
      8));
  Ball::RemoveDestroyListener(listener);
  EXPECT_EQ(CountBalls(ItemColor::GREEN), 0);
  EXPECT_EQ(greensDestroyed, 2);
  int caught = 0;
  for (const auto& [ball, y] : greens) caught += y > Ball::kBelowWorld + 0.5f;
  EXPECT_EQ(mainscript::Score, 90 + 10 * caught);
  // The yellow lost its neighbour but hangs under the ceiling.
  EXPECT_NE(At(0, 5), nullptr);
  EXPECT_EQ(CountBalls(ItemColor::YELLOW), 1);
}

// A ball pushed off past the outer pots falls below the world: it is removed there without points,
// the input blocker lets go, and a pet that fell that way still counts as freed.
TEST_F(PlayBoard, ABallThatMissesEveryPotIsRemovedAndAPetStillCounts) {
  OpenReady(2);
  const int score = mainscript::Score;
  const int freed = LevelData::GetTargetCount();
  std::vector<engine::Ref<Ball>> dropped = {At(2, 3), At(0, 10)};  // a green, and the pet
  ASSERT_TRUE(dropped[0] && dropped[1]);
  ASSERT_TRUE(dropped[1]->isTarget);
  for (const engine::Ref<Ball>& b : dropped) {
    board().session().destroyingBalls.push_back(b);
    b->StartFall();
    b->rb->SetPosition({-30, b->transform().position().y});
  }
  board().session().BlockGame(ItemColor::GREEN);
  ASSERT_TRUE(board().host().RunUntil([&] { return !dropped[0] && !board().session().block; }, 6));
  EXPECT_EQ(mainscript::Score, score);
  ASSERT_TRUE(board().host().RunUntil([&] { return LevelData::GetTargetCount() == freed + 1; }, 4));
}

}  // namespace
