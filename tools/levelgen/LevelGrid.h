#pragma once
// The generator's view of a level: a grid of item-table codes (assets/data/items.json) on the board's
// offset rows, plus the numbers a level file declares. The codes here must match the item table; the
// content test of test_game_board checks that they do.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace levelgen {

inline constexpr int kColumns = 11;
inline constexpr int kMaxRows = 70;
inline constexpr int kColourCount = 6;  // BLUE, GREEN, RED, VIOLET, YELLOW, ORANGE

// Item-table codes.
namespace code {
inline constexpr int kEmpty = 0;
inline constexpr int kBallFirst = 1;  // + colour: plain ball
inline constexpr int kPetFirst = 7;   // + colour: pet
inline constexpr int kRandom = 13;    // random-colour plain ball
inline constexpr int kFire = 14;
inline constexpr int kGrow = 15;
inline constexpr int kWater = 16;
inline constexpr int kTriple = 17;
inline constexpr int kShellFirst = 18;   // + colour: one-hit shell over a ball of that colour
inline constexpr int kShellRandom = 24;  // one-hit shell over a random-colour ball
inline constexpr int kShellTwoHit = 25;  // opens into kShellRandom
inline constexpr int kSteel = 26;        // unbreakable
inline constexpr int kLight = 27;
inline constexpr int kCloud = 28;
inline constexpr int kCount = 29;
}  // namespace code

inline int Ball(int colour) { return code::kBallFirst + colour; }
inline int Pet(int colour) { return code::kPetFirst + colour; }
inline int Shell(int colour) { return code::kShellFirst + colour; }
inline bool IsBall(int c) { return c >= code::kBallFirst && c < code::kBallFirst + kColourCount; }
inline bool IsPet(int c) { return c >= code::kPetFirst && c < code::kPetFirst + kColourCount; }
inline bool IsColourShell(int c) { return c >= code::kShellFirst && c < code::kShellFirst + kColourCount; }
inline bool IsPowerUp(int c) { return c >= code::kFire && c <= code::kTriple; }
// Colour 0 ... 5 of a plain ball or pet; -1 for every other code.
int FixedColour(int c);

using Row = std::array<int, kColumns>;

struct Cell {
  int row;
  int col;
};

struct Grid {
  std::vector<Row> rows;

  int Rows() const { return static_cast<int>(rows.size()); }
  bool Inside(int r, int c) const { return r >= 0 && r < Rows() && c >= 0 && c < kColumns; }
  int& At(int r, int c) { return rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]; }
  int At(int r, int c) const { return rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]; }
  // The up to six touching cells inside the grid (odd rows are shifted right by half a cell).
  std::vector<Cell> Neighbours(int r, int c) const;
  // Drops empty rows at the bottom.
  void TrimBottom();
};

// What a level file declares besides its grid.
struct Level {
  int number = 0;
  Grid grid;
  int moves = 0;
  int colourLimit = 0;
  std::array<int, 3> stars{};
  std::string shape;  // for the curve report only
  std::string error;  // why the level could not be made; empty when it was
};

// Empties every ball that is not connected to row 0 through touching balls (it would fall at once).
void DropLooseBalls(Grid& grid);
// True when every ball hangs from row 0.
bool AllHang(const Grid& grid);
// Pets that cannot be reached from the open space below the grid without passing an unbreakable ball.
std::vector<Cell> SealedPets(const Grid& grid);
int CountPets(const Grid& grid);
// Distinct fixed colours (plain balls and pets) of the grid.
int CountFixedColours(const Grid& grid);
// Every problem that makes the level unfit to ship; empty when it is playable.
std::vector<std::string> Problems(const Level& level);
// Names of the special balls the grid holds, in a fixed order ("fire", "shell", "unbreakable" ...).
std::vector<std::string> MechanicsIn(const Grid& grid);
// The level in the game's level file format.
std::string LevelText(const Level& level);

}  // namespace levelgen
