#pragma once

#include <vector>

namespace artgen {

struct PackSize {
  int width = 0;
  int height = 0;
};

struct PackPlace {
  int x = 0;
  int y = 0;
};

struct PackResult {
  bool ok = false;                // false when some rectangle fits in no atlas of the maximum size
  int width = 0;                  // atlas width, a power of two
  int height = 0;                 // atlas height actually used, rounded up to a multiple of 4
  std::vector<PackPlace> places;  // one per input rectangle, in input order
};

// Places rectangles on shelves: tallest first (ties keep input order), left to right, a new shelf
// when a row is full. Tries atlas widths 256, 512, ... maxSide and keeps the first whose height also
// fits in that width, else the first that fits in maxSide at all. The same input always gives the
// same output. Rectangles with a zero or negative side are refused (ok = false).
PackResult PackShelves(const std::vector<PackSize>& sizes, int maxSide);

}  // namespace artgen
