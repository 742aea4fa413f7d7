#pragma once
// The level enumerations. Their numeric values are part of the level file format and of the item
// table (assets/data/items.json), so never renumber them.

#include <optional>
#include <string_view>

enum class ItemColor : int {
  NONE = 0,  // no colour: empty cells, power-ups, shells
  BLUE = 1,
  GREEN = 2,
  RED = 3,
  VIOLET = 4,
  YELLOW = 5,
  ORANGE = 6,
  random = 7,       // placeholder: a level colour is picked when the ball is placed
  Unbreakable = 8,  // never matches and survives every destroy but a forced one
};

enum class ItemTypes : int { Simple = 0, Rotation = 1, Cub = 2, Extra = 3, Breakable = 4 };

enum class Powerups : int { NONE = 0, FIRE = 1, GROW = 2, WATER = 3, TRIPLE = 4 };

enum class ApplyingPrefabTypes : int { Replace = 0, Apply = 1, Behind = 2 };

enum class TargetType : int { Top = 0, Round = 1, RescuePets = 2 };

// The kind of a level's limit; only moves exist.
enum class LIMIT : int { MOVES = 0 };

// True for the six colours a ball can be matched by (BLUE ... ORANGE).
constexpr bool IsBallColor(ItemColor color) { return color >= ItemColor::BLUE && color <= ItemColor::ORANGE; }

// The enumerator's own name ("BLUE", "random", "Cub", "FIRE", "Apply", "RescuePets"); "?" for a value
// outside the enumeration.
std::string_view ToString(ItemColor value);
std::string_view ToString(ItemTypes value);
std::string_view ToString(Powerups value);
std::string_view ToString(ApplyingPrefabTypes value);
std::string_view ToString(TargetType value);

// The value named exactly like an enumerator (case-sensitive); nullopt for any other text.
std::optional<ItemColor> ItemColorFromName(std::string_view name);
std::optional<ItemTypes> ItemTypesFromName(std::string_view name);
std::optional<Powerups> PowerupsFromName(std::string_view name);
std::optional<ApplyingPrefabTypes> ApplyingPrefabTypesFromName(std::string_view name);
// The target type of a "MODE" value; nullopt outside 0 ... 2.
std::optional<TargetType> TargetTypeFromValue(int value);
