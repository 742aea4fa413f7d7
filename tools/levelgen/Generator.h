#pragma once
// Builds the 300 levels of the game: a table of hand-designed levels emitted as drawn, and a seeded
// procedural generator for the rest that follows the difficulty curve (assets/Levels/README.md).

#include <cstdint>
#include <map>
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

// What the bot's play-tests found, per level: the shots it needed to win (with moves to spare), and
// how many times a generated level was drawn anew because the bot could not win it at all.
struct Playtest {
  std::map<int, int> shots;
  std::map<int, int> redraws;
};

// Reads a play-test file: one "<level> shots <n>" or "<level> redraw <k>" a line, '#' starts a
// comment. nullopt (with the line and the reason in error) for anything else or a level outside
// 1 ... 300.
std::optional<Playtest> ReadPlaytest(std::string_view text, std::string& error);

// Moves a level gives beyond what the bot needed: 14 on level 1 falling to 3 on level 300, two more
// after every tenth level, one fewer on every 25th (never below 2).
int SpareMoves(int number);
// The fewest moves an early level gives whatever the bot needed, so first levels stay gentle for a
// person: 25 on level 1 falling to 10 on level 60, none from 61.
int IntroMoves(int number);

// Levels 1 ... 300, the same for the same seed on every machine. A level that failed its checks is
// returned as made; Problems() tells why. With a play-test, a level it measured gets the bot's shots
// plus SpareMoves (at least IntroMoves), and a redrawn level is drawn from another part of the seed's sequence.
std::vector<Level> MakeLevels(std::uint64_t seed, const Playtest* playtest = nullptr);

}  // namespace levelgen
