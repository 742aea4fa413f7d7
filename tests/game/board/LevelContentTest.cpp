// The content check of the 300 shipped levels (assets/Levels), read with the shipped item table
// through the game's own parser.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <deque>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Random.h"
#include "game/board/LevelData.h"
#include "game/board/LevelEditorBase.h"
#include "tests/game/board/BoardTestUtil.h"

namespace {

constexpr int kLevelCount = 300;

struct Cell {
  int row;
  int col;
};

// The touching cells on the board's offset rows: odd rows sit half a cell to the right.
std::vector<Cell> Around(const Cell& cell, int rows) {
  const int shift = cell.row % 2 == 0 ? -1 : 0;
  const Cell candidates[] = {{cell.row, cell.col - 1},         {cell.row, cell.col + 1},
                             {cell.row - 1, cell.col + shift}, {cell.row - 1, cell.col + shift + 1},
                             {cell.row + 1, cell.col + shift}, {cell.row + 1, cell.col + shift + 1}};
  std::vector<Cell> out;
  for (const Cell& n : candidates) {
    if (n.row >= 0 && n.row < rows && n.col >= 0 && n.col < LevelData::kColumns) out.push_back(n);
  }
  return out;
}

// Cells reachable from the starts through cells that pass.
template <class Pass>
std::vector<bool> Flood(int rows, const std::vector<Cell>& starts, Pass pass) {
  std::vector<bool> seen(static_cast<std::size_t>(rows * LevelData::kColumns), false);
  std::deque<Cell> queue;
  for (const Cell& s : starts) {
    if (!pass(s)) continue;
    seen[static_cast<std::size_t>(s.row * LevelData::kColumns + s.col)] = true;
    queue.push_back(s);
  }
  while (!queue.empty()) {
    const Cell cell = queue.front();
    queue.pop_front();
    for (const Cell& n : Around(cell, rows)) {
      auto&& mark = seen[static_cast<std::size_t>(n.row * LevelData::kColumns + n.col)];
      if (mark || !pass(n)) continue;
      mark = true;
      queue.push_back(n);
    }
  }
  return seen;
}

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class LevelContentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    boardtest::ResetStore();
    ASSERT_TRUE(editor_.LoadFromResources(assets_).ok());
    LevelData::SetResourceRoot(assets_);
  }
  void TearDown() override { boardtest::ResetStore(); }

  const std::filesystem::path assets_ = boardtest::SourceDir() / "assets";
  LevelEditorBase editor_;
};

TEST_F(LevelContentTest, TheFolderHoldsExactlyTheNumberedLevels) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(assets_ / "Levels")) {
    names.insert(entry.path().filename().string());
  }
  // Beside the levels: their format and curve, and the bot's play report (scripts/level-report).
  std::set<std::string> expected = {"README.md", "REPORT.md"};
  for (int n = 1; n <= kLevelCount; ++n) expected.insert(std::to_string(n));
  EXPECT_EQ(names, expected);
}

TEST_F(LevelContentTest, EveryLevelIsPlayable) {
  engine::Random rng(7);
  for (int number = 1; number <= kLevelCount; ++number) {
    SCOPED_TRACE("level " + std::to_string(number));
    const LoadResult result = LevelData::LoadDataFromLocal(number, rng);
    ASSERT_TRUE(result.ok()) << result.Message();
    const LevelData& level = LevelData::Current();
    const std::string text = ReadText(assets_ / "Levels" / std::to_string(number));

    // All six keywords, the SIZE line before the grid, and exactly the declared rows.
    std::istringstream lines(text);
    std::string line;
    std::vector<std::string> keywords;
    int gridRows = 0;
    while (std::getline(lines, line)) {
      ASSERT_FALSE(line.empty()) << "empty line";
      ASSERT_EQ(line.find('\r'), std::string::npos);
      if (std::isdigit(static_cast<unsigned char>(line[0]))) {
        ++gridRows;
        EXPECT_EQ(std::count(line.begin(), line.end(), ' '), 10) << "row of 11 codes: " << line;
      } else {
        EXPECT_EQ(gridRows, 0) << "keyword after the grid: " << line;
        keywords.push_back(line.substr(0, line.rfind(' ')));
      }
    }
    EXPECT_EQ(keywords, (std::vector<std::string>{"MODE", "SIZE", "LIMIT", "COLOR LIMIT", "STARS", "POWERUPS"}));
    EXPECT_EQ(level.maxCols, 11);
    EXPECT_EQ(level.maxRows, gridRows);

    // Rescue the pets: the one target that works, and at least one pet to rescue.
    EXPECT_TRUE(LevelData::IsTargetCubs());
    EXPECT_GE(LevelData::GetTotalTargetCount(), 1);
    EXPECT_GT(LevelData::LimitAmount(), 0);
    EXPECT_TRUE(0 < level.star1 && level.star1 < level.star2 && level.star2 < level.star3);

    // The colour limit names exactly the colours in play, and they are real ball colours.
    EXPECT_EQ(static_cast<int>(level.colorsDict.size()), level.colors);
    EXPECT_GE(level.colors, 2);
    for (const auto& [key, colour] : level.colorsDict) EXPECT_TRUE(IsBallColor(colour));

    const int rows = level.maxRows;
    auto code = [&level](const Cell& c) { return level.map[static_cast<std::size_t>(c.col + 11 * c.row)]; };
    auto kind = [&](const Cell& c) -> const ItemKind& { return *editor_.GetItem(code(c)); };

    // Nothing floats: every ball hangs from the top row through touching balls.
    std::vector<Cell> top;
    for (int c = 0; c < 11; ++c) top.push_back({0, c});
    const auto hanging = Flood(rows, top, [&](const Cell& c) { return code(c) != 0; });
    // No pet is sealed off: from below, every cell but an unbreakable ball can be cleared away.
    std::vector<Cell> bottom;
    for (int c = 0; c < 11; ++c) bottom.push_back({rows - 1, c});
    const auto open = Flood(rows, bottom, [&](const Cell& c) { return kind(c).color != ItemColor::Unbreakable; });
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < 11; ++c) {
        const Cell cell{r, c};
        if (code(cell) == 0) continue;
        EXPECT_TRUE(hanging[static_cast<std::size_t>(r * 11 + c)]) << "loose ball at " << r << "," << c;
        if (kind(cell).itemType == ItemTypes::Cub) {
          EXPECT_TRUE(open[static_cast<std::size_t>(r * 11 + c)]) << "sealed pet at " << r << "," << c;
        }
      }
    }
    // The rows below the level are empty.
    for (int i = rows * 11; i < LevelData::kMapSize; ++i) ASSERT_EQ(level.map[static_cast<std::size_t>(i)], 0);
  }
}

}  // namespace
