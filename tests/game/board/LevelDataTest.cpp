/*
 * Checks how level text becomes the process-wide LevelData store: which spellings are accepted,
 * how numbers are clamped, how colours and targets are derived, and what a refusal leaves behind.
 * Parse feeds a string through the full parser with a small item table, and the tests then read
 * LevelData::Current() or compare it with a copy taken earlier. Because the store, its session
 * link and its resource root are shared by the whole process, the fixture resets them before and
 * after each test. The file-based tests at the end reuse that fixture and go through the loaders,
 * with the resource root set to the fixture folder.
 */
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "game/board/LevelData.h"
#include "game/board/LevelEditorBase.h"
#include "tests/game/board/BoardTestUtil.h"

namespace {

using boardtest::Lines;

// A table of its own, so the parser's rules do not depend on the shipped content:
// 1-6 plain BLUE ... ORANGE, 7-12 pets, 13 random, 14 unbreakable, 15 FIRE, 16 a shell over blue.
std::vector<ItemKindPtr> TestTable() {
  // Entry 0 is a default item standing for an empty cell, which makes a code equal to its index.
  // The table ends at index 16, the upper bound that the "(0 ... 16)" messages below quote.
  std::vector<ItemKindPtr> items = {std::make_shared<const ItemKind>()};
  // The cast relies on ItemColor numbering the ball colours from 1: BLUE, GREEN, RED, VIOLET,
  // YELLOW, ORANGE. The grids below use the same order, so code 4 is a violet ball and code 10,
  // six further on, a violet pet.
  for (int c = 1; c <= 6; ++c)
    items.push_back(std::make_shared<const ItemKind>("ball", static_cast<ItemColor>(c), ItemTypes::Simple));
  for (int c = 1; c <= 6; ++c)
    items.push_back(std::make_shared<const ItemKind>("pet", static_cast<ItemColor>(c), ItemTypes::Cub));
  items.push_back(std::make_shared<const ItemKind>("random", ItemColor::random, ItemTypes::Simple));
  items.push_back(std::make_shared<const ItemKind>("steel", ItemColor::Unbreakable, ItemTypes::Simple));
  ItemKind fire("fire", ItemColor::NONE, ItemTypes::Extra);
  fire.powerUp = Powerups::FIRE;
  items.push_back(std::make_shared<const ItemKind>(fire));
  // The shell has a real colour on purpose: BLUE must stay out of the level's colours because of
  // the item's type, not because a colour is lacking.
  ItemKind shell("shell", ItemColor::BLUE, ItemTypes::Breakable);
  shell.appearBallAfterDestroyNum = 1;
  items.push_back(std::make_shared<const ItemKind>(shell));
  return items;
}

// A complete valid level, also used as the "previous level" that later tests try to disturb. Its
// second row holds only ten codes, so cell 21 stays empty, and its two pets, 7 and 9, make the
// target total 2.
const std::string kLevel = Lines({
    "MODE 2",
    "SIZE 11/3",
    "LIMIT 0/30",
    "COLOR LIMIT 4",
    "STARS 500/1500/3000",
    "POWERUPS 1/2/3/4",
    "1 1 2 2 3 3 0 0 4 4 1",
    "1 2 2 3 3 0 0 4 4 1",
    "7 0 0 0 0 0 0 0 0 0 9",
});

// Returns the level's colours in key order and checks on the way that the keys run 0, 1, 2 without
// a gap. A wrong key is reported but does not stop the walk, so the caller still gets the full
// list to compare.
std::vector<ItemColor> Colours() {
  std::vector<ItemColor> colours;
  int expectedKey = 0;
  for (const auto& [key, colour] : LevelData::Current().colorsDict) {
    EXPECT_EQ(key, expectedKey++);
    colours.push_back(colour);
  }
  return colours;
}

// Gives each test an empty store and the table above. The parser reaches the table through
// LevelEditorBase::THIS, so editor_ has to stay alive for as long as a test parses.
class LevelDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    boardtest::ResetStore();
    editor_.items = TestTable();
  }
  void TearDown() override { boardtest::ResetStore(); }

  // Seeds a new generator on each call, so equal text and seed give equal draws however often a
  // test parses. "Levels/7" is only a label for messages; no file of that name is opened. The
  // result tells whether the text was accepted, while the level itself lands in
  // LevelData::Current().
  static LoadResult Parse(std::string_view text, std::uint64_t seed = 1) {
    engine::Random rng(seed);
    return LevelData::ProcessGameDataFromString(text, rng, "Levels/7");
  }

  LevelEditorBase editor_;
};

TEST_F(LevelDataTest, ReadsEveryKeywordAndTheGrid) {
  ASSERT_TRUE(Parse(kLevel).ok());
  const LevelData& level = LevelData::Current();
  EXPECT_EQ(LevelData::GetTarget(), TargetType::RescuePets);
  EXPECT_EQ(level.maxCols, 11);
  EXPECT_EQ(level.maxRows, 3);
  EXPECT_EQ(LevelData::LimitAmount(), 30);
  EXPECT_EQ(level.colors, 4);
  EXPECT_EQ(level.star1, 500);
  EXPECT_EQ(level.star2, 1500);
  EXPECT_EQ(level.star3, 3000);
  EXPECT_EQ(level.powerups, (std::array<int, 4>{1, 2, 3, 4}));
  // The map is one flat array, row after row with 11 cells each, so row r and column c are at 11 *
  // r + c. The third row therefore runs from 22 to 32, and 33 is the first cell below the level.
  const std::vector<int> firstRow(level.map.begin(), level.map.begin() + 11);
  EXPECT_EQ(firstRow, (std::vector<int>{1, 1, 2, 2, 3, 3, 0, 0, 4, 4, 1}));
  // The last of the ten codes in the short second row: codes fill a row from the left.
  EXPECT_EQ(level.map[11 + 9], 1);
  EXPECT_EQ(level.map[22], 7);
  EXPECT_EQ(level.map[32], 9);
  EXPECT_EQ(level.map[33], 0);
  EXPECT_EQ(LevelData::GetTotalTargetCount(), 2);
}

// Each variant must leave the store exactly as the plain spelling does.
TEST_F(LevelDataTest, EquivalentSpellingsReadTheSame) {
  // Its second row ends in 1 and has a pet in the third column, so a variant that shifts a cell or
  // loses a row gives a different map.
  const std::string plain = Lines({"MODE 2", "SIZE 11/2", "LIMIT 0/25", "COLOR LIMIT 3", "STARS 10/20/30",
                                   "POWERUPS 0/0/0/0", "1 2 3 7", "0 0 9 1"});
  struct Case {
    const char* name;
    std::string text;
  };
  // The variant with scattered keywords still puts SIZE first, because a grid row before SIZE is
  // refused; the other keywords may come between or after the rows. Tabs separate codes just as
  // blanks do.
  const Case cases[] = {
      {"blanks around the slashes", Lines({"MODE 2", "SIZE 11 / 2", "LIMIT 0 /25", "COLOR LIMIT 3", "STARS 10/ 20 / 30",
                                           "POWERUPS 0 / 0/0/ 0", "1 2 3 7", "0 0 9 1"})},
      {"carriage returns", Lines({"MODE 2", "SIZE 11/2", "LIMIT 0/25", "COLOR LIMIT 3", "STARS 10/20/30",
                                  "POWERUPS 0/0/0/0", "1 2 3 7", "0 0 9 1"},
                                 "\r\n")},
      {"several blanks between codes", Lines({"MODE 2", "SIZE 11/2", "LIMIT 0/25", "COLOR LIMIT 3", "STARS 10/20/30",
                                              "POWERUPS 0/0/0/0", "1  2   3 7  ", "  0 0\t9 1"})},
      {"keyword lines between and after the grid", Lines({"SIZE 11/2", "POWERUPS 0/0/0/0", "1 2 3 7", "COLOR LIMIT 3",
                                                          "MODE 2", "0 0 9 1", "STARS 10/20/30", "LIMIT 0/25"})},
      {"empty lines and no final line feed",
       "\nMODE 2\n\nSIZE 11/2\nLIMIT 0/25\nCOLOR LIMIT 3\nSTARS 10/20/30\n"
       "POWERUPS 0/0/0/0\n\n1 2 3 7\n0 0 9 1"},
      {"extra slash pieces are ignored", Lines({"MODE 2", "SIZE 11/2/9", "LIMIT 0/25/7", "COLOR LIMIT 3",
                                                "STARS 10/20/30/40//", "POWERUPS 0/0/0/0/5", "1 2 3 7", "0 0 9 1"})},
      {"signs and padding on numbers", Lines({"MODE  +2 ", "SIZE 11/2", "LIMIT 0/+25", "COLOR LIMIT   3",
                                              "STARS 10/20/30", "POWERUPS 0/0/0/0", "1 2 3 7", "0 0 9 1"})},
      {"a byte-order mark", "\xEF\xBB\xBF" + plain},
  };
  ASSERT_TRUE(Parse(plain).ok());
  const LevelData expected = LevelData::Current();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Keywords that a text lacks keep their old values, so without this reset a variant whose
    // keyword line was overlooked would still match through what the parse before it left.
    LevelData::Current() = LevelData{};
    // The second Parse runs only when the first one fails, to put its message into the report.
    ASSERT_TRUE(Parse(c.text).ok()) << Parse(c.text).Message();
    EXPECT_TRUE(LevelData::Current() == expected);
  }
}

// SIZE declares three rows and the text has four grid lines, one of them empty. The empty line is
// skipped, so "3" becomes the second row, at cell 11, and the row of ones fills cells 22 to 32.
TEST_F(LevelDataTest, ShortRowsLeaveTheirMissingCellsEmpty) {
  ASSERT_TRUE(Parse(Lines({"MODE 2", "SIZE 11/3", "7 2", "", "3", "1 1 1 1 1 1 1 1 1 1 1"})).ok());
  const auto& map = LevelData::Current().map;
  EXPECT_EQ(map[0], 7);
  EXPECT_EQ(map[1], 2);
  for (int c = 2; c < 11; ++c) EXPECT_EQ(map[static_cast<std::size_t>(c)], 0) << c;
  EXPECT_EQ(map[11], 3);  // the empty line is not a row
  EXPECT_EQ(map[12], 0);
  EXPECT_EQ(map[22], 1);
  EXPECT_EQ(map[32], 1);
}

// The counterpart of the empty line above: blanks alone do take up a row. "7" is row 0, the blanks
// are row 1 and "1" lands in row 2, at cell 22.
TEST_F(LevelDataTest, ALineOfBlanksCountsAsAnEmptyRow) {
  ASSERT_TRUE(Parse(Lines({"MODE 2", "SIZE 11/3", "7", "   ", "1"})).ok());
  EXPECT_EQ(LevelData::Current().map[11], 0);
  EXPECT_EQ(LevelData::Current().map[22], 1);
}

// The keys decide the order of the colours, so the order of first appearance matters and not only
// the set. In "11 5 5 11 10" the pet 11 brings yellow, both 5s and the second 11 add nothing, and
// the pet 10 brings violet.
TEST_F(LevelDataTest, ColourKeysFollowFirstAppearanceOfPlainBallsAndPets) {
  struct Case {
    const char* name;
    std::vector<std::string_view> grid;
    std::vector<ItemColor> colours;
  };
  const Case cases[] = {
      {"pets of two colours only", {"9 9 7", "0 9"}, {ItemColor::RED, ItemColor::BLUE}},
      {"reading order, row by row", {"0 4 0 0", "5 4 1"}, {ItemColor::VIOLET, ItemColor::YELLOW, ItemColor::BLUE}},
      {"random, unbreakable, power-up and shell cells are no colours",
       {"13 14 15 16 2", "16 16 6 13"},
       {ItemColor::GREEN, ItemColor::ORANGE}},
      {"a pet and a plain ball of one colour count once", {"11 5 5 11 10"}, {ItemColor::YELLOW, ItemColor::VIOLET}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The limit of 4 is above the number of colours in each grid. Fixed colours are taken as they
    // are and not topped up to the limit. The grids also have fewer rows than the five declared,
    // which is accepted.
    std::string text = Lines({"MODE 2", "SIZE 11/5", "COLOR LIMIT 4"});
    for (std::string_view row : c.grid) text += std::string(row) + "\n";
    ASSERT_TRUE(Parse(text).ok());
    EXPECT_EQ(Colours(), c.colours);
  }
}

// With no plain ball or pet to take colours from, the level starts with yellow and red, and the
// seeded generator draws the rest from blue, green and violet. That gives max(2, limit) colours:
// two for a limit of 0, four for a limit of 4. At limit 5 the three drawable colours are used up.
TEST_F(LevelDataTest, ALevelWithoutFixedColoursGetsYellowRedAndDistinctDrawnOnes) {
  for (int limit : {0, 1, 2, 3, 4, 5}) {
    for (std::uint64_t seed : {1u, 2u, 3u, 99u}) {
      SCOPED_TRACE("limit " + std::to_string(limit) + " seed " + std::to_string(seed));
      const std::string text = Lines({"MODE 2", "SIZE 11/1", "COLOR LIMIT " + std::to_string(limit), "13 13 14 0 15"});
      ASSERT_TRUE(Parse(text, seed).ok());
      const std::vector<ItemColor> colours = Colours();
      // Fatal, because the lines below index the first two colours and start a range at begin() +
      // 2.
      ASSERT_EQ(colours.size(), static_cast<std::size_t>(std::max(2, limit)));
      EXPECT_EQ(colours[0], ItemColor::YELLOW);
      EXPECT_EQ(colours[1], ItemColor::RED);
      // A set drops repeats, so an equal size means that no colour was drawn twice.
      std::set<ItemColor> drawn(colours.begin() + 2, colours.end());
      EXPECT_EQ(drawn.size(), colours.size() - 2);
      for (ItemColor colour : drawn) {
        EXPECT_TRUE(colour == ItemColor::BLUE || colour == ItemColor::GREEN || colour == ItemColor::VIOLET);
      }
      // The same seed draws the same colours.
      ASSERT_TRUE(Parse(text, seed).ok());
      EXPECT_EQ(Colours(), colours);
    }
  }
}

// Only mode 2 makes a target. Its total counts pet cells, not pet colours: seven in the first row,
// where code 7 occurs twice, and one in the second give 8. Modes 0 and 1 still parse successfully,
// but leave the target null and log an error.
TEST_F(LevelDataTest, TargetTotalsByMode) {
  struct Case {
    int mode;
    bool hasTarget;
    int total;
  };
  const std::string grid = Lines({"SIZE 11/2", "7 8 9 10 11 12 7", "1 7 0 1"});
  for (const Case& c : {Case{2, true, 8}, Case{0, false, 0}, Case{1, false, 0}}) {
    SCOPED_TRACE(c.mode);
    engine::LogCapture log;
    ASSERT_TRUE(Parse("MODE " + std::to_string(c.mode) + "\n" + grid).ok());
    EXPECT_EQ(LevelData::GetTarget(), static_cast<TargetType>(c.mode));
    EXPECT_EQ(LevelData::IsTargetCubs(), c.hasTarget);
    EXPECT_EQ(LevelData::Current().targetManager->target != nullptr, c.hasTarget);
    EXPECT_EQ(LevelData::GetTotalTargetCount(), c.total);
    EXPECT_EQ(log.Contains(engine::LogLevel::Error, "Please add some cubs to the level!"), !c.hasTarget);
  }
}

// Parsing the same level again stands for a replay: the two pets already counted must not carry
// over into it.
TEST_F(LevelDataTest, AModeLineStartsTheTargetCounterAgain) {
  ASSERT_TRUE(Parse(kLevel).ok());
  LevelData::AddTargetCount(2);
  ASSERT_TRUE(Parse(kLevel).ok());
  EXPECT_EQ(LevelData::GetTargetCount(), 0);
}

// Tries each condition without the other: six of seven pets with a star, then seven pets with no
// star. Only both together complete the level.
TEST_F(LevelDataTest, CompleteNeedsEveryPetAndAStar) {
  int stars = 0;
  LevelData::SessionLink link;
  // The lambda holds a reference, so each later assignment to stars is what the store sees at its
  // next check. The link must not outlive this test, and the reset in TearDown drops it.
  link.sessionStars = [&stars] { return stars; };
  LevelData::SetSessionLink(link);
  ASSERT_TRUE(Parse(Lines({"MODE 2", "SIZE 11/1", "7 7 8 8 9 9 10"})).ok());
  ASSERT_EQ(LevelData::GetTotalTargetCount(), 7);
  LevelData::AddTargetCount(6);
  stars = 1;
  EXPECT_FALSE(LevelData::CheckTargetComplete());
  LevelData::AddTargetCount(1);
  stars = 0;
  EXPECT_FALSE(LevelData::CheckTargetComplete());
  stars = 1;
  EXPECT_TRUE(LevelData::CheckTargetComplete());
  EXPECT_EQ(LevelData::GetTargetCount(), 7);
}

// The link reports three stars throughout, so the false answers can only come from the target.
// Counting without a target changes nothing, and setting the Round target does not make the level
// complete either.
TEST_F(LevelDataTest, NoTargetMeansNothingToCountOrComplete) {
  LevelData::SessionLink link;
  link.sessionStars = [] { return 3; };
  LevelData::SetSessionLink(link);
  EXPECT_EQ(LevelData::GetTarget(), std::nullopt);
  LevelData::AddTargetCount(1);
  LevelData::SetTotalTargetCount(0);
  EXPECT_EQ(LevelData::GetTargetCount(), 0);
  EXPECT_FALSE(LevelData::CheckTargetComplete());
  LevelData::SetTarget(TargetType::Round);
  EXPECT_FALSE(LevelData::CheckTargetComplete());
}

// The floor holds on both ways in, the setter and the LIMIT line. The amount is a float and keeps
// fractions: 2.5 is not rounded.
TEST_F(LevelDataTest, LimitAmountNeverGoesBelowZero) {
  EXPECT_EQ(LevelData::LimitAmount(), 40);  // before any level
  LevelData::SetLimitAmount(-3);
  EXPECT_EQ(LevelData::LimitAmount(), 0);
  LevelData::SetLimitAmount(2.5f);
  EXPECT_EQ(LevelData::LimitAmount(), 2.5f);
  ASSERT_TRUE(Parse(Lines({"MODE 2", "SIZE 11/1", "LIMIT 0/-5", "7"})).ok());
  EXPECT_EQ(LevelData::LimitAmount(), 0);
}

// Every number a file gives is read into its field's range (assets/Levels/README.md), with a warning
// naming the file and the line; what the game then shows and compares is never a wrapped value.
TEST_F(LevelDataTest, NumbersAreClampedIntoTheirFieldsRangeAsTheyAreRead) {
  struct Case {
    const char* line;
    int moves;
    std::array<int, 3> stars;
    int colours;
    std::array<int, 4> powerups;
    bool warned;
  };
  // The cases sit on the limits and just past them: 0 to 999 moves, 0 to 9999999 for a star, 0 to
  // 6 colours and 0 to 99 for a power-up. A value on a limit gives no warning. The parser does not
  // require star scores to rise, so 9999999/0/5 is kept as written.
  const Case cases[] = {
      {"LIMIT 0/2147483647", 999, {1, 2, 3}, 3, {0, 0, 0, 0}, true},
      {"LIMIT 0/-2147483648", 0, {1, 2, 3}, 3, {0, 0, 0, 0}, true},
      {"LIMIT 0/99999999999", 999, {1, 2, 3}, 3, {0, 0, 0, 0}, true},
      {"LIMIT 0/-99999999999", 0, {1, 2, 3}, 3, {0, 0, 0, 0}, true},
      {"LIMIT 0/1000", 999, {1, 2, 3}, 3, {0, 0, 0, 0}, true},
      {"LIMIT 0/999", 999, {1, 2, 3}, 3, {0, 0, 0, 0}, false},
      {"LIMIT 0/0", 0, {1, 2, 3}, 3, {0, 0, 0, 0}, false},
      {"LIMIT 99999999999/30", 30, {1, 2, 3}, 3, {0, 0, 0, 0}, false},  // the kind is ignored
      {"STARS 2147483647/-1/10000000", 25, {9999999, 0, 9999999}, 3, {0, 0, 0, 0}, true},
      {"STARS 9999999/0/5", 25, {9999999, 0, 5}, 3, {0, 0, 0, 0}, false},
      {"COLOR LIMIT -2147483648", 25, {1, 2, 3}, 0, {0, 0, 0, 0}, true},
      {"COLOR LIMIT 2147483647", 25, {1, 2, 3}, 6, {0, 0, 0, 0}, true},
      {"COLOR LIMIT 6", 25, {1, 2, 3}, 6, {0, 0, 0, 0}, false},
      {"POWERUPS -1/100/5/2147483647", 25, {1, 2, 3}, 3, {0, 99, 5, 99}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Puts the defaults back, so that no value from the previous case can stand in for one this
    // case should set.
    LevelData::Current() = LevelData{};
    engine::LogCapture log;
    // Line 7 is the case's; the grid has fixed colours, so any colour limit can be met.
    const std::string text = Lines({"MODE 2", "SIZE 11/1", "LIMIT 0/25", "COLOR LIMIT 3", "STARS 1/2/3",
                                    "POWERUPS 0/0/0/0", c.line, "1 2 7"});
    const LoadResult result = Parse(text);
    ASSERT_TRUE(result.ok()) << result.Message();
    const LevelData& level = LevelData::Current();
    EXPECT_EQ(LevelData::LimitAmount(), static_cast<float>(c.moves));
    // The limit is stored as a float, and this checks that turning it back into an integer gives
    // the exact number.
    EXPECT_EQ(static_cast<int>(LevelData::LimitAmount()), c.moves);
    EXPECT_EQ((std::array<int, 3>{level.star1, level.star2, level.star3}), c.stars);
    EXPECT_EQ(level.colors, c.colours);
    EXPECT_EQ(level.powerups, c.powerups);
    EXPECT_EQ(log.Contains(engine::LogLevel::Warning, "Levels/7 line 7: "), c.warned);
    // Clamping stays a warning; the error level is for text that is refused.
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u);
  }
}

// Clamping turns the number into 6, which is within the field's range, but a grid of random balls
// offers only yellow, red and three drawn colours, so 5 is the most it can have. The message
// quotes the clamped 6, and the line is that of the keyword, not of the grid.
TEST_F(LevelDataTest, AColourLimitClampedAboveWhatCanBeDrawnIsStillRefused) {
  engine::LogCapture log;
  const LoadResult result = Parse(Lines({"MODE 2", "SIZE 11/1", "COLOR LIMIT 2147483647", "13 13"}));
  EXPECT_FALSE(result.ok());
  EXPECT_EQ(result.line(), 3);
  EXPECT_NE(result.reason().find("COLOR LIMIT 6 is above 5"), std::string::npos) << result.reason();
}

// A text with no line at all is no level: the full and the light parse refuse it and keep the store.
TEST_F(LevelDataTest, AnEmptyTextIsRefused) {
  // Nothing at all, line ends only, and a byte-order mark only: each counts as having no line.
  for (const std::string& text : {std::string(), std::string("\n\n\r\n"), std::string("\xEF\xBB\xBF")}) {
    SCOPED_TRACE(testing::PrintToString(text));
    ASSERT_TRUE(Parse(kLevel).ok());
    const LevelData before = LevelData::Current();
    engine::LogCapture log;
    const LoadResult full = Parse(text);
    EXPECT_FALSE(full.ok());
    // With no line to blame, the message goes from the source name straight to the reason, without
    // the "line N" part.
    EXPECT_EQ(full.Message(), "Levels/7: the level file is empty");
    const LoadResult light = LevelData::ProcesDataFromString(text, "Levels/7");
    EXPECT_EQ(light.Message(), "Levels/7: the level file is empty");
    // One error from the full parse and one from the light parse.
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 2u);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "[LevelData] Levels/7: the level file is empty"));
    EXPECT_TRUE(LevelData::Current() == before);
  }
}

// A shorter file inherits the stars, moves and power-ups of the level before it, while the size,
// map and colours are its own. A loader that wants the defaults for absent keywords has to reset
// the store first.
TEST_F(LevelDataTest, KeywordsAFileLacksKeepThePreviousLevelsValuesButTheMapIsCleared) {
  ASSERT_TRUE(Parse(kLevel).ok());
  ASSERT_TRUE(Parse(Lines({"MODE 2", "SIZE 11/1", "0 0 7"})).ok());
  const LevelData& level = LevelData::Current();
  EXPECT_EQ(level.star3, 3000);
  EXPECT_EQ(LevelData::LimitAmount(), 30);
  EXPECT_EQ(level.powerups[3], 4);
  EXPECT_EQ(level.maxRows, 1);
  for (int i = 0; i < LevelData::kMapSize; ++i) {
    EXPECT_EQ(level.map[static_cast<std::size_t>(i)], i == 2 ? 7 : 0) << i;
  }
  EXPECT_EQ(Colours(), std::vector<ItemColor>{ItemColor::BLUE});
}

// A refused file names itself and its line, logs an error and leaves the store as it was.
TEST_F(LevelDataTest, BrokenTextIsRefusedAndLeavesThePreviousLevel) {
  struct Case {
    const char* name;
    std::string text;
    int line;
    const char* reason;
  };
  const std::string head = Lines({"MODE 2", "SIZE 11/3", "LIMIT 0/20"});  // lines 1-3
  const Case cases[] = {
      {"bad number in STARS", head + Lines({"STARS 1/x/3"}), 4, "bad number \"x\" in STARS"},
      {"bad MODE", Lines({"MODE two"}), 1, "bad number \"two\" in MODE"},
      {"unknown MODE", Lines({"MODE 5"}), 1, "unknown MODE 5"},
      {"short SIZE", Lines({"MODE 2", "SIZE 11"}), 2, "SIZE needs 2 values"},
      {"short LIMIT", head + Lines({"LIMIT 30"}), 4, "LIMIT needs 2 values"},
      {"short STARS", head + Lines({"STARS 100/200"}), 4, "STARS needs 3 values"},
      {"short POWERUPS", head + Lines({"POWERUPS 0/0/0"}), 4, "POWERUPS needs 4 values"},
      {"empty COLOR LIMIT", head + Lines({"COLOR LIMIT "}), 4, "bad number \"\" in COLOR LIMIT"},
      {"code outside the table", head + Lines({"1 1 1", "1 17 2"}), 5, "code 17 is not in the item table (0 ... 16)"},
      {"negative code", head + Lines({"-1"}), 4, "code -1 is not in the item table"},
      {"bad grid number", head + Lines({"1 x2 1"}), 4, "bad number \"x2\" in a grid row"},
      {"huge grid number", head + Lines({"99999999999"}), 4, "bad number"},
      {"grid before SIZE", Lines({"MODE 2", "1 2 3"}), 2, "grid row before the SIZE line"},
      {"row wider than SIZE", head + Lines({"1 1 1 1 1 1 1 1 1 1 1 1"}), 4, "row holds 12 codes, SIZE declares 11"},
      {"more rows than SIZE", head + Lines({"1", "1", "1", "1"}), 7, "more grid rows than the 3 SIZE declares"},
      {"SIZE wider than the board", Lines({"MODE 2", "SIZE 12/3"}), 2, "SIZE 12/3 is outside 1 ... 11 columns"},
      {"SIZE taller than the store", Lines({"MODE 2", "SIZE 11/71"}), 2, "SIZE 11/71 is outside"},
      {"SIZE after the grid", head + Lines({"1", "SIZE 11/9"}), 5, "SIZE comes after the first grid row"},
      {"unmeetable colour limit", head + Lines({"COLOR LIMIT 6", "13 13"}), 4, "COLOR LIMIT 6 is above 5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Parse(kLevel).ok());
    // Moves the counter off zero, so a refused text whose MODE line had already restarted the
    // counter would not leave the store as it was.
    LevelData::AddTargetCount(1);
    const LevelData before = LevelData::Current();
    engine::LogCapture log;
    const LoadResult result = Parse(c.text);
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.source(), "Levels/7");
    EXPECT_EQ(result.line(), c.line);
    // The reason may go on after the expected text, but the log check below joins that text
    // directly to the line prefix. The reason in the table must therefore be the beginning of the
    // real one, not a piece from its middle.
    EXPECT_NE(result.reason().find(c.reason), std::string::npos) << result.reason();
    const std::string where = "Levels/7 line " + std::to_string(c.line) + ": ";
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, where + c.reason)) << result.Message();
    EXPECT_TRUE(LevelData::Current() == before);
  }
}

// The full parse needs the table to check codes and find pets and colours, so without one it
// refuses even a valid text and writes nothing. The pointer goes back right after the call, before
// the checks.
TEST_F(LevelDataTest, NoItemTableRefusesTheFullParse) {
  LevelEditorBase::THIS = nullptr;
  const LoadResult result = Parse(kLevel);
  LevelEditorBase::THIS = &editor_;
  EXPECT_FALSE(result.ok());
  EXPECT_EQ(result.reason(), "no item table is loaded");
  EXPECT_TRUE(LevelData::Current() == LevelData{});
}

// The light parse reads past the bad SIZE and the unknown code 99, and the last of several MODE
// lines wins: here 0, then 2.
TEST_F(LevelDataTest, LightParseReadsOnlyModesAndClearsTheColours) {
  ASSERT_TRUE(Parse(kLevel).ok());
  LevelData::AddTargetCount(1);
  LevelData before = LevelData::Current();
  // Everything but the mode is ignored, even text the full parse would refuse.
  ASSERT_TRUE(LevelData::ProcesDataFromString(Lines({"SIZE x", "MODE 0", "99 99", "MODE 2"})).ok());
  EXPECT_EQ(LevelData::GetTarget(), TargetType::RescuePets);
  EXPECT_EQ(LevelData::GetTargetCount(), 0);
  EXPECT_TRUE(LevelData::Current().colorsDict.empty());
  // Builds the expected store from the old one: no colours and a new target manager, with
  // everything else, the map and limits included, untouched.
  before.colorsDict.clear();
  before.targetManager.emplace(TargetType::RescuePets);
  EXPECT_TRUE(LevelData::Current() == before);

  const LevelData kept = LevelData::Current();
  // The valid first MODE line must not take effect when a later one is refused; the store is kept
  // whole.
  const LoadResult bad = LevelData::ProcesDataFromString(Lines({"MODE 2", "MODE 9"}), "Levels/4");
  EXPECT_EQ(bad.Message(), "Levels/4 line 2: unknown MODE 9");
  EXPECT_TRUE(LevelData::Current() == kept);
}

// Adds a folder of level files to the same table and store. Level 1 there is valid and level 2 is
// broken, and several tests load the first before trying the second or a missing one.
class LevelFilesTest : public LevelDataTest {
 protected:
  // The base must run first: its ResetStore clears the resource root, which would undo the line
  // below.
  void SetUp() override {
    LevelDataTest::SetUp();
    LevelData::SetResourceRoot(boardtest::SourceDir() / "tests/fixtures/levels");
  }
};

TEST_F(LevelFilesTest, ResourceNamesAreLevelNumbersOnly) {
  EXPECT_EQ(LevelData::ResourceName(12), "Levels/12");
  EXPECT_EQ(LevelData::ResourceName(300), "Levels/300");
  EXPECT_EQ(LevelData::ResourceName(0), std::nullopt);
  EXPECT_EQ(LevelData::ResourceName(-4), std::nullopt);
}

TEST_F(LevelFilesTest, LoadsALevelFileByNumber) {
  engine::Random rng(5);
  ASSERT_TRUE(LevelData::LoadDataFromLocal(1, rng).ok());
  EXPECT_EQ(LevelData::Current().maxRows, 4);
  EXPECT_EQ(LevelData::GetTotalTargetCount(), 3);
  EXPECT_EQ(LevelData::LimitAmount(), 25);
}

// Level 1 goes in first so that there is something to lose; the refusal of level 2 must leave it
// as it was.
TEST_F(LevelFilesTest, ABrokenFileKeepsThePreviousLevelAndNamesFileAndLine) {
  engine::Random rng(5);
  ASSERT_TRUE(LevelData::LoadDataFromLocal(1, rng).ok());
  const LevelData before = LevelData::Current();
  engine::LogCapture log;
  const LoadResult result = LevelData::LoadDataFromLocal(2, rng);
  EXPECT_EQ(result.Message(), "Levels/2 line 9: code 40 is not in the item table (0 ... 16)");
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Levels/2 line 9"));
  EXPECT_TRUE(LevelData::Current() == before);
}

TEST_F(LevelFilesTest, MissingOrRefusedLevelNumbersLoadNothing) {
  engine::Random rng(5);
  for (int number : {999, 0, -1}) {
    SCOPED_TRACE(number);
    engine::LogCapture log;
    const LoadResult result = LevelData::LoadDataFromLocal(number, rng);
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.line(), 0);
    EXPECT_EQ(result.source(), "Levels/" + std::to_string(number));
    // Counted before the two loads below, which could add errors of their own.
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 1u);
    EXPECT_FALSE(LevelData::LoadLevel(number).ok());
    EXPECT_EQ(LevelData::GetTargetOnLevel(number), std::nullopt);
    EXPECT_TRUE(LevelData::Current() == LevelData{});
  }
}

// A 0-byte level file is refused by every load, like any other broken file.
TEST_F(LevelFilesTest, AnEmptyFileIsRefusedByEveryLoad) {
  const std::filesystem::path root = std::filesystem::path(testing::TempDir()) / "fizz_empty_level";
  std::filesystem::create_directories(root / "Levels");
  { std::ofstream(root / "Levels" / "5", std::ios::binary | std::ios::trunc); }
  // Guards the setup: a file with content would be refused, if at all, for another reason.
  ASSERT_EQ(std::filesystem::file_size(root / "Levels" / "5"), 0u);
  engine::Random rng(5);
  // Level 1 comes from the fixture folder, so it has to be loaded before the root moves to the
  // temporary one, which holds only level 5.
  ASSERT_TRUE(LevelData::LoadDataFromLocal(1, rng).ok());
  const LevelData before = LevelData::Current();
  LevelData::SetResourceRoot(root);
  engine::LogCapture log;
  EXPECT_EQ(LevelData::LoadDataFromLocal(5, rng).Message(), "Levels/5: the level file is empty");
  EXPECT_EQ(LevelData::LoadLevel(5).Message(), "Levels/5: the level file is empty");
  EXPECT_EQ(LevelData::GetTargetOnLevel(5), std::nullopt);
  std::vector<std::pair<int, int>> calls;
  LevelData::SessionLink link;
  // The loader with a callback takes its number from the link, so this sends it to the empty file
  // too.
  link.progressLevel = [] { return 5; };
  LevelData::SetSessionLink(link);
  EXPECT_FALSE(LevelData::LoadLevel([&calls](int rows, int columns) { calls.emplace_back(rows, columns); }, rng).ok());
  EXPECT_TRUE(calls.empty());  // no board
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "[LevelData] Levels/5: the level file is empty"));
  EXPECT_TRUE(LevelData::Current() == before);
  std::filesystem::remove_all(root);
}

// Asking for another level's pets, as when showing it before play, must not disturb the level that
// is loaded. A level that cannot be read gives an empty list.
TEST_F(LevelFilesTest, PetColoursComeInGridOrderAndLeaveTheStoreAlone) {
  engine::Random rng(5);
  ASSERT_TRUE(LevelData::LoadDataFromLocal(1, rng).ok());
  const LevelData before = LevelData::Current();
  // Codes 7, 8 and 9 are the blue, green and red pets.
  EXPECT_EQ(LevelData::PetColorsOnLevel(1), (std::vector<ItemColor>{ItemColor::BLUE, ItemColor::GREEN, ItemColor::RED}));
  EXPECT_TRUE(LevelData::Current() == before);
  engine::LogCapture log;
  EXPECT_TRUE(LevelData::PetColorsOnLevel(999).empty());
}

// Unlike the pet colour query above, asking for a target does change the store: the colours of the
// loaded level are gone afterwards, so code that still needs them must load the level again.
TEST_F(LevelFilesTest, TargetOnLevelLeavesTheColourSetEmpty) {
  engine::Random rng(5);
  ASSERT_TRUE(LevelData::LoadDataFromLocal(1, rng).ok());
  ASSERT_FALSE(LevelData::Current().colorsDict.empty());
  EXPECT_EQ(LevelData::GetTargetOnLevel(1), TargetType::RescuePets);
  EXPECT_TRUE(LevelData::Current().colorsDict.empty());
}

TEST_F(LevelFilesTest, BoardLoadUsesTheProgressLevelAndReportsTheSize) {
  int progress = 0;
  // Starts at a number no level has, so the check for 1 proves that the link's setter was called.
  int session = -1;
  LevelData::SessionLink link;
  link.progressLevel = [&progress] { return progress; };
  link.setSessionLevel = [&session](int level) { session = level; };
  LevelData::SetSessionLink(link);
  std::vector<std::pair<int, int>> calls;
  const LevelData::Callback callback = [&calls](int rows, int columns) { calls.emplace_back(rows, columns); };
  engine::Random rng(5);

  ASSERT_TRUE(LevelData::LoadLevel(callback, rng).ok());  // progress level 0 plays level 1
  EXPECT_EQ(session, 1);
  // Rows come before columns in the callback, the reverse of the SIZE line, which gives columns
  // first.
  EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{4, 11}}));

  // Both lambdas hold references, so the next load sees level 2 without a new link. The session
  // level moves to 2 even though the file is then refused; only the callback is held back.
  progress = 2;
  EXPECT_FALSE(LevelData::LoadLevel(callback, rng).ok());
  EXPECT_EQ(session, 2);
  EXPECT_EQ(calls.size(), 1u);  // no board for a refused level
}

}  // namespace
