#pragma once
// The board test kit with the play rules on: fixture levels of tests/fixtures/levels/play, a launcher
// ball of a chosen colour, a shot at a cell and a wait for the board to settle.

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "engine/core/GameObject.h"
#include "game/board/Ball.h"
#include "game/board/LevelData.h"
#include "game/board/Square.h"
#include "game/board/creatorBall.h"
#include "game/play/BoostVariables.h"
#include "game/play/GameEvent.h"
#include "game/play/mainscript.h"
#include "tests/game/board/GameBoardKit.h"

namespace playtest {

inline std::filesystem::path PlayFixtures() { return boardtest::SourceDir() / "tests" / "fixtures" / "levels" / "play"; }

class PlayBoard : public ::testing::Test {
 protected:
  void SetUp() override {
    board_ = &boardtest::Shared();
    mainscript::InstallPlayRules();
  }
  void TearDown() override {
    mainscript::RemovePlayRules();
    // Boost flags outlive a level; a test that bought one must not hand it to the next.
    BoostVariables::ResetBoosts();
  }

  boardtest::GameBoard& board() { return *board_; }
  void OpenReady(int level) {
    ASSERT_TRUE(board().Open(level, PlayFixtures()));
    ASSERT_TRUE(board().Ready());
  }
  Ball* At(int row, int col) {
    Square* sq = board().builder()->GetSquare(row, col);
    return sq ? sq->Busy() : nullptr;
  }
  engine::Vec2 CellPos(int row, int col) {
    return board().builder()->GetSquare(row, col)->transform().position().xy();
  }
  // The catapult ball takes the plain row of that colour.
  void Load(ItemColor colour) {
    Ball* b = board().catapultBall();
    ASSERT_NE(b, nullptr);
    b->SetItemKind(board().builder()->GetItemKindByColor(colour));
  }
  void LoadPower(Powerups power) {
    Ball* b = board().catapultBall();
    ASSERT_NE(b, nullptr);
    b->SetPower(power);
  }
  // Shoots at the centre of cell (row, col) and runs until the ball has landed.
  Ball* ShootAt(int row, int col) {
    Ball* shot = board().Shoot(CellPos(row, col));
    EXPECT_NE(shot, nullptr);
    if (shot) {
      EXPECT_TRUE(board().Landed(shot));
    }
    return shot;
  }
  // Runs until the shot has been resolved and the launcher is ready again (or the level ended).
  bool Settle(float timeout = 8) {
    return board().host().RunUntil([this] { return Settled(); }, timeout);
  }
  // The shot has been resolved and the launcher is ready again, or the level ended.
  bool Settled() {
    const GameState st = GameEvent::Status();
    if (st == GameState::WinProccess || st == GameState::OutOfMoves) return true;
    Ball* b = board().catapultBall();
    return st == GameState::Playing && !board().session().block && b && b->newBall &&
           board().session().destroyingBalls.empty() && !board().builder()->levelMoving;
  }
  int CountBalls(ItemColor colour) {
    int n = 0;
    for (engine::GameObject* o : board().engine().FindGameObjectsWithTag("Ball")) {
      Ball* b = o->GetComponent<Ball>();
      if (b && !b->Destroyed() && b->itemKind() && b->itemKind()->color == colour &&
          o->layer() == engine::kLayerBall)
        ++n;
    }
    return n;
  }

  boardtest::GameBoard* board_ = nullptr;
};

}  // namespace playtest
