// Each power clears exactly its cells: FIRE the two rings around the landing cell, TRIPLE the first
// ring, GROW a column, WATER a row. Unbreakable balls survive all but the water.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/game/play/PlayKit.h"

namespace {

using playtest::PlayBoard;
using Cell = std::pair<int, int>;

struct PowerCase {
  const char* name;
  Powerups power;
};

class Powers : public PlayBoard, public ::testing::WithParamInterface<PowerCase> {};

TEST_P(Powers, ClearExactlyTheirCells) {
  const PowerCase& c = GetParam();
  OpenReady(7);
  std::map<Cell, engine::Ref<Ball>> before;
  for (int r = 0; r < 6; ++r) {
    for (int col = 0; col < 11; ++col) before[{r, col}] = At(r, col);
  }
  LoadPower(c.power);
  board().Aim(CellPos(5, 5), 3);
  Ball* aimed = board().session().ballOnLine[0].get();
  ASSERT_NE(aimed, nullptr);
  ASSERT_TRUE(aimed->square);
  const Cell aimedCell{aimed->square->row, aimed->square->col};
  engine::Ref<Ball> shot = board().catapultBall();
  board().Release(CellPos(5, 5));
  // GROW and WATER use their ball up the moment it lands.
  Square* landing = nullptr;
  ASSERT_TRUE(board().host().RunUntil(
      [&] {
        if (shot && !shot->Destroyed() && !shot->setTarget && shot->gameObject().layer() == engine::kLayerBall) {
          landing = board().CellUnder(*shot);
        }
        return !shot || shot->Destroyed() || landing;
      },
      5));
  ASSERT_TRUE(Settle(10));
  const Cell land = landing ? Cell{landing->row, landing->col} : Cell{-1, -1};

  std::set<Cell> area;
  switch (c.power) {
    case Powerups::FIRE:
    case Powerups::TRIPLE:
      ASSERT_NE(landing, nullptr);
      for (Square* sq : board().builder()->GetSquaresAround(landing, c.power == Powerups::FIRE ? 2 : 1)) {
        area.insert({sq->row, sq->col});
      }
      break;
    case Powerups::GROW:
      for (int r = aimedCell.first; r >= aimedCell.first - 6; --r) area.insert({r, aimedCell.second});
      break;
    case Powerups::WATER:
      for (int col = 0; col < 11; ++col) area.insert({aimedCell.first, col});
      break;
    case Powerups::NONE:
      break;
  }
  for (const auto& [cell, ref] : before) {
    if (!ref) continue;
    const bool steel = ref->itemKind()->color == ItemColor::Unbreakable;
    const bool shouldGo = area.count(cell) && (!steel || c.power == Powerups::WATER);
    const bool gone = !ref || ref->Destroyed() || ref->falling;
    EXPECT_EQ(gone, shouldGo) << c.name << " cell (" << cell.first << ", " << cell.second << ") landing ("
                              << land.first << ", " << land.second << ")";
  }
  EXPECT_TRUE(!shot || shot->Destroyed()) << "the power ball is used up";
}

INSTANTIATE_TEST_SUITE_P(Play, Powers,
                         ::testing::Values(PowerCase{"fire", Powerups::FIRE}, PowerCase{"triple", Powerups::TRIPLE},
                                           PowerCase{"grow", Powerups::GROW}, PowerCase{"water", Powerups::WATER}),
                         [](const auto& info) { return std::string(info.param.name); });

// A power ball cut off from the ceiling falls; one that misses every pot is removed below the world.
// It fires nothing there: not at the cell it hung in, whose neighbours the player never hit.
class FallenPowers : public PlayBoard, public ::testing::WithParamInterface<PowerCase> {};

TEST_P(FallenPowers, APowerBallThatFallsPastThePotsClearsNothing) {
  const PowerCase& c = GetParam();
  OpenReady(14);
  engine::Ref<Ball> power = At(1, 5);
  ASSERT_TRUE(power);
  power->SetPower(c.power);
  ASSERT_EQ(power->itemKind()->powerUp, c.power);
  // What the power would clear from (1, 5): FIRE reaches (0, 7), WATER sweeps row 1 to (1, 10).
  const std::vector<engine::Ref<Ball>> witnesses = {At(0, 7), At(0, 8), At(1, 10), At(0, 10)};
  for (const auto& w : witnesses) ASSERT_TRUE(w);
  // The pots are out of the way: the ball falls past where they stand.
  for (int i = 0; i < 5; ++i) {
    engine::GameObject* pot = board().engine().Find("Pot" + std::to_string(i));
    ASSERT_NE(pot, nullptr);
    pot->SetActive(false);
  }
  Load(ItemColor::BLUE);
  // Beside the blue pair, not touching the power ball: the pair pops with the shot.
  ShootAt(0, 3);
  bool fell = false;
  ASSERT_TRUE(board().host().RunUntil(
      [&] {
        if (power && power->falling) fell = true;
        return !power && Settled();
      },
      10));
  EXPECT_TRUE(fell) << "the power ball was cut off and fell";
  EXPECT_EQ(At(0, 4), nullptr);
  EXPECT_EQ(At(0, 5), nullptr);
  const char* places[] = {"(0, 7)", "(0, 8)", "(1, 10)", "(0, 10)"};
  for (std::size_t i = 0; i < witnesses.size(); ++i) {
    EXPECT_TRUE(witnesses[i] && !witnesses[i]->Destroyed()) << c.name << ": the ball at " << places[i] << " is gone";
  }
  // The three blues and nothing else.
  EXPECT_EQ(mainscript::Score, 20 + 30 + 40) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Play, FallenPowers,
                         ::testing::Values(PowerCase{"fire", Powerups::FIRE}, PowerCase{"water", Powerups::WATER}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
