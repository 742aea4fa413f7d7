// Pictures of the play rules at work, written to the build's screens/play folder to be looked at: a
// pop with its floating scores, a falling cluster, and each clearing effect mid-way.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/game/play/PlayKit.h"

namespace {

using playtest::PlayBoard;

// Each test here opens a level, loads the launcher ball, shoots and waits up to five seconds for
// the moment worth a picture. It then runs a few more steps, so that the effect is under way, and
// saves a PNG into the folder set at build time. The assertions cover reaching that moment and
// writing the file; how the picture looks is left to the eye.
std::filesystem::path ScreenDir() {
  std::filesystem::path dir(FIZZ_SCREEN_DIR);
  std::filesystem::create_directories(dir);
  return dir;
}

bool Exists(boardtest::GameBoard& board, const char* name) { return board.engine().Find(name) != nullptr; }

TEST_F(PlayBoard, PictureOfAPopWithFloatingScores) {
  OpenReady(1);
  Load(ItemColor::BLUE);
  board().Shoot(CellPos(1, 4));
  // The shot ball scores 20 and the next one 30, so 50 means that two pops have been counted.
  ASSERT_TRUE(board().host().RunUntil([] { return mainscript::Score >= 50; }, 5));
  board().host().Step(3);
  EXPECT_TRUE(Exists(board(), "popupScore"));
  ASSERT_TRUE(board().host().Screenshot((ScreenDir() / "pop_scores.png").string()));
}

TEST_F(PlayBoard, PictureOfAFallingCluster) {
  OpenReady(2);
  Load(ItemColor::BLUE);
  board().Shoot(CellPos(1, 4));
  ASSERT_TRUE(board().host().RunUntil(
      [this] { return !board().engine().FindGameObjectsWithTag("Destroy").empty(); }, 5));
  board().host().Step(12);
  ASSERT_TRUE(board().host().Screenshot((ScreenDir() / "falling_cluster.png").string()));
}

// The name must differ from case to case, because it forms both the test name and the picture's
// file name; fire and triple wait for the same flameEffect.
struct EffectCase {
  const char* name;
  Powerups power;
  const char* effect;
};

class EffectPictures : public PlayBoard, public ::testing::WithParamInterface<EffectCase> {};

TEST_P(EffectPictures, MidWay) {
  const EffectCase& c = GetParam();
  OpenReady(7);
  LoadPower(c.power);
  board().Shoot(CellPos(5, 5));
  ASSERT_TRUE(board().host().RunUntil([&] { return Exists(board(), c.effect); }, 5));
  board().host().Step(6);
  ASSERT_TRUE(board().host().Screenshot((ScreenDir() / (std::string("effect_") + c.name + ".png")).string()));
}

INSTANTIATE_TEST_SUITE_P(Play, EffectPictures,
                         ::testing::Values(EffectCase{"fire", Powerups::FIRE, "flameEffect"},
                                           EffectCase{"triple", Powerups::TRIPLE, "flameEffect"},
                                           EffectCase{"grow", Powerups::GROW, "leafEffect"},
                                           EffectCase{"water", Powerups::WATER, "waterEffect"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
