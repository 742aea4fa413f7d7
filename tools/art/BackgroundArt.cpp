/*
 * Paints the page-sized backgrounds: a sky for the board and six map themes crossed by the same
 * winding road. BackgroundSprites only hands out definitions, and a page is painted when its draw
 * function is called. The painters work from back to front, so the order of their loops decides
 * what covers what. On the map pages, scenery is placed at random, tested against the road where
 * it must keep clear, and drawn through Wrapped so that stacked pages join. Each painter starts
 * its own generator with a fixed seed, so the pages share no changing state and the sequence of
 * random calls sets the layout.
 */
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <tuple>

#include "tools/art/Painter.h"
#include "tools/art/Sprite.h"

namespace artgen {

namespace {

constexpr double kPi = std::numbers::pi;
// Several positions are written out for this width, such as the road's middle at 540 and the
// beach's shore around 850, and do not follow if it changes.
constexpr int kPageWidth = 1080;
// This is also the period of the road, the shore and Wrapped. Waves along y must fit a whole
// number of times into it, or stacked pages no longer meet.
constexpr int kPageHeight = 1920;

// Centre of the map road at height y (pixels from the page top); two bends per page, so pages
// stacked vertically join without a seam.
double RoadX(double y) { return 540 + 300 * std::sin(2 * kPi * 2 * y / kPageHeight); }

// Runs `draw` at y and at y one page up and down, so details crossing an edge continue on the next page.
template <typename Draw>
void Wrapped(double y, double reach, Draw draw) {
  // The function may run twice for one detail, so callers take their random numbers beforehand.
  // Drawing them inside would make the two copies differ and shift all that follows.
  draw(y);
  // With y = 30 and a reach of 80 the detail sticks out at the top, so a copy at 1950 shows the
  // missing part at the bottom of the page. The next line does the reverse: y = 1900 gets a copy
  // at -20.
  if (y - reach < 0) draw(y + kPageHeight);
  if (y + reach > kPageHeight) draw(y - kPageHeight);
}

// The distance is taken sideways from the road's centre line, so a margin has to include half the
// road's width. Where the road slants, the shortest way to it is less than this distance.
bool NearRoad(double x, double y, double margin) { return std::abs(x - RoadX(y)) < margin; }

// True when a detail standing at (x, y) and reaching `height` up stays `margin` away from the road.
bool ClearOfRoad(double x, double y, double height, double margin) {
  // Tests the road at the foot and every 20 pixels above it, because a tall tree can have its foot
  // beside a bend and its crown over it. A height of 120 gives seven tests.
  for (double up = 0; up <= height; up += 20) {
    if (NearRoad(x, y - up, margin)) return false;
  }
  return true;
}

void RoadPath(cairo_t* cr) {
  cairo_new_path(cr);
  // Starts 40 pixels above the page and ends 40 below, so the rounded ends of the wide lines stay
  // out of sight. Steps of 8 pixels are short enough for the straight pieces to look curved.
  for (int y = -40; y <= kPageHeight + 40; y += 8) {
    if (y == -40) {
      cairo_move_to(cr, RoadX(y), y);
    } else {
      cairo_line_to(cr, RoadX(y), y);
    }
  }
}

// Draws the road as strokes that get narrower, each covering the middle of the one before.
// Stroking clears the path, so it is built anew each time. With a width of 92 the edge is 104 wide
// and shows 6 pixels on each side.
void DrawRoad(cairo_t* cr, Rgb edge, Rgb fill, Rgb dash, double width) {
  cairo_save(cr);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  RoadPath(cr);
  SetColour(cr, kBlack, 0.12);
  cairo_set_line_width(cr, width + 18);
  cairo_translate(cr, 0, 6);
  cairo_stroke(cr);
  cairo_translate(cr, 0, -6);
  RoadPath(cr);
  SetColour(cr, edge);
  cairo_set_line_width(cr, width + 12);
  cairo_stroke(cr);
  RoadPath(cr);
  SetColour(cr, fill);
  cairo_set_line_width(cr, width);
  cairo_stroke(cr);
  RoadPath(cr);
  // The round caps add half the line width, 3 pixels, to both ends of a dash, so it looks 24 long
  // with gaps of 20. The restore below resets the dashes and caps.
  const double dashes[] = {18, 26};
  cairo_set_dash(cr, dashes, 2, 0);
  SetColour(cr, dash, 0.8);
  cairo_set_line_width(cr, 6);
  cairo_stroke(cr);
  cairo_restore(cr);
}

// A soft oval patch that fades out towards its rim. Both radii must be above zero, since a scale
// of 0 puts the cairo context into an error state.
void Blob(cairo_t* cr, double x, double y, double rx, double ry, Rgb colour, double alpha) {
  cairo_save(cr);
  cairo_translate(cr, x, y);
  // Scaling a unit circle turns the round gradient into an oval one with the same fade in each
  // direction. At alpha 0.5 the patch still has 0.35 at 70 percent of its radius.
  cairo_scale(cr, rx, ry);
  cairo_pattern_t* soft = cairo_pattern_create_radial(0, 0, 0, 0, 0, 1);
  AddStop(soft, 0, colour, alpha);
  AddStop(soft, 0.7, colour, alpha * 0.7);
  AddStop(soft, 1, colour, 0);
  CirclePath(cr, 0, 0, 1);
  cairo_set_source(cr, soft);
  cairo_fill(cr);
  cairo_pattern_destroy(soft);
  cairo_restore(cr);
}

// Fills and outlines the current path, then leaves it empty. The line is centred on the shape's
// edge, so half of its width lies outside.
void Outlined(cairo_t* cr, Rgb fill, Rgb line, double width) {
  SetColour(cr, fill);
  cairo_fill_preserve(cr);
  SetColour(cr, line);
  cairo_set_line_width(cr, width);
  cairo_stroke(cr);
}

// The point (x, y) is the foot of the trunk and s scales the shape, while the line widths stay
// fixed. The shadow goes first, then the trunk, and the crown last to hide the trunk's top.
void RoundTree(cairo_t* cr, double x, double y, double s, Rgb leaf) {
  EllipsePath(cr, x, y + 4, 42 * s, 12 * s);
  SetColour(cr, kBlack, 0.15);
  cairo_fill(cr);
  RoundedRectPath(cr, x - 8 * s, y - 40 * s, 16 * s, 44 * s, 5 * s);
  Outlined(cr, Hex(0x9A6238), Hex(0x5A3418), 3);
  const Rgb dark = Mix(leaf, kBlack, 0.35);
  for (const auto& [dx, dy, r] : {std::tuple{-22.0, -58.0, 28.0}, {22.0, -58.0, 28.0}, {0.0, -82.0, 34.0}}) {
    CirclePath(cr, x + dx * s, y + dy * s, r * s);
  }
  // The crown's circles overlap. The winding rule fills the shared areas, where the even-odd rule
  // would leave holes.
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  SetColour(cr, dark);
  cairo_set_line_width(cr, 6);
  // Outlining before filling is what joins the circles: the fill then covers the inner half of the
  // 6 pixel line and all of it inside the crown, leaving a single 3 pixel contour.
  cairo_stroke_preserve(cr);
  SetColour(cr, leaf);
  cairo_fill(cr);
  for (const auto& [dx, dy, r] : {std::tuple{-28.0, -66.0, 10.0}, {-8.0, -94.0, 12.0}}) {
    CirclePath(cr, x + dx * s, y + dy * s, r * s);
  }
  SetColour(cr, Mix(leaf, kWhite, 0.35), 0.8);
  cairo_fill(cr);
}

// Builds a pine from its foot at (x, y) upwards. The tip ends 126 * s above the foot: the third
// tier starts at 74 * s and is 52 * s tall.
void PineTree(cairo_t* cr, double x, double y, double s, Rgb needles, bool snowy) {
  EllipsePath(cr, x, y + 4, 34 * s, 10 * s);
  SetColour(cr, kBlack, 0.15);
  cairo_fill(cr);
  cairo_rectangle(cr, x - 6 * s, y - 20 * s, 12 * s, 24 * s);
  Outlined(cr, Hex(0x8A5526), Hex(0x4E2C12), 2.5);
  for (int tier = 0; tier < 3; ++tier) {
    // Each tier starts 30 * s higher and is narrower, with half widths of 42, 32 and 22 times s.
    // Being drawn later, it overlaps the tip of the tier below.
    const double base = y - 14 * s - tier * 30 * s;
    const double half = (42 - tier * 10) * s;
    cairo_move_to(cr, x - half, base);
    cairo_line_to(cr, x, base - 52 * s);
    cairo_line_to(cr, x + half, base);
    cairo_close_path(cr);
    Outlined(cr, needles, Mix(needles, kBlack, 0.4), 3);
    if (snowy) {
      // The snow begins 22 * s above the tier's base, where the tier is still about 0.58 of its
      // half width. Using 0.55 keeps the snow just inside the outline.
      cairo_move_to(cr, x - half * 0.55, base - 22 * s);
      cairo_line_to(cr, x, base - 52 * s);
      cairo_line_to(cr, x + half * 0.55, base - 22 * s);
      cairo_curve_to(cr, x + half * 0.2, base - 16 * s, x - half * 0.2, base - 26 * s, x - half * 0.55, base - 22 * s);
      cairo_close_path(cr);
      SetColour(cr, kWhite);
      cairo_fill(cr);
    }
  }
}

// Five petals stand 72 degrees apart around the centre. A flower reaches 9 * s, which at the
// meadow's largest scale of 1.3 is 11.7 and fits the reach of 12 given to Wrapped there.
void Flower(cairo_t* cr, double x, double y, double s, Rgb petal) {
  for (int i = 0; i < 5; ++i) {
    const double a = i * 2 * kPi / 5;
    CirclePath(cr, x + 5 * s * std::cos(a), y + 5 * s * std::sin(a), 4 * s);
  }
  // Neighbouring petals overlap, so the winding rule is needed to fill them without holes.
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  SetColour(cr, petal);
  cairo_fill(cr);
  CirclePath(cr, x, y, 3 * s);
  SetColour(cr, Hex(0xFFC21A));
  cairo_fill(cr);
}

// Uses the same steps as RoundTree's crown: one outline around all the circles, then a fill that
// hides the lines between them.
void Bush(cairo_t* cr, double x, double y, double s, Rgb leaf) {
  for (const auto& [dx, dy, r] : {std::tuple{-18.0, 0.0, 18.0}, {18.0, 0.0, 18.0}, {0.0, -10.0, 22.0}}) {
    CirclePath(cr, x + dx * s, y + dy * s, r * s);
  }
  SetColour(cr, Mix(leaf, kBlack, 0.35));
  cairo_set_line_width(cr, 5);
  cairo_stroke_preserve(cr);
  SetColour(cr, leaf);
  cairo_fill(cr);
  CirclePath(cr, x - 6 * s, y - 18 * s, 7 * s);
  SetColour(cr, Mix(leaf, kWhite, 0.35));
  cairo_fill(cr);
}

void Sparkle(cairo_t* cr, double x, double y, double size, Rgb colour, double alpha) {
  StarPath(cr, x, y, size, size * 0.25, 4);
  SetColour(cr, colour, alpha);
  cairo_fill(cr);
}

void DrawMeadow(cairo_t* cr) {
  SetColour(cr, Hex(0x8EDB6A));
  cairo_paint(cr);
  Random rng(101);
  for (int i = 0; i < 40; ++i) {
    const double x = rng.Uniform(0, kPageWidth);
    const double y = rng.Uniform(0, kPageHeight);
    const double rx = rng.Uniform(80, 200);
    // The shade is chosen here, outside the drawing function, so that a patch crossing the page
    // edge has the same colour on both sides.
    const bool light = rng.Uniform(0, 1) < 0.5;
    Wrapped(y, rx, [&](double yy) { Blob(cr, x, yy, rx, rx * 0.6, light ? Hex(0xB2EA86) : Hex(0x74C75A), 0.5); });
  }
  DrawRoad(cr, Hex(0xD9B77A), Hex(0xF6E0AE), kWhite, 92);
  const Rgb petals[] = {kWhite, Hex(0xFFB3D1), Hex(0xFFF08A), Hex(0xC8B6FF)};
  for (int i = 0; i < 160; ++i) {
    const double x = rng.Uniform(10, kPageWidth - 10);
    const double y = rng.Uniform(0, kPageHeight);
    const Rgb petal = petals[rng.Range(0, 3)];
    // A rejected flower has used three random numbers and a planted one uses four. Changing this
    // margin therefore moves everything placed after the first flower that is affected, the bushes
    // and trees included.
    if (NearRoad(x, y, 70)) continue;
    const double scale = rng.Uniform(0.8, 1.3);
    Wrapped(y, 12, [&](double yy) { Flower(cr, x, yy, scale, petal); });
  }
  for (int i = 0; i < 18; ++i) {
    const double x = rng.Uniform(40, kPageWidth - 40);
    const double y = rng.Uniform(0, kPageHeight);
    if (NearRoad(x, y, 110)) continue;
    const double scale = rng.Uniform(0.9, 1.4);
    Wrapped(y, 40, [&](double yy) { Bush(cr, x, yy, scale, Hex(0x4FB848)); });
  }
  for (int i = 0; i < 14; ++i) {
    const double x = rng.Uniform(60, kPageWidth - 60);
    const double y = rng.Uniform(0, kPageHeight);
    // The scale is taken before the test because the height to keep clear depends on it. Rejected
    // trees are not replaced, so 14 is an upper limit.
    const double scale = rng.Uniform(0.9, 1.3);
    if (!ClearOfRoad(x, y, 120 * scale, 110)) continue;
    Wrapped(y, 130, [&](double yy) { RoundTree(cr, x, yy, scale, Hex(0x3FAE44)); });
  }
}

void PalmTree(cairo_t* cr, double x, double y, double s) {
  EllipsePath(cr, x + 10 * s, y + 4, 40 * s, 10 * s);
  SetColour(cr, kBlack, 0.15);
  cairo_fill(cr);
  cairo_move_to(cr, x - 8 * s, y);
  // The two curves are the trunk's sides. It leans to the right and narrows from 16 * s at the
  // foot to about 12 * s at the top.
  cairo_curve_to(cr, x - 4 * s, y - 50 * s, x + 10 * s, y - 90 * s, x + 22 * s, y - 120 * s);
  cairo_line_to(cr, x + 34 * s, y - 116 * s);
  cairo_curve_to(cr, x + 20 * s, y - 86 * s, x + 10 * s, y - 50 * s, x + 8 * s, y);
  cairo_close_path(cr);
  Outlined(cr, Hex(0xC08A50), Hex(0x6E4420), 3);
  for (int i = 0; i < 5; ++i) {
    // Spreads the five leaves around straight up in steps of 0.7 radians, about 40 degrees, so the
    // outer two point almost sideways.
    const double a = -kPi / 2 + (i - 2) * 0.7;
    LeafPath(cr, x + 28 * s + 40 * s * std::cos(a), y - 120 * s + 30 * s * std::sin(a) + 10 * s, 44 * s, a);
    Outlined(cr, Hex(0x3FBE4A), Hex(0x1E7A22), 3);
  }
  for (int i = 0; i < 3; ++i) {
    CirclePath(cr, x + (22 + 8 * i) * s, y - (112 - 3 * (i % 2)) * s, 7 * s);
    Outlined(cr, Hex(0x8A5526), Hex(0x4E2C12), 2);
  }
}

void DrawBeach(cairo_t* cr) {
  SetColour(cr, Hex(0xF8E2A8));
  cairo_paint(cr);
  Random rng(202);
  for (int i = 0; i < 30; ++i) {
    const double x = rng.Uniform(0, kPageWidth);
    const double y = rng.Uniform(0, kPageHeight);
    Wrapped(y, 160, [&](double yy) { Blob(cr, x, yy, 160, 90, Hex(0xFFF0C8), 0.6); });
  }
  // The sea on the right, its shore waving three times per page.
  auto shore = [](double y) { return 850 + 50 * std::sin(2 * kPi * 3 * y / kPageHeight); };
  cairo_new_path(cr);
  cairo_move_to(cr, kPageWidth, -10);
  // Follows the shore downwards, and the two corners on the right close the shape. It runs 10
  // pixels past the top and bottom so no edge shows there.
  for (int y = -10; y <= kPageHeight + 10; y += 10) cairo_line_to(cr, shore(y), y);
  cairo_line_to(cr, kPageWidth, kPageHeight + 10);
  cairo_close_path(cr);
  cairo_pattern_t* sea = cairo_pattern_create_linear(780, 0, kPageWidth, 0);
  AddStop(sea, 0, Hex(0x7FE3F2));
  AddStop(sea, 0.4, Hex(0x3FC8E8));
  AddStop(sea, 1, Hex(0x1E9BD8));
  cairo_set_source(cr, sea);
  cairo_fill(cr);
  for (int band = 0; band < 2; ++band) {
    cairo_new_path(cr);
    for (int y = -10; y <= kPageHeight + 10; y += 10) {
      // Foam lines follow the shore with a finer ripple of 12 waves per page, again a whole number
      // so that pages join. The second one lies 40 pixels further out, thinner and fainter.
      const double x = shore(y) + 6 + band * 40 + 8 * std::sin(2 * kPi * 12 * y / kPageHeight);
      if (y == -10) {
        cairo_move_to(cr, x, y);
      } else {
        cairo_line_to(cr, x, y);
      }
    }
    SetColour(cr, kWhite, band == 0 ? 0.9 : 0.45);
    cairo_set_line_width(cr, band == 0 ? 10 : 5);
    cairo_stroke(cr);
  }
  DrawRoad(cr, Hex(0xB07A45), Hex(0xDDA566), Hex(0xFFE2B0), 88);
  for (int i = 0; i < 30; ++i) {
    // Stays at or left of 800, the furthest the sea comes in, so nothing from this loop is centred
    // in the water.
    const double x = rng.Uniform(20, 800);
    const double y = rng.Uniform(0, kPageHeight);
    if (NearRoad(x, y, 70)) continue;
    const bool star = rng.Uniform(0, 1) < 0.5;
    const double turn = rng.Uniform(0, kPi);
    // The kind and the turn are settled before this point, so both copies of a detail at the page
    // edge match.
    Wrapped(y, 20, [&](double yy) {
      if (star) {
        StarPath(cr, x, yy, 16, 7, 5, turn);
        Outlined(cr, Hex(0xFF8A5A), Hex(0xC0502A), 2);
      } else {
        EllipsePath(cr, x, yy, 12, 9, turn);
        Outlined(cr, Hex(0xFFD1E0), Hex(0xC77A95), 2);
      }
    });
  }
  for (int i = 0; i < 9; ++i) {
    const double x = rng.Uniform(60, 760);
    const double y = rng.Uniform(0, kPageHeight);
    const double scale = rng.Uniform(0.9, 1.2);
    if (!ClearOfRoad(x, y, 140 * scale, 110)) continue;
    Wrapped(y, 140, [&](double yy) { PalmTree(cr, x, yy, scale); });
  }
  for (int i = 0; i < 5; ++i) {
    const double x = rng.Uniform(80, 760);
    const double y = rng.Uniform(0, kPageHeight);
    if (NearRoad(x, y, 130)) continue;
    Wrapped(y, 60, [&](double yy) {
      cairo_move_to(cr, x, yy);
      cairo_line_to(cr, x + 4, yy - 70);
      SetColour(cr, Hex(0x7A4A1E));
      cairo_set_line_width(cr, 4);
      cairo_stroke(cr);
      for (int k = 0; k < 4; ++k) {
        cairo_move_to(cr, x + 4, yy - 70);
        // As y points down, the angles from kPi to 2 * kPi cover the upper half. Four wedges of 45
        // degrees make the canopy, in alternating colours.
        cairo_arc(cr, x + 4, yy - 70, 52, kPi + k * kPi / 4, kPi + (k + 1) * kPi / 4);
        cairo_close_path(cr);
        SetColour(cr, k % 2 == 0 ? Hex(0xFF3D6E) : kWhite);
        cairo_fill(cr);
      }
    });
  }
}

void Mushroom(cairo_t* cr, double x, double y, double s) {
  RoundedRectPath(cr, x - 7 * s, y - 18 * s, 14 * s, 20 * s, 5 * s);
  Outlined(cr, Hex(0xFFF3DC), Hex(0x8A6A4A), 2);
  // An arc is joined by a line to any point left in the path, so the cap starts with an empty one.
  // Closing it draws the flat underside.
  cairo_new_path(cr);
  cairo_arc(cr, x, y - 16 * s, 20 * s, kPi, 2 * kPi);
  cairo_close_path(cr);
  Outlined(cr, Hex(0xFF4D4D), Hex(0x9E1A1A), 2.5);
  for (const auto& [dx, dy] : {std::pair{-9.0, -24.0}, {6.0, -28.0}, {12.0, -20.0}}) {
    CirclePath(cr, x + dx * s, y + dy * s, 3.2 * s);
  }
  SetColour(cr, kWhite);
  cairo_fill(cr);
}

void DrawForest(cairo_t* cr) {
  SetColour(cr, Hex(0x5FAE4A));
  cairo_paint(cr);
  Random rng(303);
  for (int i = 0; i < 40; ++i) {
    const double x = rng.Uniform(0, kPageWidth);
    const double y = rng.Uniform(0, kPageHeight);
    // The shade follows the index rather than a random number, so it takes nothing from the
    // sequence.
    Wrapped(y, 200, [&](double yy) { Blob(cr, x, yy, 200, 120, i % 2 == 0 ? Hex(0x4A9A3A) : Hex(0x78C05A), 0.5); });
  }
  DrawRoad(cr, Hex(0x8A5E36), Hex(0xC99A62), Hex(0xF0D2A0), 86);
  for (int i = 0; i < 26; ++i) {
    const double x = rng.Uniform(10, kPageWidth - 10);
    const double y = rng.Uniform(0, kPageHeight);
    if (NearRoad(x, y, 80)) continue;
    const double scale = rng.Uniform(0.8, 1.2);
    Wrapped(y, 30, [&](double yy) { Mushroom(cr, x, yy, scale); });
  }
  // Back to front by height, so lower trees overlap the ones behind them.
  struct Tree {
    // The trees are collected before they are drawn, because they have to be sorted first. Each
    // keeps what was drawn for it: position, scale and kind.
    double x, y, s;
    bool pine;
  };
  std::vector<Tree> trees;
  for (int i = 0; i < 70; ++i) {
    const double x = rng.Uniform(20, kPageWidth - 20);
    const double y = rng.Uniform(0, kPageHeight);
    const double s = rng.Uniform(0.8, 1.25);
    const bool pine = rng.Uniform(0, 1) < 0.55;
    if (!ClearOfRoad(x, y, 130 * s, 100)) continue;
    trees.push_back({x, y, s, pine});
  }
  // A tree whose foot is lower on the page counts as nearer and is painted later. The stable sort
  // keeps trees of equal y in the order they were made, so the picture does not depend on how the
  // sort is implemented.
  std::stable_sort(trees.begin(), trees.end(), [](const Tree& a, const Tree& b) { return a.y < b.y; });
  for (const Tree& tree : trees) {
    Wrapped(tree.y, 140, [&](double yy) {
      if (tree.pine) {
        PineTree(cr, tree.x, yy, tree.s, Hex(0x2E8A3A), false);
      } else {
        RoundTree(cr, tree.x, yy, tree.s, Hex(0x3E9E3A));
      }
    });
  }
}

void Snowman(cairo_t* cr, double x, double y, double s) {
  EllipsePath(cr, x, y + 2, 30 * s, 8 * s);
  SetColour(cr, Hex(0x8FB0D0), 0.4);
  cairo_fill(cr);
  // The body comes before the head, so the head lies in front where they overlap. The body spans 2
  // * s below the foot line to 46 * s above it, and the head 41 * s to 75 * s.
  for (const auto& [dy, r] : {std::pair{-22.0, 24.0}, {-58.0, 17.0}}) {
    CirclePath(cr, x, y + dy * s, r * s);
    Outlined(cr, kWhite, Hex(0x9FB8D8), 2.5);
  }
  for (double side : {-1.0, 1.0}) {
    CirclePath(cr, x + side * 6 * s, y - 62 * s, 2.4 * s);
  }
  SetColour(cr, Hex(0x2B2B3A));
  cairo_fill(cr);
  cairo_move_to(cr, x, y - 57 * s);
  cairo_line_to(cr, x + 14 * s, y - 54 * s);
  cairo_line_to(cr, x, y - 52 * s);
  cairo_close_path(cr);
  SetColour(cr, Hex(0xFF8A1E));
  cairo_fill(cr);
  // The scarf covers 37 * s to 44 * s above the foot and so hides part of the seam between body
  // and head.
  RoundedRectPath(cr, x - 18 * s, y - 44 * s, 36 * s, 7 * s, 3 * s);
  SetColour(cr, Hex(0xFF3D6E));
  cairo_fill(cr);
}

void DrawSnow(cairo_t* cr) {
  SetColour(cr, Hex(0xE6F4FF));
  cairo_paint(cr);
  Random rng(404);
  for (int i = 0; i < 36; ++i) {
    const double x = rng.Uniform(0, kPageWidth);
    const double y = rng.Uniform(0, kPageHeight);
    Wrapped(y, 180, [&](double yy) {
      // The bluish patch lies 20 pixels lower than the white one painted over it, so a rim of
      // shade shows beneath each drift.
      Blob(cr, x, yy + 20, 180, 70, Hex(0xB9D9F2), 0.45);
      Blob(cr, x, yy, 170, 60, kWhite, 0.9);
    });
  }
  for (int i = 0; i < 4; ++i) {
    // Wrapped repeats details only at the top and bottom. This range keeps the ponds, 133 pixels
    // to each side with their outline, clear of the left and right edges.
    const double x = rng.Uniform(150, 930);
    const double y = rng.Uniform(0, kPageHeight);
    // The margin is counted from the pond's middle, so 130 of the 220 pixels are the pond itself.
    if (NearRoad(x, y, 220)) continue;
    Wrapped(y, 80, [&](double yy) {
      EllipsePath(cr, x, yy, 130, 60);
      // The gradient uses page coordinates, so it is made for each copy from yy. One made for y
      // alone would colour the wrapped copy wrongly.
      cairo_pattern_t* ice = cairo_pattern_create_linear(x - 130, yy - 60, x + 130, yy + 60);
      AddStop(ice, 0, Hex(0xD8F3FF));
      AddStop(ice, 1, Hex(0x8ED0F2));
      cairo_set_source(cr, ice);
      cairo_fill_preserve(cr);
      cairo_pattern_destroy(ice);
      SetColour(cr, kWhite);
      cairo_set_line_width(cr, 6);
      cairo_stroke(cr);
      cairo_move_to(cr, x - 70, yy - 20);
      cairo_line_to(cr, x - 20, yy - 36);
      SetColour(cr, kWhite, 0.8);
      cairo_set_line_width(cr, 5);
      cairo_stroke(cr);
    });
  }
  DrawRoad(cr, Hex(0x9CC4E4), Hex(0xD4EAFA), kWhite, 90);
  for (int i = 0; i < 30; ++i) {
    const double x = rng.Uniform(30, kPageWidth - 30);
    const double y = rng.Uniform(0, kPageHeight);
    const double scale = rng.Uniform(0.8, 1.2);
    if (!ClearOfRoad(x, y, 130 * scale, 100)) continue;
    Wrapped(y, 130, [&](double yy) { PineTree(cr, x, yy, scale, Hex(0x2E8A5A), true); });
  }
  for (int i = 0; i < 6; ++i) {
    const double x = rng.Uniform(60, kPageWidth - 60);
    const double y = rng.Uniform(0, kPageHeight);
    if (NearRoad(x, y, 110)) continue;
    Wrapped(y, 90, [&](double yy) { Snowman(cr, x, yy, 1.1); });
  }
  // The flakes come last and are not tested against the road, so they lie on top of it and the
  // trees. The reach of 6 covers the largest radius of 5.
  for (int i = 0; i < 140; ++i) {
    const double x = rng.Uniform(0, kPageWidth);
    const double y = rng.Uniform(0, kPageHeight);
    const double r = rng.Uniform(2, 5);
    Wrapped(y, 6, [&](double yy) {
      CirclePath(cr, x, yy, r);
      SetColour(cr, kWhite, 0.9);
      cairo_fill(cr);
    });
  }
}

void Lollipop(cairo_t* cr, double x, double y, double s, Rgb a, Rgb b) {
  RoundedRectPath(cr, x - 3 * s, y - 40 * s, 6 * s, 44 * s, 3 * s);
  Outlined(cr, kWhite, Hex(0xC9A0B0), 2);
  CirclePath(cr, x, y - 58 * s, 26 * s);
  Outlined(cr, a, Mix(a, kBlack, 0.35), 3);
  cairo_save(cr);
  // The spiral ends at 24 * s, but its line is 7 * s wide and would run over the outline. This
  // clip cuts it off.
  CirclePath(cr, x, y - 58 * s, 24 * s);
  cairo_clip(cr);
  cairo_new_path(cr);
  for (int i = 0; i <= 60; ++i) {
    const double t = i / 60.0;
    // Turns two and a half times while the radius grows evenly to 24 * s. The windings lie 9.6 * s
    // apart, so the 7 * s line leaves 2.6 * s of the base colour between them.
    const double ang = t * 5 * kPi;
    const double r = 24 * s * t;
    // With an empty path the first call only sets the starting point, so no separate move is
    // needed.
    cairo_line_to(cr, x + r * std::cos(ang), y - 58 * s + r * std::sin(ang));
  }
  SetColour(cr, b);
  cairo_set_line_width(cr, 7 * s);
  cairo_stroke(cr);
  cairo_restore(cr);
  EllipsePath(cr, x - 9 * s, y - 68 * s, 7 * s, 4 * s, -0.6);
  SetColour(cr, kWhite, 0.7);
  cairo_fill(cr);
}

void CandyCane(cairo_t* cr, double x, double y, double s) {
  // Each stroke uses up the path, so the cane's shape is kept in a function and rebuilt for each
  // layer. It is a straight stick with a half circle bending to the right.
  auto path = [&] {
    cairo_new_path(cr);
    cairo_move_to(cr, x, y);
    cairo_line_to(cr, x, y - 70 * s);
    cairo_arc(cr, x + 16 * s, y - 70 * s, 16 * s, kPi, 2 * kPi);
  };
  // The round cap stays set after the function returns. The candies that DrawCandy draws next have
  // closed outlines, where caps do not show.
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  path();
  SetColour(cr, Hex(0xB8143F));
  cairo_set_line_width(cr, 16 * s);
  cairo_stroke(cr);
  path();
  SetColour(cr, kWhite);
  cairo_set_line_width(cr, 11 * s);
  cairo_stroke(cr);
  path();
  const double dashes[] = {8 * s, 8 * s};
  cairo_set_dash(cr, dashes, 2, 0);
  SetColour(cr, Hex(0xFF3D6E));
  cairo_stroke(cr);
  // Switches the dashes off again, as the context is not saved here and later outlines must be
  // solid.
  cairo_set_dash(cr, nullptr, 0, 0);
}

void DrawCandy(cairo_t* cr) {
  SetColour(cr, Hex(0xFFD6EA));
  cairo_paint(cr);
  Random rng(505);
  for (int i = 0; i < 30; ++i) {
    const double x = rng.Uniform(0, kPageWidth);
    const double y = rng.Uniform(0, kPageHeight);
    const Rgb tones[] = {Hex(0xFFE8F4), Hex(0xE8D6FF), Hex(0xFFF3C8)};
    const Rgb tone = tones[i % 3];
    Wrapped(y, 170, [&](double yy) { Blob(cr, x, yy, 170, 110, tone, 0.7); });
  }
  const Rgb sprinkles[] = {Hex(0xFF3D6E), Hex(0x2FA8FF), Hex(0xFFCC2E), Hex(0x35C94A), Hex(0xB04BD6), kWhite};
  // The sprinkles are scattered without a road test, because the road is painted after them and
  // covers those in its way.
  for (int i = 0; i < 360; ++i) {
    const double x = rng.Uniform(0, kPageWidth);
    const double y = rng.Uniform(0, kPageHeight);
    const double a = rng.Uniform(0, kPi);
    const Rgb colour = sprinkles[rng.Range(0, 5)];
    Wrapped(y, 10, [&](double yy) {
      cairo_save(cr);
      cairo_translate(cr, x, yy);
      cairo_rotate(cr, a);
      // The shape is built around the origin, so the rotation turns it about its own middle. Its
      // corners are about 7.4 pixels away from there, within the reach of 10.
      RoundedRectPath(cr, -7, -2.5, 14, 5, 2.5);
      SetColour(cr, colour, 0.85);
      cairo_fill(cr);
      cairo_restore(cr);
    });
  }
  DrawRoad(cr, Hex(0x8B5A3C), Hex(0xFFF6FB), Hex(0xFF8FB8), 90);
  const Rgb pops[][2] = {
      {Hex(0xFF3D6E), kWhite}, {Hex(0x2FA8FF), Hex(0xFFF0A6)}, {Hex(0xB04BD6), Hex(0xFFC0E0)}, {Hex(0x35C94A), kWhite}};
  for (int i = 0; i < 14; ++i) {
    const double x = rng.Uniform(50, kPageWidth - 50);
    const double y = rng.Uniform(0, kPageHeight);
    if (!ClearOfRoad(x, y, 90, 100)) continue;
    // One index picks both colours of a pair. The upper bound has to follow the length of `pops`.
    const int k = rng.Range(0, 3);
    const double scale = rng.Uniform(0.9, 1.3);
    Wrapped(y, 100, [&](double yy) { Lollipop(cr, x, yy, scale, pops[k][0], pops[k][1]); });
  }
  for (int i = 0; i < 10; ++i) {
    // The right margin is wider because the hook bends that way: at scale 1.2 it reaches 48 pixels
    // from x, and 1020 + 48 is still on the page.
    const double x = rng.Uniform(40, kPageWidth - 60);
    const double y = rng.Uniform(0, kPageHeight);
    if (NearRoad(x, y, 110)) continue;
    const double scale = rng.Uniform(0.9, 1.2);
    Wrapped(y, 100, [&](double yy) { CandyCane(cr, x, yy, scale); });
  }
  for (int i = 0; i < 18; ++i) {
    const double x = rng.Uniform(30, kPageWidth - 30);
    const double y = rng.Uniform(0, kPageHeight);
    if (NearRoad(x, y, 90)) continue;
    const Tint& tint = kBallColours[static_cast<std::size_t>(rng.Range(0, 5))].tint;
    Wrapped(y, 30, [&](double yy) {
      cairo_new_path(cr);
      cairo_arc(cr, x, yy, 20, kPi, 2 * kPi);
      // Continues from the arc's right end down the side, and the curve then forms the rounded
      // bottom. Closing the path adds the left side.
      cairo_line_to(cr, x + 20, yy + 8);
      cairo_curve_to(cr, x + 10, yy + 12, x - 10, yy + 12, x - 20, yy + 8);
      cairo_close_path(cr);
      Outlined(cr, tint.base, tint.dark, 2.5);
      EllipsePath(cr, x - 7, yy - 8, 5, 3, -0.5);
      SetColour(cr, kWhite, 0.75);
      cairo_fill(cr);
    });
  }
}

void DrawNight(cairo_t* cr) {
  SetColour(cr, Hex(0x1C2258));
  cairo_paint(cr);
  Random rng(606);
  const Rgb nebula[] = {Hex(0x6A3FB0), Hex(0x2F5FC0), Hex(0xB04BD6)};
  for (int i = 0; i < 14; ++i) {
    const double x = rng.Uniform(0, kPageWidth);
    const double y = rng.Uniform(0, kPageHeight);
    const double r = rng.Uniform(200, 340);
    const Rgb tone = nebula[i % 3];
    // The patches are faint at 0.28, so that where they overlap the colours mix instead of hiding
    // each other.
    Wrapped(y, r, [&](double yy) { Blob(cr, x, yy, r, r * 0.7, tone, 0.28); });
  }
  for (int i = 0; i < 320; ++i) {
    const double x = rng.Uniform(0, kPageWidth);
    const double y = rng.Uniform(0, kPageHeight);
    const double r = rng.Uniform(1, 3.2);
    const double alpha = rng.Uniform(0.4, 1);
    Wrapped(y, 4, [&](double yy) {
      CirclePath(cr, x, yy, r);
      SetColour(cr, kWhite, alpha);
      cairo_fill(cr);
    });
  }
  for (int i = 0; i < 26; ++i) {
    const double x = rng.Uniform(0, kPageWidth);
    const double y = rng.Uniform(0, kPageHeight);
    const double size = rng.Uniform(8, 18);
    Wrapped(y, size, [&](double yy) { Sparkle(cr, x, yy, size, Hex(0xFFF3B0), 0.95); });
  }
  // Moon and two planets.
  const double moonX = 200;
  const double moonY = 420;
  CirclePath(cr, moonX, moonY, 120);
  // Inside radius 70 the glow keeps its full 0.5, and from there it fades to nothing at 180. The
  // moon drawn later has a radius of 80 and covers the even part.
  cairo_pattern_t* glow = cairo_pattern_create_radial(moonX, moonY, 70, moonX, moonY, 180);
  AddStop(glow, 0, Hex(0xFFF3B0), 0.5);
  AddStop(glow, 1, Hex(0xFFF3B0), 0);
  CirclePath(cr, moonX, moonY, 180);
  cairo_set_source(cr, glow);
  cairo_fill(cr);
  cairo_pattern_destroy(glow);
  // The moon is drawn on a layer of its own, because clearing pixels directly on the page would
  // cut a hole into the sky as well.
  cairo_push_group(cr);
  CirclePath(cr, moonX, moonY, 80);
  SetColour(cr, Hex(0xFFF0A6));
  cairo_fill(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  // The cutting circle is shifted right and up, which leaves a crescent on the lower left, about
  // 55 pixels thick at its widest.
  CirclePath(cr, moonX + 40, moonY - 25, 72);
  cairo_fill(cr);
  // Ending the group also brings back the drawing state from before it. The clear operator is
  // gone, and the paint below lays the moon over the sky as usual.
  cairo_pop_group_to_source(cr);
  cairo_paint(cr);
  const Tint ringed{Hex(0xFF9F5A), Hex(0xFFD0A0), Hex(0xB8570A)};
  DrawGlossyBall(cr, 860, 1300, 60, ringed);
  EllipsePath(cr, 860, 1300, 104, 22, -0.3);
  SetColour(cr, Hex(0xFFE0B0), 0.85);
  cairo_set_line_width(cr, 7);
  cairo_stroke(cr);
  DrawGlossyBall(cr, 150, 1560, 34, kBallColours[0].tint);
  // The road goes on last here and covers the stars and patches beneath it, so this page needs no
  // road tests.
  DrawRoad(cr, Hex(0x4A4FB8), Hex(0x7A7FE0), Hex(0xFFF3B0), 84);
}

// Takes its size from the caller and wraps nothing, so clouds and bubbles are simply cut off at
// the edges.
void DrawBoardBackground(cairo_t* cr, double w, double h) {
  SetVerticalGradient(cr, 0, h, kSkyTop, kSkyBottom);
  cairo_paint(cr);
  Random rng(707);
  for (int i = 0; i < 9; ++i) {
    const double x = rng.Uniform(0, w);
    const double y = rng.Uniform(0.05, 0.95) * h;
    const double s = rng.Uniform(0.7, 1.4);
    for (const auto& [dx, dy, r] : {std::tuple{-50.0, 10.0, 40.0}, {0.0, -10.0, 55.0}, {55.0, 8.0, 42.0}}) {
      CirclePath(cr, x + dx * s, y + dy * s, r * s);
    }
    // The three puffs of a cloud are filled as one path, so the overlaps are neither left open nor
    // made whiter by a second layer.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    SetColour(cr, kWhite, 0.45);
    cairo_fill(cr);
  }
  for (int i = 0; i < 40; ++i) {
    const double x = rng.Uniform(0, w);
    const double y = rng.Uniform(0, h);
    const double r = rng.Uniform(6, 22);
    CirclePath(cr, x, y, r);
    SetColour(cr, kWhite, 0.35);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    CirclePath(cr, x - 0.35 * r, y - 0.35 * r, 0.2 * r);
    SetColour(cr, kWhite, 0.5);
    cairo_fill(cr);
  }
}

// Wraps a map painter that takes no size. The width and height given to the draw function are
// ignored, because these painters use the page constants; other sizes have to come from scaling
// the context.
SpriteDef Page(std::string name, void (*draw)(cairo_t*)) {
  SpriteDef def;
  def.name = std::move(name);
  def.width = kPageWidth;
  def.height = kPageHeight;
  def.ppu = kUiPpu;
  def.draw = [draw](cairo_t* cr, double, double) { draw(cr); };
  return def;
}

}  // namespace

std::vector<SpriteDef> BackgroundSprites() {
  std::vector<SpriteDef> sprites;
  SpriteDef board;
  board.name = "bg_board";
  board.width = kPageWidth;
  board.height = kPageHeight;
  // The board page is measured with a different ppu than the map pages, which get theirs in Page,
  // so it is filled in by hand here.
  board.ppu = kBackgroundPpu;
  board.draw = DrawBoardBackground;
  sprites.push_back(board);
  sprites.push_back(Page("bg_map_meadow", DrawMeadow));
  sprites.push_back(Page("bg_map_beach", DrawBeach));
  sprites.push_back(Page("bg_map_forest", DrawForest));
  sprites.push_back(Page("bg_map_snow", DrawSnow));
  sprites.push_back(Page("bg_map_candy", DrawCandy));
  sprites.push_back(Page("bg_map_night", DrawNight));
  return sprites;
}

}  // namespace artgen
