/*
 * Draws the level map's pictures: open and locked level badges, the halo and arrow for the current
 * level, rows of one to three gold stars, and the road dot. MapSprites collects them, fixing the
 * locked flag or the star count in a lambda where one draw function serves several sprites. The
 * draw functions share no state; each builds its shapes on the cairo context it is given, and a
 * shape used for a shadow has to be built again before it is filled.
 */
#include <cmath>
#include <numbers>
#include <string>

#include "tools/art/Painter.h"
#include "tools/art/Sprite.h"

namespace artgen {

namespace {

constexpr double kPi = std::numbers::pi;

// A round level badge; the game writes the level number in the middle.
void DrawLevelPoint(cairo_t* cr, bool locked, double w, double h) {
  const double c = w / 2;
  const double cy = h / 2 - 3;
  const double r = w / 2 - 8;
  // Locking changes the colours alone. The geometry below is shared, so one badge can replace the
  // other without a shift.
  const Rgb ringLight = locked ? Hex(0xE4E1DC) : kGoldLight;
  const Rgb ring = locked ? Hex(0xB4AFA8) : kGold;
  const Rgb ringDark = locked ? Hex(0x77716A) : kGoldDark;
  const Tint face =
      locked ? Tint{Hex(0x9C9891), Hex(0xC9C5BF), Hex(0x6A665F)} : Tint{kButtonBlue, Hex(0x9FD8FF), Hex(0x1465B8)};
  CirclePath(cr, c, cy, r);
  DrawSoftShadow(cr, 0, 6, 6, 0.35);
  // A dark copy 5 lower shows under the ring as its thickness. At w = 120 the ring's radius is 52
  // and the face drawn later has 38.48, which leaves a ring about 13.5 wide.
  CirclePath(cr, c, cy + 5, r);
  SetColour(cr, ringDark);
  cairo_fill(cr);
  CirclePath(cr, c, cy, r);
  SetVerticalGradient(cr, cy - r, cy + r, ringLight, ring);
  cairo_fill_preserve(cr);
  SetColour(cr, Mix(ringDark, kBlack, 0.2));
  cairo_set_line_width(cr, 3);
  cairo_stroke(cr);
  DrawBallBody(cr, c, cy, 0.74 * r, face);
  DrawBallGloss(cr, c, cy, 0.74 * r, 0.7);
}

void DrawCurrentHalo(cairo_t* cr, double w, double h) {
  const double c = w / 2;
  // Stop offsets count from the inner circle, not from the centre. At w = 180 they run from radius
  // 54 to 90, so the peak at 0.25 lies at 63. Inside 54 the padded first stop leaves the middle
  // clear for a badge.
  cairo_pattern_t* halo = cairo_pattern_create_radial(c, h / 2, 0.3 * w, c, h / 2, 0.5 * w);
  AddStop(halo, 0, kGoldLight, 0);
  AddStop(halo, 0.25, kGoldLight, 0.9);
  AddStop(halo, 0.55, Hex(0xFFD23F), 0.5);
  AddStop(halo, 1, Hex(0xFFD23F), 0);
  cairo_rectangle(cr, 0, 0, w, h);
  cairo_set_source(cr, halo);
  cairo_fill(cr);
  cairo_pattern_destroy(halo);
  for (int i = 0; i < 8; ++i) {
    const double a = i * kPi / 4 + kPi / 8;
    StarPath(cr, c + 0.42 * w * std::cos(a), h / 2 + 0.42 * h * std::sin(a), 7, 2.5, 4, 0);
  }
  SetColour(cr, kWhite, 0.95);
  cairo_fill(cr);
}

void DrawCurrentArrow(cairo_t* cr, double w, double h) {
  const double c = w / 2;
  cairo_move_to(cr, c, h - 6);
  cairo_line_to(cr, c + 0.42 * w, 0.38 * h);
  cairo_line_to(cr, c + 0.18 * w, 0.38 * h);
  cairo_line_to(cr, c + 0.18 * w, 0.06 * h);
  cairo_line_to(cr, c - 0.18 * w, 0.06 * h);
  cairo_line_to(cr, c - 0.18 * w, 0.38 * h);
  cairo_line_to(cr, c - 0.42 * w, 0.38 * h);
  cairo_close_path(cr);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  SetColour(cr, Hex(0x9E0F2F));
  cairo_set_line_width(cr, 6);
  // Stroked before the fill, so the fill hides the inner half and an outline of 3 remains outside.
  cairo_stroke_preserve(cr);
  SetVerticalGradient(cr, 0, h, Hex(0xFF8FA8), Hex(0xFF3D6E));
  cairo_fill(cr);
  cairo_move_to(cr, c - 0.1 * w, 0.12 * h);
  cairo_line_to(cr, c - 0.1 * w, 0.45 * h);
  SetColour(cr, kWhite, 0.6);
  cairo_set_line_width(cr, 4);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_stroke(cr);
}

// Three stars in a shallow arc under a won level point; `count` of them are gold.
void DrawStarRow(cairo_t* cr, int count, double w, double) {
  const double xs[] = {w / 2 - 46, w / 2, w / 2 + 46};
  const double ys[] = {24, 30, 24};
  const double sizes[] = {22, 26, 22};
  // The middle star goes last so that it lies in front of the side stars, whose tips nearly touch
  // it.
  const int drawOrder[] = {0, 2, 1};
  for (int k : drawOrder) {
    StarPath(cr, xs[k], ys[k] + 3, sizes[k] * 1.05, sizes[k] * 0.55, 5);
    DrawSoftShadow(cr, 0, 2, 3, 0.3);
    // With count = 2, indexes 0 and 1 are gold, so the left and middle stars are filled whatever
    // the drawing order.
    DrawStar(cr, xs[k], ys[k], sizes[k], k < count);
  }
}

void DrawRoadDot(cairo_t* cr, double w, double h) {
  const double c = w / 2;
  EllipsePath(cr, c, h / 2 + 2, 0.42 * w, 0.34 * h);
  SetColour(cr, kBlack, 0.2);
  cairo_fill(cr);
  EllipsePath(cr, c, h / 2, 0.42 * w, 0.34 * h);
  SetVerticalGradient(cr, 0, h, kWhite, Hex(0xF2DDB8));
  cairo_fill_preserve(cr);
  SetColour(cr, Hex(0xC9A06A));
  cairo_set_line_width(cr, 1.5);
  cairo_stroke(cr);
}

}  // namespace

std::vector<SpriteDef> MapSprites() {
  std::vector<SpriteDef> sprites;
  sprites.push_back(
      UiSprite("map_normal", 120, 124, [](cairo_t* cr, double w, double h) { DrawLevelPoint(cr, false, w, h); }));
  sprites.push_back(
      UiSprite("map_disable", 120, 124, [](cairo_t* cr, double w, double h) { DrawLevelPoint(cr, true, w, h); }));
  sprites.push_back(UiSprite("map_current", 180, 180, DrawCurrentHalo));
  SpriteDef arrow = UiSprite("map_current_arrow", 64, 72, DrawCurrentArrow);
  // The arrow points down at the badge: pivot at its tip.
  arrow.pivotY = 0.0;
  sprites.push_back(arrow);
  // Stars fill from the left.
  for (int count = 1; count <= 3; ++count) {
    sprites.push_back(UiSprite("map_lv" + std::to_string(count), 156, 62,
                                [count](cairo_t* cr, double w, double h) { DrawStarRow(cr, count, w, h); }));
  }
  sprites.push_back(UiSprite("map_road_dot", 32, 28, DrawRoadDot));
  return sprites;
}

}  // namespace artgen
