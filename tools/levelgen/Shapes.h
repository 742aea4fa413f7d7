#pragma once
// Outlines of levels: which cells of the offset grid hold a ball. Every shape touches row 0 so that it
// hangs; parts that do not are dropped later.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Random.h"
#include "tools/levelgen/LevelGrid.h"

namespace levelgen {

using Mask = std::vector<std::array<bool, kColumns>>;

enum class Shape { Wall, Pyramid, Funnel, Columns, Heart, Diamond, Arch, Stairs, Checker, Hourglass, Letter };

std::string_view ShapeName(Shape shape);

// A shape of about `rows` rows. letter is used by Shape::Letter only (one of "ABFILSTZ").
Mask MakeShape(Shape shape, int rows, engine::Random& rng, char letter = 'F');

}  // namespace levelgen
