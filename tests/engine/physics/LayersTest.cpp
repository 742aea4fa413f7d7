// The game's named layers and masks.

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/physics/Layers.h"

namespace {

using namespace engine;

// Checks the mapping between layer names and numbers in both directions, then the masks built from
// them, including what unknown names and out-of-range layers give.
TEST(Layers, NamesMapToTheGamesLayers) {
  struct Case {
    const char* name;
    int layer;
  };
  for (Case c : {Case{"Default", 0}, Case{"Ball", 9}, Case{"Mesh", 10}, Case{"Border", 14}, Case{"NewBall", 17}}) {
    EXPECT_EQ(LayerMask::NameToLayer(c.name), c.layer) << c.name;
    EXPECT_EQ(LayerMask::LayerToName(c.layer), c.name);
  }
  EXPECT_EQ(LayerMask::NameToLayer("ball"), -1);  // names are exact
  EXPECT_EQ(LayerMask::LayerToName(kLayerFalling), "");
  EXPECT_EQ(LayerMask::LayerToName(40), "");
}

TEST(Layers, GetMaskCombinesBitsAndWarnsOnUnknownNames) {
  EXPECT_EQ(LayerMask::GetMask({"Ball", "Mesh"}), (1u << 9) | (1u << 10));
  EXPECT_EQ(LayerMask::GetMask({}), 0u);
  LogCapture capture;
  // An unknown name adds no bit and does not spoil the known ones: "Ball" with "Nope" still gives
  // 1 << 9, and the warning quotes the missing name.
  EXPECT_EQ(LayerMask::GetMask({"Ball", "Nope"}), 1u << 9);
  EXPECT_TRUE(capture.Contains(LogLevel::Warning, "\"Nope\""));
  EXPECT_EQ(LayerMask::Bit(31), 1u << 31);
  EXPECT_EQ(LayerMask::Bit(32), 0u);
  EXPECT_EQ(LayerMask::Bit(-1), 0u);
}

}  // namespace
