// The daily sign-in and the lucky wheel: the wheel with its six sectors, pointer, hub and rim lights,
// the calendar's tick and today frame, and the two map buttons' icons.

#include <cmath>
#include <numbers>
#include <string>

#include "tools/art/Painter.h"
#include "tools/art/Sprite.h"

namespace artgen {

namespace {

constexpr double kPi = std::numbers::pi;

Rgb Darker(Rgb c, double t) { return Mix(c, kBlack, t); }
Rgb Lighter(Rgb c, double t) { return Mix(c, kWhite, t); }

// Sector i is centred i * 60 degrees clockwise from the top, so turning the wheel counter-clockwise
// by i * 60 degrees brings it under the pointer. Light and dark sectors alternate so neighbours never
// blend.
constexpr Rgb kSectorColours[6] = {Hex(0x2FA8FF), Hex(0xFFCC2E), Hex(0xFF3D6E),
                                   Hex(0x35C94A), Hex(0xB04BD6), Hex(0xFF7A1A)};

// Paints from back to front: shadow, gold rim, sectors, spokes, face ring, gloss. Both radii come
// from w alone while the centre uses h too, so the wheel needs a square canvas to fit. With w =
// 800 the rim radius is 386 and the face radius 352, which leaves a gold band 34 wide.
void DrawWheelDisc(cairo_t* cr, double w, double h) {
  const double cx = w / 2;
  const double cy = h / 2;
  const double rim = w / 2 - 14;
  const double face = rim - 34;
  CirclePath(cr, cx, cy, rim);
  DrawSoftShadow(cr, 0, 8, 12, 0.35);
  // The gold rim the lights sit on.
  cairo_pattern_t* gold = cairo_pattern_create_linear(0, cy - rim, 0, cy + rim);
  AddStop(gold, 0, kGoldLight);
  AddStop(gold, 0.5, kGold);
  AddStop(gold, 1, kGoldDark);
  // The shadow call consumes the current path, so the circle has to be laid down again before the
  // gold is filled.
  CirclePath(cr, cx, cy, rim);
  cairo_set_source(cr, gold);
  cairo_fill(cr);
  cairo_pattern_destroy(gold);
  CirclePath(cr, cx, cy, rim - 2);
  SetColour(cr, Darker(kGoldDark, 0.3));
  cairo_set_line_width(cr, 4);
  cairo_stroke(cr);
  // Sectors: each a radial gradient from its light tint near the hub to its base at the rim.
  for (int i = 0; i < 6; ++i) {
    // Cairo angles grow clockwise on screen because y points down, and -kPi / 2 is the top. Sector
    // 0 therefore spans -120 to -60 degrees, and sector 1 is centred at -30 degrees, to the upper
    // right.
    const double centre = -kPi / 2 + i * kPi / 3;
    cairo_move_to(cr, cx, cy);
    cairo_arc(cr, cx, cy, face, centre - kPi / 6, centre + kPi / 6);
    cairo_close_path(cr);
    cairo_pattern_t* fill = cairo_pattern_create_radial(cx, cy, face * 0.15, cx, cy, face);
    AddStop(fill, 0, Lighter(kSectorColours[i], 0.55));
    AddStop(fill, 0.7, Lighter(kSectorColours[i], 0.15));
    AddStop(fill, 1, kSectorColours[i]);
    cairo_set_source(cr, fill);
    cairo_fill(cr);
    cairo_pattern_destroy(fill);
  }
  // White spokes between the sectors and a white ring inside the rim.
  for (int i = 0; i < 6; ++i) {
    // Spokes sit half a sector, 30 degrees, past each sector's centre. The first lies at -60
    // degrees, exactly on the border between sectors 0 and 1.
    const double edge = -kPi / 2 + i * kPi / 3 + kPi / 6;
    cairo_move_to(cr, cx, cy);
    cairo_line_to(cr, cx + face * std::cos(edge), cy + face * std::sin(edge));
  }
  // The six spokes form one path and are stroked once. Stroking them one by one would stack the
  // 0.95 alpha where they meet at the hub.
  SetColour(cr, kWhite, 0.95);
  cairo_set_line_width(cr, 8);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_stroke(cr);
  CirclePath(cr, cx, cy, face);
  SetColour(cr, kWhite);
  cairo_set_line_width(cr, 8);
  cairo_stroke(cr);
  // A soft gloss over the upper half.
  cairo_save(cr);
  CirclePath(cr, cx, cy, face);
  cairo_clip(cr);
  // The ellipse reaches from the top of the face to a tenth of the face radius below the centre.
  // The gradient is already fully transparent at the centre, so the ellipse's lower edge leaves no
  // visible line.
  EllipsePath(cr, cx, cy - face * 0.45, face * 0.9, face * 0.55);
  cairo_pattern_t* gloss = cairo_pattern_create_linear(0, cy - face, 0, cy);
  AddStop(gloss, 0, kWhite, 0.35);
  AddStop(gloss, 1, kWhite, 0.0);
  cairo_set_source(cr, gloss);
  cairo_fill(cr);
  cairo_pattern_destroy(gloss);
  cairo_restore(cr);
}

// Points down; its tip touches the wheel's face.
void DrawWheelPointer(cairo_t* cr, double w, double h) {
  const double cx = w / 2;
  const double headR = w / 2 - 14;
  const double headY = headR + 10;
  cairo_move_to(cr, cx, h - 8);
  cairo_line_to(cr, cx - headR * 0.78, headY + headR * 0.45);
  // Runs clockwise from the lower left over the top to the lower right, about 245 degrees.
  // cairo_arc adds the straight link from the current point to the arc's start, and closing the
  // path draws the right-hand side back to the tip.
  cairo_arc(cr, cx, headY, headR, kPi * 0.82, kPi * 2.18);
  cairo_close_path(cr);
  // Copied because the shadow call clears the current path and the outline is needed again for
  // fill and stroke. The copy belongs to this function and must be freed with cairo_path_destroy.
  cairo_path_t* shape = cairo_copy_path(cr);
  DrawSoftShadow(cr, 0, 5, 6, 0.35);
  cairo_append_path(cr, shape);
  cairo_pattern_t* red = cairo_pattern_create_linear(0, 0, 0, h);
  AddStop(red, 0, Hex(0xFF8AA6));
  AddStop(red, 0.5, Hex(0xFF3D6E));
  AddStop(red, 1, Hex(0xB8143F));
  cairo_set_source(cr, red);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(red);
  SetColour(cr, kGold);
  cairo_set_line_width(cr, 7);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke(cr);
  cairo_path_destroy(shape);
  CirclePath(cr, cx, headY, headR * 0.38);
  SetColour(cr, kWhite, 0.9);
  cairo_fill(cr);
}

// The gloss goes on last so that it lies over the star as well as the ball, which makes the two
// look like one domed button.
void DrawWheelHub(cairo_t* cr, double w, double h) {
  const double c = w / 2;
  const double r = w / 2 - 12;
  CirclePath(cr, c, h / 2, r);
  DrawSoftShadow(cr, 0, 5, 8, 0.35);
  const Tint gold{kGold, kGoldLight, kGoldDark};
  DrawBallBody(cr, c, h / 2, r, gold);
  StarPath(cr, c, h / 2 + 2, r * 0.62, r * 0.27, 5, -kPi / 2);
  SetColour(cr, kWhite);
  cairo_fill_preserve(cr);
  SetColour(cr, kGoldDark);
  cairo_set_line_width(cr, 4);
  cairo_stroke(cr);
  DrawBallGloss(cr, c, h / 2, r, 0.7);
}

// Both states are centred on the same point, so swapping one picture for the other keeps the bulb
// in place. When lit, the glow reaches zero alpha exactly at the circle's edge, so no outline
// shows.
void DrawLight(cairo_t* cr, double w, double h, bool on) {
  const double c = w / 2;
  if (on) {
    cairo_pattern_t* glow = cairo_pattern_create_radial(c, h / 2, 0, c, h / 2, w / 2);
    AddStop(glow, 0, kGoldLight, 1.0);
    AddStop(glow, 0.45, kGold, 0.8);
    AddStop(glow, 1, kGold, 0.0);
    CirclePath(cr, c, h / 2, w / 2);
    cairo_set_source(cr, glow);
    cairo_fill(cr);
    cairo_pattern_destroy(glow);
    CirclePath(cr, c, h / 2, w * 0.22);
    SetColour(cr, kWhite);
    cairo_fill(cr);
  } else {
    CirclePath(cr, c, h / 2, w * 0.26);
    SetColour(cr, Hex(0xB98A3A));
    cairo_fill_preserve(cr);
    SetColour(cr, Hex(0x7A5418));
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    CirclePath(cr, c - w * 0.07, h / 2 - w * 0.07, w * 0.07);
    SetColour(cr, kWhite, 0.5);
    cairo_fill(cr);
  }
}

// Adds an open three-point line and leaves the stroking to the caller. It does not clear the path
// first, so leftover shapes would be stroked along with the tick.
void CheckPath(cairo_t* cr, double cx, double cy, double size) {
  cairo_move_to(cr, cx - size * 0.55, cy + size * 0.02);
  cairo_line_to(cr, cx - size * 0.15, cy + size * 0.42);
  cairo_line_to(cr, cx + size * 0.6, cy - size * 0.4);
}

void DrawTick(cairo_t* cr, double w, double h) {
  const double c = w / 2;
  const double r = w / 2 - 8;
  CirclePath(cr, c, h / 2, r);
  DrawSoftShadow(cr, 0, 4, 5, 0.3);
  const Tint green{kBallColours[1].tint.base, kBallColours[1].tint.light, kBallColours[1].tint.dark};
  DrawBallBody(cr, c, h / 2, r, green);
  CirclePath(cr, c, h / 2, r);
  SetColour(cr, kWhite);
  cairo_set_line_width(cr, 5);
  cairo_stroke(cr);
  CheckPath(cr, c, h / 2, r * 0.9);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  SetColour(cr, Hex(0x0E5A1C));
  // The same path is stroked twice, first wide and dark, then narrower and white. At r = 48 the
  // widths are 17.28 and 10.56, so a dark edge of 3.36 remains on either side. The preserving
  // stroke keeps the path for the second pass.
  cairo_set_line_width(cr, r * 0.36);
  cairo_stroke_preserve(cr);
  SetColour(cr, kWhite);
  cairo_set_line_width(cr, r * 0.22);
  cairo_stroke(cr);
  DrawBallGloss(cr, c, h / 2, r, 0.5);
}

// 9-slice: a golden frame with a warm glow, for today's cell.
void DrawTodayFrame(cairo_t* cr, double w, double h) {
  // The corner curves must stay inside the 40-unit slice border set in DailySprites, or stretching
  // would distort them. The outer corner ends at 10 + 26 = 36 and the inner line's corner at 17 +
  // 20 = 37.
  RoundedRectPath(cr, 10, 10, w - 20, h - 20, 26);
  DrawGlow(cr, kGold, 8, 0.9);
  RoundedRectPath(cr, 10, 10, w - 20, h - 20, 26);
  SetVerticalGradient(cr, 10, h - 10, Hex(0xFFF7C8), Hex(0xFFE48A));
  cairo_fill_preserve(cr);
  SetColour(cr, Hex(0xFF9F1C));
  cairo_set_line_width(cr, 6);
  cairo_stroke(cr);
  RoundedRectPath(cr, 17, 17, w - 34, h - 34, 20);
  SetColour(cr, kWhite, 0.8);
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
}

void DrawBadgeBack(cairo_t* cr, double c, double cy, double r, Rgb base) {
  CirclePath(cr, c, cy, r);
  DrawSoftShadow(cr, 0, 4, 6, 0.3);
  const Tint tint{base, Lighter(base, 0.5), Darker(base, 0.35)};
  DrawBallBody(cr, c, cy, r, tint);
  CirclePath(cr, c, cy, r);
  SetColour(cr, kWhite);
  cairo_set_line_width(cr, 5);
  cairo_stroke(cr);
}

// A calendar page with a red header, two rings and a gold star for the day's reward.
void DrawCalendarIcon(cairo_t* cr, double w, double h) {
  const double x = w * 0.14;
  const double y = h * 0.18;
  const double pw = w * 0.72;
  const double ph = h * 0.7;
  RoundedRectPath(cr, x, y, pw, ph, 16);
  DrawSoftShadow(cr, 0, 5, 6, 0.35);
  RoundedRectPath(cr, x, y, pw, ph, 16);
  SetColour(cr, kWhite);
  cairo_fill_preserve(cr);
  SetColour(cr, kInk);
  cairo_set_line_width(cr, 4);
  cairo_stroke(cr);
  cairo_save(cr);
  RoundedRectPath(cr, x, y, pw, ph, 16);
  // Clipping to the page outline rounds the header's upper corners to match. The header also
  // covers the inner half of the ink outline there, since that stroke is centred on the page edge.
  cairo_clip(cr);
  cairo_rectangle(cr, x, y, pw, ph * 0.3);
  SetVerticalGradient(cr, y, y + ph * 0.3, Hex(0xFF7A95), Hex(0xE02454));
  cairo_fill(cr);
  cairo_restore(cr);
  for (double rx : {x + pw * 0.3, x + pw * 0.7}) {
    RoundedRectPath(cr, rx - 6, y - 12, 12, 28, 6);
    SetColour(cr, Hex(0x8A98A8));
    cairo_fill_preserve(cr);
    SetColour(cr, kInk);
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
  }
  DrawStar(cr, w / 2, y + ph * 0.64, ph * 0.3, true);
}

// A small wheel of six colours under a red pointer.
void DrawWheelIcon(cairo_t* cr, double w, double h) {
  const double c = w / 2;
  // Shifted down by 6 to give the pointer room. At w = h = 128 the wheel's top is at y = 18.8, the
  // pointer's flat side at 6.8 and its tip at 34.8.
  const double cy = h / 2 + 6;
  const double r = w * 0.4;
  CirclePath(cr, c, cy, r);
  DrawSoftShadow(cr, 0, 4, 6, 0.35);
  CirclePath(cr, c, cy, r);
  SetColour(cr, kGold);
  cairo_fill(cr);
  for (int i = 0; i < 6; ++i) {
    const double centre = -kPi / 2 + i * kPi / 3;
    cairo_move_to(cr, c, cy);
    // Same angles and colours as DrawWheelDisc, so the icon matches the real wheel at rest.
    // Stopping 7 short of r lets the gold disc show as a rim.
    cairo_arc(cr, c, cy, r - 7, centre - kPi / 6, centre + kPi / 6);
    cairo_close_path(cr);
    SetColour(cr, kSectorColours[i]);
    cairo_fill(cr);
  }
  CirclePath(cr, c, cy, r - 7);
  SetColour(cr, kWhite);
  cairo_set_line_width(cr, 3);
  cairo_stroke(cr);
  CirclePath(cr, c, cy, r * 0.2);
  SetColour(cr, kGold);
  cairo_fill_preserve(cr);
  SetColour(cr, kGoldDark);
  cairo_set_line_width(cr, 3);
  cairo_stroke(cr);
  cairo_move_to(cr, c, cy - r + 16);
  cairo_line_to(cr, c - 13, cy - r - 12);
  cairo_line_to(cr, c + 13, cy - r - 12);
  cairo_close_path(cr);
  SetColour(cr, Hex(0xFF3D6E));
  cairo_fill_preserve(cr);
  SetColour(cr, kWhite);
  cairo_set_line_width(cr, 3);
  cairo_stroke(cr);
}

// A white play triangle in a round orange badge: "watch a video".
void DrawVideoIcon(cairo_t* cr, double w, double h) {
  const double c = w / 2;
  DrawBadgeBack(cr, c, h / 2, w / 2 - 6, kButtonOrange);
  const double s = w * 0.2;
  cairo_move_to(cr, c - s * 0.7, h / 2 - s);
  cairo_line_to(cr, c + s * 1.05, h / 2);
  cairo_line_to(cr, c - s * 0.7, h / 2 + s);
  cairo_close_path(cr);
  SetColour(cr, kWhite);
  cairo_fill(cr);
}

// Two curved arrows chasing each other: one more spin.
void DrawSpinAgainIcon(cairo_t* cr, double w, double h) {
  const double c = w / 2;
  DrawBadgeBack(cr, c, h / 2, w / 2 - 6, kButtonGreen);
  const double r = w * 0.24;
  for (int k = 0; k < 2; ++k) {
    // Each arc is half a turn less 0.75 radians, so two gaps of 0.75 remain between them. At w =
    // 96 a gap is about 17 units along the circle, and the arrowhead reaches 12.48 into it.
    const double start = k * kPi + 0.35;
    const double end = start + kPi - 0.75;
    cairo_new_sub_path(cr);
    cairo_arc(cr, c, h / 2, r, start, end);
    SetColour(cr, kWhite);
    cairo_set_line_width(cr, w * 0.09);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(cr);
    const double tipX = c + r * std::cos(end);
    const double tipY = h / 2 + r * std::sin(end);
    // A quarter turn past the radius at the arc's end gives the clockwise direction of travel. The
    // head's point lies ahead along it, and the two back corners lie 2.3 radians, about 132
    // degrees, to either side.
    const double tangent = end + kPi / 2;
    const double a = w * 0.13;
    cairo_move_to(cr, tipX + a * std::cos(tangent), tipY + a * std::sin(tangent));
    cairo_line_to(cr, tipX + a * 0.9 * std::cos(tangent + 2.3), tipY + a * 0.9 * std::sin(tangent + 2.3));
    cairo_line_to(cr, tipX + a * 0.9 * std::cos(tangent - 2.3), tipY + a * 0.9 * std::sin(tangent - 2.3));
    cairo_close_path(cr);
    cairo_fill(cr);
  }
}

// Takes the definition by value, so a temporary can be wrapped in place and the result pushed
// straight into the list.
SpriteDef Sliced(SpriteDef def, std::array<int, 4> border) {
  def.border = border;
  return def;
}

}  // namespace

std::vector<SpriteDef> DailySprites() {
  std::vector<SpriteDef> sprites;
  sprites.push_back(UiSprite("wheel_disc", 800, 800, DrawWheelDisc));
  sprites.push_back(UiSprite("wheel_pointer", 130, 170, DrawWheelPointer));
  sprites.push_back(UiSprite("wheel_hub", 200, 200, DrawWheelHub));
  sprites.push_back(
      UiSprite("wheel_light_on", 56, 56, [](cairo_t* cr, double w, double h) { DrawLight(cr, w, h, true); }));
  sprites.push_back(
      UiSprite("wheel_light_off", 56, 56, [](cairo_t* cr, double w, double h) { DrawLight(cr, w, h, false); }));
  sprites.push_back(UiSprite("sign_tick", 112, 112, DrawTick));
  sprites.push_back(Sliced(UiSprite("sign_today", 120, 120, DrawTodayFrame), {40, 40, 40, 40}));
  sprites.push_back(UiSprite("icon_calendar", 128, 128, DrawCalendarIcon));
  sprites.push_back(UiSprite("icon_wheel", 128, 128, DrawWheelIcon));
  sprites.push_back(UiSprite("icon_video", 80, 80, DrawVideoIcon));
  sprites.push_back(UiSprite("icon_spin_again", 96, 96, DrawSpinAgainIcon));
  return sprites;
}

}  // namespace artgen
