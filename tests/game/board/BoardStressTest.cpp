// Many random shots on dense boards: every ball comes to rest on a cell of the grid, alone in it,
// touching nothing closer than the grid's pitch, and where the aim line said when it said anything.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/Random.h"
#include "tests/game/board/GameBoardKit.h"

namespace {

using boardtest::GameBoard;
using engine::Vec2;

constexpr int kShots = 1000;
// Nothing pops, so the board grows towards the launcher; below this a fresh board is opened (the
// game would scroll the board up).
constexpr float kLowestAllowed = -2.0f;

// The shot ends without matching or scrolling, so shots follow each other quickly.
void EndShotAtOnce(Ball& ball) {
  mainscript* s = mainscript::Instance.get();
  ball.newBall = false;
  s->ballOnLine[static_cast<std::size_t>(ball.num)].Reset();
  if (s->ballsInFlight > 0) return;
  s->newBall.Reset();
  s->newBall2.Reset();
  GameEvent::SetStatus(GameState::Playing);
}

std::string Where(const Ball& b) {
  const engine::Vec3 p = b.transform().position();
  return b.name() + " at (" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")";
}

TEST(BoardStress, RandomShotsAlwaysRestOnTheGridAlone) {
  // Two physics steps per frame: the flight is the same, the frames fewer.
  GameBoard board(0.04f);
  engine::Random random(20250611);
  const int levels[] = {200, 300, 100, 250};
  int shots = 0;
  int predicted = 0;
  int boards = 0;
  while (shots < kShots) {
    ASSERT_TRUE(board.Open(levels[boards % 4]));
    ++boards;
    Ball::AfterStopBallHook() = EndShotAtOnce;
    LevelData::SetLimitAmount(10000);
    ASSERT_TRUE(board.Ready());
    auto lowest = [&board] {
      float y = 1e9f;
      for (engine::GameObject* b : board.engine().Find("-Ball")->children())
        y = std::min(y, b->transform().position().y);
      return y;
    };
    for (; lowest() > kLowestAllowed && shots < kShots; ++shots) {
      ASSERT_TRUE(board.Ready(3)) << "shot " << shots << " status " << ToString(GameEvent::Status()) << " catapult "
                                  << (board.catapultBall() ? board.catapultBall()->name() : "none") << " ready "
                                  << (board.catapultBall() && board.catapultBall()->newBall) << " second "
                                  << (board.slot("boxSecond")->Busy() ? "yes" : "no") << " flying "
                                  << board.session().ballsInFlight << " at "
                                  << (board.catapultBall() ? Where(*board.catapultBall()) : "") << " layer "
                                  << (board.catapultBall() ? board.catapultBall()->gameObject().layer() : -1)
                                  << " launched " << (board.catapultBall() && board.catapultBall()->launched);
      const Vec2 aim{random.Range(-3.8f, 3.8f), random.Range(-3.4f, 5.9f)};
      Ball* ball = board.catapultBall();
      board.Aim(aim, 1);
      Square* expected = board.aimLine().PredictLanding(0);
      board.Release(aim);
      ASSERT_TRUE(ball->launched) << "shot " << shots;
      ASSERT_TRUE(board.Landed(ball, 10)) << "shot " << shots << " aimed at " << aim.x << ", " << aim.y;
      Square* cell = board.CellUnder(*ball);
      ASSERT_NE(cell, nullptr) << "shot " << shots << ": " << Where(*ball) << " is off the grid";
      ASSERT_EQ(cell->Busy(), ball) << "shot " << shots;
      if (expected) {
        ++predicted;
        EXPECT_EQ(cell, expected) << "shot " << shots << " aimed at " << aim.x << ", " << aim.y;
      }
      for (engine::GameObject* other : board.engine().Find("-Ball")->children()) {
        if (other == &ball->gameObject()) continue;
        const float d = Vec2::Distance(other->transform().position().xy(), ball->transform().position().xy());
        ASSERT_GT(d, 0.66f) << "shot " << shots << ": " << Where(*ball) << " overlaps " << other->name();
      }
    }
  }
  EXPECT_GT(predicted, kShots / 2);
  std::printf("[ stress ] %d shots on %d boards, %d with a prediction\n", shots, boards, predicted);
}

}  // namespace
