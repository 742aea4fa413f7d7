#pragma once

#include <array>
#include <string_view>

namespace artgen {

// sRGB colour with components in 0..1.
struct Rgb {
  double r = 0;
  double g = 0;
  double b = 0;
};

constexpr Rgb Hex(unsigned value) {
  return {((value >> 16) & 0xFFu) / 255.0, ((value >> 8) & 0xFFu) / 255.0, (value & 0xFFu) / 255.0};
}

// Linear blend: t = 0 gives a, t = 1 gives b.
constexpr Rgb Mix(Rgb a, Rgb b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// The three tints every glossy surface is shaded with.
struct Tint {
  Rgb base;
  Rgb light;
  Rgb dark;
};

// Faint shape each ball colour carries so colour-blind players can tell balls apart.
enum class Symbol { Drop, Leaf, Heart, Star, Sun, Diamond };

enum class Animal { Cat, Frog, Bunny, Bear, Dog, Chick };

struct BallColour {
  std::string_view name;
  Tint tint;
  Symbol symbol;
  Animal pet;
};

// In the game's colour order BLUE, GREEN, RED, VIOLET, YELLOW, ORANGE.
inline constexpr std::array<BallColour, 6> kBallColours = {{
    {"blue", {Hex(0x2FA8FF), Hex(0x9FD8FF), Hex(0x1465B8)}, Symbol::Drop, Animal::Cat},
    {"green", {Hex(0x35C94A), Hex(0xA6EFA0), Hex(0x168A2A)}, Symbol::Leaf, Animal::Frog},
    {"red", {Hex(0xFF3D6E), Hex(0xFFA3B8), Hex(0xB8143F)}, Symbol::Heart, Animal::Bunny},
    {"violet", {Hex(0xB04BD6), Hex(0xE2B3F2), Hex(0x6E1E93)}, Symbol::Star, Animal::Bear},
    {"yellow", {Hex(0xFFCC2E), Hex(0xFFF0A6), Hex(0xC98F00)}, Symbol::Sun, Animal::Dog},
    {"orange", {Hex(0xFF7A1A), Hex(0xFFC08A), Hex(0xB8470A)}, Symbol::Diamond, Animal::Chick},
}};

inline constexpr Rgb kWhite = Hex(0xFFFFFF);
inline constexpr Rgb kBlack = Hex(0x000000);
inline constexpr Rgb kSkyTop = Hex(0x7FD3FF);
inline constexpr Rgb kSkyBottom = Hex(0xD8F3FF);
inline constexpr Rgb kPanelFill = Hex(0xFFF6E8);
inline constexpr Rgb kPanelBorder = Hex(0xF2A65A);
inline constexpr Rgb kPanelText = Hex(0x7A4A1E);
inline constexpr Rgb kButtonGreen = Hex(0x47C85A);
inline constexpr Rgb kButtonOrange = Hex(0xFF9F1C);
inline constexpr Rgb kButtonBlue = Hex(0x3BA7F5);
inline constexpr Rgb kGold = Hex(0xFFD23F);
inline constexpr Rgb kGoldDark = Hex(0xD08A00);
inline constexpr Rgb kGoldLight = Hex(0xFFF3A6);
// Dark warm brown used for outlines of faces and icons.
inline constexpr Rgb kInk = Hex(0x4A2A18);

}  // namespace artgen
