// Shots through the real game scene: the tap band and the input rules, landing in the cell the aim
// line predicts, the flight's speed rules, the launcher's refill rules and the triple shot.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/canvas/Canvas.h"
#include "engine/canvas/Graphic.h"
#include "engine/canvas/RectTransform.h"
#include "engine/physics/Rigidbody2D.h"
#include "game/board/bouncer.h"
#include "tests/game/board/GameBoardKit.h"

namespace {

using boardtest::GameBoard;
using engine::Vec2;

// Gives cells as text so that a failed comparison prints row and column instead of a pointer. A
// null cell becomes "none", which differs from the text of a real cell, so a ball off the grid
// shows up as a mismatch.
std::string Describe(Square* sq) {
  if (!sq) return "none";
  std::string out = "(";
  out += std::to_string(sq->row);
  out += ", ";
  out += std::to_string(sq->col);
  out += ")";
  return out;
}

// One host for the shots of a suite; every case opens its level afresh.
class SharedBoard : public ::testing::Test {
 protected:
  void SetUp() override { board_ = &boardtest::Shared(); }
  GameBoard& board() { return *board_; }
  // Levels from 900 up are read from the board fixtures, lower ones from the shipped resources. A
  // failed ASSERT in here returns from this helper only; the test that called it carries on.
  void OpenReady(int level) {
    ASSERT_TRUE(board().Open(level, level >= 900 ? boardtest::BoardFixtures() : boardtest::ResourcesDir()));
    ASSERT_TRUE(board().Ready());
  }

  // Borrowed from boardtest::Shared() in SetUp and not owned, so settings a test changes on the
  // host's input have to be put back by that test.
  GameBoard* board_ = nullptr;
};

// Landing ------------------------------------------------------------------------------------------

struct AimCase {
  const char* name;
  int level;  // 9xx: tests/fixtures/levels/board
  // The same point goes to Aim and to Release, so the shot follows the line whose landing was
  // predicted.
  Vec2 aim;
  // How the aim line ends: Straight meets a ball without touching a border, Bounce touches a
  // border first and then meets a ball, Ceiling reaches a free cell of row 0 and has no ball to
  // land against.
  enum Kind { Straight, Bounce, Ceiling } kind;
};

// SharedBoard is already a ::testing::Test, so the parameter comes in through WithParamInterface;
// TestWithParam would bring a second Test base.
class LandsWherePredicted : public SharedBoard, public ::testing::WithParamInterface<AimCase> {};

// Traces the line, keeps the predicted cell and the ball it ends on, then releases at the same
// point and compares the resting cell. Both are read before the release, so the comparison uses
// what the line said while aiming and not what the session holds after the shot.
TEST_P(LandsWherePredicted, FinalCellIsTheAimLinesPrediction) {
  const AimCase& c = GetParam();
  OpenReady(c.level);
  // Taken before the shot, because the launcher refills and catapultBall() then returns a
  // different ball.
  Ball* ball = board().catapultBall();
  board().Aim(c.aim, 3);
  mainscript& s = board().session();
  Square* predicted = board().aimLine().PredictLanding(0);
  Ball* target = s.ballOnLine[0].get();
  ASSERT_NE(predicted, nullptr);
  EXPECT_EQ(predicted->Busy(), nullptr);
  switch (c.kind) {
    case AimCase::Straight:
      EXPECT_TRUE(s.ballOnLine[0] && !s.touchTheBorder[0] && !s.reverseMesh[0]);
      break;
    case AimCase::Bounce:
      EXPECT_TRUE(s.ballOnLine[0] && s.touchTheBorder[0] && !s.reverseMesh[0]);
      // The path touches a side border at x = 3.62 or x = -3.62; the absolute value lets one check
      // serve the bounces to the left and to the right.
      EXPECT_NEAR(std::abs(s.collidingPoints[0].x), 3.62f, 1e-4f);
      break;
    case AimCase::Ceiling:
      EXPECT_EQ(s.reverseMesh[0].get(), predicted);
      EXPECT_EQ(predicted->row, 0);
      break;
  }
  board().Release(c.aim);
  ASSERT_TRUE(ball->launched);
  ASSERT_TRUE(board().Landed(ball));
  Square* landed = board().CellUnder(*ball);
  // Compared as text before the null check, so a ball that missed the grid is reported as "none"
  // next to the cell it should have reached.
  EXPECT_EQ(Describe(landed), Describe(predicted));
  ASSERT_NE(landed, nullptr);
  EXPECT_EQ(landed->Busy(), ball);
  EXPECT_EQ(ball->square.get(), landed);
  // A ceiling shot ends on an empty cell of row 0, so it has no target ball whose neighbours could
  // be searched.
  if (c.kind != AimCase::Ceiling) {
    // Landed touching the ball the aim line ended on.
    ASSERT_NE(target, nullptr);
    const std::vector<Square*> around = board().builder()->GetSquaresAround(target->square.get(), 1);
    EXPECT_NE(std::find(around.begin(), around.end(), landed), around.end());
  }
}

// The last argument names each case after its name field, so the names must be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Angles, LandsWherePredicted,
                         ::testing::Values(AimCase{"level1_up", 1, {0, 2}, AimCase::Straight},
                                           AimCase{"level1_left", 1, {-2, 1}, AimCase::Straight},
                                           AimCase{"level1_right", 1, {1.5f, 1}, AimCase::Straight},
                                           AimCase{"level1_bounce_left", 1, {-3, -1}, AimCase::Bounce},
                                           AimCase{"level1_bounce_right", 1, {3, -1.2f}, AimCase::Bounce},
                                           AimCase{"gap_deep_left_pillar", 901, {-1.48f, 1}, AimCase::Straight},
                                           AimCase{"gap_deep_right_pillar", 901, {1.11f, 3}, AimCase::Straight},
                                           AimCase{"gap_to_ceiling_left", 901, {-1.85f, 5.5f}, AimCase::Ceiling},
                                           AimCase{"gap_to_ceiling_middle", 901, {0.37f, 1}, AimCase::Ceiling},
                                           AimCase{"gap_to_ceiling_steep", 901, {-0.37f, -3}, AimCase::Ceiling},
                                           AimCase{"gap_bounce_into_pillar", 901, {2.96f, -1}, AimCase::Bounce},
                                           AimCase{"gap_bounce_under_pillar", 901, {-1.11f, -3}, AimCase::Bounce},
                                           AimCase{"columns_bounce_to_wall_side_ball", 200, {3.7f, 1}, AimCase::Bounce},
                                           AimCase{"columns_between", 200, {-0.5f, 2}, AimCase::Straight}),
                         [](const ::testing::TestParamInfo<AimCase>& info) { return std::string(info.param.name); });

// Tap ----------------------------------------------------------------------------------------------

TEST_F(SharedBoard, ATapFiresOnlyInsideTheShootingBand) {
  // The constant times 6.9064 gives the band's lower edge in world units. The cases straddle it by
  // 0.01: y = -3.6013 must not fire and y = -3.5813 must. The upper edge is pinned the same way,
  // between 5.99 and 6.01.
  const float band = DrawLine::kLauncherBand * 6.9064f;  // -3.5913
  struct Case {
    float y;
    bool fires;
  };
  for (const Case c : {Case{band - 0.01f, false}, Case{-4.5f, false}, Case{band + 0.01f, true}, Case{2.0f, true},
                       Case{5.99f, true}, Case{6.01f, false}, Case{6.6f, false}}) {
    // Reopened for each case, so a shot fired by one case leaves neither a spent move nor a
    // blocked state to the next.
    OpenReady(1);
    Ball* ball = board().catapultBall();
    const float moves = LevelData::LimitAmount();
    board().host().TapWorld({0.5f, c.y, 0});
    board().host().Step(3);
    EXPECT_EQ(ball->launched, c.fires) << "tap at y = " << c.y;
    EXPECT_FLOAT_EQ(LevelData::LimitAmount(), c.fires ? moves - 1 : moves) << "tap at y = " << c.y;
    // A fired shot leaves the game blocked while the ball flies, and a refused tap leaves it
    // playing, so the status tells the two apart independently of the move count.
    EXPECT_EQ(GameEvent::Status(), c.fires ? GameState::BlockedGame : GameState::Playing) << "tap at y = " << c.y;
  }
}

TEST_F(SharedBoard, OneShotAtATimeAndOneMovePerShot) {
  OpenReady(1);
  Ball* first = board().catapultBall();
  const float moves = LevelData::LimitAmount();
  board().host().TapWorld({0, 2, 0});
  board().host().Step(3);
  // The ball has to be in flight here, otherwise the two taps that follow would not test the lock.
  ASSERT_TRUE(first->setTarget);
  // Taps while the ball flies do nothing.
  board().host().TapWorld({1, 2, 0});
  board().host().Step(3);
  board().host().TapWorld({-1, 2, 0});
  board().host().Step(3);
  EXPECT_FLOAT_EQ(LevelData::LimitAmount(), moves - 1);
  ASSERT_TRUE(board().Landed(first));
  // Control comes back for the next ball.
  ASSERT_TRUE(board().Ready());
  EXPECT_NE(board().catapultBall(), first);
  // The session's reference to the ball in flight must be empty again once the launcher is ready.
  EXPECT_EQ(board().session().newBall2.get(), nullptr);
}

// The same tap at (0, 2) is made three times: with control stopped, with a panel over the screen,
// and with neither. Since the last one fires, the position itself is valid and the two refusals
// come from the conditions under test.
TEST_F(SharedBoard, TapsOverTheInterfaceOrWhileControlIsStoppedDoNothing) {
  OpenReady(1);
  Ball* ball = board().catapultBall();
  mainscript::StopControl = true;
  board().host().TapWorld({0, 2, 0});
  board().host().Step(3);
  EXPECT_FALSE(ball->launched);
  // StopControl is static, so it is put back before the panel case; left on, it would refuse that
  // tap by itself and hide whether the panel does.
  mainscript::StopControl = false;

  engine::GameObject* canvas = engine::CreateUIObject(board().engine(), "Canvas", nullptr);
  canvas->AddComponent<engine::Canvas>();
  engine::GameObject* panel = engine::CreateUIObject(board().engine(), "Panel", canvas);
  panel->AddComponent<engine::Image>();
  // Stretched over the whole canvas, so the tap lands on the panel wherever it is; the step that
  // follows lets the new interface take its place before the tap.
  panel->GetComponent<engine::RectTransform>()->Stretch();
  board().host().Step();
  board().host().TapWorld({0, 2, 0});
  board().host().Step(3);
  EXPECT_FALSE(ball->launched);
  board().engine().Destroy(canvas);
  board().host().Step();
  board().host().TapWorld({0, 2, 0});
  board().host().Step(3);
  EXPECT_TRUE(ball->launched);
}

TEST_F(SharedBoard, OnPhonesTheShotFollowsTheFirstTouch) {
  OpenReady(1);
  SetBoardUsesTouches(true);
  // With the mouse no longer passed on as a touch, Tap below is a pure mouse click and must be
  // ignored.
  board().host().input().SetMouseAsTouch(false);
  Ball* ball = board().catapultBall();
  const Vec2 at = board().Screen({0, 2});
  // The mouse alone does nothing now.
  board().host().Tap(at);
  board().host().Step(3);
  EXPECT_FALSE(ball->launched);
  // The beginning of a touch only marks the ball with touchBegin; the launch comes when the touch
  // ends. Each phase gets a step of its own so the state between them can be checked.
  board().host().input().PushTouch(0, engine::TouchPhase::Began, at);
  board().host().Step();
  EXPECT_FALSE(ball->launched);
  EXPECT_TRUE(ball->touchBegin);
  board().host().input().PushTouch(0, engine::TouchPhase::Ended, at);
  board().host().Step();
  EXPECT_TRUE(ball->launched);
  // The host is shared by the suite, and the other tests fire with the mouse.
  board().host().input().SetMouseAsTouch(true);
}

// Flight -------------------------------------------------------------------------------------------

// The velocity each physics step of a flight moves with: recorded after the ball's own physics step
// has applied its rules, before the world steps.
class VelocityProbe : public engine::Component {
 public:
  std::vector<Vec2> velocities;
  // Filled together with velocities: the same index in both is the same physics step, which lets
  // the test work out the direction to the target from where the ball was at that moment.
  std::vector<Vec2> positions;
  // A Ref, so a ball destroyed during the run reads as null and recording stops.
  engine::Ref<Ball> ball;

 protected:
  void FixedUpdate() override {
    Ball* b = ball.get();
    // Steps before the launch and after the flight are left out, so index 0 is the first step of
    // the flight.
    if (!b || !b->setTarget || !b->rb) return;
    velocities.push_back(b->rb->velocity());
    positions.push_back(b->transform().position().xy());
  }
};

// Records a real shot that bounces off the left wall and checks the speed step by step: nothing at
// index 0, 10 on the bounce, 15 right after it, and between 15 and 20 elsewhere.
TEST(BoardFlight, SpeedStaysWithinFifteenAndTwentyAndBouncesHeadForTheTarget) {
  GameBoard& board = boardtest::Shared();
  ASSERT_TRUE(board.Open(1));
  ASSERT_TRUE(board.Ready());
  Ball* ball = board.catapultBall();
  auto* probe = ball->gameObject().AddComponent<VelocityProbe>();
  probe->ball = ball;
  board.Aim({-3, -1}, 2);
  ASSERT_TRUE(board.session().touchTheBorder[0]);
  // Read while aiming, since the session's line data belongs to the aim and the bounce is compared
  // with this ball later.
  Ball* target = board.session().ballOnLine[0].get();
  board.Release({-3, -1});
  ASSERT_TRUE(board.Landed(ball));
  const std::vector<Vec2>& v = probe->velocities;
  ASSERT_GT(v.size(), 10u);
  // The launch force acts during the first step; from then on the limits hold.
  EXPECT_EQ(v[0], Vec2{});
  bool bounced = false;
  for (std::size_t i = 1; i < v.size(); ++i) {
    const float speed = v[i].Length();
    // The shot leaves to the left, so the first positive x is the step of the bounce. That step
    // runs at 10 and skips the 15 to 20 limits through the continue; later steps also have a
    // positive x but fall through to the limits because bounced is set.
    if (v[i].x > 0 && !bounced) {
      bounced = true;
      // Straight at the predicted ball's centre, at 10 for the step of the bounce, then raised to 15.
      EXPECT_NEAR(speed, 10.0f, 1e-3f);
      const Vec2 towards = (target->transform().position().xy() - probe->positions[i]).Normalized();
      // Both vectors have length 1, so a dot product of 1 means they point the same way.
      EXPECT_NEAR(Vec2::Dot(v[i].Normalized(), towards), 1.0f, 1e-4f);
      ASSERT_LT(i + 1, v.size());
      EXPECT_NEAR(v[i + 1].Length(), 15.0f, 1e-3f);
      continue;
    }
    EXPECT_GE(speed, 15.0f - 1e-3f) << "step " << i;
    EXPECT_LE(speed, 20.0f + 1e-3f) << "step " << i;
  }
  EXPECT_TRUE(bounced);
}

// The offset (3, 0.05) has length 3.0004, so at speed 15 the velocity would be about (14.998,
// 0.25). The rule raises y to 1.7 and leaves x alone, which is why x is checked against the
// unlifted value.
TEST(BoardFlight, NearlyHorizontalFlightIsLifted) {
  // With frames of 0.02 there is one physics step per frame, so Step(3) below is three steps of
  // flight.
  GameBoard board(0.02f);
  ASSERT_TRUE(board.Open(1));
  ASSERT_TRUE(board.Ready());
  Ball* ball = board.catapultBall();
  const Vec2 from = ball->transform().position().xy();
  ball->StartBall(from + Vec2{3, 0.05f}, nullptr, false, false);
  board.host().Step(3);
  ASSERT_TRUE(ball->setTarget);
  EXPECT_NEAR(ball->rb->velocity().y, 1.7f, 1e-4f);
  EXPECT_NEAR(ball->rb->velocity().x, 15.0f * 3 / std::sqrt(9 + 0.0025f), 1e-2f);
}

// Launcher -----------------------------------------------------------------------------------------

TEST_F(SharedBoard, WithOneMoveLeftTheNextSlotStaysEmpty) {
  OpenReady(1);
  ASSERT_NE(board().slot("boxSecond")->Busy(), nullptr);
  LevelData::SetLimitAmount(2);
  Ball* ball = board().Shoot({0, 2});
  ASSERT_NE(ball, nullptr);
  EXPECT_FLOAT_EQ(LevelData::LimitAmount(), 1);
  ASSERT_TRUE(board().Landed(ball));
  ASSERT_TRUE(board().Ready());
  // Extra time after the launcher is ready, so a late refill of the slot would still be caught.
  board().host().RunFor(1);
  EXPECT_NE(board().catapultBall(), nullptr);
  EXPECT_EQ(board().slot("boxSecond")->Busy(), nullptr);
}

// Balls travel boxFirst, boxSecond, catapult. With a limit of 3, one shot leaves 2 moves, which b
// and c already cover, so boxFirst must stay empty.
TEST_F(SharedBoard, TheExtraBallBoostFillsTheThirdSlotWhileMovesAllow) {
  // Set before the level opens, so that the launcher is filled with the boost already on.
  BoostVariables::ExtraSwitchBallsBoost = true;
  OpenReady(1);
  board().host().RunFor(1);
  Ball* a = board().catapultBall();
  Ball* b = board().slot("boxSecond")->Busy();
  Ball* c = board().slot("boxFirst")->Busy();
  ASSERT_TRUE(a && b && c);
  EXPECT_TRUE(board().engine().Find("boxFirstRing")->activeSelf());
  LevelData::SetLimitAmount(3);
  ASSERT_NE(board().Shoot({0, 2}), nullptr);
  ASSERT_TRUE(board().Landed(a));
  ASSERT_TRUE(board().Ready());
  board().host().RunFor(1);
  // The balls move up a slot each; with 2 moves left no new third ball is made.
  EXPECT_EQ(board().catapultBall(), b);
  EXPECT_EQ(board().slot("boxSecond")->Busy(), c);
  EXPECT_EQ(board().slot("boxFirst")->Busy(), nullptr);
  EXPECT_NEAR(Vec2::Distance(c->transform().position().xy(), board().slot("boxSecond")->transform().position().xy()), 0,
              1e-4f);
}

TEST_F(SharedBoard, TheCatapultBallIsReadyOnlyAfterItsMove) {
  OpenReady(1);
  Ball* ball = board().catapultBall();
  EXPECT_EQ(board().session().lauchingBall.get(), ball);
  EXPECT_NEAR(Vec2::Distance(ball->transform().position().xy(), BoardLayout::kCatapult.xy()), 0, 1e-4f);
  // Shooting it brings the next ball over, which is not ready while it moves.
  Ball* next = board().slot("boxSecond")->Busy();
  ASSERT_NE(board().Shoot({0, 2}), nullptr);
  ASSERT_TRUE(board().Landed(ball));
  // Stops as soon as the slot hands over the next ball, while it is still travelling; waiting for
  // Ready() would miss the moment when newBall is false.
  ASSERT_TRUE(board().host().RunUntil([&] { return board().catapultBall() == next; }, 3));
  EXPECT_FALSE(next->newBall);
  // The length of the move plus a small margin, after which the ball must be marked ready.
  board().host().RunFor(bouncer::kMoveSeconds + 0.05f);
  EXPECT_TRUE(next->newBall);
  EXPECT_EQ(next->sprite()->sortingOrder, 12);
}

TEST_F(SharedBoard, ATripleShotLaunchesThreeBallsForOneMove) {
  OpenReady(901);
  // The power is set before the ball is fetched and checked, because it changes the ball in the
  // catapult to an Extra item.
  board().session().SetPower(Powerups::TRIPLE);
  Ball* ball = board().catapultBall();
  ASSERT_EQ(ball->PowerUp(), Powerups::TRIPLE);
  ASSERT_EQ(ball->itemKind()->itemType, ItemTypes::Extra);
  const float moves = LevelData::LimitAmount();
  board().Aim({0.2f, 1}, 3);
  // The side paths are traced too.
  mainscript& s = board().session();
  // A side path may end on a ball or at the ceiling; either one shows that it was traced.
  EXPECT_TRUE(s.ballOnLine[1] || s.reverseMesh[1]);
  EXPECT_TRUE(s.ballOnLine[2] || s.reverseMesh[2]);
  std::vector<Square*> predicted;
  // Index k is the path number, matched later with each ball's num.
  for (int k = 0; k < 3; ++k) predicted.push_back(board().aimLine().PredictLanding(k));
  board().Release({0.2f, 1});
  EXPECT_EQ(s.ballsInFlight, 3);
  EXPECT_FLOAT_EQ(LevelData::LimitAmount(), moves - 1);
  std::vector<Ball*> flying;
  // The launched balls are children of the camera object, not of "-Ball", so the three in flight
  // are picked out there by setTarget.
  for (engine::GameObject* child : board().camera().gameObject().children()) {
    Ball* b = child->GetComponent<Ball>();
    if (b && b->setTarget) flying.push_back(b);
  }
  ASSERT_EQ(flying.size(), 3u);
  for (Ball* b : flying) EXPECT_EQ(b->PowerUp(), Powerups::TRIPLE);
  for (Ball* b : flying) ASSERT_TRUE(board().Landed(b));
  ASSERT_TRUE(board().Ready());
  std::vector<Square*> cells;
  for (Ball* b : flying) {
    Square* cell = board().CellUnder(*b);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->Busy(), b);
    EXPECT_EQ(std::count(cells.begin(), cells.end(), cell), 0) << "two balls in " << Describe(cell);
    cells.push_back(cell);
    // Each ball ends where its own path predicted, unless another ball of the shot took that cell.
    Square* own = predicted[static_cast<std::size_t>(b->num)];
    // Only a cell predicted by a single path can be demanded. With predictions A, B, A the ball
    // with num 1 must land in B, while the other two need only end in different cells.
    if (std::count(predicted.begin(), predicted.end(), own) == 1) {
      EXPECT_EQ(Describe(cell), Describe(own)) << b->num;
    }
  }
}

}  // namespace

namespace {

// After the stop ------------------------------------------------------------------------------------

TEST_F(SharedBoard, TheLandingOpensTheCellsAroundItForHalfASecond) {
  OpenReady(1);
  Ball* ball = board().Shoot({0, 2});
  ASSERT_NE(ball, nullptr);
  Ball* target = ball->targetBall.get();
  ASSERT_NE(target, nullptr);
  ASSERT_TRUE(board().Landed(ball));
  // Checked right after the landing, while the colliders around the target are still switched on.
  for (Square* sq : board().builder()->GetSquaresAround(target->square.get(), 1)) {
    EXPECT_TRUE(sq->boxCollider->enabled()) << sq->row << ", " << sq->col;
  }
  // A little over the half second, so the cells have been closed again. Row 0 is left out of the
  // count below because its colliders stay on, as the last check shows.
  board().host().RunFor(0.6f);
  int enabledBelowTop = 0;
  for (const auto& sq : board().builder()->squares)
    enabledBelowTop += sq->row > 0 && sq->boxCollider->enabled() ? 1 : 0;
  EXPECT_EQ(enabledBelowTop, 0);
  EXPECT_TRUE(board().builder()->GetSquare(0, 4)->boxCollider->enabled());
}

TEST_F(SharedBoard, TheLandingPushesItsNeighboursAwayAndBack) {
  OpenReady(1);
  Ball* ball = board().Shoot({0, 2});
  ASSERT_NE(ball, nullptr);
  Ball* target = ball->targetBall.get();
  // Taken from the cell and not from the ball, since the ball is what the push moves.
  const Vec2 home = target->square->transform().position().xy();
  ASSERT_TRUE(board().Landed(ball));
  // Two steps in, the push is under way: the target must be more than 0.02 from home and no
  // further than 0.15.
  board().host().Step(2);
  const Vec2 pushed = target->transform().position().xy();
  EXPECT_GT(Vec2::Distance(pushed, home), 0.02f);
  EXPECT_LE(Vec2::Distance(pushed, home), 0.15f + 1e-4f);
  // Pushed away from the ball that landed.
  EXPECT_GT(Vec2::Dot(pushed - home, home - ball->transform().position().xy()), 0);
  EXPECT_FALSE(board().session().animTable.empty());
  EXPECT_LE(board().session().animTable.size(), mainscript::kMaxAnimations);
  board().host().RunFor(0.5f);
  // Compared exactly: the animation has to put the ball back on its cell's centre, or small errors
  // would add up over many landings.
  EXPECT_EQ(target->transform().position().xy(), home);
  EXPECT_TRUE(board().session().animTable.empty());
}

TEST_F(SharedBoard, ALaunchRaisesOnThrewAndClearsTheSessionsPops) {
  OpenReady(1);
  int threw = 0;
  // The listener captures a local by reference and is registered outside the board, so it is
  // removed before the test ends.
  const int id = Ball::AddThrewListener([&threw] { ++threw; });
  // A ball that is not popping is put in the list by hand, so that the emptiness checked below can
  // only come from the launch.
  board().session().destroyingBalls.emplace_back(board().builder()->GetSquare(0, 0)->Busy());
  ASSERT_NE(board().Shoot({0, 2}), nullptr);
  Ball::RemoveThrewListener(id);
  EXPECT_EQ(threw, 1);
  EXPECT_TRUE(board().session().destroyingBalls.empty());
  EXPECT_EQ(board().session().newBall.get(), board().session().newBall2.get());
  EXPECT_NE(board().session().newBall.get(), nullptr);
}

TEST_F(SharedBoard, TheAfterStickHookReceivesTheStoppedBall) {
  OpenReady(1);
  Ball* received = nullptr;
  // Installed after opening, in place of the hook that normally ends the shot; that is why the
  // game is still blocked at the end.
  Ball::AfterStopBallHook() = [&received](Ball& b) { received = &b; };
  Ball* ball = board().Shoot({0, 2});
  ASSERT_TRUE(board().Landed(ball));
  board().host().Step(2);
  EXPECT_EQ(received, ball);
  // The session keeps the ball's game object here, not its Ball component.
  EXPECT_EQ(board().session().checkBall.get(), &ball->gameObject());
  // Without the stand-in nothing ends the shot.
  EXPECT_EQ(GameEvent::Status(), GameState::BlockedGame);
}

TEST_F(SharedBoard, BallsLeavingTheWorldAreRemoved) {
  OpenReady(1);
  // Aimed below the launcher: the ball that drops under the play field is gone and the shot ends.
  Ball* down = board().catapultBall();
  // StartBall is called directly because a tap below the shooting band fires nothing.
  down->StartBall(down->transform().position().xy() + Vec2{0.4f, -2.0f}, nullptr, false, true);
  // The Ref turns false when the ball is destroyed, which a plain pointer could not show.
  engine::Ref<Ball> handle = down;
  ASSERT_TRUE(board().host().RunUntil([&] { return !handle; }, 2));
  EXPECT_EQ(board().session().newBall2.get(), nullptr);
  ASSERT_TRUE(board().Ready());
  // Below -7 a launcher ball is destroyed whatever it does.
  Ball* low = board().slot("boxSecond")->Busy();
  low->gameObject().transform().SetPosition({0, -7.5f, 0});
  handle = low;
  board().host().Step(2);
  EXPECT_FALSE(handle);
}

TEST_F(SharedBoard, AFlightAboveTheWorldAttachesWhereItIs) {
  OpenReady(200);
  Ball* ball = board().catapultBall();
  const Vec2 top = board().builder()->GetSquare(0, 5)->transform().position().xy();
  // Guards the setup: the case relies on a level whose top row lies this high.
  ASSERT_GT(top.y, 8.0f);
  // As if it had passed every ball: above y = 10 and above the board's first ball, it stops.
  ball->StartBall({0.2f, 12}, nullptr, false, true);
  board().host().Step();
  // The body is placed just over y = 10 after the launch has taken effect, which spares the flight
  // from finding a way through the balls.
  ball->rb->SetPosition({0.2f, 10.2f});
  ASSERT_TRUE(board().Landed(ball));
  Square* cell = board().CellUnder(*ball);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->Busy(), ball);
}

TEST_F(SharedBoard, BoardBallsClearOfTheBordersSurviveTheBorderCheck) {
  // Level 1 fills both wall-side columns and the top row: none of them is within 0.1 of a border.
  OpenReady(1);
  // The count is compared before and after, so a single ball wrongly removed fails the test. The
  // step in between lets pending removals happen.
  const std::size_t balls = board().engine().Find("-Ball")->children().size();
  board().session().CheckBallsBorderCross();
  board().host().Step();
  EXPECT_EQ(board().engine().Find("-Ball")->children().size(), balls);
  // One pushed onto the line of the launcher band goes.
  Ball* ball = board().builder()->GetSquare(3, 5)->Busy();
  engine::Ref<Ball> handle = ball;
  // Exactly on the line, a distance of 0 and so well within the 0.1 at which the check removes a
  // ball.
  ball->gameObject().transform().SetPosition({0, BoardLayout::kGameOverY, 0});
  board().session().CheckBallsBorderCross();
  board().host().Step();
  EXPECT_FALSE(handle);
}

TEST_F(SharedBoard, TheAimBoostShowsOnTheReadyCatapult) {
  BoostVariables::AimBoost = true;
  OpenReady(1);
  engine::GameObject* effect = board().engine().Find("boxCatapult")->FindChild("aim_boost_effect");
  ASSERT_NE(effect, nullptr);
  EXPECT_TRUE(effect->activeSelf());
  ASSERT_NE(board().Shoot({0, 2}), nullptr);
  // The launch itself hides the effect; no step is needed in between.
  EXPECT_FALSE(effect->activeSelf());
}

TEST_F(SharedBoard, ClearingACellRemovesItsBall) {
  OpenReady(1);
  Square* cell = board().builder()->GetSquare(2, 2);
  engine::Ref<Ball> ball = cell->Busy();
  ASSERT_TRUE(ball);
  // The cell is empty and tagged "Mesh" at once, but the ball object goes only with the next step,
  // so its handle is checked after that.
  cell->destroy();
  EXPECT_EQ(cell->Busy(), nullptr);
  EXPECT_EQ(cell->gameObject().tag(), "Mesh");
  board().host().Step();
  EXPECT_FALSE(ball);
}

TEST_F(SharedBoard, TheSceneHoldsWhatTheRulesFindByName) {
  OpenReady(1);
  engine::Engine& e = board().engine();
  // These objects are looked up by string, so renaming one breaks the lookups without a compile
  // error.
  for (const char* name : {"Creator", "-Meshes", "-Ball", "TopBorder", "GameOverBorder", "LeftBorder", "RightBorder",
                           "boxCatapult", "boxSecond", "boxFirst", "Change", "DrawLine", "CanvasScore", "Main"}) {
    EXPECT_NE(e.Find(name), nullptr) << name;
  }
  for (const char* border : {"TopBorder", "GameOverBorder", "LeftBorder", "RightBorder"}) {
    EXPECT_EQ(e.Find(border)->layer(), engine::kLayerBorder) << border;
  }
  // The ceiling and the balls move with the cells.
  EXPECT_EQ(e.Find("TopBorder")->parent(), e.Find("-Meshes"));
  EXPECT_EQ(e.Find("-Ball")->parent(), e.Find("-Meshes"));
  // The static instances must point at the components of the scene just opened, not at those of an
  // earlier level.
  EXPECT_EQ(GameEvent::Instance.get(), e.Find("Main")->GetComponent<GameEvent>());
  EXPECT_EQ(creatorBall::Instance.get(), e.Find("Creator")->GetComponent<creatorBall>());
  // The ceiling is 0.4 above row 0: those balls hang from it, row 1 does not.
  const float ceiling = e.Find("TopBorder")->transform().position().y;
  EXPECT_NEAR(ceiling - board().builder()->GetSquare(0, 0)->transform().position().y, 0.4f, 1e-4f);
}

}  // namespace

namespace {

TEST_F(SharedBoard, TheInputBlockerWaitsForPoppingBallsToGo) {
  OpenReady(1);
  mainscript& s = board().session();
  // Set by hand to a state other than Playing, so the later change to Playing shows that the
  // blocker let go.
  GameEvent::SetStatus(GameState::WaitForPopup);
  Ball* popping = board().builder()->GetSquare(1, 1)->Busy();
  // The ball is only listed as popping. The blocker must hold for as long as this entry is alive
  // and not marked destroyed.
  s.destroyingBalls.emplace_back(popping);
  s.BlockGame(ItemColor::RED);
  EXPECT_TRUE(s.block);
  EXPECT_TRUE(s.blockCheckStarted);
  board().host().Step(5);
  EXPECT_EQ(GameEvent::Status(), GameState::WaitForPopup);
  // Marking the ball is enough to release the blocker: within two steps it empties the list,
  // clears both flags and returns the game to Playing.
  popping->SetDestroyed(true);
  board().host().Step(2);
  EXPECT_EQ(GameEvent::Status(), GameState::Playing);
  EXPECT_TRUE(s.destroyingBalls.empty());
  EXPECT_FALSE(s.block);
  EXPECT_FALSE(s.blockCheckStarted);
}

}  // namespace
