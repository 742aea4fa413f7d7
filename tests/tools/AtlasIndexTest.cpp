/*
 * Checks the text that the atlas index writer produces: how numbers are shortened, the exact
 * layout for the loader, the escaping of names and the index without sprites. Expected strings are
 * compared in full, except for the escaping test, which searches for the name.
 */
#include <gtest/gtest.h>

#include "tools/art/AtlasIndex.h"

namespace artgen {
namespace {

// At most four decimals without trailing zeros: 128 / 0.62 gives 206.4516. A tiny negative value
// rounds to 0 and must not print as -0.
TEST(AtlasIndex, FormatsNumbersShortAndRounded) {
  const std::pair<double, const char*> cases[] = {
      {128.0 / 0.62, "206.4516"}, {0.5, "0.5"}, {100, "100"}, {0, "0"}, {-0.00001, "0"}, {1.0 / 3, "0.3333"}};
  for (const auto& [value, text] : cases) EXPECT_EQ(FormatNumber(value), text) << value;
}

TEST(AtlasIndex, WritesTheLoaderShape) {
  IndexEntry ball{"ball_blue", 2, 2, 128, 128, 0.5, 0.5, 128.0 / 0.62, {0, 0, 0, 0}};
  IndexEntry panel{"panel", 134, 2, 160, 176, 0.5, 0.5, 100, {60, 76, 60, 60}};
  EXPECT_EQ(FormatIndexJson("balls.png", {ball, panel}),
            "{\"image\":\"balls.png\",\"sprites\":{\n"
            "\"ball_blue\":{\"x\":2,\"y\":2,\"w\":128,\"h\":128,\"pivotX\":0.5,\"pivotY\":0.5,\"ppu\":206.4516,"
            "\"border\":[0,0,0,0]},\n"
            "\"panel\":{\"x\":134,\"y\":2,\"w\":160,\"h\":176,\"pivotX\":0.5,\"pivotY\":0.5,\"ppu\":100,"
            "\"border\":[60,76,60,60]}\n"
            "}}\n");
}

TEST(AtlasIndex, EscapesNames) {
  IndexEntry odd{"a\"b\\c\n", 0, 0, 1, 1, 0, 1, 1, {0, 0, 0, 0}};
  const std::string json = FormatIndexJson("x.png", {odd});
  EXPECT_NE(json.find("\"a\\\"b\\\\c\\u000a\""), std::string::npos) << json;
}

TEST(AtlasIndex, EmptyIndexIsStillValid) {
  EXPECT_EQ(FormatIndexJson("empty.png", {}), "{\"image\":\"empty.png\",\"sprites\":{\n}}\n");
}

}  // namespace
}  // namespace artgen
