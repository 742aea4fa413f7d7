// The launcher swap through real taps on the swap arrows ("Change"): two balls change places, three
// rotate with the extra-ball boost, and a swap that is not allowed leaves the launcher as it was.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/render/SpriteRenderer.h"
#include "game/play/BoostVariables.h"
#include "game/play/LauncherSwap.h"
#include "tests/game/play/PlayKit.h"

namespace {

using playtest::PlayBoard;

class LauncherSwap : public PlayBoard {
 protected:
  void SetUp() override {
    PlayBoard::SetUp();
    InstallLauncherSwap();
  }

  Square* Slot(const char* name) { return board().slot(name); }
  Ball* In(const char* name) {
    Square* s = Slot(name);
    return s ? s->Busy() : nullptr;
  }
  static int Order(Ball* b) { return b->sprite()->sortingOrder; }
  engine::Vec3 Pos(Ball* b) { return b->transform().position(); }
  engine::Vec3 SlotPos(const char* name) { return Slot(name)->transform().position(); }

  // A real tap on the swap arrows, then the frames of the tap.
  void TapChange() {
    engine::GameObject* change = board().engine().Find("Change");
    ASSERT_NE(change, nullptr);
    board().host().TapWorld(change->transform().position());
    board().host().Step(3);
  }
  // Opens the level and waits until every slot in use holds a ball at rest.
  void OpenFull(int level, bool third) {
    OpenReady(level);
    ASSERT_TRUE(board().host().RunUntil([&] { return In("boxSecond") && (!third || In("boxFirst")); }, 3));
    board().host().RunFor(0.4f);
    ASSERT_TRUE(board().Ready());
  }
  // Runs past the swap's moves and checks the ball sits on its slot.
  void ExpectAt(Ball* b, const char* slot) {
    EXPECT_EQ(In(slot), b) << slot;
    EXPECT_NEAR(Pos(b).x, SlotPos(slot).x, 1e-3f) << slot;
    EXPECT_NEAR(Pos(b).y, SlotPos(slot).y, 1e-3f) << slot;
  }
};

TEST_F(LauncherSwap, TheTapOnChangeRotatesThreeBallsWithTheExtraBallBoost) {
  BoostVariables::ExtraSwitchBallsBoost = true;
  OpenFull(1, true);
  Ball* a = In("boxCatapult");
  Ball* b = In("boxSecond");
  Ball* c = In("boxFirst");
  ASSERT_TRUE(a && b && c);
  const int orderA = Order(a), orderB = Order(b), orderC = Order(c);
  EXPECT_GT(orderA, orderB);

  TapChange();
  // Mid-way: the slots already hold their new balls, nothing refills, the new shooting ball is not
  // ready yet.
  EXPECT_TRUE(Square::waitForAnim);
  EXPECT_EQ(board().session().lauchingBall.get(), b);
  EXPECT_FALSE(b->newBall);
  EXPECT_FALSE(a->newBall);
  EXPECT_EQ(Order(b), orderA);
  EXPECT_EQ(Order(c), orderB);
  EXPECT_EQ(Order(a), orderC);
  board().host().RunFor(0.35f);
  ExpectAt(b, "boxCatapult");
  ExpectAt(c, "boxSecond");
  ExpectAt(a, "boxFirst");
  EXPECT_TRUE(b->newBall);
  EXPECT_FALSE(Square::waitForAnim);
  EXPECT_EQ(LevelData::LimitAmount(), 20);  // a swap costs no move

  TapChange();
  board().host().RunFor(0.35f);
  ExpectAt(c, "boxCatapult");
  ExpectAt(a, "boxSecond");
  ExpectAt(b, "boxFirst");
  EXPECT_TRUE(c->newBall);
}

TEST_F(LauncherSwap, WithoutTheBoostTheTwoFrontBallsChangePlaces) {
  OpenFull(1, false);
  Ball* a = In("boxCatapult");
  Ball* b = In("boxSecond");
  ASSERT_TRUE(a && b);
  const int orderA = Order(a), orderB = Order(b);
  EXPECT_EQ(In("boxFirst"), nullptr);

  TapChange();
  EXPECT_EQ(Order(b), orderA);
  EXPECT_EQ(Order(a), orderB);
  board().host().RunFor(0.35f);
  ExpectAt(b, "boxCatapult");
  ExpectAt(a, "boxSecond");
  EXPECT_EQ(In("boxFirst"), nullptr);
  EXPECT_TRUE(b->newBall);
  EXPECT_FALSE(a->newBall);

  // The swapped-in ball is the one that flies.
  Ball* shot = board().Shoot(CellPos(4, 5));
  EXPECT_EQ(shot, b);
}

TEST_F(LauncherSwap, OnAPhoneTheTouchThatBeginsOnTheArrowsSwaps) {
  SetBoardUsesTouches(true);
  OpenFull(1, false);
  Ball* a = In("boxCatapult");
  Ball* b = In("boxSecond");
  ASSERT_TRUE(a && b);
  TapChange();
  board().host().RunFor(0.35f);
  ExpectAt(b, "boxCatapult");
  ExpectAt(a, "boxSecond");
  EXPECT_FALSE(a->launched);
}

// The frame after a shot has settled may find the catapult empty: a swap then must not pause the
// refill, or the launcher would stay empty.
TEST_F(LauncherSwap, ASwapWithAnEmptyCatapultLeavesTheRefillRunning) {
  OpenFull(1, false);
  Square* catapult = Slot("boxCatapult");
  board().engine().Destroy(&catapult->Busy()->gameObject());
  catapult->SetBusy(nullptr);
  Ball* b = In("boxSecond");
  board().session().ChangeBoost();
  EXPECT_FALSE(Square::waitForAnim);
  board().host().RunFor(0.4f);
  EXPECT_EQ(In("boxCatapult"), b);
  EXPECT_TRUE(b->newBall);
}

struct RefusedCase {
  const char* name;
  std::function<void(boardtest::GameBoard&)> arrange;
  // The tap lands on the arrows (false: beside the launcher, away from them).
  bool onChange = true;
};

class RefusedSwap : public LauncherSwap, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedSwap, LeavesTheLauncherAsItWas) {
  OpenFull(1, false);
  GetParam().arrange(board());
  board().host().Step();
  Ball* a = In("boxCatapult");
  Ball* b = In("boxSecond");
  ASSERT_NE(a, nullptr);
  const int orderA = Order(a);
  const engine::Vec3 at = Pos(a);

  if (GetParam().onChange) {
    TapChange();
  } else {
    board().host().TapWorld(SlotPos("boxCatapult") + engine::Vec3{2.2f, 0, 0});
    board().host().Step(3);
  }
  EXPECT_FALSE(Square::waitForAnim);
  board().host().RunFor(0.35f);
  EXPECT_EQ(In("boxCatapult"), a);
  EXPECT_EQ(In("boxSecond"), b);
  EXPECT_EQ(Order(a), orderA);
  EXPECT_NEAR(Pos(a).x, at.x, 1e-4f);
  EXPECT_NEAR(Pos(a).y, at.y, 1e-4f);
  EXPECT_TRUE(a->newBall);
}

INSTANTIATE_TEST_SUITE_P(
    Play, RefusedSwap,
    ::testing::Values(RefusedCase{"PowerUpBall",
                                  [](boardtest::GameBoard& t) { t.catapultBall()->SetPower(Powerups::FIRE); }},
                      RefusedCase{"EmptySecondSlot",
                                  [](boardtest::GameBoard& t) {
                                    // With one move left the second slot is not refilled.
                                    LevelData::SetLimitAmount(1);
                                    Square* second = t.slot("boxSecond");
                                    t.engine().Destroy(&second->Busy()->gameObject());
                                    second->SetBusy(nullptr);
                                  }},
                      RefusedCase{"NotPlaying", [](boardtest::GameBoard&) { GameEvent::SetStatus(GameState::Pause); }},
                      RefusedCase{"TapBesideTheArrows", [](boardtest::GameBoard&) {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
