/*
 * Translates the level enumerations to and from their names through one constant table per
 * enumeration. ToString searches a table by value and the FromName functions search the same table
 * by name, so the two directions cannot disagree. The item table reader depends on these
 * spellings, so changing one changes which data files are accepted.
 */
#include "game/board/LevelEnums.h"

#include <array>
#include <utility>

namespace {

// N must equal the number of rows written. Too small does not compile; too large adds blank
// entries, and an empty name would then be read as the enumerator with value 0.
template <class Enum, std::size_t N>
using NameTable = std::array<std::pair<Enum, std::string_view>, N>;

constexpr NameTable<ItemColor, 9> kColorNames{{
    {ItemColor::NONE, "NONE"},
    {ItemColor::BLUE, "BLUE"},
    {ItemColor::GREEN, "GREEN"},
    {ItemColor::RED, "RED"},
    {ItemColor::VIOLET, "VIOLET"},
    {ItemColor::YELLOW, "YELLOW"},
    {ItemColor::ORANGE, "ORANGE"},
    {ItemColor::random, "random"},
    {ItemColor::Unbreakable, "Unbreakable"},
}};

constexpr NameTable<ItemTypes, 5> kTypeNames{{
    {ItemTypes::Simple, "Simple"},
    {ItemTypes::Rotation, "Rotation"},
    {ItemTypes::Cub, "Cub"},
    {ItemTypes::Extra, "Extra"},
    {ItemTypes::Breakable, "Breakable"},
}};

constexpr NameTable<Powerups, 5> kPowerupNames{{
    {Powerups::NONE, "NONE"},
    {Powerups::FIRE, "FIRE"},
    {Powerups::GROW, "GROW"},
    {Powerups::WATER, "WATER"},
    {Powerups::TRIPLE, "TRIPLE"},
}};

constexpr NameTable<ApplyingPrefabTypes, 3> kApplyingNames{{
    {ApplyingPrefabTypes::Replace, "Replace"},
    {ApplyingPrefabTypes::Apply, "Apply"},
    {ApplyingPrefabTypes::Behind, "Behind"},
}};

constexpr NameTable<TargetType, 3> kTargetNames{{
    {TargetType::Top, "Top"},
    {TargetType::Round, "Round"},
    {TargetType::RescuePets, "RescuePets"},
}};

// A value without a row, for instance a freshly added enumerator, comes out as "?".
template <class Enum, std::size_t N>
std::string_view NameOf(const NameTable<Enum, N>& table, Enum value) {
  for (const auto& [v, name] : table) {
    if (v == value) return name;
  }
  return "?";
}

// The comparison is exact, so "blue" does not find BLUE.
template <class Enum, std::size_t N>
std::optional<Enum> ValueOf(const NameTable<Enum, N>& table, std::string_view name) {
  for (const auto& [v, n] : table) {
    if (n == name) return v;
  }
  return std::nullopt;
}

}  // namespace

std::string_view ToString(ItemColor value) { return NameOf(kColorNames, value); }
std::string_view ToString(ItemTypes value) { return NameOf(kTypeNames, value); }
std::string_view ToString(Powerups value) { return NameOf(kPowerupNames, value); }
std::string_view ToString(ApplyingPrefabTypes value) { return NameOf(kApplyingNames, value); }
std::string_view ToString(TargetType value) { return NameOf(kTargetNames, value); }

std::optional<ItemColor> ItemColorFromName(std::string_view name) { return ValueOf(kColorNames, name); }
std::optional<ItemTypes> ItemTypesFromName(std::string_view name) { return ValueOf(kTypeNames, name); }
std::optional<Powerups> PowerupsFromName(std::string_view name) { return ValueOf(kPowerupNames, name); }
std::optional<ApplyingPrefabTypes> ApplyingPrefabTypesFromName(std::string_view name) {
  return ValueOf(kApplyingNames, name);
}

// Relies on the values running from 0 to RescuePets without gaps: 2 gives RescuePets, while 3 and
// -1 are refused. A target type added after RescuePets needs a new upper bound here.
std::optional<TargetType> TargetTypeFromValue(int value) {
  if (value < 0 || value > static_cast<int>(TargetType::RescuePets)) return std::nullopt;
  return static_cast<TargetType>(value);
}
