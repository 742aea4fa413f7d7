/*
 * Checks how the level editor object tracks its live instance and loads its settings and its item
 * table. Both readers take JSON text and are held to the same contract: a good document changes
 * the editor, while a bad one is logged and leaves what was there before. The bad-input tests run
 * through lists of cases, each with a fresh editor, so one refusal cannot hide another. The last
 * test repeats the contract for the two files read together from a resource folder.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "engine/core/Log.h"
#include "game/board/LevelEditorBase.h"
#include "tests/game/board/BoardTestUtil.h"

namespace {

// A valid table: the empty row and one plain row per colour.
std::string Table(const std::string& extraRows = "") {
  // The result has seven rows: row 0 is empty and rows 1 to 6 hold the colours, so the first extra
  // row lands at index 7. That is why the row numbers expected below start at 7. Extra rows must
  // bring their own leading comma, since the text is joined as it stands.
  std::string text = R"({"items": [{"sprite": ""})";
  for (const char* colour : {"BLUE", "GREEN", "RED", "VIOLET", "YELLOW", "ORANGE"}) {
    text += std::string(R"(, {"sprite": "ball", "color": ")") + colour + R"("})";
  }
  return text + extraRows + "]}";
}

// Destroying the newest object sets the pointer to null instead of handing it back to the older
// one, even though `first` is still alive at that point.
TEST(LevelEditorBaseTest, TheNewestLiveObjectIsThis) {
  {
    LevelEditorBase first;
    EXPECT_EQ(LevelEditorBase::THIS, &first);
    {
      LevelEditorBase second;
      EXPECT_EQ(LevelEditorBase::THIS, &second);
    }
    EXPECT_EQ(LevelEditorBase::THIS, nullptr);
  }
  EXPECT_EQ(LevelEditorBase::THIS, nullptr);
}

TEST(LevelEditorBaseTest, StartsWithTheBuiltInDefaultsAndOnlyTheEmptyRow) {
  const LevelEditorBase editor;
  EXPECT_EQ(editor.CapOfLife, 5);
  EXPECT_EQ(editor.TotalTimeForRestLifeHours, 0);
  EXPECT_EQ(editor.TotalTimeForRestLifeMin, 15);
  EXPECT_EQ(editor.TotalTimeForRestLifeSec, 60);
  EXPECT_EQ(editor.CostIfRefill, 12);
  EXPECT_EQ(editor.FirstGems, 20);
  EXPECT_EQ(editor.ExtraFailedMoves, 5);
  EXPECT_EQ(editor.ExtraFailedSecs, 30);
  EXPECT_GT(editor.FailedCost, 0);
  ASSERT_EQ(editor.items.size(), 1u);
  EXPECT_EQ(editor.GetItem(0)->sprite, "");
  // Indexes just past the end and below zero give null rather than reading outside the table.
  EXPECT_EQ(editor.GetItem(1), nullptr);
  EXPECT_EQ(editor.GetItem(-1), nullptr);
}

TEST(LevelEditorBaseTest, ReadsSettingsAndWarnsAboutUnknownKeys) {
  LevelEditorBase editor;
  engine::LogCapture log;
  ASSERT_TRUE(editor
                  .ReadSettings(R"({"CapOfLife": 7, "FailedCost": 15, "TotalTimeForRestLifeMin": 2.5,
                                    "showPopupScores": true, "Colour": 1,
                                    "powerupTextures": ["a", "b", "c", "d"]})")
                  .ok());
  EXPECT_EQ(editor.CapOfLife, 7);
  EXPECT_EQ(editor.FailedCost, 15);
  EXPECT_EQ(editor.TotalTimeForRestLifeMin, 2.5f);
  EXPECT_TRUE(editor.showPopupScores);
  EXPECT_EQ(editor.powerupTextures[3], "d");
  EXPECT_EQ(editor.FirstGems, 20);  // absent keys keep their value
  // An unknown key is a warning and not a failure: the same call still returned ok and applied the
  // other values.
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "unknown key \"Colour\""));
}

// The first two cases put a valid value ahead of the bad one. A reader that assigned fields as it
// went would leave CapOfLife or FailedCost at 7, so the unchanged defaults show that the whole
// document is checked before any of it is applied.
TEST(LevelEditorBaseTest, RefusesBadSettingsWithoutChangingAnything) {
  const char* cases[] = {
      R"({"CapOfLife": 7, "FailedCost": -1})",
      R"({"FailedCost": 7, "CapOfLife": "five"})",
      R"({"CapOfLife": 2.5})",
      R"({"CapOfLife": 0})",
      R"({"TotalTimeForRestLifeSec": -1})",
      R"({"showPopupScores": 1})",
      R"({"powerupTexturesOn": ["a", "b", "c"]})",
      R"({"powerupTextures": ["a", "b", "c", 4]})",
      R"([1, 2])",
      R"({"CapOfLife": )",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    LevelEditorBase editor;
    engine::LogCapture log;
    const LoadResult result = editor.ReadSettings(text);
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.source(), "data/LevelEditorBase.json");
    // Exactly one error per refusal, so a bad value must not be reported again by an outer step.
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 1u);
    EXPECT_EQ(editor.CapOfLife, 5);
    EXPECT_EQ(editor.FailedCost, 9);
    EXPECT_EQ(editor.powerupTextures[0], "");
  }
}

TEST(LevelEditorBaseTest, ReadsATableAndNamesItsPictures) {
  LevelEditorBase editor;
  ASSERT_TRUE(editor
                  .ReadItems(Table(R"(, {"sprite": "pet", "color": "RED", "itemType": "Cub", "tag": "x"},
      {"index": 8, "sprite": "shell", "itemType": "Breakable", "appearBallAfterDestroyNum": 7, "score": 25}
  )"))
                  .ok());
  ASSERT_EQ(editor.items.size(), 9u);
  const std::vector<std::string> names = editor.GetItemsName();
  EXPECT_EQ(names, (std::vector<std::string>{"", "ball", "ball", "ball", "ball", "ball", "ball", "pet", "shell"}));
  const ItemKind& shell = *editor.GetItem(8);
  EXPECT_EQ(shell.score, 25);
  // The replacement is given as a row number and resolves to the very row object held in the
  // table, hence the pointer comparison with row 7.
  EXPECT_EQ(shell.GetNextBallAfterDestroy(), editor.GetItem(7));
  EXPECT_EQ(editor.GetItem(7)->tag, "x");
  // Row 7 gives no score, so this is the default a row gets.
  EXPECT_EQ(editor.GetItem(7)->score, 10);
  EXPECT_EQ(editor.GetItem(1)->GetNextBallAfterDestroy(), nullptr);
}

TEST(LevelEditorBaseTest, RefusesBadTablesAndKeepsTheOldOne) {
  struct Case {
    const char* name;
    std::string text;
    const char* reason;
  };
  // The reasons are matched as substrings. In the outside-the-table case the one extra row is row
  // 7, so 8 is the first index that does not exist. In the looping case rows 7 and 8 point at each
  // other, and the error names row 7.
  const Case cases[] = {
      {"malformed JSON", "{\"items\": [", "malformed JSON"},
      {"no items array", R"({"rows": []})", "has no \"items\" array"},
      {"unknown colour", Table(R"(, {"sprite": "x", "color": "PINK"})"), "row 7 unknown \"color\""},
      {"unknown kind", Table(R"(, {"sprite": "x", "itemType": "Ghost"})"), "row 7 unknown \"itemType\""},
      {"row that is not an object", Table(", 5"), "row 7 is not an object"},
      {"wrong index", Table(R"(, {"index": 9, "sprite": "x"})"), "row 7 declares a different \"index\""},
      {"fractional score", Table(R"(, {"sprite": "x", "score": 1.5})"), "row 7 \"score\""},
      {"row 0 not empty", R"({"items": [{"sprite": "x"}]})", "row 0 must be the empty row"},
      {"row without a picture", Table(R"(, {"color": "RED"})"), "row 7: has no \"sprite\""},
      {"Extra without a power", Table(R"(, {"sprite": "x", "itemType": "Extra"})"), "row 7: Extra row without a power"},
      {"replacement outside the table",
       Table(R"(, {"sprite": "x", "itemType": "Breakable", "appearBallAfterDestroyNum": 8})"),
       "row 7: \"appearBallAfterDestroyNum\" 8 is outside the table"},
      {"shells opening into each other",
       Table(R"(, {"sprite": "x", "itemType": "Breakable", "appearBallAfterDestroyNum": 8},
                 {"sprite": "y", "itemType": "Breakable", "appearBallAfterDestroyNum": 7})"),
       "row 7: its replacement rows loop"},
      {"a colour without a plain row", R"({"items": [{"sprite": ""}, {"sprite": "b", "color": "BLUE"}]})",
       "no Simple row of colour GREEN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LevelEditorBase editor;
    ASSERT_TRUE(editor.ReadItems(Table()).ok());
    // Taken after a valid load, so the last comparison notices a refused table that cleared or
    // replaced rows.
    const std::vector<ItemKindPtr> before = editor.items;
    engine::LogCapture log;
    const LoadResult result = editor.ReadItems(c.text, "table.json");
    EXPECT_FALSE(result.ok());
    EXPECT_NE(result.reason().find(c.reason), std::string::npos) << result.reason();
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "table.json"));
    EXPECT_EQ(editor.items, before);
  }
}

TEST(LevelEditorBaseTest, LoadFromResourcesIsAllOrNothing) {
  const std::filesystem::path root = std::filesystem::path(::testing::TempDir()) / "fizz-level-editor";
  std::filesystem::create_directories(root / "data");
  {
    // Each stream is a temporary that closes at the end of its statement, so both files are
    // complete on disk before the load.
    std::ofstream(root / "data/LevelEditorBase.json") << R"({"FailedCost": 33})";
    std::ofstream(root / "data/items.json") << R"({"items": [{"sprite": "oops"}]})";
  }
  LevelEditorBase editor;
  engine::LogCapture log;
  EXPECT_FALSE(editor.LoadFromResources(root).ok());
  EXPECT_EQ(editor.FailedCost, 9);  // the good settings file did not land alone
  EXPECT_EQ(editor.items.size(), 1u);

  std::filesystem::remove(root / "data/items.json");
  const LoadResult missing = editor.LoadFromResources(root);
  EXPECT_EQ(missing.source(), "data/items.json");
  // A file that is absent has no position to point at, so the line is 0.
  EXPECT_EQ(missing.line(), 0);
  EXPECT_EQ(editor.FailedCost, 9);
  std::filesystem::remove_all(root);
}

}  // namespace
