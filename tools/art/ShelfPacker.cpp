/*
 * Packs rectangles into rows for an atlas. PackShelves sorts indices by height, not the
 * rectangles, and hands that order to PackAtWidth at doubling widths until a layout is accepted.
 * Positions are written back under the original index, so the sorting does not show in the result.
 */
#include "tools/art/ShelfPacker.h"

#include <algorithm>
#include <numeric>

namespace artgen {

namespace {

// Packs at a fixed width; returns false when a rectangle is wider than the atlas.
bool PackAtWidth(const std::vector<PackSize>& sizes, const std::vector<std::size_t>& order, int width,
                 std::vector<PackPlace>& places, int& usedHeight) {
  places.assign(sizes.size(), PackPlace{});
  int shelfY = 0;
  int shelfHeight = 0;
  int cursorX = 0;
  for (std::size_t index : order) {
    const PackSize size = sizes[index];
    if (size.width > width) return false;
    if (cursorX + size.width > width) {
      shelfY += shelfHeight;
      shelfHeight = 0;
      cursorX = 0;
    }
    places[index] = {cursorX, shelfY};
    cursorX += size.width;
    // With the tallest-first order, the first rectangle on a shelf already sets its height.
    shelfHeight = std::max(shelfHeight, size.height);
  }
  usedHeight = shelfY + shelfHeight;
  return true;
}

}  // namespace

PackResult PackShelves(const std::vector<PackSize>& sizes, int maxSide) {
  PackResult result;
  for (const PackSize& size : sizes) {
    if (size.width <= 0 || size.height <= 0) return result;
  }
  std::vector<std::size_t> order(sizes.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return sizes[a].height > sizes[b].height; });

  PackResult fallback;
  for (int width = 256; width <= maxSide; width *= 2) {
    std::vector<PackPlace> places;
    int usedHeight = 0;
    if (!PackAtWidth(sizes, order, width, places, usedHeight)) continue;
    if (usedHeight > maxSide) continue;
    // Rounds 130 up to 132; empty input has a used height of 0, which becomes 4.
    const int height = std::max(4, (usedHeight + 3) / 4 * 4);
    PackResult candidate{true, width, height, std::move(places)};
    if (height <= width) return candidate;
    // Only the narrowest tall layout is remembered, while wider atlases are still tried for one no
    // taller than its width.
    if (!fallback.ok) fallback = std::move(candidate);
  }
  return fallback;
}

}  // namespace artgen
