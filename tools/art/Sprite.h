#pragma once

#include <cairo.h>

#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace artgen {

// Balls are 128 px drawn at 0.62 world units; every board-side picture shares that density.
inline constexpr double kBoardPpu = 128.0 / 0.62;
// Interface pictures: one pixel is one unit of the 1080 x 1920 reference canvas.
inline constexpr double kUiPpu = 100.0;
// Full-screen board background: 1080 px across the 7.76 unit wide play field.
inline constexpr double kBackgroundPpu = 1080.0 / 7.76;

// One picture to draw. `draw` gets a context whose origin is the sprite's top-left pixel and must
// stay inside width x height. Pivot is normalised from the bottom-left; border is the 9-slice border
// in pixels (left, bottom, right, top), zeros for plain sprites.
struct SpriteDef {
  std::string name;
  int width = 0;
  int height = 0;
  double ppu = kBoardPpu;
  double pivotX = 0.5;
  double pivotY = 0.5;
  std::array<int, 4> border{0, 0, 0, 0};
  std::function<void(cairo_t*, double, double)> draw;
};

// A sprite of w x h pixels drawn at the board's scale, centred pivot, no border.
inline SpriteDef BoardSprite(std::string name, int w, int h, std::function<void(cairo_t*, double, double)> draw) {
  SpriteDef def;
  def.name = std::move(name);
  def.width = w;
  def.height = h;
  def.ppu = kBoardPpu;
  def.draw = std::move(draw);
  return def;
}

// The same at the interface's scale.
inline SpriteDef UiSprite(std::string name, int w, int h, std::function<void(cairo_t*, double, double)> draw) {
  SpriteDef def = BoardSprite(std::move(name), w, h, std::move(draw));
  def.ppu = kUiPpu;
  return def;
}

// A named group of sprites packed into one atlas picture.
struct AtlasDef {
  std::string name;
  std::vector<SpriteDef> sprites;
};

std::vector<SpriteDef> BallSprites();
std::vector<SpriteDef> BoardSprites();
std::vector<SpriteDef> EffectSprites();
std::vector<SpriteDef> UiSprites();
std::vector<SpriteDef> MapSprites();
// The desktop host's ad creatives (posters and icons).
std::vector<SpriteDef> AdSprites();
// The sign-in calendar and the lucky wheel.
std::vector<SpriteDef> DailySprites();
// Large pictures written as their own image each (board and map backgrounds).
std::vector<SpriteDef> BackgroundSprites();

}  // namespace artgen
