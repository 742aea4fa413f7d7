#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace artgen {

// One sprite's entry in an atlas index, in the units the engine's sprite loader reads.
struct IndexEntry {
  std::string name;
  int x = 0;  // pixels from the atlas's left edge
  int y = 0;  // pixels from the atlas's top edge
  int w = 0;
  int h = 0;
  double pivotX = 0.5;                    // 0..1 from the sprite's left edge
  double pivotY = 0.5;                    // 0..1 from the sprite's bottom edge
  double ppu = 100;                       // pixels per world unit
  std::array<int, 4> border{0, 0, 0, 0};  // 9-slice border: left, bottom, right, top
};

// Shortest decimal text of a value rounded to 4 decimals ("206.4516", "0.5", "100").
std::string FormatNumber(double value);

// The index document: {"image": image, "sprites": {name: {...}, ...}} with sprites in the given order,
// one per line. Names are escaped as JSON strings.
std::string FormatIndexJson(std::string_view image, const std::vector<IndexEntry>& entries);

}  // namespace artgen
