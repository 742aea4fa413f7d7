/*
 * Checks the packer that places sprite rectangles in one atlas picture. The parameterized cases
 * compare the chosen width and test the bounds and each pair for overlap; the other tests cover
 * repeatable results and refused input.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tools/art/ShelfPacker.h"

namespace artgen {
namespace {

// The strict comparisons let rectangles touch: two 10 px wide ones at x 0 and 10 do not overlap.
bool Overlap(const PackPlace& a, const PackSize& sa, const PackPlace& b, const PackSize& sb) {
  return a.x < b.x + sb.width && b.x < a.x + sa.width && a.y < b.y + sb.height && b.y < a.y + sa.height;
}

struct PackCase {
  const char* name;
  std::vector<PackSize> sizes;
  int expectedWidth;
};

class ShelfPackerCases : public testing::TestWithParam<PackCase> {};

TEST_P(ShelfPackerCases, PlacesEveryRectangleInsideWithoutOverlap) {
  const PackCase& c = GetParam();
  const PackResult result = PackShelves(c.sizes, 2048);
  ASSERT_TRUE(result.ok);
  EXPECT_EQ(result.width, c.expectedWidth);
  EXPECT_EQ(result.height % 4, 0);
  ASSERT_EQ(result.places.size(), c.sizes.size());
  for (std::size_t i = 0; i < c.sizes.size(); ++i) {
    EXPECT_GE(result.places[i].x, 0);
    EXPECT_GE(result.places[i].y, 0);
    EXPECT_LE(result.places[i].x + c.sizes[i].width, result.width);
    EXPECT_LE(result.places[i].y + c.sizes[i].height, result.height);
    // Starting at i + 1 compares each pair once and no rectangle with itself.
    for (std::size_t j = i + 1; j < c.sizes.size(); ++j) {
      EXPECT_FALSE(Overlap(result.places[i], c.sizes[i], result.places[j], c.sizes[j])) << i << " and " << j;
    }
  }
}

// In the last case 1500 px does not fit into 1024, so the width becomes 2048. The function at the
// end names each test after its case; GoogleTest needs these names to be unique.
INSTANTIATE_TEST_SUITE_P(
    Shapes, ShelfPackerCases,
    testing::Values(PackCase{"one", {{10, 10}}, 256},
                    PackCase{"balls", std::vector<PackSize>(40, PackSize{132, 132}), 1024},
                    PackCase{"mixed", {{132, 132}, {32, 32}, {644, 244}, {44, 516}, {516, 84}, {1084, 1924}}, 2048},
                    PackCase{"wide", {{1500, 20}, {20, 20}}, 2048}),
    [](const testing::TestParamInfo<PackCase>& info) { return info.param.name; });

TEST(ShelfPacker, SameInputGivesSamePlaces) {
  const std::vector<PackSize> sizes = {{50, 70}, {30, 90}, {50, 70}, {200, 10}, {64, 64}};
  const PackResult a = PackShelves(sizes, 2048);
  const PackResult b = PackShelves(sizes, 2048);
  ASSERT_TRUE(a.ok);
  ASSERT_EQ(a.places.size(), b.places.size());
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    EXPECT_EQ(a.places[i].x, b.places[i].x);
    EXPECT_EQ(a.places[i].y, b.places[i].y);
  }
  // Tallest first: the 90 px rectangle opens the first shelf.
  EXPECT_EQ(a.places[1].x, 0);
  EXPECT_EQ(a.places[1].y, 0);
}

TEST(ShelfPacker, RefusesWhatCannotFit) {
  EXPECT_FALSE(PackShelves({{2049, 10}}, 2048).ok);
  // Four squares of 1024 px fill the 2048 px picture completely, so the fifth has no room.
  EXPECT_FALSE(PackShelves(std::vector<PackSize>(5, PackSize{1024, 1024}), 2048).ok);
  EXPECT_FALSE(PackShelves({{0, 10}}, 2048).ok);
  EXPECT_FALSE(PackShelves({{10, -1}}, 2048).ok);
}

}  // namespace
}  // namespace artgen
