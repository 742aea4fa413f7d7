/*
 * Builds the sprite definitions for a game board and holds the cairo routines that paint them.
 * BoardSprites pairs names and sizes with drawing callbacks, and a callback receives the context
 * together with the width and height to fill. The painters work back to front: shadow first, then
 * gradient body, outline and highlights, so the order of the blocks decides what stays visible.
 * Horizontal positions mostly follow from the width or centre, while many vertical offsets and
 * radii are fixed pixels chosen for the registered sizes, so changing a size means checking those
 * numbers too.
 */
#include <cmath>
#include <numbers>
#include <string>

#include "tools/art/Painter.h"
#include "tools/art/Sprite.h"

namespace artgen {

namespace {

constexpr double kPi = std::numbers::pi;

void DrawWallRail(cairo_t* cr, double w, double h) {
  const double x = 6;
  const double rw = w - 12;
  // The radius is half the rail width, which gives fully round ends: at w = 40, rw is 28 and the
  // radius 14.
  RoundedRectPath(cr, x, 2, rw, h - 4, rw / 2);
  cairo_pattern_t* glass = cairo_pattern_create_linear(x, 0, x + rw, 0);
  AddStop(glass, 0, kWhite, 0.85);
  AddStop(glass, 0.35, kWhite, 0.45);
  AddStop(glass, 0.75, Hex(0xDDF2FF), 0.4);
  AddStop(glass, 1, Hex(0x9CCBEB), 0.7);
  cairo_set_source(cr, glass);
  // The fill keeps the path so that the stroke below can outline the same shape. The context holds
  // its own reference to the gradient, so ours can be dropped straight away.
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(glass);
  SetColour(cr, kWhite, 0.95);
  cairo_set_line_width(cr, 2.5);
  cairo_stroke(cr);
  RoundedRectPath(cr, x + 5, 10, 5, h - 20, 2.5);
  SetColour(cr, kWhite, 0.9);
  cairo_fill(cr);
}

void DrawCeilingRope(cairo_t* cr, double w, double) {
  constexpr double kRopeTop = 8;
  constexpr double kRopeHeight = 14;
  constexpr int kFlags = 8;
  // Half a spacing is left at either end so that pennants stay evenly spaced when copies sit side
  // by side. At w = 512 the spacing is 64 and the centres run from 32 to 480.
  const double spacing = w / kFlags;
  for (int k = 0; k < kFlags; ++k) {
    const Tint& tint = kBallColours[static_cast<std::size_t>(k % 6)].tint;
    const double x = spacing / 2 + k * spacing;
    // Shifts the tip by at most 3 px, the same way on every run: k = 1 gives about 2.98 and k = 2
    // about -0.77.
    const double swing = 3 * std::sin(k * 1.7);
    auto pennant = [&](double dx, double dy) {
      cairo_move_to(cr, x - 22 + dx, kRopeTop + 8 + dy);
      cairo_line_to(cr, x + 22 + dx, kRopeTop + 8 + dy);
      cairo_line_to(cr, x + swing + dx, kRopeTop + 60 + dy);
      cairo_close_path(cr);
    };
    // The shadow is the same triangle moved right and down, and must be painted before the cloth
    // that covers most of it.
    pennant(1.5, 3);
    SetColour(cr, kBlack, 0.15);
    cairo_fill(cr);
    pennant(0, 0);
    cairo_pattern_t* cloth = cairo_pattern_create_linear(x - 22, 0, x + 22, 0);
    AddStop(cloth, 0, tint.light);
    AddStop(cloth, 0.45, tint.base);
    AddStop(cloth, 1, tint.dark);
    cairo_set_source(cr, cloth);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(cloth);
    SetColour(cr, tint.dark);
    cairo_set_line_width(cr, 1.5);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
    CirclePath(cr, x + swing * 0.4, kRopeTop + 28, 5);
    SetColour(cr, kWhite, 0.85);
    cairo_fill(cr);
  }
  // The rope: a brown band with diagonal twists every 16 px, so the picture tiles sideways.
  cairo_rectangle(cr, 0, kRopeTop, w, kRopeHeight);
  // Painted after the pennants so that the rope, from y = 8 to 22, hides their top edges at y =
  // 16.
  SetVerticalGradient(cr, kRopeTop, kRopeTop + kRopeHeight, Hex(0xE0A866), Hex(0x8A5526));
  cairo_fill(cr);
  cairo_save(cr);
  cairo_rectangle(cr, 0, kRopeTop, w, kRopeHeight);
  cairo_clip(cr);
  // Starting before 0 and running past w includes twists that only partly enter the picture. The
  // join is seamless only if w is a multiple of 16, as 512 is (32 twists); the clip trims the
  // overhang.
  for (double x = -16; x < w + 16; x += 16) {
    cairo_move_to(cr, x, kRopeTop + kRopeHeight);
    cairo_line_to(cr, x + 10, kRopeTop);
  }
  SetColour(cr, Hex(0x6E3F17), 0.75);
  cairo_set_line_width(cr, 2.2);
  cairo_stroke(cr);
  // Light strands use the same 16 px step as the dark ones, shifted to lie beside them, so both
  // repeat together.
  for (double x = -16; x < w + 16; x += 16) {
    cairo_move_to(cr, x + 4, kRopeTop + kRopeHeight);
    cairo_line_to(cr, x + 12, kRopeTop + 1);
  }
  SetColour(cr, Hex(0xFFD9A0), 0.55);
  cairo_set_line_width(cr, 1.4);
  cairo_stroke(cr);
  cairo_restore(cr);
}

void DrawPot(cairo_t* cr, const Tint& tint, double w, double h) {
  const double c = w / 2;
  const double bottom = h - 12;
  EllipsePath(cr, c, bottom + 2, 86, 9);
  SetColour(cr, kBlack, 0.2);
  cairo_fill(cr);
  // Kept as a lambda because the outline is needed twice: stroking consumes the path, and the clip
  // for the band needs it again.
  auto body = [&] {
    cairo_new_path(cr);
    cairo_move_to(cr, c - 92, 56);
    cairo_curve_to(cr, c - 124, 100, c - 118, 176, c - 76, bottom);
    cairo_curve_to(cr, c - 40, bottom + 8, c + 40, bottom + 8, c + 76, bottom);
    cairo_curve_to(cr, c + 118, 176, c + 124, 100, c + 92, 56);
    cairo_close_path(cr);
  };
  body();
  cairo_pattern_t* clay = cairo_pattern_create_linear(c - 120, 0, c + 120, 0);
  AddStop(clay, 0, tint.dark);
  AddStop(clay, 0.22, tint.base);
  AddStop(clay, 0.38, tint.light);
  AddStop(clay, 0.62, tint.base);
  AddStop(clay, 1, tint.dark);
  cairo_set_source(cr, clay);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(clay);
  SetColour(cr, Mix(tint.dark, kBlack, 0.2));
  cairo_set_line_width(cr, 3);
  cairo_stroke(cr);
  // A band of dots around the belly.
  cairo_save(cr);
  body();
  // The band spans the full width and the outermost dots sit 110 px from the centre, right at the
  // pot's edge, so the clip cuts both to the belly. The restore below lifts it before the plate
  // and lip are drawn.
  cairo_clip(cr);
  cairo_rectangle(cr, 0, 84, w, 16);
  SetColour(cr, kWhite, 0.35);
  cairo_fill(cr);
  for (int i = -5; i <= 5; ++i) {
    CirclePath(cr, c + i * 22, 92, 4.5);
  }
  SetColour(cr, Mix(tint.light, kWhite, 0.5));
  cairo_fill(cr);
  cairo_restore(cr);
  // Plate for the point value the game writes on the pot.
  RoundedRectPath(cr, c - 54, 120, 108, 58, 20);
  SetColour(cr, Mix(tint.dark, kBlack, 0.3), 0.35);
  cairo_fill(cr);
  RoundedRectPath(cr, c - 54, 116, 108, 58, 20);
  SetColour(cr, kPanelFill);
  cairo_fill_preserve(cr);
  SetColour(cr, tint.dark);
  cairo_set_line_width(cr, 3);
  cairo_stroke(cr);
  EllipsePath(cr, c - 78, 130, 10, 34, 0.15);
  SetColour(cr, kWhite, 0.3);
  cairo_fill(cr);
  // Lip and dark mouth.
  EllipsePath(cr, c, 46, 110, 26);
  // The gradient runs over exactly the height of the ellipse, 46 - 26 = 20 to 46 + 26 = 72. The
  // lip is drawn after the body to cover its flat top edge at y = 56.
  cairo_pattern_t* lip = cairo_pattern_create_linear(0, 20, 0, 72);
  AddStop(lip, 0, Mix(tint.light, kWhite, 0.3));
  AddStop(lip, 0.5, tint.base);
  AddStop(lip, 1, tint.dark);
  cairo_set_source(cr, lip);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(lip);
  SetColour(cr, Mix(tint.dark, kBlack, 0.2));
  cairo_set_line_width(cr, 3);
  cairo_stroke(cr);
  EllipsePath(cr, c, 43, 90, 16);
  // Darkest at the far upper edge and lighter towards the front, which makes the opening look
  // hollow.
  cairo_pattern_t* mouth = cairo_pattern_create_linear(0, 27, 0, 59);
  AddStop(mouth, 0, Mix(tint.dark, kBlack, 0.6));
  AddStop(mouth, 1, Mix(tint.dark, kBlack, 0.2));
  cairo_set_source(cr, mouth);
  cairo_fill(cr);
  EllipsePath(cr, c - 50, 30, 26, 5, -0.1);
  SetColour(cr, kWhite, 0.55);
  cairo_fill(cr);
}

void DrawLauncher(cairo_t* cr, double w, double h) {
  const double cx = w / 2;
  const double cy = h / 2;
  CirclePath(cr, cx, cy + 6, 100);
  SetColour(cr, kBlack, 0.18);
  cairo_fill(cr);
  CirclePath(cr, cx, cy, 100);
  cairo_pattern_t* wood = cairo_pattern_create_linear(0, cy - 100, 0, cy + 100);
  AddStop(wood, 0, Hex(0xFFD98A));
  AddStop(wood, 0.5, Hex(0xF0A646));
  AddStop(wood, 1, Hex(0xB0641C));
  cairo_set_source(cr, wood);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(wood);
  SetColour(cr, Hex(0x7A4A1E));
  cairo_set_line_width(cr, 4);
  cairo_stroke(cr);
  for (int i = 0; i < 12; ++i) {
    // Twelve studs, 30 degrees apart. At radius 86 with a size of 5 they cover 81 to 91, between
    // the socket edge at 72 and the rim at 100.
    const double a = i * kPi / 6;
    CirclePath(cr, cx + 86 * std::cos(a), cy + 86 * std::sin(a), 5);
  }
  SetColour(cr, Hex(0xFFF3C4));
  cairo_fill(cr);
  CirclePath(cr, cx, cy, 72);
  cairo_pattern_t* socket = cairo_pattern_create_radial(cx, cy - 20, 10, cx, cy, 72);
  AddStop(socket, 0, Hex(0x5A8FC0));
  AddStop(socket, 1, Hex(0x1E3D66));
  cairo_set_source(cr, socket);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(socket);
  SetColour(cr, Hex(0x7A4A1E));
  cairo_set_line_width(cr, 3);
  cairo_stroke(cr);
  cairo_new_path(cr);
  // Cairo's y axis points down, so these negative angles place the shine at the upper left. An arc
  // is joined by a line to any current point, hence the fresh path before it.
  cairo_arc(cr, cx, cy, 92, -kPi * 0.85, -kPi * 0.55);
  SetColour(cr, kWhite, 0.55);
  cairo_set_line_width(cr, 6);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_stroke(cr);
}

void DrawSlot(cairo_t* cr, double w, double h) {
  const double cx = w / 2;
  const double cy = h / 2;
  CirclePath(cr, cx, cy, 70);
  SetColour(cr, kWhite, 0.35);
  cairo_fill_preserve(cr);
  SetColour(cr, kWhite, 0.9);
  cairo_set_line_width(cr, 5);
  cairo_stroke(cr);
  // With its 3 px line this ring ends at 63.5, leaving a gap before the white one, which starts at
  // 67.5.
  CirclePath(cr, cx, cy, 62);
  SetColour(cr, Hex(0x1E6FB8), 0.25);
  cairo_set_line_width(cr, 3);
  cairo_stroke(cr);
}

void DrawSwapArrows(cairo_t* cr, double w, double h) {
  const double cx = w / 2;
  const double cy = h / 2;
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  for (int k = 0; k < 2; ++k) {
    // Each arc stops 0.7 radians short of a half turn, and the second starts half a turn later.
    // The gap, about 27 px along the circle, leaves room for the 14 px arrowhead.
    const double start = k * kPi + 0.35;
    const double end = start + kPi - 0.7;
    cairo_new_path(cr);
    cairo_arc(cr, cx, cy, 38, start, end);
    SetColour(cr, Hex(0x1465B8));
    cairo_set_line_width(cr, 14);
    cairo_stroke(cr);
    // The first stroke cleared the path, so the arc is laid again; white at width 8 over blue at
    // 14 leaves a 3 px blue edge on both sides.
    cairo_arc(cr, cx, cy, 38, start, end);
    SetColour(cr, kWhite);
    cairo_set_line_width(cr, 8);
    cairo_stroke(cr);
    const double ax = cx + 38 * std::cos(end);
    const double ay = cy + 38 * std::sin(end);
    // Direction of travel at the arc's end, clockwise on screen. The tip lies 14 px ahead along
    // it, and the two base corners 12 px to either side, across the shaft.
    const double t = end + kPi / 2;
    cairo_move_to(cr, ax + 14 * std::cos(t), ay + 14 * std::sin(t));
    cairo_line_to(cr, ax + 12 * std::cos(t - kPi / 2), ay + 12 * std::sin(t - kPi / 2));
    cairo_line_to(cr, ax + 12 * std::cos(t + kPi / 2), ay + 12 * std::sin(t + kPi / 2));
    cairo_close_path(cr);
    SetColour(cr, kWhite);
    cairo_fill_preserve(cr);
    SetColour(cr, Hex(0x1465B8));
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
  }
}

}  // namespace

std::vector<SpriteDef> BoardSprites() {
  std::vector<SpriteDef> sprites;
  SpriteDef rail = BoardSprite("wall_rail", 40, 512, DrawWallRail);
  // The 24 px borders contain the rail's rounded ends, which finish at y = 16 (2 + 14) and mirror
  // that at the other end.
  rail.border = {0, 24, 0, 24};
  sprites.push_back(rail);
  SpriteDef rope = BoardSprite("ceiling_rope", 512, 80, DrawCeilingRope);
  rope.pivotY = 1.0;
  sprites.push_back(rope);
  // Pots left to right; each a different colour.
  const std::size_t potColours[] = {0, 1, 3, 5, 2};
  // The count must match the colour table above; the index also forms the name, pot_0 to pot_4.
  for (int i = 0; i < 5; ++i) {
    const Tint tint = kBallColours[potColours[i]].tint;
    // The tint is captured by value because the local copy ends with each pass of the loop, and a
    // callback holding a reference could outlive it.
    sprites.push_back(BoardSprite("pot_" + std::to_string(i), 256, 224,
                            [tint](cairo_t* cr, double w, double h) { DrawPot(cr, tint, w, h); }));
  }
  sprites.push_back(BoardSprite("launcher", 224, 224, DrawLauncher));
  sprites.push_back(BoardSprite("launcher_slot", 160, 160, DrawSlot));
  sprites.push_back(BoardSprite("swap_arrows", 128, 128, DrawSwapArrows));
  sprites.push_back(
      BoardSprite("target_star", 128, 128, [](cairo_t* cr, double w, double h) { DrawStar(cr, w / 2, h / 2, 58, true); }));
  return sprites;
}

}  // namespace artgen
