// The end of a level through real shots: the win throws the moves left (and then whatever still
// waits) for the bonus table, the loss offers extra balls once the board has settled, and the
// timer after extra balls hands the board back.

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "tests/game/play/PlayKit.h"

namespace {

using playtest::PlayBoard;

class Outcome : public PlayBoard {
 protected:
  void TearDown() override {
    GameEvent::Links() = {};
    PlayBoard::TearDown();
  }
  // Frees both pets of the fixture (each shot pops a pet and the ball above it): the level is won.
  void FreeBothPets() {
    Load(ItemColor::RED);
    ShootAt(1, 2);
    ASSERT_TRUE(Settle());
    Load(ItemColor::BLUE);
    ShootAt(1, 7);
    ASSERT_TRUE(board().host().RunUntil([] { return GameEvent::Status() == GameState::WinProccess; }, 8));
    ASSERT_EQ(mainscript::Score, 120);
  }
  bool RunToWinMenu() {
    return board().host().RunUntil([] { return GameEvent::Status() == GameState::WinMenu; }, 20);
  }
};

TEST(WinBonusTable, RisesEveryThreeBalls) {
  const std::vector<std::pair<int, int>> table = {{1, 10}, {3, 10}, {4, 15}, {6, 15}, {7, 20}, {9, 20}, {10, 30}, {25, 30}};
  for (auto [c, bonus] : table) EXPECT_EQ(WinBonus(c), bonus) << "ball " << c;
}

TEST_F(Outcome, FourMovesLeftThrowFourLauncherBallsAndTheCountGoesOn) {
  int shown = 0;
  GameEvent::Links().ShowComplete = [&shown] { ++shown; };
  OpenReady(13);
  FreeBothPets();
  ASSERT_FLOAT_EQ(LevelData::LimitAmount(), 4);
  ASSERT_TRUE(RunToWinMenu());
  // Four moves, then the ball still waiting in the launcher: the fifth ball is worth 15 as well.
  EXPECT_EQ(GameEvent::Instance->winBonuses, (std::vector<int>{10, 10, 10, 15, 15}));
  EXPECT_FLOAT_EQ(LevelData::LimitAmount(), 0);
  // The board was empty: the bonus is all that was added.
  EXPECT_EQ(mainscript::Score, 180);
  EXPECT_EQ(shown, 1);
  EXPECT_TRUE(GameEvent::Instance->winStarted);
}

TEST_F(Outcome, AWinWithNoMovesLeftStillThrowsTheCatapultBall) {
  OpenReady(3);
  Load(ItemColor::RED);
  ShootAt(1, 2);
  ASSERT_TRUE(Settle());
  LevelData::SetLimitAmount(1);
  Load(ItemColor::BLUE);
  ShootAt(1, 7);
  ASSERT_TRUE(board().host().RunUntil([] { return GameEvent::Status() == GameState::WinProccess; }, 8));
  EXPECT_FLOAT_EQ(LevelData::LimitAmount(), 0);
  ASSERT_TRUE(RunToWinMenu());
  EXPECT_EQ(GameEvent::Instance->winBonuses, (std::vector<int>{10}));
  EXPECT_FLOAT_EQ(LevelData::LimitAmount(), 0);
  EXPECT_EQ(mainscript::Score, 130);
}

TEST_F(Outcome, TheWinStartsOnceAndResetsTheBoosts) {
  OpenReady(3);
  FreeBothPets();
  BoostVariables::AimBoost = true;
  GameEvent::SetStatus(GameState::Playing);
  GameEvent::SetStatus(GameState::WinProccess);
  EXPECT_FALSE(BoostVariables::AimBoost);
  ASSERT_TRUE(RunToWinMenu());
  // A second start would have thrown the launcher twice over.
  EXPECT_EQ(GameEvent::Instance->winBonuses, (std::vector<int>{10, 10, 10, 15}));
}

TEST_F(Outcome, SpentMovesOfferExtraBallsAndBoughtOnesPlayOn) {
  int offers = 0;
  GameEvent::Links().ShowExtraBalls = [&offers] { ++offers; };
  OpenReady(4);
  LevelData::SetLimitAmount(1);
  Load(ItemColor::BLUE);
  ShootAt(1, 4);
  ASSERT_TRUE(board().host().RunUntil([] { return GameEvent::Status() == GameState::OutOfMoves; }, 8));
  EXPECT_EQ(offers, 0);
  ASSERT_TRUE(board().host().RunUntil([] { return GameEvent::Status() == GameState::PreFailed; }, 1));
  EXPECT_EQ(offers, 1);
  // The offer stays up while the player reads it; the loss may start again once it has ended.
  ASSERT_TRUE(board().host().RunUntil([] { return GameEvent::Instance->isFail; }, 2));
  EXPECT_EQ(GameEvent::Status(), GameState::PreFailed);

  // What the offer does once paid: more moves, then the board back 1 s later.
  LevelData::SetLimitAmount(LevelData::LimitAmount() + 5);
  GameEvent::SetStatus(GameState::WaitAfterClose);
  board().host().RunFor(0.9f);
  EXPECT_EQ(GameEvent::Status(), GameState::WaitAfterClose);
  board().host().RunFor(0.2f);
  EXPECT_EQ(GameEvent::Status(), GameState::Playing);

  // Spent again: the loss runs again and offers again.
  LevelData::SetLimitAmount(0);
  ASSERT_TRUE(board().host().RunUntil([] { return GameEvent::Status() == GameState::PreFailed; }, 3));
  EXPECT_EQ(offers, 2);
}

TEST_F(Outcome, TwoTimersAfterCloseBothEndInPlaying) {
  OpenReady(4);
  GameEvent::SetStatus(GameState::WaitAfterClose);
  board().host().RunFor(0.5f);
  GameEvent::SetStatus(GameState::WaitAfterClose);
  board().host().RunFor(0.6f);
  EXPECT_EQ(GameEvent::Status(), GameState::Playing);
  GameEvent::SetStatus(GameState::BlockedGame);
  board().host().RunFor(0.5f);
  // The second timer ends now and hands the board back once more.
  EXPECT_EQ(GameEvent::Status(), GameState::Playing);
}

// A shipped level won at once: first its board falls into the pots, then the moves left fly off the
// launcher one by one, each popping for its bonus. Pictures of both, to be looked at.
TEST_F(Outcome, PicturesOfAWinOnAShippedBoard) {
  ASSERT_TRUE(board().Open(12));
  ASSERT_TRUE(board().Ready());
  const std::filesystem::path dir(FIZZ_SCREEN_DIR);
  std::filesystem::create_directories(dir);
  GameEvent::SetStatus(GameState::WinProccess);
  board().host().RunFor(2.3f);
  EXPECT_FALSE(board().engine().FindGameObjectsWithTag("Destroy").empty());
  ASSERT_TRUE(board().host().Screenshot((dir / "win_falling.png").string()));
  ASSERT_TRUE(board().host().RunUntil([] { return GameEvent::Instance->winBonuses.size() >= 3; }, 10));
  board().host().RunFor(0.25f);
  ASSERT_TRUE(board().host().Screenshot((dir / "win_throws.png").string()));
  ASSERT_TRUE(RunToWinMenu());
  EXPECT_FLOAT_EQ(LevelData::LimitAmount(), 0);
}

}  // namespace
