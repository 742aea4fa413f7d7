/*
 * Builds the list of sprite definitions for the balls, pets, power-ups and aim dots of a game,
 * each pairing a name and a size with a callback that paints it through cairo. BallSprites only
 * assembles the list, and nothing is drawn until a callback runs. The ball painters share one
 * square canvas and layer back to front: a body or swirl, then decoration, then rim and gloss.
 * Animal heads are measured in multiples of a scale s, so one painter serves both the pet in a
 * bubble and the freed animal. Callbacks hold references into constant colour and look tables,
 * which therefore have to outlive the returned list.
 */
#include <cmath>
#include <numbers>
#include <string>

#include "tools/art/Painter.h"
#include "tools/art/Sprite.h"

namespace artgen {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr int kBallSize = 128;
// Half of kBallSize. With the radius of 62 the ball spans 2 to 126, leaving two units on each side
// for antialiasing and the outer half of outlines.
constexpr double kBallCentre = 64;
constexpr double kBallRadius = 62;

// The result becomes part of a sprite name, as in "animal_cat", so changing a string here renames
// a sprite.
std::string AnimalName(Animal animal) {
  switch (animal) {
    case Animal::Cat:
      return "cat";
    case Animal::Frog:
      return "frog";
    case Animal::Bunny:
      return "bunny";
    case Animal::Bear:
      return "bear";
    case Animal::Dog:
      return "dog";
    case Animal::Chick:
      return "chick";
  }
  // Reached only when the value matches none of the enumerators above.
  return "animal";
}

// Both arguments are taken by value and moved into the definition. The painters passed in ignore
// the two doubles of the callback and use the kBall constants, so the size set here must agree
// with those constants.
SpriteDef BallSprite(std::string name, std::function<void(cairo_t*, double, double)> draw) {
  SpriteDef def;
  def.name = std::move(name);
  def.width = kBallSize;
  def.height = kBallSize;
  def.ppu = kBoardPpu;
  def.draw = std::move(draw);
  return def;
}

// Expects the caller to have built the path. The preserving fill keeps that path for the outline,
// and the stroke then clears it, so the next shape starts from an empty path. The stroke is
// centred on the path, so half of lineWidth falls outside the filled shape.
void FillOutlined(cairo_t* cr, Rgb fill, double lineWidth) {
  SetColour(cr, fill);
  cairo_fill_preserve(cr);
  SetColour(cr, kInk, 0.9);
  cairo_set_line_width(cr, lineWidth);
  cairo_stroke(cr);
}

// Fills the current path with a soft top-left lit gradient of `fill`, then outlines it.
void FillShaded(cairo_t* cr, Rgb fill, double cx, double cy, double r, double lineWidth) {
  // The small inner circle sits up and to the left, which places the highlight. For r = 100 it is
  // 50 from the centre with radius 10, well within the outer circle of 115. The r given here sets
  // only the spread of the light and need not match the path, which is why elliptical heads can
  // pass their scale s.
  cairo_pattern_t* p = cairo_pattern_create_radial(cx - 0.3 * r, cy - 0.4 * r, 0.1 * r, cx, cy, 1.15 * r);
  AddStop(p, 0, Mix(fill, kWhite, 0.45));
  AddStop(p, 0.55, fill);
  AddStop(p, 1, Mix(fill, kInk, 0.22));
  cairo_set_source(cr, p);
  cairo_fill_preserve(cr);
  // Drops only the reference owned here. The context holds its own while the pattern is its
  // source.
  cairo_pattern_destroy(p);
  SetColour(cr, kInk, 0.9);
  cairo_set_line_width(cr, lineWidth);
  cairo_stroke(cr);
}

// The large glint goes up and left and the small one down and right. Both are circles sized from
// rx alone, so they stay round in a tall eye.
void Eye(cairo_t* cr, double x, double y, double rx, double ry) {
  EllipsePath(cr, x, y, rx, ry);
  SetColour(cr, Hex(0x2B1A12));
  cairo_fill(cr);
  CirclePath(cr, x - 0.28 * rx, y - 0.33 * ry, 0.42 * rx);
  SetColour(cr, kWhite);
  cairo_fill(cr);
  CirclePath(cr, x + 0.32 * rx, y + 0.36 * ry, 0.18 * rx);
  SetColour(cr, kWhite, 0.9);
  cairo_fill(cr);
}

void Cheeks(cairo_t* cr, double cx, double cy, double s, double spread, double drop) {
  // The factor -1 or 1 mirrors an x offset about cx. The animal painters below use the same loop
  // for ears, feet and whiskers.
  for (double side : {-1.0, 1.0}) {
    EllipsePath(cr, cx + side * spread * s, cy + drop * s, 0.17 * s, 0.1 * s);
    SetColour(cr, Hex(0xFF7FA0), 0.55);
    cairo_fill(cr);
  }
}

// Two arcs side by side, each from 18 to 162 degrees. With y growing downwards those angles pass
// through the bottom of the circle, so both curves sag. It leaves the round cap, the ink colour
// and its line width set in the context, so callers must choose their own before stroking again.
void SmallSmile(cairo_t* cr, double cx, double cy, double s) {
  cairo_new_path(cr);
  cairo_arc(cr, cx - 0.1 * s, cy, 0.1 * s, 0.1 * kPi, 0.9 * kPi);
  // Without a new subpath cairo would join the end of the first arc to the start of the second
  // with a straight line.
  cairo_new_sub_path(cr);
  cairo_arc(cr, cx + 0.1 * s, cy, 0.1 * s, 0.1 * kPi, 0.9 * kPi);
  SetColour(cr, kInk);
  cairo_set_line_width(cr, 0.055 * s);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_stroke(cr);
}

// Offsets and sizes are fractions of s around (cx, cy), with negative y pointing up. The ears come
// first so that the head ellipse hides their lower corners, and the facial features go on last.
void DrawCat(cairo_t* cr, double cx, double cy, double s) {
  const Rgb fur = Hex(0xECE6F2);
  const double lw = 0.06 * s;
  for (double side : {-1.0, 1.0}) {
    cairo_new_path(cr);
    cairo_move_to(cr, cx + side * 0.88 * s, cy - 0.25 * s);
    cairo_line_to(cr, cx + side * 0.78 * s, cy - 1.08 * s);
    cairo_line_to(cr, cx + side * 0.22 * s, cy - 0.74 * s);
    cairo_close_path(cr);
    FillOutlined(cr, fur, lw);
    // The path is empty here because the outline stroke consumed the outer ear, so this triangle
    // is a separate pink shape.
    cairo_move_to(cr, cx + side * 0.74 * s, cy - 0.42 * s);
    cairo_line_to(cr, cx + side * 0.7 * s, cy - 0.88 * s);
    cairo_line_to(cr, cx + side * 0.4 * s, cy - 0.7 * s);
    cairo_close_path(cr);
    SetColour(cr, Hex(0xFFA9C0));
    cairo_fill(cr);
  }
  EllipsePath(cr, cx, cy, 0.98 * s, 0.84 * s);
  FillShaded(cr, fur, cx, cy, s, lw);
  // Forehead stripes.
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_width(cr, 0.08 * s);
  SetColour(cr, Hex(0xA99DBA));
  // The lower end uses 0.8 of the offset, so the stripes lean together: the right one runs from
  // 0.2 s at the top to 0.16 s at the bottom. All three share one stroke after the loop.
  for (double dx : {-0.2, 0.0, 0.2}) {
    cairo_move_to(cr, cx + dx * s, cy - 0.78 * s);
    cairo_line_to(cr, cx + dx * 0.8 * s, cy - 0.55 * s);
  }
  cairo_stroke(cr);
  Eye(cr, cx - 0.38 * s, cy - 0.02 * s, 0.17 * s, 0.22 * s);
  Eye(cr, cx + 0.38 * s, cy - 0.02 * s, 0.17 * s, 0.22 * s);
  Cheeks(cr, cx, cy, s, 0.62, 0.3);
  cairo_move_to(cr, cx - 0.09 * s, cy + 0.17 * s);
  cairo_line_to(cr, cx + 0.09 * s, cy + 0.17 * s);
  cairo_line_to(cr, cx, cy + 0.27 * s);
  cairo_close_path(cr);
  SetColour(cr, Hex(0xFF6F93));
  cairo_fill(cr);
  SmallSmile(cr, cx, cy + 0.3 * s, s);
  SetColour(cr, kInk, 0.55);
  cairo_set_line_width(cr, 0.035 * s);
  for (double side : {-1.0, 1.0}) {
    // The whiskers fan out because the far end moves more with i than the near end. For i = -1
    // they run from 0.24 s to 0.12 s below centre, and for i = 1 from 0.36 s to 0.40 s.
    for (int i = -1; i <= 1; ++i) {
      cairo_move_to(cr, cx + side * 0.5 * s, cy + (0.3 + 0.06 * i) * s);
      cairo_line_to(cr, cx + side * 0.98 * s, cy + (0.26 + 0.14 * i) * s);
    }
  }
  cairo_stroke(cr);
}

// The eye bumps are painted before the head, so their outlines are cut off where the head covers
// them. The eyes themselves must come after the head to lie on top of it.
void DrawFrog(cairo_t* cr, double cx, double cy, double s) {
  const Rgb skin = Hex(0x86DB5E);
  const double lw = 0.06 * s;
  for (double side : {-1.0, 1.0}) {
    CirclePath(cr, cx + side * 0.46 * s, cy - 0.5 * s, 0.34 * s);
    FillShaded(cr, skin, cx + side * 0.46 * s, cy - 0.5 * s, 0.34 * s, lw);
  }
  EllipsePath(cr, cx, cy + 0.1 * s, 1.0 * s, 0.74 * s);
  FillShaded(cr, skin, cx, cy, s, lw);
  // Cover the seam where the eye bumps meet the head.
  for (double side : {-1.0, 1.0}) {
    EllipsePath(cr, cx + side * 0.46 * s, cy - 0.38 * s, 0.3 * s, 0.2 * s);
    SetColour(cr, Mix(skin, kWhite, 0.2));
    cairo_fill(cr);
    CirclePath(cr, cx + side * 0.46 * s, cy - 0.52 * s, 0.25 * s);
    SetColour(cr, kWhite);
    cairo_fill_preserve(cr);
    SetColour(cr, kInk, 0.6);
    cairo_set_line_width(cr, 0.03 * s);
    cairo_stroke(cr);
    Eye(cr, cx + side * 0.46 * s, cy - 0.5 * s, 0.15 * s, 0.17 * s);
  }
  Cheeks(cr, cx, cy, s, 0.62, 0.28);
  // Both nostrils are gathered into one path and filled once, which relies on CirclePath adding to
  // the current path instead of replacing it.
  for (double side : {-1.0, 1.0}) {
    CirclePath(cr, cx + side * 0.09 * s, cy + 0.05 * s, 0.035 * s);
  }
  SetColour(cr, kInk, 0.7);
  cairo_fill(cr);
  cairo_new_path(cr);
  // The mouth is the bottom part of a circle, from about 40 to 140 degrees, and its lowest point
  // is at cy + 0.47 s.
  cairo_arc(cr, cx, cy + 0.02 * s, 0.45 * s, 0.22 * kPi, 0.78 * kPi);
  SetColour(cr, kInk);
  cairo_set_line_width(cr, 0.06 * s);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_stroke(cr);
}

// The ears reach about 1.55 s above the centre, far higher than on the other heads. DrawPetBubble
// and DrawFreedAnimal therefore place the bunny lower, and longer ears would need those offsets
// checked again.
void DrawBunny(cairo_t* cr, double cx, double cy, double s) {
  const Rgb fur = Hex(0xFFF9F6);
  const double lw = 0.06 * s;
  for (double side : {-1.0, 1.0}) {
    EllipsePath(cr, cx + side * 0.34 * s, cy - 1.0 * s, 0.21 * s, 0.56 * s, side * 0.16);
    // The shading radius of 0.5 s is close to the ear's long half-axis, so the gradient runs along
    // its length. The 0.21 s half-width would darken the ends too early.
    FillShaded(cr, fur, cx + side * 0.34 * s, cy - 1.0 * s, 0.5 * s, lw);
    EllipsePath(cr, cx + side * 0.35 * s, cy - 0.98 * s, 0.1 * s, 0.4 * s, side * 0.16);
    SetColour(cr, Hex(0xFFA9C0));
    cairo_fill(cr);
  }
  EllipsePath(cr, cx, cy, 0.95 * s, 0.82 * s);
  FillShaded(cr, fur, cx, cy, s, lw);
  Eye(cr, cx - 0.36 * s, cy - 0.05 * s, 0.16 * s, 0.21 * s);
  Eye(cr, cx + 0.36 * s, cy - 0.05 * s, 0.16 * s, 0.21 * s);
  Cheeks(cr, cx, cy, s, 0.6, 0.28);
  EllipsePath(cr, cx, cy + 0.17 * s, 0.1 * s, 0.07 * s);
  SetColour(cr, Hex(0xFF6F93));
  cairo_fill(cr);
  SmallSmile(cr, cx, cy + 0.27 * s, s);
  for (double side : {-1.0, 1.0}) {
    // The teeth span -0.1 to -0.005 and 0.005 to 0.1 in units of s, which leaves a thin gap at the
    // centre line. Both go into one path so that the fill and the outline below treat them alike.
    RoundedRectPath(cr, cx + (side < 0 ? -0.1 : 0.005) * s, cy + 0.36 * s, 0.095 * s, 0.13 * s, 0.02 * s);
  }
  SetColour(cr, kWhite);
  cairo_fill_preserve(cr);
  SetColour(cr, kInk, 0.8);
  cairo_set_line_width(cr, 0.03 * s);
  cairo_stroke(cr);
}

// The tan muzzle has to follow the head shading and precede the nose and smile, which sit on top
// of it.
void DrawBear(cairo_t* cr, double cx, double cy, double s) {
  const Rgb fur = Hex(0xB8794A);
  const Rgb tan = Hex(0xF0CFA6);
  const double lw = 0.06 * s;
  for (double side : {-1.0, 1.0}) {
    CirclePath(cr, cx + side * 0.7 * s, cy - 0.66 * s, 0.3 * s);
    FillShaded(cr, fur, cx + side * 0.7 * s, cy - 0.66 * s, 0.3 * s, lw);
    CirclePath(cr, cx + side * 0.7 * s, cy - 0.66 * s, 0.15 * s);
    SetColour(cr, tan);
    cairo_fill(cr);
  }
  EllipsePath(cr, cx, cy, 1.0 * s, 0.88 * s);
  FillShaded(cr, fur, cx, cy, s, lw);
  EllipsePath(cr, cx, cy + 0.3 * s, 0.42 * s, 0.3 * s);
  SetColour(cr, tan);
  cairo_fill(cr);
  Eye(cr, cx - 0.38 * s, cy - 0.1 * s, 0.14 * s, 0.18 * s);
  Eye(cr, cx + 0.38 * s, cy - 0.1 * s, 0.14 * s, 0.18 * s);
  Cheeks(cr, cx, cy, s, 0.64, 0.22);
  EllipsePath(cr, cx, cy + 0.2 * s, 0.14 * s, 0.1 * s);
  SetColour(cr, Hex(0x2B1A12));
  cairo_fill(cr);
  SmallSmile(cr, cx, cy + 0.34 * s, s);
}

// Unlike the other heads, the ears are painted after the head, so they hang over its sides.
void DrawDog(cairo_t* cr, double cx, double cy, double s) {
  const Rgb fur = Hex(0xF7E2BF);
  const Rgb brown = Hex(0x9A6238);
  const double lw = 0.06 * s;
  EllipsePath(cr, cx, cy, 0.92 * s, 0.86 * s);
  FillShaded(cr, fur, cx, cy, s, lw);
  // A single patch on one side, laid down before the ears and eyes so that the right eye is drawn
  // over it.
  EllipsePath(cr, cx + 0.38 * s, cy - 0.1 * s, 0.26 * s, 0.3 * s, 0.3);
  SetColour(cr, Hex(0xD29A62), 0.8);
  cairo_fill(cr);
  for (double side : {-1.0, 1.0}) {
    // The tilt has the opposite sign to side, which keeps the two ears mirror images of each
    // other.
    EllipsePath(cr, cx + side * 0.86 * s, cy - 0.05 * s, 0.27 * s, 0.56 * s, -side * 0.35);
    FillShaded(cr, brown, cx + side * 0.86 * s, cy - 0.05 * s, 0.5 * s, lw);
  }
  EllipsePath(cr, cx, cy + 0.33 * s, 0.4 * s, 0.28 * s);
  SetColour(cr, kWhite, 0.9);
  cairo_fill(cr);
  Eye(cr, cx - 0.36 * s, cy - 0.1 * s, 0.15 * s, 0.2 * s);
  Eye(cr, cx + 0.36 * s, cy - 0.1 * s, 0.15 * s, 0.2 * s);
  Cheeks(cr, cx, cy, s, 0.58, 0.3);
  EllipsePath(cr, cx, cy + 0.2 * s, 0.16 * s, 0.11 * s);
  SetColour(cr, Hex(0x2B1A12));
  cairo_fill(cr);
  // The tongue starts at 0.37 s below centre, within the height of the smile. Painting it first
  // lets the smile line cross its upper edge.
  EllipsePath(cr, cx, cy + 0.48 * s, 0.09 * s, 0.11 * s);
  SetColour(cr, Hex(0xFF6F8E));
  cairo_fill_preserve(cr);
  SetColour(cr, kInk, 0.7);
  cairo_set_line_width(cr, 0.03 * s);
  cairo_stroke(cr);
  SmallSmile(cr, cx, cy + 0.33 * s, s);
}

void DrawChick(cairo_t* cr, double cx, double cy, double s) {
  const Rgb feathers = Hex(0xFFE24A);
  const double lw = 0.06 * s;
  // The three leaves are spaced 0.13 s apart and turned by -0.5, 0 and 0.5 radians from straight
  // up. Each is outlined before the next is drawn, so the overlaps stay visible, and the body then
  // covers the lower ends.
  for (int i = -1; i <= 1; ++i) {
    LeafPath(cr, cx + i * 0.13 * s, cy - 1.0 * s, 0.22 * s, -kPi / 2 + i * 0.5);
    FillOutlined(cr, feathers, 0.045 * s);
  }
  CirclePath(cr, cx, cy, 0.95 * s);
  FillShaded(cr, feathers, cx, cy, s, lw);
  Eye(cr, cx - 0.36 * s, cy - 0.1 * s, 0.15 * s, 0.19 * s);
  Eye(cr, cx + 0.36 * s, cy - 0.1 * s, 0.15 * s, 0.19 * s);
  Cheeks(cr, cx, cy, s, 0.6, 0.2);
  cairo_new_path(cr);
  cairo_move_to(cr, cx - 0.2 * s, cy + 0.14 * s);
  cairo_line_to(cr, cx + 0.2 * s, cy + 0.14 * s);
  cairo_line_to(cr, cx, cy + 0.4 * s);
  cairo_close_path(cr);
  FillOutlined(cr, Hex(0xFF8A1E), 0.04 * s);
  // The upper beak shares its base line at 0.14 s with the lower one but points upwards to 0.02 s.
  // Being drawn second, its outline is the one seen along that shared edge.
  cairo_move_to(cr, cx - 0.2 * s, cy + 0.14 * s);
  cairo_line_to(cr, cx + 0.2 * s, cy + 0.14 * s);
  cairo_line_to(cr, cx, cy + 0.02 * s);
  cairo_close_path(cr);
  FillOutlined(cr, Hex(0xFFB347), 0.04 * s);
}

// The save and restore pair keeps the caps, widths and colours set by the painters from leaking to
// the caller. The current path is not part of the saved state, so each painter has to finish with
// its path consumed. A value outside the listed animals draws nothing.
void DrawAnimalHead(cairo_t* cr, Animal animal, double cx, double cy, double s) {
  cairo_save(cr);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  switch (animal) {
    case Animal::Cat:
      DrawCat(cr, cx, cy, s);
      break;
    case Animal::Frog:
      DrawFrog(cr, cx, cy, s);
      break;
    case Animal::Bunny:
      DrawBunny(cr, cx, cy, s);
      break;
    case Animal::Bear:
      DrawBear(cr, cx, cy, s);
      break;
    case Animal::Dog:
      DrawDog(cr, cx, cy, s);
      break;
    case Animal::Chick:
      DrawChick(cr, cx, cy, s);
      break;
  }
  cairo_restore(cr);
}

// These values repeat the main colour in each head painter, for example 0xECE6F2 in DrawCat.
// Change both together, or a freed animal's body will no longer match its head.
Rgb AnimalBodyColour(Animal animal) {
  switch (animal) {
    case Animal::Cat:
      return Hex(0xECE6F2);
    case Animal::Frog:
      return Hex(0x86DB5E);
    case Animal::Bunny:
      return Hex(0xFFF9F6);
    case Animal::Bear:
      return Hex(0xB8794A);
    case Animal::Dog:
      return Hex(0xF7E2BF);
    case Animal::Chick:
      return Hex(0xFFE24A);
  }
  return kWhite;
}

// The symbol uses a darkened form of the ball's own dark tint, and alpha decides how strongly it
// shows over the body.
void DrawSymbol(cairo_t* cr, const BallColour& colour, double cx, double cy, double size, double alpha) {
  SymbolPath(cr, colour.symbol, cx, cy, size);
  SetColour(cr, Mix(colour.tint.dark, kBlack, 0.35), alpha);
  cairo_fill(cr);
}

void DrawPlainBall(cairo_t* cr, const BallColour& colour) {
  const double c = kBallCentre;
  const double r = kBallRadius;
  DrawBallBody(cr, c, c, r, colour.tint);
  // The symbol goes between body and gloss so that it appears to lie under the shine.
  DrawSymbol(cr, colour, c + 0.04 * r, c + 0.1 * r, 0.4 * r, 0.25);
  DrawBallGloss(cr, c, c, r);
}

// Paints the back glass, the pet, the front glass, and then rim, symbol and gloss. The back glass
// grows from 0.3 opacity near the highlight to 0.95 at the edge, so the middle stays see-through.
void DrawPetBubble(cairo_t* cr, const BallColour& colour) {
  const double c = kBallCentre;
  const double r = kBallRadius;
  const Tint& t = colour.tint;
  cairo_pattern_t* glass = cairo_pattern_create_radial(c - 0.3 * r, c - 0.35 * r, 0.05 * r, c, c, r);
  AddStop(glass, 0, t.light, 0.3);
  AddStop(glass, 0.65, t.base, 0.42);
  AddStop(glass, 0.9, t.base, 0.7);
  AddStop(glass, 1, t.dark, 0.95);
  CirclePath(cr, c, c, r);
  cairo_set_source(cr, glass);
  cairo_fill(cr);
  cairo_pattern_destroy(glass);
  // Moves the head down as a fraction of r to make room for what stands above it. For the bunny
  // the shift is 0.2 * 62 = 12.4, and with s = 37.2 the ear tips end near y = 19, well below the
  // top of the bubble at 2.
  const double lift = colour.pet == Animal::Bunny ? 0.2 : (colour.pet == Animal::Chick ? 0.08 : 0.04);
  DrawAnimalHead(cr, colour.pet, c, c + lift * r, 0.6 * r);
  // The glass in front of the pet: a faint tint keeps it inside the bubble.
  CirclePath(cr, c, c, r);
  // Fully transparent within 0.55 r, so the face keeps its own colours and only the outer parts of
  // the head take on the tint.
  cairo_pattern_t* front = cairo_pattern_create_radial(c, c, 0.55 * r, c, c, r);
  AddStop(front, 0, t.base, 0);
  AddStop(front, 1, t.base, 0.35);
  cairo_set_source(cr, front);
  cairo_fill(cr);
  cairo_pattern_destroy(front);
  DrawBallRim(cr, c, c, r, t.dark, 0.95);
  DrawSymbol(cr, colour, c, c + 0.8 * r, 0.13 * r, 0.45);
  DrawBallGloss(cr, c, c, r, 1.1);
}

// The body is placed in absolute canvas units, not fractions of a radius, so changing kBallSize
// would not rescale it. The ground shadow reaches y = 127, just inside the canvas.
void DrawFreedAnimal(cairo_t* cr, Animal animal) {
  const double c = kBallCentre;
  const Rgb fur = AnimalBodyColour(animal);
  cairo_save(cr);
  EllipsePath(cr, c, 122, 30, 5);
  SetColour(cr, kBlack, 0.15);
  cairo_fill(cr);
  EllipsePath(cr, c, 100, 27, 21);
  FillShaded(cr, fur, c, 100, 27, 2.2);
  EllipsePath(cr, c, 104, 15, 12);
  SetColour(cr, Mix(fur, kWhite, 0.55));
  cairo_fill(cr);
  for (double side : {-1.0, 1.0}) {
    EllipsePath(cr, c + side * 13, 118, 9, 5.5);
    FillShaded(cr, fur, c + side * 13, 118, 9, 2);
    EllipsePath(cr, c + side * 26, 96, 6, 10, side * 0.5);
    FillShaded(cr, fur, c + side * 26, 96, 8, 2);
  }
  cairo_restore(cr);
  // The head goes on last and overlaps the body, whose top is at 100 - 21 = 79. A cat's head
  // reaches 54 + 0.84 * 34, about 82.6. At 62 the bunny's ear tips keep about 9 units of headroom,
  // where 54 would leave about 1 before the outline.
  const double headY = animal == Animal::Bunny ? 62 : 54;
  DrawAnimalHead(cr, animal, c, headY, 34);
}

// The white emblem of a power-up ball, with a crisp drop shadow so it reads on any ball.
enum class Emblem { Fire, Grow, Water, Triple };

// Draws the whole shape in a single colour, so DrawEmblem can use the same geometry for the shadow
// and for the white face.
void EmblemShape(cairo_t* cr, Emblem emblem, double cx, double cy, double size, Rgb colour, double alpha) {
  cairo_save(cr);
  SetColour(cr, colour, alpha);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  switch (emblem) {
    case Emblem::Fire:
      FlamePath(cr, cx, cy + 1.0 * size, 0.8 * size, 2.15 * size, 0.6);
      cairo_fill(cr);
      break;
    case Emblem::Grow:
      cairo_set_line_width(cr, 0.17 * size);
      cairo_move_to(cr, cx, cy + 0.95 * size);
      cairo_curve_to(cr, cx, cy + 0.4 * size, cx - 0.05 * size, cy, cx + 0.05 * size, cy - 0.35 * size);
      cairo_stroke(cr);
      // The stem has already been stroked and its path cleared, so filling the leaves does not
      // also fill the area beside the curved stem.
      LeafPath(cr, cx - 0.42 * size, cy - 0.12 * size, 0.46 * size, -kPi * 0.82);
      LeafPath(cr, cx + 0.45 * size, cy - 0.45 * size, 0.52 * size, -kPi * 0.2);
      cairo_fill(cr);
      break;
    case Emblem::Water:
      cairo_set_line_width(cr, 0.2 * size);
      // Three wavy rows lie 0.55 size apart, the top one narrower. Each is a polyline of 40
      // segments covering one and a half sine periods, and is stroked before the next row begins.
      for (int row = 0; row < 3; ++row) {
        const double y = cy + (row - 1) * 0.55 * size;
        const double w = (row == 0 ? 0.8 : 1.0) * size;
        for (int i = 0; i <= 40; ++i) {
          const double u = i / 40.0;
          const double x = cx - w + 2 * w * u;
          const double yy = y + 0.17 * size * std::sin(u * 2 * kPi * 1.5 + 0.5);
          if (i == 0) {
            cairo_move_to(cr, x, yy);
          } else {
            cairo_line_to(cr, x, yy);
          }
        }
        cairo_stroke(cr);
      }
      break;
    case Emblem::Triple:
      for (int i = 0; i < 3; ++i) {
        // Puts the circles at -90, 30 and 150 degrees. Their centres are 0.52 * sqrt(3), about 0.9
        // size apart, which exceeds twice the 0.33 radius, so they do not touch.
        const double a = -kPi / 2 + i * 2 * kPi / 3;
        CirclePath(cr, cx + 0.52 * size * std::cos(a), cy + 0.08 * size + 0.52 * size * std::sin(a), 0.33 * size);
      }
      cairo_fill(cr);
      break;
  }
  cairo_restore(cr);
}

// The shadow has to go first, slightly lower and partly transparent, so that the white shape
// covers all but its lower edge. Fire then gets a smaller warm flame on top.
void DrawEmblem(cairo_t* cr, Emblem emblem, double cx, double cy, double size, Rgb shadow) {
  EmblemShape(cr, emblem, cx, cy + 0.06 * size, size, shadow, 0.45);
  EmblemShape(cr, emblem, cx, cy, size, kWhite, 1.0);
  if (emblem == Emblem::Fire) {
    FlamePath(cr, cx, cy + 0.98 * size, 0.42 * size, 1.15 * size, 2.4);
    SetColour(cr, Hex(0xFFE9A0));
    cairo_fill(cr);
  }
}

struct PowerUpLook {
  const char* name;
  Emblem emblem;
  Tint tint;
};

// Each name ends up in two sprites, as in "powerup_fire" and "emblem_fire". The draw callbacks
// keep references to these rows, so the table needs static storage.
constexpr PowerUpLook kPowerUps[] = {
    {"fire", Emblem::Fire, {Hex(0xFF5A24), Hex(0xFFC27A), Hex(0xB0200E)}},
    {"grow", Emblem::Grow, {Hex(0x46C33A), Hex(0xC6F59C), Hex(0x1D7A18)}},
    {"water", Emblem::Water, {Hex(0x1E9BEB), Hex(0xA8E6FF), Hex(0x0B55A3)}},
    {"triple", Emblem::Triple, {Hex(0xE0509E), Hex(0xFFB8DE), Hex(0x961A66)}},
};

void DrawGoldRing(cairo_t* cr, double c, double r) {
  cairo_save(cr);
  cairo_pattern_t* gold = cairo_pattern_create_linear(0, c - r, 0, c + r);
  AddStop(gold, 0, kGoldLight);
  AddStop(gold, 0.45, kGold);
  AddStop(gold, 1, kGoldDark);
  // A stroke of width 6 centred on r - 7.5 covers radii 51.5 to 57.5, leaving a band of the ball's
  // own colour visible outside the ring.
  CirclePath(cr, c, c, r - 7.5);
  cairo_set_line_width(cr, 6);
  cairo_set_source(cr, gold);
  cairo_stroke(cr);
  cairo_pattern_destroy(gold);
  cairo_restore(cr);
}

// The emblem follows the ring and is shadowed with the ball's dark tint. The gloss comes last, so
// it passes over both.
void DrawPowerUp(cairo_t* cr, const PowerUpLook& look) {
  const double c = kBallCentre;
  const double r = kBallRadius;
  DrawBallBody(cr, c, c, r, look.tint);
  DrawGoldRing(cr, c, r);
  DrawEmblem(cr, look.emblem, c, c + 1, 0.42 * r, look.tint.dark);
  DrawBallGloss(cr, c, c, r, 0.9);
}

// Only adds to the current path, leaving the stroke to the caller. The crack starts near the rim,
// heads roughly towards the centre and turns by up to 0.7 radians per segment. Its shape depends
// on the state of rng and the order of the draws, so reordering the Uniform calls changes every
// crack.
void DrawCrack(cairo_t* cr, Random& rng, double c, double r, double angle, int segments) {
  double x = c + 0.97 * r * std::cos(angle);
  double y = c + 0.97 * r * std::sin(angle);
  double heading = angle + kPi + rng.Uniform(-0.4, 0.4);
  cairo_move_to(cr, x, y);
  for (int i = 0; i < segments; ++i) {
    const double step = rng.Uniform(0.12, 0.2) * r;
    heading += rng.Uniform(-0.7, 0.7);
    x += step * std::cos(heading);
    y += step * std::sin(heading);
    cairo_line_to(cr, x, y);
    // Integer division puts the branch at the end of the third segment for both 4 and 5 segments.
    if (i == segments / 2) {
      // A short side branch.
      cairo_rel_line_to(cr, 0.12 * r * std::cos(heading + 1.1), 0.12 * r * std::sin(heading + 1.1));
      // Returns to the main crack. Otherwise the next segment would continue from the tip of the
      // branch.
      cairo_move_to(cr, x, y);
    }
  }
}

// A hits value of 1 gives pale stone with two cracks, and any other value gives dark stone with
// five. The fixed seeds make repeated renders of a shell start from the same random state, but
// adding or removing a draw shifts everything after it.
void DrawShell(cairo_t* cr, int hits) {
  const double c = kBallCentre;
  const double r = kBallRadius;
  const Tint stone =
      hits == 1 ? Tint{Hex(0xB7B0A6), Hex(0xF0EBE3), Hex(0x6E665C)} : Tint{Hex(0x7C746A), Hex(0xB8B0A5), Hex(0x3A332D)};
  DrawBallBody(cr, c, c, r, stone);
  cairo_save(cr);
  // Keeps speckles, pebbles and cracks 4 units inside the ball's edge, so the rim drawn with the
  // body stays intact.
  CirclePath(cr, c, c, r - 4);
  cairo_clip(cr);
  Random rng(hits == 1 ? 11 : 23);
  for (int i = 0; i < 70; ++i) {
    const double a = rng.Uniform(0, 2 * kPi);
    // The square root spreads the speckles evenly over the area. A draw of 0.25 lands at half the
    // radius, which encloses a quarter of the disc. Without it they would crowd the centre.
    const double d = std::sqrt(rng.Uniform(0, 1)) * r;
    CirclePath(cr, c + d * std::cos(a), c + d * std::sin(a), rng.Uniform(0.8, 2.4));
    SetColour(cr, rng.Uniform(0, 1) < 0.5 ? stone.dark : stone.light, 0.3);
    cairo_fill(cr);
  }
  // Pebble bumps give the cap its stony relief.
  for (int i = 0; i < 7; ++i) {
    const double a = rng.Uniform(0, 2 * kPi);
    const double d = rng.Uniform(0.2, 0.7) * r;
    const double px = c + d * std::cos(a);
    const double py = c + d * std::sin(a);
    const double pr = rng.Uniform(0.1, 0.16) * r;
    // A dark disc shifted down and right is mostly covered by the light one that follows, and the
    // remaining crescent reads as a shadow.
    CirclePath(cr, px + 1, py + 1.5, pr);
    SetColour(cr, stone.dark, 0.25);
    cairo_fill(cr);
    CirclePath(cr, px, py, pr);
    SetColour(cr, stone.light, 0.25);
    cairo_fill(cr);
  }
  const int cracks = hits == 1 ? 2 : 5;
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  for (int i = 0; i < cracks; ++i) {
    // Spaces the cracks evenly from -60 degrees, 180 degrees apart for two and 72 for five, then
    // shifts each by up to 0.3 radians.
    const double angle = -kPi / 3 + i * 2 * kPi / cracks + rng.Uniform(-0.3, 0.3);
    cairo_save(cr);
    cairo_translate(cr, 0.8, 1.2);
    // The pale edge is drawn from a copy, so rng has not moved when the dark crack is drawn and
    // both follow the same route. Using rng for both would give two unrelated cracks.
    Random copy = rng;
    DrawCrack(cr, copy, c, r, angle, hits == 1 ? 4 : 5);
    SetColour(cr, kWhite, 0.35);
    cairo_set_line_width(cr, 1.4);
    cairo_stroke(cr);
    // Removes the small offset, so the dark line falls beside its pale edge.
    cairo_restore(cr);
    DrawCrack(cr, rng, c, r, angle, hits == 1 ? 4 : 5);
    SetColour(cr, Hex(0x2E2822), 0.9);
    cairo_set_line_width(cr, hits == 1 ? 2.4 : 2.8);
    cairo_stroke(cr);
  }
  cairo_restore(cr);
  DrawBallGloss(cr, c, c, r, 0.55);
}

void DrawSteel(cairo_t* cr) {
  const double c = kBallCentre;
  const double r = kBallRadius;
  const Tint steel{Hex(0xA3AEB9), Hex(0xF4F7FA), Hex(0x4A5561)};
  DrawBallBody(cr, c, c, r, steel);
  cairo_save(cr);
  CirclePath(cr, c, c, r - 4);
  cairo_clip(cr);
  cairo_pattern_t* brushed = cairo_pattern_create_linear(c - r, c - r, c + r, c + r);
  // Eleven stops alternate between clear and 0.16 white, giving five faint bright bands across the
  // diagonal.
  for (int i = 0; i <= 10; ++i) AddStop(brushed, i / 10.0, kWhite, i % 2 == 0 ? 0.0 : 0.16);
  cairo_set_source(cr, brushed);
  // Paint covers the whole clip region, so no path is needed, and the clip confines the bands to
  // the ball.
  cairo_paint(cr);
  cairo_pattern_destroy(brushed);
  cairo_restore(cr);
  cairo_save(cr);
  cairo_set_line_width(cr, 3);
  CirclePath(cr, c, c, 0.6 * r);
  SetColour(cr, steel.dark, 0.45);
  cairo_stroke(cr);
  // A thin light ring, shifted down and right of the dark one, makes the line look like a groove
  // cut into the metal.
  CirclePath(cr, c + 1, c + 1.8, 0.6 * r);
  cairo_set_line_width(cr, 1.5);
  SetColour(cr, kWhite, 0.6);
  cairo_stroke(cr);
  // A bolt head in the middle and rivets around the edge.
  StarPath(cr, c, c + 2, 0.22 * r, 0.19 * r, 3, kPi / 6);
  SetColour(cr, steel.dark, 0.4);
  cairo_fill(cr);
  // Three points with nearly equal radii of 0.22 r and 0.19 r give a six-cornered outline close to
  // a hexagon. The same shape, 2 units lower, has just been laid down as its shadow.
  StarPath(cr, c, c, 0.22 * r, 0.19 * r, 3, kPi / 6);
  cairo_pattern_t* boltFace = cairo_pattern_create_linear(c - 0.2 * r, c - 0.2 * r, c + 0.2 * r, c + 0.2 * r);
  AddStop(boltFace, 0, steel.light);
  AddStop(boltFace, 1, steel.base);
  cairo_set_source(cr, boltFace);
  cairo_fill(cr);
  cairo_pattern_destroy(boltFace);
  for (int i = 0; i < 6; ++i) {
    // The rivets sit at 30, 90, 150 degrees and so on. Their centres are 0.8 * 62 = 49.6 from the
    // middle, so with a radius of 5 they stay inside the rim.
    const double a = kPi / 6 + i * kPi / 3;
    const double rx = c + 0.8 * r * std::cos(a);
    const double ry = c + 0.8 * r * std::sin(a);
    CirclePath(cr, rx + 0.6, ry + 1.2, 5.2);
    SetColour(cr, steel.dark, 0.5);
    cairo_fill(cr);
    DrawBallBody(cr, rx, ry, 5, steel, 1.0);
    CirclePath(cr, rx - 1.4, ry - 1.6, 1.6);
    SetColour(cr, kWhite, 0.9);
    cairo_fill(cr);
  }
  cairo_restore(cr);
  DrawBallGloss(cr, c, c, r, 1.0);
}

// Spiral arms that together cover the disc; colours repeat around it.
void SwirlArms(cairo_t* cr, double cx, double cy, double r, const std::vector<Rgb>& colours, double twist) {
  // An empty colour list gives zero arms, so the loop below is skipped and the division by arms is
  // not reached.
  const int arms = static_cast<int>(colours.size());
  constexpr int kSteps = 48;
  for (int k = 0; k < arms; ++k) {
    // Each arm owns an equal slice, 90 degrees with four colours, and its end angle is the start
    // angle of the next arm. That shared edge is what lets the arms fill the disc without gaps.
    const double a0 = 2 * kPi * k / arms;
    const double a1 = 2 * kPi * (k + 1) / arms;
    cairo_new_path(cr);
    cairo_move_to(cr, cx, cy);
    for (int i = 1; i <= kSteps; ++i) {
      const double u = static_cast<double>(i) / kSteps;
      // The angle grows with the distance from the centre, which bends a straight edge into a
      // spiral. At the outer end it has turned by the full twist.
      const double a = a0 + twist * u;
      cairo_line_to(cr, cx + 1.05 * r * u * std::cos(a), cy + 1.05 * r * u * std::sin(a));
    }
    // The arc begins where the first edge ended. Its radius of 1.05 r overshoots the disc, so
    // callers clip to the ball first.
    cairo_arc(cr, cx, cy, 1.05 * r, a0 + twist, a1 + twist);
    // Walks the second edge back from the outside to the centre, so the outline goes once round
    // the arm without crossing itself.
    for (int i = kSteps; i >= 1; --i) {
      const double u = static_cast<double>(i) / kSteps;
      const double a = a1 + twist * u;
      cairo_line_to(cr, cx + 1.05 * r * u * std::cos(a), cy + 1.05 * r * u * std::sin(a));
    }
    cairo_close_path(cr);
    SetColour(cr, colours[static_cast<std::size_t>(k)]);
    cairo_fill(cr);
  }
}

// Lays translucent light and shadow over whatever is already painted. The darkness factor scales
// only the black stops: 1.2 gives an edge opacity of 0.48, while the highlight stays the same.
void ShadeSphere(cairo_t* cr, double c, double r, double darkness) {
  cairo_pattern_t* shade = cairo_pattern_create_radial(c - 0.25 * r, c - 0.3 * r, 0.1 * r, c, c, r);
  AddStop(shade, 0, kWhite, 0.25);
  AddStop(shade, 0.5, kWhite, 0);
  AddStop(shade, 0.8, kBlack, 0.08 * darkness);
  AddStop(shade, 1, kBlack, 0.4 * darkness);
  CirclePath(cr, c, c, r);
  cairo_set_source(cr, shade);
  cairo_fill(cr);
  cairo_pattern_destroy(shade);
}

std::vector<Rgb> BallBaseColours() {
  std::vector<Rgb> colours;
  for (const BallColour& colour : kBallColours) colours.push_back(colour.tint.base);
  return colours;
}

// The swirl picks entries 0 to 5 of kBallColours by index, so the table must hold at least six
// colours and reordering it changes the sequence seen here.
void DrawRandom(cairo_t* cr) {
  const double c = kBallCentre;
  const double r = kBallRadius;
  cairo_save(cr);
  CirclePath(cr, c, c, r);
  cairo_clip(cr);
  // Rainbow order reads better in the swirl than the game's colour order.
  const std::vector<Rgb> order = {kBallColours[2].tint.base, kBallColours[5].tint.base, kBallColours[4].tint.base,
                                  kBallColours[1].tint.base, kBallColours[0].tint.base, kBallColours[3].tint.base};
  SwirlArms(cr, c, c, r, order, 2.4);
  // Lifts the clip before the rim and gloss, whose strokes would otherwise be cut at the ball's
  // edge.
  cairo_restore(cr);
  cairo_pattern_t* core = cairo_pattern_create_radial(c, c, 0, c, c, 0.4 * r);
  AddStop(core, 0, kWhite, 0.95);
  AddStop(core, 0.35, kWhite, 0.6);
  AddStop(core, 1, kWhite, 0);
  CirclePath(cr, c, c, 0.4 * r);
  cairo_set_source(cr, core);
  cairo_fill(cr);
  cairo_pattern_destroy(core);
  ShadeSphere(cr, c, r, 1.0);
  DrawBallRim(cr, c, c, r, Hex(0x5A3A7A), 0.7);
  DrawBallGloss(cr, c, c, r);
}

void DrawLight(cairo_t* cr) {
  const double c = kBallCentre;
  cairo_pattern_t* glow = cairo_pattern_create_radial(c, c, 20, c, c, 63);
  AddStop(glow, 0, Hex(0xFFF7C2), 0.9);
  AddStop(glow, 1, Hex(0xFFE680), 0);
  CirclePath(cr, c, c, 63);
  cairo_set_source(cr, glow);
  cairo_fill(cr);
  cairo_pattern_destroy(glow);
  for (int i = 0; i < 12; ++i) {
    const double a = i * kPi / 6 + kPi / 12;
    // Long and short rays alternate. Their bases lie at radius 30, hidden once the pearl of radius
    // 42 is painted over them.
    const double len = i % 2 == 0 ? 62 : 52;
    const double w = 0.12;
    cairo_move_to(cr, c + 30 * std::cos(a - w), c + 30 * std::sin(a - w));
    cairo_line_to(cr, c + len * std::cos(a), c + len * std::sin(a));
    cairo_line_to(cr, c + 30 * std::cos(a + w), c + 30 * std::sin(a + w));
    cairo_close_path(cr);
  }
  // All twelve rays are one path, so this single gradient fades them together and the long ones
  // vanish at their tips.
  cairo_pattern_t* rays = cairo_pattern_create_radial(c, c, 30, c, c, 62);
  AddStop(rays, 0, kWhite, 0.95);
  AddStop(rays, 1, Hex(0xFFE066), 0.0);
  cairo_set_source(cr, rays);
  cairo_fill(cr);
  cairo_pattern_destroy(rays);
  const Tint pearl{Hex(0xFFF3BF), kWhite, Hex(0xE9B83A)};
  DrawBallBody(cr, c, c, 42, pearl);
  cairo_pattern_t* core = cairo_pattern_create_radial(c, c, 0, c, c, 30);
  AddStop(core, 0, kWhite, 1);
  AddStop(core, 1, kWhite, 0);
  CirclePath(cr, c, c, 30);
  cairo_set_source(cr, core);
  cairo_fill(cr);
  cairo_pattern_destroy(core);
  DrawBallGloss(cr, c, c, 42, 1.0);
}

// A circle given by its centre and radius in canvas units.
struct Puff {
  double x;
  double y;
  double r;
};

// Even when enlarged by 2.5 for the outline, these circles stay between 7.5 and 120.5 across and
// 17.5 and 114.5 down, inside the 128 canvas. Recheck that when moving or growing one.
constexpr Puff kCloudPuffs[] = {{64, 74, 30}, {36, 80, 21}, {92, 80, 21},  {46, 54, 22}, {80, 50, 26},
                                {62, 40, 20}, {64, 92, 20}, {104, 66, 14}, {24, 68, 14}};

// Adds every circle to one path, so a single translucent fill covers their union without darker
// overlaps. A positive grow widens the silhouette evenly, which makes the outline.
void CloudPath(cairo_t* cr, double grow) {
  for (const Puff& puff : kCloudPuffs) CirclePath(cr, puff.x, puff.y, puff.r + grow);
}

void DrawCloud(cairo_t* cr) {
  cairo_save(cr);
  // The circles overlap heavily. The even-odd rule would punch holes where two of them meet.
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  // Draws the cloud on a temporary surface, so the SOURCE operator below replaces only the cloud's
  // own outline colour and not what is already on the canvas.
  cairo_push_group(cr);
  CloudPath(cr, 2.5);
  SetColour(cr, Hex(0x8FB0D8), 0.9);
  cairo_fill(cr);
  CloudPath(cr, 0);
  SetVerticalGradient(cr, 24, 112, kWhite, Hex(0xD5E4F5));
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_fill(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  // The colour hint: soft pastel blushes inside the puff.
  CloudPath(cr, 0);
  cairo_clip(cr);
  const Rgb hints[] = {Hex(0xFFB3D1), Hex(0xB3E0FF), Hex(0xFFF0A6), Hex(0xC8F5C0)};
  const Puff spots[] = {{44, 64, 20}, {84, 60, 22}, {64, 88, 20}, {60, 44, 16}};
  for (int i = 0; i < 4; ++i) {
    cairo_pattern_t* p = cairo_pattern_create_radial(spots[i].x, spots[i].y, 0, spots[i].x, spots[i].y, spots[i].r);
    AddStop(p, 0, hints[i], 0.45);
    AddStop(p, 1, hints[i], 0);
    CirclePath(cr, spots[i].x, spots[i].y, spots[i].r);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
  }
  // Ending the group also restores the state saved when it began, which removes the clip to the
  // inner cloud. If that clip remained, the paint below would lose the outline.
  cairo_pop_group_to_source(cr);
  cairo_paint(cr);
  cairo_restore(cr);
}

void DrawRainbow(cairo_t* cr) {
  const double c = kBallCentre;
  const double r = kBallRadius;
  // The colours are used in table order, starting from the top of the ball.
  ConicFill(cr, c, c, r, BallBaseColours(), -kPi / 2);
  cairo_pattern_t* core = cairo_pattern_create_radial(c, c, 0, c, c, 0.62 * r);
  AddStop(core, 0, kWhite, 1);
  AddStop(core, 0.45, kWhite, 0.75);
  AddStop(core, 1, kWhite, 0);
  CirclePath(cr, c, c, 0.62 * r);
  cairo_set_source(cr, core);
  cairo_fill(cr);
  cairo_pattern_destroy(core);
  // The star lies over the brightest part of the white core and beneath the sphere shading and
  // gloss.
  StarPath(cr, c, c, 0.3 * r, 0.12 * r, 4, 0);
  SetColour(cr, kWhite);
  cairo_fill(cr);
  ShadeSphere(cr, c, r, 0.8);
  DrawBallRim(cr, c, c, r, Hex(0x6E4A9A), 0.55);
  DrawBallGloss(cr, c, c, r);
}

void DrawBlackHole(cairo_t* cr) {
  const double c = kBallCentre;
  const double r = kBallRadius;
  cairo_save(cr);
  CirclePath(cr, c, c, r);
  cairo_clip(cr);
  // Two purples are listed twice to make four alternating arms, and the twist of 3.4 radians turns
  // them a little more than half a circle.
  SwirlArms(cr, c, c, r, {Hex(0x2A0E4A), Hex(0x6A2FB0), Hex(0x2A0E4A), Hex(0x6A2FB0)}, 3.4);
  cairo_restore(cr);
  cairo_pattern_t* core = cairo_pattern_create_radial(c, c, 0, c, c, 0.5 * r);
  AddStop(core, 0, kBlack, 1);
  AddStop(core, 0.5, kBlack, 0.85);
  AddStop(core, 1, kBlack, 0);
  CirclePath(cr, c, c, 0.5 * r);
  cairo_set_source(cr, core);
  cairo_fill(cr);
  cairo_pattern_destroy(core);
  ShadeSphere(cr, c, r, 1.2);
  DrawBallRim(cr, c, c, r, Hex(0xB07CFF), 0.8);
  DrawBallGloss(cr, c, c, r, 0.6);
}

// The dot and its outline reach 12.4 + 0.8 = 13.2 from the centre, and the halo reaches 31. These
// fit the 28 and 64 unit sprites made below, so larger radii need larger sprites.
void DrawAimDot(cairo_t* cr, double cx, double cy, const Tint& tint, bool glow) {
  if (glow) {
    cairo_pattern_t* halo = cairo_pattern_create_radial(cx, cy, 6, cx, cy, 31);
    AddStop(halo, 0, tint.light, 0.9);
    AddStop(halo, 0.4, tint.base, 0.45);
    AddStop(halo, 1, tint.base, 0);
    CirclePath(cr, cx, cy, 31);
    cairo_set_source(cr, halo);
    cairo_fill(cr);
    cairo_pattern_destroy(halo);
  }
  CirclePath(cr, cx, cy, 12.4);
  SetColour(cr, glow ? tint.light : tint.base);
  cairo_fill_preserve(cr);
  SetColour(cr, tint.dark, 0.9);
  cairo_set_line_width(cr, 1.6);
  cairo_stroke(cr);
  cairo_pattern_t* core = cairo_pattern_create_radial(cx, cy, 0, cx, cy, 6.5);
  AddStop(core, 0, kWhite, 1);
  // The repeated full stop keeps the core solid white out to 3.9 units before it fades.
  AddStop(core, 0.6, kWhite, 1);
  AddStop(core, 1, kWhite, 0);
  CirclePath(cr, cx, cy, 6.5);
  cairo_set_source(cr, core);
  cairo_fill(cr);
  cairo_pattern_destroy(core);
}

}  // namespace

// The names are what identifies each sprite to the users of this list. The loop variables are
// references, so capturing them by reference binds to the table entries themselves and stays valid
// after the loop ends.
std::vector<SpriteDef> BallSprites() {
  std::vector<SpriteDef> sprites;
  for (const BallColour& colour : kBallColours) {
    sprites.push_back(BallSprite("ball_" + std::string(colour.name),
                                 [&colour](cairo_t* cr, double, double) { DrawPlainBall(cr, colour); }));
  }
  for (const BallColour& colour : kBallColours) {
    sprites.push_back(BallSprite("pet_" + std::string(colour.name),
                                 [&colour](cairo_t* cr, double, double) { DrawPetBubble(cr, colour); }));
  }
  // The name comes from the pet, not the colour, so two colours sharing a pet would yield two
  // sprites with the same name.
  for (const BallColour& colour : kBallColours) {
    const Animal animal = colour.pet;
    sprites.push_back(BallSprite("animal_" + AnimalName(animal),
                                 [animal](cairo_t* cr, double, double) { DrawFreedAnimal(cr, animal); }));
  }
  for (const PowerUpLook& look : kPowerUps) {
    sprites.push_back(BallSprite(std::string("powerup_") + look.name,
                                 [&look](cairo_t* cr, double, double) { DrawPowerUp(cr, look); }));
  }
  sprites.push_back(BallSprite("shell_1", [](cairo_t* cr, double, double) { DrawShell(cr, 1); }));
  sprites.push_back(BallSprite("shell_2", [](cairo_t* cr, double, double) { DrawShell(cr, 2); }));
  sprites.push_back(BallSprite("ball_steel", [](cairo_t* cr, double, double) { DrawSteel(cr); }));
  sprites.push_back(BallSprite("ball_random", [](cairo_t* cr, double, double) { DrawRandom(cr); }));
  sprites.push_back(BallSprite("ball_light", [](cairo_t* cr, double, double) { DrawLight(cr); }));
  sprites.push_back(BallSprite("ball_cloud", [](cairo_t* cr, double, double) { DrawCloud(cr); }));
  sprites.push_back(BallSprite("ball_rainbow", [](cairo_t* cr, double, double) { DrawRainbow(cr); }));
  sprites.push_back(BallSprite("ball_black_hole", [](cairo_t* cr, double, double) { DrawBlackHole(cr); }));
  for (const PowerUpLook& look : kPowerUps) {
    // Only the emblem on an empty background, at the size used on the power-up ball, so the two
    // can be matched.
    sprites.push_back(BallSprite(std::string("emblem_") + look.name, [&look](cairo_t* cr, double, double) {
      DrawEmblem(cr, look.emblem, kBallCentre, kBallCentre, 0.42 * kBallRadius, look.tint.dark);
    }));
  }
  // Local to this function, so the lambdas below copy it. A reference would dangle once the list
  // is returned.
  const Tint neutral{Hex(0xF2F2F2), kWhite, Hex(0x9A9A9A)};
  for (const BallColour& colour : kBallColours) {
    // The centre passed to DrawAimDot is half the sprite size, 14 for 28 and 32 for 64. Change the
    // two together.
    sprites.push_back(
        BoardSprite("aim_dot_" + std::string(colour.name), 28, 28,
                    [&colour](cairo_t* cr, double, double) { DrawAimDot(cr, 14, 14, colour.tint, false); }));
  }
  sprites.push_back(BoardSprite("aim_dot", 28, 28,
                                [neutral](cairo_t* cr, double, double) { DrawAimDot(cr, 14, 14, neutral, false); }));
  for (const BallColour& colour : kBallColours) {
    sprites.push_back(
        BoardSprite("aim_glow_" + std::string(colour.name), 64, 64,
                    [&colour](cairo_t* cr, double, double) { DrawAimDot(cr, 32, 32, colour.tint, true); }));
  }
  sprites.push_back(BoardSprite("aim_glow", 64, 64,
                                [neutral](cairo_t* cr, double, double) { DrawAimDot(cr, 32, 32, neutral, true); }));
  return sprites;
}

}  // namespace artgen
