/*
 * Does float arithmetic on small structs that own nothing. Binary operators return new values and
 * the compound ones change the left side in place. Vec2 converts implicitly to Vec3 with z 0, and
 * xy() goes back by dropping z. Equality compares members exactly, without a tolerance, and the
 * Lerp functions do not clamp t.
 */
#pragma once
// Small value types shared by the engine and the game: vectors, colours, rectangles.

#include <cmath>
#include <cstdint>

namespace engine {

struct Vec2 {
  float x = 0;
  float y = 0;

  constexpr Vec2() = default;
  constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}

  constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vec2 operator-() const { return {-x, -y}; }
  constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
  constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
  Vec2& operator+=(Vec2 o) { x += o.x; y += o.y; return *this; }
  Vec2& operator-=(Vec2 o) { x -= o.x; y -= o.y; return *this; }
  Vec2& operator*=(float s) { x *= s; y *= s; return *this; }
  constexpr bool operator==(const Vec2&) const = default;

  float Length() const { return std::sqrt(x * x + y * y); }
  // Skips the square root, so it suits comparisons against a squared distance: {3, 4} gives 25
  // where Length gives 5.
  constexpr float SqrLength() const { return x * x + y * y; }
  // The unit vector in the same direction; the zero vector stays zero.
  Vec2 Normalized() const {
    float len = Length();
    // Lengths up to 1e-6 also give the zero vector, which avoids dividing by a value near zero.
    // {3, 4} has length 5 and becomes {0.6, 0.8}.
    return len > 1e-6f ? Vec2{x / len, y / len} : Vec2{};
  }
  static constexpr float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
  static float Distance(Vec2 a, Vec2 b) { return (a - b).Length(); }
  // A t outside 0..1 extrapolates: from {0, 0} to {10, 0}, t = 1.5 gives {15, 0}.
  static constexpr Vec2 Lerp(Vec2 a, Vec2 b, float t) { return a + (b - a) * t; }
};

constexpr Vec2 operator*(float s, Vec2 v) { return v * s; }

struct Vec3 {
  float x = 0;
  float y = 0;
  float z = 0;

  constexpr Vec3() = default;
  constexpr Vec3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
  constexpr Vec3(Vec2 v, float z_ = 0) : x(v.x), y(v.y), z(z_) {}  // NOLINT: implicit on purpose

  constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  Vec3& operator+=(Vec3 o) { x += o.x; y += o.y; z += o.z; return *this; }
  constexpr bool operator==(const Vec3&) const = default;

  constexpr Vec2 xy() const { return {x, y}; }
  float Length() const { return std::sqrt(x * x + y * y + z * z); }
  static constexpr Vec3 Lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }
  static constexpr Vec3 One() { return {1, 1, 1}; }
};

// Linear RGBA in 0..1, as the game's colour fields are.
struct Color {
  float r = 1;
  float g = 1;
  float b = 1;
  float a = 1;

  constexpr bool operator==(const Color&) const = default;
  static constexpr Color White() { return {1, 1, 1, 1}; }
  static constexpr Color Black() { return {0, 0, 0, 1}; }
  static constexpr Color Clear() { return {0, 0, 0, 0}; }
  // From 0xRRGGBB (opaque).
  static constexpr Color Hex(std::uint32_t rgb, float alpha = 1) {
    // The masks keep 8 bits per channel, so bits above the lowest 24 are ignored. 0xFF8000 gives r
    // = 1, g = 128 / 255 (about 0.502) and b = 0.
    return {((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f, alpha};
  }
  constexpr Color WithAlpha(float alpha) const { return {r, g, b, alpha}; }
  static constexpr Color Lerp(Color x, Color y, float t) {
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
  }
  constexpr Color operator*(Color o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
};

struct Rect {
  float x = 0;  // left
  float y = 0;  // bottom
  float w = 0;
  float h = 0;

  // The edges count as inside, so two rectangles that touch both contain the points they share. A
  // negative w or h contains nothing.
  constexpr bool Contains(Vec2 p) const { return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }
  constexpr Vec2 center() const { return {x + w / 2, y + h / 2}; }
  constexpr bool operator==(const Rect&) const = default;
};

inline constexpr float kDegToRad = 3.14159265358979f / 180.0f;
inline constexpr float kRadToDeg = 180.0f / 3.14159265358979f;

// Rotates v by degrees counter-clockwise.
inline Vec2 Rotate(Vec2 v, float degrees) {
  // Most transforms are not turned: no trigonometry then (the result is the same).
  if (degrees == 0) return v;
  // cos and sin take radians, hence the factor. {1, 0} turned by 90 degrees has c near 0 and s
  // near 1, so it becomes about {0, 1}.
  float c = std::cos(degrees * kDegToRad);
  float s = std::sin(degrees * kDegToRad);
  return {v.x * c - v.y * s, v.x * s + v.y * c};
}

}  // namespace engine
