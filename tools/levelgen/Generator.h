#pragma once
// Builds the 300 levels of the game: a table of hand-designed levels emitted as drawn, and a seeded
// procedural generator for the rest that follows the difficulty curve (assets/Levels/README.md).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/levelgen/LevelGrid.h"

namespace levelgen {

inline constexpr int kLevelCount = 300;

// A level drawn by hand. Legend: '.' empty; b g r v y o plain blue, green, red, violet, yellow, orange;
// B G R V Y O the pets of those colours; '?' random colour; f l w t the FIRE, GROW (leaf), WATER and
// TRIPLE power-ups; 1 ... 6 a one-hit shell over blue ... orange; 's' a one-hit shell over a random
// colour; 'S' a two-hit shell; '#' unbreakable; '*' light; '~' cloud.
struct HandLevel {
  int number;
  int moves;
  std::string_view shape;
  std::vector<std::string_view> rows;
};

const std::vector<HandLevel>& HandLevels();

// The grid of a hand-drawn level; nullopt (with the reason in error) for an unknown character or a row
// that is not 11 cells wide.
std::optional<Grid> ParseDrawing(const std::vector<std::string_view>& rows, std::string& error);

// Star thresholds sized from the points the level's balls can give.
std::array<int, 3> StarThresholds(const Grid& grid);

// Levels 1 ... 300, the same for the same seed on every machine. A level that failed its checks is
// returned as made; Problems() tells why.
std::vector<Level> MakeLevels(std::uint64_t seed);

}  // namespace levelgen
