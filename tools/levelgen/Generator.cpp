/*
 * Builds the full list of levels from one seed, so the same seed and playtest data give the same
 * levels. MakeLevels walks the numbers in order; MakeLevel parses a hand drawing or draws
 * candidates until one passes Problems. A candidate is painted into a shape, gets its pets, has
 * plain balls turned into mechanics, is unsealed, and only then has its moves and stars computed
 * from the final grid. The stages share one random generator, so adding, removing or reordering a
 * draw changes everything after it. The last accepted shape also carries over, so changing one
 * level can change later ones.
 */
#include "tools/levelgen/Generator.h"

#include <algorithm>
#include <sstream>
#include <map>
#include <set>

#include "engine/core/Random.h"
#include "tools/levelgen/Shapes.h"

namespace levelgen {
namespace {

// When each mechanic first appears. The level named here teaches it (alone); the next levels practise
// it; later levels mix it with the others.
enum class Mechanic { Random, Fire, Triple, Grow, Water, Shell, ShellRandom, ShellTwoHit, Steel, Light, Cloud };

struct Intro {
  Mechanic mechanic;
  int level;
  std::string_view name;
};

// Lookups search this table by mechanic, but its order still matters: ChooseMechanics builds its
// pool in this order and picks by index, so moving a row changes the generated levels.
constexpr Intro kIntros[] = {
    {Mechanic::Random, 6, "random"},
    {Mechanic::Fire, 16, "fire"},
    {Mechanic::Triple, 21, "triple"},
    {Mechanic::Grow, 26, "grow"},
    {Mechanic::Water, 31, "water"},
    {Mechanic::Shell, 36, "shell"},
    {Mechanic::ShellRandom, 41, "shell-random"},
    {Mechanic::ShellTwoHit, 46, "shell-2"},
    {Mechanic::Steel, 51, "unbreakable"},
    {Mechanic::Light, 61, "light"},
    {Mechanic::Cloud, 71, "cloud"},
};
constexpr int kPractice = 4;  // levels after an introduction that keep its mechanic in focus

// Letters shown by levels of these numbers.
const std::map<int, char>& LetterLevels() {
  static const std::map<int, char> letters = {
      {121, 'F'}, {122, 'I'}, {123, 'Z'}, {124, 'Z'},              // the game's name, part one
      {221, 'B'}, {222, 'L'}, {223, 'A'}, {224, 'S'}, {225, 'T'},  // and part two
  };
  return letters;
}

// A redrawn level starts this many attempts further along its seed's sequence.
constexpr int kRedrawStride = 1000;

// Unsigned arithmetic wraps on overflow, so any seed is valid. Seed 1, level 2, attempt 3 gives
// 1000003 + 15838 + 314187 = 1330028.
std::uint64_t LevelSeed(std::uint64_t seed, int number, int attempt) {
  return seed * 1000003ull + static_cast<std::uint64_t>(number) * 7919ull +
         static_cast<std::uint64_t>(attempt) * 104729ull;
}

// The options must not be empty. Range excludes its upper bound, so the size can be passed as it
// is. A value listed twice is twice as likely, which Paint and the water power-ups rely on.
int Pick(engine::Random& rng, const std::vector<int>& options) {
  return options[static_cast<std::size_t>(rng.Range(0, static_cast<int>(options.size())))];
}

// The roll is 0 to 99, so 0 percent never succeeds and 100 always does. Even then one number is
// drawn from the generator.
bool Chance(engine::Random& rng, int percent) { return rng.Range(0, 100) < percent; }

// Cells come out row by row from the top, a fixed order that keeps the later shuffle reproducible.
// The list is a snapshot and does not follow later changes to the grid.
std::vector<Cell> CellsWhere(const Grid& grid, bool (*test)(int)) {
  std::vector<Cell> cells;
  for (int r = 0; r < grid.Rows(); ++r) {
    for (int c = 0; c < kColumns; ++c) {
      if (test(grid.At(r, c))) cells.push_back({r, c});
    }
  }
  return cells;
}

// Fisher-Yates from the back: the bound i + 1 lets a cell swap with itself, which an even shuffle
// needs. Lists of zero or one cell draw nothing.
void Shuffle(std::vector<Cell>& cells, engine::Random& rng) {
  for (int i = static_cast<int>(cells.size()) - 1; i > 0; --i) {
    std::swap(cells[static_cast<std::size_t>(i)], cells[static_cast<std::size_t>(rng.Range(0, i + 1))]);
  }
}

// Both ends are included: water, introduced at 31, is in focus on levels 31 to 35.
bool Focus(int number, Mechanic mechanic) {
  for (const Intro& intro : kIntros) {
    if (intro.mechanic == mechanic) return number >= intro.level && number <= intro.level + kPractice;
  }
  return false;
}

// Unlike Focus this has no upper end: once introduced, a mechanic stays available.
bool Unlocked(int number, Mechanic mechanic) {
  for (const Intro& intro : kIntros) {
    if (intro.mechanic == mechanic) return number >= intro.level;
  }
  return false;
}

// This also covers level 6, where random balls arrive, so that level gets no other mechanic and
// Moves grants it the introduction bonus.
bool IsIntro(int number) {
  for (const Intro& intro : kIntros) {
    if (intro.level == number) return true;
  }
  return false;
}

// Mechanics of a level: the one in focus, plus a mix of the unlocked ones once the curve allows.
std::vector<Mechanic> ChooseMechanics(int number, engine::Random& rng) {
  std::vector<Mechanic> chosen;
  for (const Intro& intro : kIntros) {
    // Random is left out here and in the pool because MakeLevel adds it on its own from its level
    // onwards. The table's spacing leaves at most one other mechanic in focus at a time.
    if (intro.mechanic != Mechanic::Random && Focus(number, intro.mechanic)) chosen.push_back(intro.mechanic);
  }
  if (IsIntro(number)) return chosen;  // a new mechanic is shown on its own
  std::vector<Mechanic> pool;
  for (const Intro& intro : kIntros) {
    if (intro.mechanic != Mechanic::Random && Unlocked(number, intro.mechanic) &&
        std::find(chosen.begin(), chosen.end(), intro.mechanic) == chosen.end()) {
      pool.push_back(intro.mechanic);
    }
  }
  // Upper bounds are exclusive, so the extras are 0-1, 0-2, 1-3 and 2-4 along the curve.
  int extra = number < 30    ? rng.Range(0, 2)
              : number < 90  ? rng.Range(0, 3)
              : number < 180 ? rng.Range(1, 4)
                             : rng.Range(2, 5);
  if (number % 25 == 0) extra += 1;  // every 25th level is a harder "boss"
  // A practice level mixes in one other mechanic at most, boss or not. Level 25 practises triple,
  // so its 1 or 2 extras become exactly 1.
  if (!chosen.empty()) extra = std::min(extra, 1);
  // Erasing the pick prevents choosing a mechanic twice. The pool can run dry first: before level
  // 16 it is empty and nothing is added.
  while (extra-- > 0 && !pool.empty()) {
    const int i = rng.Range(0, static_cast<int>(pool.size()));
    chosen.push_back(pool[static_cast<std::size_t>(i)]);
    pool.erase(pool.begin() + i);
  }
  return chosen;
}

// This is the number of colours dealt to Paint, not a promise about the result; MakeLevel counts
// again on the finished grid. Past level 151 the odds are 15 percent for four, 65 for five and 20
// for six.
int ColourCount(int number, engine::Random& rng) {
  if (number <= 10) return 3;
  if (number == 11) return 4;  // the fourth colour arrives
  if (number <= 80) return Chance(rng, 25) ? 3 : 4;
  if (number == 81) return 5;  // the fifth colour arrives
  if (number <= 150) return Chance(rng, 45) ? 5 : 4;
  if (number == 151) return 6;  // all six
  const int roll = rng.Range(0, 100);
  return roll < 15 ? 4 : roll < 80 ? 5 : 6;
}

// Level 100 starts at 6 + 5, varies by -1 to 2, and gains 3 as a boss: 13 to 16 rows.
int RowCount(int number, engine::Random& rng) {
  if (number <= 15) return 5 + rng.Range(0, 3);
  int rows = 6 + number / 20 + rng.Range(-1, 3);
  if (number % 25 == 0) rows += 3;
  return std::clamp(rows, 5, 22);
}

// Letters and hearts tied to a number come first and ignore the previous shape, which is how
// several letter levels can follow each other. They draw nothing from the generator.
Shape ChooseShape(int number, engine::Random& rng, Shape previous) {
  if (LetterLevels().count(number) != 0) return Shape::Letter;
  if (number % 100 == 14) return Shape::Heart;
  std::vector<Shape> options = {Shape::Wall, Shape::Pyramid, Shape::Funnel, Shape::Columns, Shape::Diamond};
  if (number > 20) options.insert(options.end(), {Shape::Arch, Shape::Stairs, Shape::Hourglass});
  if (number > 40) options.insert(options.end(), {Shape::Checker, Shape::Heart});
  // Starting from the previous shape forces at least one draw. The loop can end because the
  // options hold at least five different shapes.
  Shape shape = previous;
  while (shape == previous) shape = options[static_cast<std::size_t>(rng.Range(0, static_cast<int>(options.size())))];
  return shape;
}

// Colours of the level drawn from the six, in a level-specific order.
std::vector<int> LevelColours(int count, engine::Random& rng) {
  std::vector<int> all = {0, 1, 2, 3, 4, 5};
  for (int i = 5; i > 0; --i)
    std::swap(all[static_cast<std::size_t>(i)], all[static_cast<std::size_t>(rng.Range(0, i + 1))]);
  // Cutting a shuffled list keeps the colours distinct. The count must not exceed six, since a
  // larger resize would append zeros, repeating colour 0.
  all.resize(static_cast<std::size_t>(count));
  return all;
}

// Fills a shape with plain balls in patches: a cell often copies the colour of a neighbour above or to
// its left, which makes groups to aim at. stickiness falls as the curve rises.
Grid Paint(const Mask& mask, const std::vector<int>& colours, int stickiness, engine::Random& rng) {
  Grid grid;
  grid.rows.assign(mask.size(), Row{});
  for (int r = 0; r < grid.Rows(); ++r) {
    for (int c = 0; c < kColumns; ++c) {
      if (!mask[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]) continue;
      std::vector<int> near;
      for (const Cell& n : grid.Neighbours(r, c)) {
        // Only cells this pass has already visited count, meaning the row above and the cell to
        // the left.
        const bool before = n.row < r || (n.row == r && n.col < c);
        if (before && IsBall(grid.At(n.row, n.col))) near.push_back(grid.At(n.row, n.col));
      }
      // near keeps duplicates, so two red neighbours and one blue give red two chances in three.
      // Without painted neighbours the roll is skipped and a fresh colour is dealt.
      if (!near.empty() && Chance(rng, stickiness)) {
        grid.At(r, c) = Pick(rng, near);
      } else {
        grid.At(r, c) = Ball(Pick(rng, colours));
      }
    }
  }
  // This runs before PlacePets, so pets are chosen from the balls that remain.
  DropLooseBalls(grid);
  return grid;
}

// The bottom row always counts as exposed. Higher up, an empty neighbour in the row below is
// needed; a gap beside the cell is not enough.
bool Exposed(const Grid& grid, const Cell& cell) {
  if (cell.row == grid.Rows() - 1) return true;
  for (const Cell& n : grid.Neighbours(cell.row, cell.col)) {
    if (n.row > cell.row && grid.At(n.row, n.col) == code::kEmpty) return true;
  }
  return false;
}

// Puts pets on plain balls, keeping the ball's colour. Early levels keep them on the lower edge, later
// ones hide them deeper.
void PlacePets(Grid& grid, int number, int count, engine::Random& rng) {
  std::vector<Cell> cells = CellsWhere(grid, &IsBall);
  Shuffle(cells, rng);
  const int rows = grid.Rows();
  int placed = 0;
  // The share slides down after level 60: level 180 gives 60 - 120 / 6 = 40, and from level 300 it
  // stays at 20.
  int exposedShare = number <= 20 ? 100 : number <= 60 ? 60 : std::max(20, 60 - (number - 60) / 6);
  for (const Cell& cell : cells) {
    if (placed >= count) break;
    // The roll is made per cell and must match the cell's real position, so the share is an
    // acceptance rate, not an exact split. At 60, an exposed ball passes 60 percent of the time
    // and a hidden one 40; at 100 hidden balls never pass.
    const bool wantExposed = Chance(rng, exposedShare);
    if (wantExposed != Exposed(grid, cell)) continue;
    // The first levels keep their pets in the lower half, close to the launcher.
    if (number <= 20 && cell.row < rows / 2) continue;
    // Deep pets still stay out of the top rows, where nothing could fall away from them.
    if (!wantExposed && cell.row < std::min(2, rows - 1)) continue;
    bool crowded = false;
    for (const Cell& n : grid.Neighbours(cell.row, cell.col)) crowded = crowded || IsPet(grid.At(n.row, n.col));
    // Up to level 60 pets never touch in this pass; later they may cluster.
    if (crowded && number <= 60) continue;
    grid.At(cell.row, cell.col) = Pet(FixedColour(grid.At(cell.row, cell.col)));
    ++placed;
  }
  // A shape can run short of the cells asked for; the lowest balls always take the rest.
  for (int r = rows - 1; r >= 0 && placed < std::max(1, count / 2); --r) {
    // This tops up to half the request, at least one: with 5 wanted and 1 placed, it adds one
    // more. Exposure and crowding are ignored here, and cells that already became pets fail
    // IsBall.
    for (int c = 0; c < kColumns && placed < std::max(1, count / 2); ++c) {
      if (IsBall(grid.At(r, c))) {
        grid.At(r, c) = Pet(FixedColour(grid.At(r, c)));
        ++placed;
      }
    }
  }
}

// Plain balls that may change into something else without their colour vanishing from the level.
std::vector<Cell> SpareBalls(const Grid& grid, engine::Random& rng) {
  // This only lists and shuffles the plain balls; the check that protects a colour is in Convert.
  std::vector<Cell> cells = CellsWhere(grid, &IsBall);
  Shuffle(cells, rng);
  return cells;
}

void Convert(Grid& grid, engine::Random& rng, int percent, int (*to)(int colour, engine::Random&)) {
  std::map<int, int> fixed;
  for (const Row& row : grid.rows) {
    for (int v : row) {
      // Every cell with a fixed colour counts towards its total, not just the plain balls that can
      // be converted. A negative result means the cell has no colour of its own.
      if (FixedColour(v) >= 0) ++fixed[FixedColour(v)];
    }
  }
  const std::vector<Cell> cells = SpareBalls(grid, rng);
  // The percentage applies to the plain balls left at this moment, so each earlier conversion
  // shrinks the next. Division truncates: 5 percent of 30 balls is 1, of 19 balls 0.
  const int wanted = static_cast<int>(cells.size()) * percent / 100;
  int done = 0;
  for (const Cell& cell : cells) {
    if (done >= wanted) break;
    const int colour = FixedColour(grid.At(cell.row, cell.col));
    // At least three cells of a colour are left untouched by the call: a colour with five cells
    // gives up two at most. The loop can therefore end short of the wanted number.
    if (fixed[colour] <= 3) continue;
    grid.At(cell.row, cell.col) = to(colour, rng);
    // The count drops even when the new cell keeps its colour, as with ToShell.
    --fixed[colour];
    ++done;
  }
}

void PlacePowerUps(Grid& grid, const std::vector<int>& kinds, int count, engine::Random& rng) {
  std::vector<Cell> cells = SpareBalls(grid, rng);
  // Next to a pet where possible: the power is what frees it.
  std::stable_partition(cells.begin(), cells.end(), [&grid](const Cell& cell) {
    for (const Cell& n : grid.Neighbours(cell.row, cell.col)) {
      if (IsPet(grid.At(n.row, n.col))) return true;
    }
    return false;
  });
  // The partition is stable, so both groups keep their shuffled order and balls beside pets are
  // used up first. If balls run out, fewer power-ups are placed.
  for (const Cell& cell : cells) {
    if (count <= 0) break;
    if (!IsBall(grid.At(cell.row, cell.col))) continue;
    // Each pick is independent, so a kind may appear twice or not at all.
    grid.At(cell.row, cell.col) = Pick(rng, kinds);
    --count;
  }
}

// Wraps some pets in two-hit shells on their upper and side cells.
void ShellCages(Grid& grid, int cages, engine::Random& rng) {
  std::vector<Cell> pets = CellsWhere(grid, &IsPet);
  Shuffle(pets, rng);
  for (const Cell& pet : pets) {
    if (cages-- <= 0) break;
    for (const Cell& n : grid.Neighbours(pet.row, pet.col)) {
      // The row below the pet is left alone, so the cage stays open from underneath. Only plain
      // balls turn into shells; neighbouring pets and unbreakable balls keep their place.
      if (n.row <= pet.row && IsBall(grid.At(n.row, n.col))) grid.At(n.row, n.col) = code::kShellTwoHit;
    }
  }
}

// Unbreakable balls: a bar across the board with gaps, or posts hanging from the top.
void PlaceSteel(Grid& grid, engine::Random& rng) {
  const int rows = grid.Rows();
  if (rows < 5) return;
  if (Chance(rng, 55)) {
    // The bar stays clear of the top two and bottom two rows; with five rows only row 2 is
    // possible.
    const int r = rng.Range(2, rows - 2);
    std::set<int> gaps;
    // Two or three gaps. The set drops repeated columns, so the loop draws until the gaps are
    // distinct.
    const int gapCount = rng.Range(2, 4);
    while (static_cast<int>(gaps.size()) < gapCount) gaps.insert(rng.Range(0, kColumns));
    for (int c = 0; c < kColumns; ++c) {
      if (gaps.count(c) == 0 && IsBall(grid.At(r, c))) grid.At(r, c) = code::kSteel;
    }
  } else {
    const int posts = rng.Range(2, 4);
    for (int i = 0; i < posts; ++i) {
      // Posts spread over a span of eight columns with a jitter of 0 or 1: two start from columns
      // 1 and 9, three from 1, 5 and 9.
      const int c = 1 + (i * 8) / std::max(1, posts - 1) + rng.Range(0, 2);
      // The length is at least 2 and stays under two thirds of the height when there is room: 12
      // rows give 2 to 7.
      const int length = rng.Range(2, std::max(3, rows * 2 / 3));
      for (int r = 0; r < length && r < rows; ++r) {
        if (c < kColumns && IsBall(grid.At(r, c))) grid.At(r, c) = code::kSteel;
      }
    }
  }
}

// Opens a way to every sealed pet by turning the unbreakable balls of the cheapest path into shells.
void UnsealPets(Grid& grid) {
  // Each pass opens one pet, then asks for the sealed ones again, because one path may free
  // several. The guard bounds the work if a pet stays sealed.
  for (int guard = 0; guard < 64; ++guard) {
    const std::vector<Cell> sealed = SealedPets(grid);
    if (sealed.empty()) return;
    const Cell start = sealed.front();
    // 0-1 breadth-first search: stepping onto an unbreakable ball costs 1, anything else 0.
    const int rows = grid.Rows();
    // The large value means not reached yet, and -1 means no predecessor.
    std::vector<int> cost(static_cast<std::size_t>(rows * kColumns), 1 << 20);
    std::vector<int> from(static_cast<std::size_t>(rows * kColumns), -1);
    std::vector<Cell> queue = {start};
    cost[static_cast<std::size_t>(start.row * kColumns + start.col)] = 0;
    for (std::size_t head = 0; head < queue.size(); ++head) {
      // This must be a copy: push_back below can reallocate the queue and would leave a reference
      // dangling.
      const Cell cell = queue[head];
      const int here = cost[static_cast<std::size_t>(cell.row * kColumns + cell.col)];
      for (const Cell& n : grid.Neighbours(cell.row, cell.col)) {
        const int step = grid.At(n.row, n.col) == code::kSteel ? 1 : 0;
        auto& there = cost[static_cast<std::size_t>(n.row * kColumns + n.col)];
        // The queue is plain first-in first-out, so a cell may be reached by a costly route first.
        // Lowering its cost queues it again, which passes the improvement on to its neighbours.
        if (here + step < there) {
          there = here + step;
          from[static_cast<std::size_t>(n.row * kColumns + n.col)] = cell.row * kColumns + cell.col;
          queue.push_back(n);
        }
      }
    }
    int best = -1;
    for (int c = 0; c < kColumns; ++c) {
      const int at = (rows - 1) * kColumns + c;
      // The goal is the cheapest cell of the bottom row; on a tie the leftmost wins.
      if (best < 0 || cost[static_cast<std::size_t>(at)] < cost[static_cast<std::size_t>(best)]) best = at;
    }
    // The walk ends at the pet: its cost of 0 can never be improved, so its predecessor stays -1.
    // Only unbreakable balls on the path change.
    for (int at = best; at >= 0; at = from[static_cast<std::size_t>(at)]) {
      int& v = grid.At(at / kColumns, at % kColumns);
      if (v == code::kSteel) v = code::kShellRandom;
    }
  }
}

// These share the signature Convert expects. None of them draws from the generator, so swapping
// one for another does not shift the random sequence.
int ToShell(int colour, engine::Random&) { return Shell(colour); }
int ToShellRandom(int, engine::Random&) { return code::kShellRandom; }
int ToShellTwoHit(int, engine::Random&) { return code::kShellTwoHit; }
int ToCloud(int, engine::Random&) { return code::kCloud; }
int ToLight(int, engine::Random&) { return code::kLight; }
int ToRandom(int, engine::Random&) { return code::kRandom; }

// Roughly how many shots clearing the level takes: shells need a hit before they pop.
int Work(const Grid& grid) {
  // Tenths of a shot keep the sum in integers. Twenty plain balls, four two-hit shells and two
  // unbreakable balls make 200 + 80 + 6 = 286, so 28.
  int tenths = 0;
  for (const Row& row : grid.rows) {
    for (int v : row) {
      if (v == code::kEmpty) continue;
      if (IsColourShell(v) || v == code::kShellRandom)
        tenths += 15;
      else if (v == code::kShellTwoHit)
        tenths += 20;
      else if (v == code::kCloud)
        tenths += 13;
      else if (IsPowerUp(v))
        tenths += 5;
      else if (v == code::kSteel)
        tenths += 3;
      else
        tenths += 10;
    }
  }
  return tenths / 10;
}

int Moves(int number, const Grid& grid, int colours) {
  // Balls per shot asked of the player: generous at first, tighter along the curve.
  const int percent = 55 - (25 * (number - 11)) / (kLevelCount - 11);
  // The percentage is 55 at level 11 and 30 at the last level. Each step below truncates, so
  // changing their order can change the result by a move.
  int moves = Work(grid) * percent / 100;
  // Four colours are neutral; three take off 10 percent and six add 20.
  moves = moves * (100 + 10 * (colours - 4)) / 100;
  if (IsIntro(number)) moves = moves * 120 / 100;
  if (number % 10 == 1) moves = moves * 110 / 100;  // a breather after every tenth level
  if (number % 25 == 0) moves = moves * 90 / 100;
  const int most = 45 - (15 * number) / kLevelCount;
  const int least = number <= 20 ? 28 : std::max(18, 28 - (number - 20) / 25);
  // std::clamp needs its low bound not to exceed the high one, which the inner max guarantees.
  return std::clamp(moves, least, std::max(least, most));
}

}  // namespace

// Error is written only on failure, with rows counted from 0. An empty list of rows gives an empty
// grid, not an error.
std::optional<Grid> ParseDrawing(const std::vector<std::string_view>& rows, std::string& error) {
  static const std::map<char, int> legend = {
      {'.', code::kEmpty},
      {'b', Ball(0)},
      {'g', Ball(1)},
      {'r', Ball(2)},
      {'v', Ball(3)},
      {'y', Ball(4)},
      {'o', Ball(5)},
      {'B', Pet(0)},
      {'G', Pet(1)},
      {'R', Pet(2)},
      {'V', Pet(3)},
      {'Y', Pet(4)},
      {'O', Pet(5)},
      {'?', code::kRandom},
      {'f', code::kFire},
      {'l', code::kGrow},
      {'w', code::kWater},
      {'t', code::kTriple},
      {'1', Shell(0)},
      {'2', Shell(1)},
      {'3', Shell(2)},
      {'4', Shell(3)},
      {'5', Shell(4)},
      {'6', Shell(5)},
      {'s', code::kShellRandom},
      {'S', code::kShellTwoHit},
      {'#', code::kSteel},
      {'*', code::kLight},
      {'~', code::kCloud},
  };
  Grid grid;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    // Width is counted in bytes and must match exactly; this also keeps the index into the row
    // string in range below.
    if (rows[r].size() != kColumns) {
      error = "row " + std::to_string(r) + " is " + std::to_string(rows[r].size()) + " cells wide";
      return std::nullopt;
    }
    Row row{};
    for (std::size_t c = 0; c < kColumns; ++c) {
      const auto it = legend.find(rows[r][c]);
      if (it == legend.end()) {
        error = "unknown cell '" + std::string(1, rows[r][c]) + "' in row " + std::to_string(r);
        return std::nullopt;
      }
      row[c] = it->second;
    }
    grid.rows.push_back(row);
  }
  return grid;
}

std::array<int, 3> StarThresholds(const Grid& grid) {
  // Every ball but a pet gives its item points once (popped, or falling into a pot when the level is
  // won); popped balls give more, rising with the group (20 + 30 + 40 for three). Assume about half of
  // the poppable balls pop, at an average of three times their points.
  int base = 0;
  int poppable = 0;
  for (const Row& row : grid.rows) {
    for (int v : row) {
      if (v == code::kEmpty || IsPet(v)) continue;
      base +=
          (v == code::kSteel || IsColourShell(v) || v == code::kShellRandom || v == code::kCloud || v == code::kLight)
              ? 20
          : v == code::kShellTwoHit ? 30
                                    : 10;
      if (v != code::kSteel && !IsPowerUp(v)) ++poppable;
    }
  }
  const int estimate = base + poppable * 10;
  // Rounds to the nearest step, halves upwards, and never below one step, so no threshold becomes
  // 0.
  auto round = [](int value, int step) { return std::max(step, (value + step / 2) / step * step); };
  const int star1 = round(estimate * 20 / 100, 10);
  // The gaps of 50 keep the thresholds rising on tiny levels. Thirty plain balls, four unbreakable
  // and one power-up give a base of 390 and an estimate of 690, so the stars are 140, 350 and 550.
  const int star2 = std::max(star1 + 50, round(estimate * 50 / 100, 50));
  const int star3 = std::max(star2 + 50, round(estimate * 80 / 100, 50));
  return {star1, star2, star3};
}

namespace {

// Hand-drawn levels return before any random draw and leave previous alone, so the next generated
// level is compared with the last generated one.
Level MakeLevel(int number, std::uint64_t seed, int redraw, Shape& previous) {
  for (const HandLevel& hand : HandLevels()) {
    if (hand.number != number) continue;
    std::string error;
    std::optional<Grid> grid = ParseDrawing(hand.rows, error);
    Level level;
    level.number = number;
    if (!grid) {
      // A bad drawing is reported through the level's error, with its number set and its grid
      // empty.
      level.error = "drawing: " + error;
      return level;
    }
    level.grid = *grid;
    level.moves = hand.moves;
    level.colourLimit = CountFixedColours(level.grid);
    level.stars = StarThresholds(level.grid);
    level.shape = std::string(hand.shape) + " (hand-drawn)";
    return level;
  }

  Level level;
  for (int attempt = 0; attempt < 50; ++attempt) {
    // Every attempt gets its own generator, so it can be reproduced alone. Redraw 2, attempt 3
    // uses index 2003; with 50 attempts per stride of 1000, redraws never share an index.
    engine::Random rng(LevelSeed(seed, number, attempt + kRedrawStride * redraw));
    level = Level{};
    level.number = number;
    const std::vector<Mechanic> mechanics = ChooseMechanics(number, rng);
    const int colourCount = ColourCount(number, rng);
    const std::vector<int> colours = LevelColours(colourCount, rng);
    const Shape shape = ChooseShape(number, rng, previous);
    const auto letter = LetterLevels().find(number);
    // The letter matters only for a letter shape; other shapes receive 'F' as a filler.
    const Mask mask =
        MakeShape(shape, RowCount(number, rng), rng, letter != LetterLevels().end() ? letter->second : 'F');
    const int stickiness = 70 - (25 * number) / kLevelCount;
    Grid grid = Paint(mask, colours, stickiness, rng);
    // Level 90 gets 4 or 5 pets; from level 270 the cap of 8 always applies.
    const int pets = std::min(8, 2 + number / 45 + rng.Range(0, 2));
    PlacePets(grid, number, pets, rng);

    auto has = [&mechanics](Mechanic m) { return std::find(mechanics.begin(), mechanics.end(), m) != mechanics.end(); };
    std::vector<int> powers;
    if (has(Mechanic::Fire)) powers.push_back(code::kFire);
    if (has(Mechanic::Triple)) powers.push_back(code::kTriple);
    if (has(Mechanic::Grow)) powers.push_back(code::kGrow);
    if (has(Mechanic::Water)) powers.push_back(code::kWater);
    // Pets are already placed and this replaces plain balls only, so none is overwritten. The
    // conversions below then work with what is left.
    if (has(Mechanic::Steel)) PlaceSteel(grid, rng);
    if (has(Mechanic::Shell)) Convert(grid, rng, Focus(number, Mechanic::Shell) ? 25 : 12, &ToShell);
    if (has(Mechanic::ShellRandom)) Convert(grid, rng, Focus(number, Mechanic::ShellRandom) ? 18 : 8, &ToShellRandom);
    if (has(Mechanic::ShellTwoHit)) {
      ShellCages(grid, rng.Range(1, 3), rng);
      Convert(grid, rng, 5, &ToShellTwoHit);
    }
    if (has(Mechanic::Cloud)) Convert(grid, rng, Focus(number, Mechanic::Cloud) ? 22 : 10, &ToCloud);
    if (has(Mechanic::Light)) Convert(grid, rng, 4, &ToLight);
    if (!powers.empty()) {
      // Water washes unbreakable balls away, so a level with both gets an extra water ball.
      if (has(Mechanic::Steel) && has(Mechanic::Water)) powers.push_back(code::kWater);
      PlacePowerUps(grid, powers, static_cast<int>(powers.size()) + rng.Range(0, 2), rng);
    }
    if (Unlocked(number, Mechanic::Random)) Convert(grid, rng, rng.Range(4, 12), &ToRandom);
    // This comes after the last stage that adds cells, since it must judge the final obstacles.
    // Loose balls are dropped next, so the counts, moves and stars below describe the grid that is
    // stored.
    UnsealPets(grid);
    DropLooseBalls(grid);

    level.grid = grid;
    level.colourLimit = CountFixedColours(grid);
    level.moves = Moves(number, grid, level.colourLimit);
    level.stars = StarThresholds(grid);
    level.shape = std::string(ShapeName(shape));
    if (letter != LetterLevels().end()) level.shape += std::string(" ") + letter->second;
    if (Problems(level).empty() && level.colourLimit >= 3) {
      // Only an accepted candidate updates the shape; failed attempts leave no trace for the next
      // level.
      previous = shape;
      return level;
    }
  }
  // After 50 failed attempts the last candidate is returned as it is, and previous keeps its old
  // value.
  return level;
}

}  // namespace

std::vector<Level> MakeLevels(std::uint64_t seed, const Playtest* playtest) {
  std::vector<Level> levels;
  // As a result the first generated level is never a wall.
  Shape previous = Shape::Wall;
  for (int number = 1; number <= kLevelCount; ++number) {
    int redraw = 0;
    if (playtest) {
      if (auto it = playtest->redraws.find(number); it != playtest->redraws.end()) redraw = it->second;
    }
    Level level = MakeLevel(number, seed, redraw, previous);
    if (playtest) {
      if (auto it = playtest->shots.find(number); it != playtest->shots.end()) {
        // A recorded count replaces the moves of drawn and generated levels alike, but not the
        // stars. Level 1 cleared in 8 shots gives max(8 + 14, 25) = 25.
        level.moves = std::max(it->second + SpareMoves(number), IntroMoves(number));
      }
    }
    levels.push_back(std::move(level));
  }
  return levels;
}

// The floor falls from 25 at level 1 to 10 at level 60, then vanishes.
int IntroMoves(int number) { return number <= 60 ? 25 - number / 4 : 0; }

int SpareMoves(int number) {
  // A straight line from 14 at the first level to 3 at the last; adding half the divisor rounds to
  // the nearest whole move.
  int spare = 14 - (11 * (number - 1) + (kLevelCount - 1) / 2) / (kLevelCount - 1);
  // The first test keeps level 1 from counting as a breather.
  if (number > 10 && number % 10 == 1) spare += 2;
  if (number % 25 == 0) spare -= 1;
  return std::max(2, spare);
}

// Parsing stops at the first bad line and returns nothing, with the line number, counted from 1,
// in error. When a level and kind appear twice, the later line wins.
std::optional<Playtest> ReadPlaytest(std::string_view text, std::string& error) {
  Playtest out;
  int lineNumber = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string line(text.substr(0, end));
    // A last line without a newline is still read; the empty view then ends the loop.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    ++lineNumber;
    if (const std::size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream in(line);
    int level = 0;
    std::string kind;
    int value = 0;
    if (!(in >> level)) {
      // Blank and comment-only lines are skipped, including the carriage return of Windows line
      // ends.
      if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
      error = "line " + std::to_string(lineNumber) + ": no level number";
      return std::nullopt;
    }
    std::string rest;
    // Reading one more word must fail, so trailing text is rejected: "12 shots 3.5" reads 3 and
    // then finds ".5".
    if (!(in >> kind >> value) || (in >> rest) || (kind != "shots" && kind != "redraw")) {
      error = "line " + std::to_string(lineNumber) + ": expected \"<level> shots <n>\" or \"<level> redraw <k>\"";
      return std::nullopt;
    }
    // The cap of 1000 also keeps the redraw stride product far inside the range of int.
    if (level < 1 || level > kLevelCount || value < 0 || value > 1000) {
      error = "line " + std::to_string(lineNumber) + ": level or count out of range";
      return std::nullopt;
    }
    (kind == "shots" ? out.shots : out.redraws)[level] = value;
  }
  return out;
}

}  // namespace levelgen
