// The shipped item table and settings (assets/data): the codes the level files use must mean what the
// level generator and the level README say they mean.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "game/board/LevelEditorBase.h"
#include "tests/game/board/BoardTestUtil.h"

namespace {

// Each test gets a freshly loaded table, read from the source tree's assets folder and not from
// the built resources, so the checked-in data itself is what gets tested.
class ShippedTableTest : public ::testing::Test {
 protected:
  // A failed load is fatal here, and GoogleTest then skips the test body, so the bodies can look
  // up items without checking the load again.
  void SetUp() override { ASSERT_TRUE(editor_.LoadFromResources(boardtest::SourceDir() / "assets").ok()); }
  LevelEditorBase editor_;
};

TEST_F(ShippedTableTest, SettingsHoldTheGamesTuning) {
  EXPECT_EQ(editor_.CapOfLife, 5);
  EXPECT_EQ(editor_.TotalTimeForRestLifeMin, 15);
  EXPECT_EQ(editor_.TotalTimeForRestLifeSec, 60);
  EXPECT_EQ(editor_.CostIfRefill, 12);
  EXPECT_EQ(editor_.FirstGems, 20);
  EXPECT_EQ(editor_.ExtraFailedMoves, 5);
  EXPECT_EQ(editor_.FailedCost, 9);
  EXPECT_TRUE(editor_.showPopupScores);
  for (const std::string& picture : editor_.powerupTextures) EXPECT_FALSE(picture.empty());
  for (const std::string& picture : editor_.powerupTexturesOn) EXPECT_FALSE(picture.empty());
}

TEST_F(ShippedTableTest, CodesMeanWhatTheLevelFilesExpect) {
  struct Row {
    int code;
    ItemTypes type;
    ItemColor color;
    Powerups power;
    int next;
    const char* tag;
  };
  using enum ItemTypes;
  // Spells out the ends of the runs, such as 1 and 6 or 18 and 23, and the codes that stand alone;
  // the loop over c covers the colours in between.
  const Row rows[] = {
      {1, Simple, ItemColor::BLUE, Powerups::NONE, 0, ""},
      {6, Simple, ItemColor::ORANGE, Powerups::NONE, 0, ""},
      {7, Cub, ItemColor::BLUE, Powerups::NONE, 0, ""},
      {12, Cub, ItemColor::ORANGE, Powerups::NONE, 0, ""},
      {13, Simple, ItemColor::random, Powerups::NONE, 0, ""},
      {14, Extra, ItemColor::NONE, Powerups::FIRE, 0, ""},
      {15, Extra, ItemColor::NONE, Powerups::GROW, 0, ""},
      {16, Extra, ItemColor::NONE, Powerups::WATER, 0, ""},
      {17, Extra, ItemColor::NONE, Powerups::TRIPLE, 0, ""},
      {18, Breakable, ItemColor::NONE, Powerups::NONE, 1, ""},
      {23, Breakable, ItemColor::NONE, Powerups::NONE, 6, ""},
      {24, Breakable, ItemColor::NONE, Powerups::NONE, 13, ""},
      {25, Breakable, ItemColor::NONE, Powerups::NONE, 24, ""},
      {26, Simple, ItemColor::Unbreakable, Powerups::NONE, 0, ""},
      {27, Breakable, ItemColor::NONE, Powerups::NONE, 0, "light"},
      {28, Breakable, ItemColor::NONE, Powerups::NONE, 13, "cloud"},
  };
  // Codes are positions in items, so 29 entries are code 0 plus codes 1 to 28. The check is fatal
  // because the lookups below dereference GetItem for codes up to 28.
  ASSERT_EQ(editor_.items.size(), 29u);
  // Three runs share one colour order: for c = 3, codes 3 and 9 both have colour 3, and code 20
  // leaves code 3 behind. An item inserted inside a run would shift the later codes and change
  // what existing level files mean.
  for (int c = 1; c <= 6; ++c) {
    EXPECT_EQ(editor_.GetItem(c)->color, static_cast<ItemColor>(c));
    EXPECT_EQ(editor_.GetItem(c + 6)->color, static_cast<ItemColor>(c));
    EXPECT_EQ(editor_.GetItem(c + 17)->appearBallAfterDestroyNum, c);
  }
  for (const Row& row : rows) {
    SCOPED_TRACE(row.code);
    const ItemKind& item = *editor_.GetItem(row.code);
    EXPECT_EQ(item.itemType, row.type);
    EXPECT_EQ(item.color, row.color);
    EXPECT_EQ(item.powerUp, row.power);
    EXPECT_EQ(item.appearBallAfterDestroyNum, row.next);
    EXPECT_EQ(item.tag, row.tag);
  }
}

// Follows the chain link by link: 25 leaves 24, which is still Breakable, and 24 leaves 13, the
// Simple ball of random colour.
TEST_F(ShippedTableTest, TheTwoHitShellTakesTwoHitsToShowItsColour) {
  const ItemKindPtr first = editor_.GetItem(25)->GetNextBallAfterDestroy();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->itemType, ItemTypes::Breakable);
  const ItemKindPtr second = first->GetNextBallAfterDestroy();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->itemType, ItemTypes::Simple);
  EXPECT_EQ(second->color, ItemColor::random);
}

// The art and effects are made by name elsewhere; game/board/README.md is the list they work from.
TEST_F(ShippedTableTest, EveryPictureAndTemplateNameIsListedInTheReadme) {
  std::ifstream in(boardtest::SourceDir() / "game/board/README.md");
  std::stringstream readme;
  readme << in.rdbuf();
  const std::string text = readme.str();
  // A README that cannot be opened gives an empty text, so this stops with one clear failure
  // instead of one for each name.
  ASSERT_FALSE(text.empty());
  // The name must stand between backticks, so a longer name that merely contains it does not
  // count. An empty name passes: an item may go without that picture, template or effect.
  auto listed = [&text](const std::string& name) {
    return name.empty() || text.find("`" + name + "`") != std::string::npos;
  };
  for (const ItemKindPtr& item : editor_.items) {
    EXPECT_TRUE(listed(item->sprite)) << item->sprite;
    EXPECT_TRUE(listed(item->prefab)) << item->prefab;
    EXPECT_TRUE(listed(item->onDestroyEffect)) << item->onDestroyEffect;
  }
  for (const std::string& picture : editor_.powerupTextures) EXPECT_TRUE(listed(picture)) << picture;
  for (const std::string& picture : editor_.powerupTexturesOn) EXPECT_TRUE(listed(picture)) << picture;
}

}  // namespace
