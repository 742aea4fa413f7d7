/*
 * Checks level grids against the rules a playable level must keep and writes levels out as text.
 * Two breadth-first searches over Neighbours carry the structural rules: one spreads down from the
 * top row to find what hangs, the other up from the last row to find what shots can reach.
 * Problems combines both with the counts into messages, while LevelText writes whatever it is
 * given, so bad levels have to be caught before it. DropLooseBalls and TrimBottom change the grid;
 * the other functions only read it.
 */
#include "tools/levelgen/LevelGrid.h"

#include <deque>
#include <set>

namespace levelgen {

// A ball and a pet of the same colour give the same index, which holds only while both code ranges
// list the colours in the same order. Any other code gives -1.
int FixedColour(int c) {
  if (IsBall(c)) return c - code::kBallFirst;
  if (IsPet(c)) return c - code::kPetFirst;
  return -1;
}

// Cell (2, 0) has shift -1, so its candidates in row 1 are columns -1 and 0; Inside drops the
// first, and edge cells end up with fewer than six neighbours.
std::vector<Cell> Grid::Neighbours(int r, int c) const {
  // Even rows touch columns c - 1 and c of the rows above and below; odd rows c and c + 1.
  const int shift = (r % 2 == 0) ? -1 : 0;
  const Cell candidates[] = {
      {r, c - 1}, {r, c + 1}, {r - 1, c + shift}, {r - 1, c + shift + 1}, {r + 1, c + shift}, {r + 1, c + shift + 1}};
  std::vector<Cell> out;
  for (const Cell& n : candidates) {
    if (Inside(n.row, n.col)) out.push_back(n);
  }
  return out;
}

// Stops at the lowest row that holds anything, so empty rows higher up stay; a wholly empty grid
// ends with no rows.
void Grid::TrimBottom() {
  while (!rows.empty()) {
    bool empty = true;
    for (int v : rows.back()) empty = empty && v == code::kEmpty;
    if (!empty) break;
    rows.pop_back();
  }
}

namespace {

// Marks the cells joined to the top row through non-empty cells. Empty cells stay false, so
// callers must tell them from loose balls themselves.
std::vector<std::vector<bool>> HangingCells(const Grid& grid) {
  std::vector<std::vector<bool>> seen(static_cast<std::size_t>(grid.Rows()), std::vector<bool>(kColumns, false));
  std::deque<Cell> queue;
  for (int c = 0; c < kColumns && grid.Rows() > 0; ++c) {
    if (grid.At(0, c) != code::kEmpty) {
      seen[0][static_cast<std::size_t>(c)] = true;
      queue.push_back({0, c});
    }
  }
  while (!queue.empty()) {
    const Cell cell = queue.front();
    queue.pop_front();
    for (const Cell& n : grid.Neighbours(cell.row, cell.col)) {
      // vector<bool> hands out a proxy, not a bool&; auto&& binds to it, so setting mark writes
      // into seen.
      auto&& mark = seen[static_cast<std::size_t>(n.row)][static_cast<std::size_t>(n.col)];
      if (mark || grid.At(n.row, n.col) == code::kEmpty) continue;
      // Marking before queueing keeps a cell with several neighbours from being queued twice.
      mark = true;
      queue.push_back(n);
    }
  }
  return seen;
}

}  // namespace

void DropLooseBalls(Grid& grid) {
  // The whole mask is taken before any cell is cleared; the trim comes last because dropping balls
  // can empty the bottom rows.
  const auto hanging = HangingCells(grid);
  for (int r = 0; r < grid.Rows(); ++r) {
    for (int c = 0; c < kColumns; ++c) {
      if (!hanging[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]) grid.At(r, c) = code::kEmpty;
    }
  }
  grid.TrimBottom();
}

bool AllHang(const Grid& grid) {
  const auto hanging = HangingCells(grid);
  for (int r = 0; r < grid.Rows(); ++r) {
    for (int c = 0; c < kColumns; ++c) {
      if (grid.At(r, c) != code::kEmpty && !hanging[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]) {
        return false;
      }
    }
  }
  return true;
}

std::vector<Cell> SealedPets(const Grid& grid) {
  // Shots come from below: everything but an unbreakable ball can be cleared out of the way.
  std::vector<std::vector<bool>> open(static_cast<std::size_t>(grid.Rows()), std::vector<bool>(kColumns, false));
  std::deque<Cell> queue;
  const int last = grid.Rows() - 1;
  // With no rows, last is -1 and the loop never runs, so the result is empty.
  for (int c = 0; c < kColumns && last >= 0; ++c) {
    if (grid.At(last, c) != code::kSteel) {
      open[static_cast<std::size_t>(last)][static_cast<std::size_t>(c)] = true;
      queue.push_back({last, c});
    }
  }
  while (!queue.empty()) {
    const Cell cell = queue.front();
    queue.pop_front();
    for (const Cell& n : grid.Neighbours(cell.row, cell.col)) {
      auto&& mark = open[static_cast<std::size_t>(n.row)][static_cast<std::size_t>(n.col)];
      // Empty cells pass the search on too. In level 51 it climbs through the gaps of the steel
      // bar at columns 2, 6 and 10, then spreads sideways to the pets above.
      if (mark || grid.At(n.row, n.col) == code::kSteel) continue;
      mark = true;
      queue.push_back(n);
    }
  }
  std::vector<Cell> sealed;
  for (int r = 0; r < grid.Rows(); ++r) {
    for (int c = 0; c < kColumns; ++c) {
      if (IsPet(grid.At(r, c)) && !open[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]) {
        sealed.push_back({r, c});
      }
    }
  }
  return sealed;
}

int CountPets(const Grid& grid) {
  int pets = 0;
  for (const Row& row : grid.rows) {
    for (int v : row) pets += IsPet(v) ? 1 : 0;
  }
  return pets;
}

// Blue balls and blue pets together count as one colour; codes without a fixed colour add nothing.
int CountFixedColours(const Grid& grid) {
  std::set<int> colours;
  for (const Row& row : grid.rows) {
    for (int v : row) {
      if (FixedColour(v) >= 0) colours.insert(FixedColour(v));
    }
  }
  return static_cast<int>(colours.size());
}

// Collects every failure instead of stopping at the first; an empty result means the level passed.
std::vector<std::string> Problems(const Level& level) {
  std::vector<std::string> problems;
  if (!level.error.empty()) problems.push_back(level.error);
  const Grid& grid = level.grid;
  if (grid.Rows() < 1 || grid.Rows() > kMaxRows) problems.push_back("row count " + std::to_string(grid.Rows()));
  for (const Row& row : grid.rows) {
    for (int v : row) {
      if (v < 0 || v >= code::kCount) problems.push_back("code " + std::to_string(v));
    }
  }
  if (CountPets(grid) < 1) problems.push_back("no pet");
  if (!AllHang(grid)) problems.push_back("balls not hanging from the top row");
  if (!SealedPets(grid).empty()) problems.push_back("pet sealed behind unbreakable balls");
  // The limit must match the grid exactly and be at least 2: three colours under a limit of 4
  // fail, and so does one colour under a limit of 1.
  if (CountFixedColours(grid) != level.colourLimit || level.colourLimit < 2) {
    problems.push_back("colour limit " + std::to_string(level.colourLimit) + " for " +
                       std::to_string(CountFixedColours(grid)) + " colours");
  }
  if (level.moves < 1) problems.push_back("no moves");
  // Equal neighbouring thresholds fail as well, and the first must be above zero.
  if (!(0 < level.stars[0] && level.stars[0] < level.stars[1] && level.stars[1] < level.stars[2])) {
    problems.push_back("star thresholds not rising");
  }
  return problems;
}

std::vector<std::string> MechanicsIn(const Grid& grid) {
  // The result follows the order of this table, with each name at most once however many cells
  // match.
  const std::pair<const char*, bool (*)(int)> kinds[] = {
      {"random", [](int v) { return v == code::kRandom; }},
      {"fire", [](int v) { return v == code::kFire; }},
      {"triple", [](int v) { return v == code::kTriple; }},
      {"grow", [](int v) { return v == code::kGrow; }},
      {"water", [](int v) { return v == code::kWater; }},
      {"shell", [](int v) { return IsColourShell(v); }},
      {"shell-random", [](int v) { return v == code::kShellRandom; }},
      {"shell-2", [](int v) { return v == code::kShellTwoHit; }},
      {"unbreakable", [](int v) { return v == code::kSteel; }},
      {"light", [](int v) { return v == code::kLight; }},
      {"cloud", [](int v) { return v == code::kCloud; }},
  };
  std::vector<std::string> names;
  for (const auto& [name, test] : kinds) {
    bool found = false;
    for (const Row& row : grid.rows) {
      for (int v : row) found = found || test(v);
    }
    if (found) names.emplace_back(name);
  }
  return names;
}

// The size is columns before rows, so level 1 with its four rows gives "SIZE 11/4". Rows follow
// from the top down, codes parted by single spaces.
std::string LevelText(const Level& level) {
  std::string text;
  text += "MODE 2\n";
  text += "SIZE " + std::to_string(kColumns) + "/" + std::to_string(level.grid.Rows()) + "\n";
  text += "LIMIT 0/" + std::to_string(level.moves) + "\n";
  text += "COLOR LIMIT " + std::to_string(level.colourLimit) + "\n";
  text += "STARS " + std::to_string(level.stars[0]) + "/" + std::to_string(level.stars[1]) + "/" +
          std::to_string(level.stars[2]) + "\n";
  text += "POWERUPS 0/0/0/0\n";
  for (const Row& row : level.grid.rows) {
    for (int c = 0; c < kColumns; ++c) {
      if (c > 0) text += ' ';
      text += std::to_string(row[static_cast<std::size_t>(c)]);
    }
    text += '\n';
  }
  return text;
}

}  // namespace levelgen
