// The desktop host's ad creatives: house promotions of the game's own features (the pets, the lucky
// wheel, the boosts, the daily bonus, playing without ads), a poster and an icon each. No words: the
// host writes the texts in the player's language. The pictures reuse the game's own sprites (pets,
// balls, gems) drawn to scale.

#include <cmath>
#include <memory>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/art/Painter.h"
#include "tools/art/Sprite.h"

namespace artgen {
namespace {

constexpr double kPi = std::numbers::pi;

// Holds copies of the sprite definitions that the ad pictures borrow. The lookup is a plain walk
// through the list, so if two definitions share a name, the one added first is used.
struct Library {
  std::vector<SpriteDef> sprites;

  // Returns a reference into the vector, so the result is valid only while the library lives and
  // its list is left unchanged. An unknown name throws instead of leaving a hole in the picture.
  const SpriteDef& Find(const std::string& name) const {
    for (const SpriteDef& def : sprites) {
      if (def.name == name) return def;
    }
    throw std::runtime_error("ad art: no sprite named " + name);
  }
};

// Returns a shared pointer because the draw functions made in AdSprites run long after that
// function has returned, and each of them keeps a share of the library.
std::shared_ptr<const Library> GameSprites() {
  auto library = std::make_shared<Library>();
  for (auto&& set : {BallSprites(), UiSprites()}) {
    library->sprites.insert(library->sprites.end(), set.begin(), set.end());
  }
  return library;
}

// Draws a sprite of the game's with its centre at (cx, cy), `size` pixels across its longer side.
void Named(cairo_t* cr, const Library& library, const std::string& name, double cx, double cy, double size) {
  const SpriteDef& def = library.Find(name);
  // Fits the longer side and keeps the proportions: a 200 x 100 sprite drawn at size 50 gets scale
  // 0.25 and covers 50 x 25 pixels.
  const double scale = size / std::max(def.width, def.height);
  cairo_save(cr);
  // The move comes before the scaling, so its offsets are in the caller's pixels. Subtracting half
  // of the scaled size turns the centre into the top left corner, where the sprite's own drawing
  // starts.
  cairo_translate(cr, cx - def.width * scale / 2, cy - def.height * scale / 2);
  cairo_scale(cr, scale, scale);
  // Clips to the sprite's own box, as its separate surface would do, so that nothing it paints
  // outside the box lands on the ad. The restore below lifts the clip again.
  cairo_rectangle(cr, 0, 0, def.width, def.height);
  cairo_clip(cr);
  def.draw(cr, def.width, def.height);
  cairo_restore(cr);
}

Rgb Lighter(Rgb c, double t) { return Mix(c, kWhite, t); }
Rgb Darker(Rgb c, double t) { return Mix(c, kBlack, t); }

// The rounded card every creative sits on: the theme's colour from light to dark, a soft light
// behind the middle and a few sparkles.
void Backdrop(cairo_t* cr, double w, double h, Rgb colour, double radius, std::uint64_t seed) {
  RoundedRectPath(cr, 0, 0, w, h, radius);
  SetVerticalGradient(cr, 0, h, Lighter(colour, 0.35), Darker(colour, 0.15));
  cairo_fill(cr);
  // The glow, the rays and the sparkles all ignore the card's shape. This clip keeps them inside
  // the rounded corners, and the restore ends it before the border is drawn.
  cairo_save(cr);
  RoundedRectPath(cr, 0, 0, w, h, radius);
  cairo_clip(cr);
  // The glow fades to nothing at 0.55 * w from its centre. The paint covers the whole card, but
  // beyond that radius the last stop, with no opacity, carries on and changes nothing.
  cairo_pattern_t* glow = cairo_pattern_create_radial(w / 2, h * 0.45, 0, w / 2, h * 0.45, w * 0.55);
  AddStop(glow, 0, kWhite, 0.45);
  AddStop(glow, 1, kWhite, 0.0);
  cairo_set_source(cr, glow);
  cairo_paint(cr);
  cairo_pattern_destroy(glow);
  // Rays turning around the middle.
  for (int i = 0; i < 12; ++i) {
    // Rays start every 30 degrees and are kPi / 14, about 13 degrees, wide. Their length w reaches
    // past the farthest corner: on a 640 pixel square that corner is about 476 pixels away.
    const double a0 = i * kPi / 6;
    cairo_move_to(cr, w / 2, h * 0.45);
    cairo_arc(cr, w / 2, h * 0.45, w, a0, a0 + kPi / 14);
    cairo_close_path(cr);
  }
  // All twelve rays are in one path and are filled together, after the loop.
  SetColour(cr, kWhite, 0.07);
  cairo_fill(cr);
  // The seed fixes the layout of the sparkles and rings. The values are taken in sequence, so
  // adding or removing one call moves everything drawn after it.
  Random rng(seed);
  for (int i = 0; i < 14; ++i) {
    // Each coordinate is taken in a statement of its own, because C++ does not fix the order in
    // which function arguments are evaluated.
    const double x = rng.Uniform(0.06, 0.94) * w;
    const double y = rng.Uniform(0.06, 0.94) * h;
    const double r = rng.Uniform(0.012, 0.03) * w;
    StarPath(cr, x, y, r, r * 0.3, 4, rng.Uniform(0, 1));
    SetColour(cr, kWhite, rng.Uniform(0.5, 0.9));
    cairo_fill(cr);
  }
  for (int i = 0; i < 8; ++i) {
    const double x = rng.Uniform(0.05, 0.95) * w;
    const double y = rng.Uniform(0.05, 0.95) * h;
    const double r = rng.Uniform(0.015, 0.04) * w;
    CirclePath(cr, x, y, r);
    SetColour(cr, kWhite, 0.25);
    // The minimum matters on small cards: at w = 200 the largest ring has r = 8, and 8 * 0.18 =
    // 1.44 is raised to 1.5. At w = 640 the lines are already thicker than that.
    cairo_set_line_width(cr, std::max(1.5, r * 0.18));
    cairo_stroke(cr);
  }
  cairo_restore(cr);
  // A 6 pixel line reaches 3 pixels to each side of its path, so the inset of 3 puts its outer
  // edge exactly on the card's edge. The radius shrinks by the same 3 to keep the corners
  // parallel.
  RoundedRectPath(cr, 3, 3, w - 6, h - 6, radius - 3);
  SetColour(cr, kWhite, 0.55);
  cairo_set_line_width(cr, 6);
  cairo_stroke(cr);
}

// The lucky wheel: six ball-coloured slices, a gold rim with lights, the hub and the pointer.
void DrawWheel(cairo_t* cr, const Library& library, double cx, double cy, double r, bool prizes) {
  CirclePath(cr, cx, cy, r + 0.1 * r);
  // The cast drops the fraction: on the poster r is 230.4, 0.06 * r is 13.8 and 13 is passed on.
  // The minimum of 3 keeps tiny wheels from passing 0.
  DrawSoftShadow(cr, 0, 0.04 * r, static_cast<int>(std::max(3.0, 0.06 * r)), 0.35);
  const int slices = 8;
  for (int i = 0; i < slices; ++i) {
    // Slice 0 starts at the top and, as y points down, the slices follow clockwise, 45 degrees
    // each. Slice 2 therefore starts at 0 degrees, pointing right.
    const double a0 = -kPi / 2 + i * 2 * kPi / slices;
    cairo_move_to(cr, cx, cy);
    cairo_arc(cr, cx, cy, r, a0, a0 + 2 * kPi / slices);
    cairo_close_path(cr);
    // Eight slices share six colours, so slices 6 and 7 repeat colours 0 and 1. Slice 7 still
    // differs from slice 0 beside it.
    const Tint& tint = kBallColours[static_cast<std::size_t>(i % 6)].tint;
    cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy, 0, cx, cy, r);
    AddStop(p, 0, tint.light);
    AddStop(p, 1, tint.base);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    cairo_move_to(cr, cx, cy);
    cairo_line_to(cr, cx + r * std::cos(a0), cy + r * std::sin(a0));
    SetColour(cr, kWhite, 0.9);
    cairo_set_line_width(cr, 0.03 * r);
    cairo_stroke(cr);
  }
  if (prizes) {
    // One name per slice, read by slice index, so this list must grow along with `slices`. A name
    // that is not in the library makes the drawing throw.
    const char* names[] = {"gem", "life", "star_full", "gem", "life", "gem", "star_full", "life"};
    for (int i = 0; i < slices; ++i) {
      // The added 0.5 aims at the middle of a slice: the first prize sits at -67.5 degrees,
      // halfway between -90 and -45.
      const double a = -kPi / 2 + (i + 0.5) * 2 * kPi / slices;
      Named(cr, library, names[i], cx + 0.64 * r * std::cos(a), cy + 0.64 * r * std::sin(a), 0.3 * r);
    }
  }
  // The rim is centred on the slices' outer edge and covers 0.935 * r to 1.065 * r, which hides
  // that edge. The thin dark line that follows sits on the rim's outer side.
  CirclePath(cr, cx, cy, r);
  SetColour(cr, kGold);
  cairo_set_line_width(cr, 0.13 * r);
  cairo_stroke(cr);
  CirclePath(cr, cx, cy, r + 0.065 * r);
  SetColour(cr, kGoldDark);
  cairo_set_line_width(cr, 0.025 * r);
  cairo_stroke(cr);
  // Sixteen lights stand 22.5 degrees apart, so the even, gold ones sit at the slice borders and
  // the odd, white ones at the slice middles.
  for (int i = 0; i < 16; ++i) {
    const double a = i * kPi / 8;
    CirclePath(cr, cx + r * std::cos(a), cy + r * std::sin(a), 0.032 * r);
    SetColour(cr, i % 2 ? kWhite : kGoldLight);
    cairo_fill(cr);
  }
  CirclePath(cr, cx, cy, 0.17 * r);
  // The inner circle of the gradient is moved up and to the left, which places the bright spot off
  // centre and makes the hub look domed.
  cairo_pattern_t* hub = cairo_pattern_create_radial(cx - 0.05 * r, cy - 0.06 * r, 0, cx, cy, 0.17 * r);
  AddStop(hub, 0, kGoldLight);
  AddStop(hub, 1, kGoldDark);
  cairo_set_source(cr, hub);
  cairo_fill(cr);
  // The pointer at the top.
  cairo_move_to(cr, cx - 0.14 * r, cy - r - 0.16 * r);
  cairo_line_to(cr, cx + 0.14 * r, cy - r - 0.16 * r);
  cairo_line_to(cr, cx, cy - r + 0.14 * r);
  cairo_close_path(cr);
  SetColour(cr, Hex(0xFF3D6E));
  // Keeps the triangle's path so the white outline can use it again. The pointer runs from 1.16 *
  // r down to 0.86 * r above the centre and so crosses the rim.
  cairo_fill_preserve(cr);
  SetColour(cr, kWhite);
  cairo_set_line_width(cr, 0.025 * r);
  cairo_stroke(cr);
}

// A gift box with a gold ribbon and bow, s pixels wide.
void DrawGift(cairo_t* cr, double cx, double cy, double s) {
  const double bodyTop = cy - 0.05 * s;
  const double bodyH = 0.5 * s;
  RoundedRectPath(cr, cx - 0.42 * s, bodyTop, 0.84 * s, bodyH, 0.05 * s);
  DrawSoftShadow(cr, 0, 0.03 * s, static_cast<int>(std::max(3.0, 0.04 * s)), 0.35);
  RoundedRectPath(cr, cx - 0.42 * s, bodyTop, 0.84 * s, bodyH, 0.05 * s);
  SetVerticalGradient(cr, bodyTop, bodyTop + bodyH, Hex(0xFF5C86), Hex(0xC8174A));
  cairo_fill(cr);
  // Lid.
  RoundedRectPath(cr, cx - 0.48 * s, cy - 0.2 * s, 0.96 * s, 0.18 * s, 0.04 * s);
  SetVerticalGradient(cr, cy - 0.2 * s, cy - 0.02 * s, Hex(0xFF85A4), Hex(0xE02858));
  cairo_fill(cr);
  // Ribbon, down and across.
  cairo_rectangle(cr, cx - 0.08 * s, cy - 0.2 * s, 0.16 * s, 0.18 * s + bodyH + 0.05 * s);
  SetVerticalGradient(cr, cy - 0.2 * s, bodyTop + bodyH, kGoldLight, kGold);
  cairo_fill(cr);
  // Bow.
  for (double side : {-1.0, 1.0}) {
    cairo_save(cr);
    cairo_translate(cr, cx + side * 0.13 * s, cy - 0.27 * s);
    cairo_rotate(cr, side * -0.5);
    EllipsePath(cr, 0, 0, 0.15 * s, 0.085 * s);
    // The path keeps its place when the rotation is undone, because cairo transforms points as
    // they are added and the path is not part of the saved state.
    cairo_restore(cr);
    SetColour(cr, kGold);
    cairo_fill_preserve(cr);
    SetColour(cr, kGoldDark);
    cairo_set_line_width(cr, 0.018 * s);
    cairo_stroke(cr);
  }
  CirclePath(cr, cx, cy - 0.24 * s, 0.065 * s);
  SetColour(cr, kGoldDark);
  cairo_fill(cr);
  // Shine on the lid.
  RoundedRectPath(cr, cx - 0.42 * s, cy - 0.18 * s, 0.3 * s, 0.04 * s, 0.02 * s);
  SetColour(cr, kWhite, 0.45);
  cairo_fill(cr);
}

// A video screen with a play triangle, crossed out by a red ring: no more ads.
void DrawNoAds(cairo_t* cr, double cx, double cy, double s) {
  RoundedRectPath(cr, cx - 0.4 * s, cy - 0.27 * s, 0.8 * s, 0.54 * s, 0.06 * s);
  DrawSoftShadow(cr, 0, 0.02 * s, static_cast<int>(std::max(3.0, 0.04 * s)), 0.35);
  RoundedRectPath(cr, cx - 0.4 * s, cy - 0.27 * s, 0.8 * s, 0.54 * s, 0.06 * s);
  SetVerticalGradient(cr, cy - 0.27 * s, cy + 0.27 * s, kWhite, Hex(0xD8F3FF));
  cairo_fill(cr);
  cairo_move_to(cr, cx - 0.09 * s, cy - 0.14 * s);
  cairo_line_to(cr, cx + 0.15 * s, cy);
  cairo_line_to(cr, cx - 0.09 * s, cy + 0.14 * s);
  cairo_close_path(cr);
  SetColour(cr, kButtonBlue);
  cairo_fill(cr);
  // The ring's line covers 0.41 * s to 0.51 * s. The screen's corners lie about 0.48 * s from the
  // centre, so they end beneath the ring.
  const double r = 0.46 * s;
  CirclePath(cr, cx, cy, r);
  SetColour(cr, Hex(0xFF3D3D));
  cairo_set_line_width(cr, 0.1 * s);
  cairo_stroke(cr);
  // 0.7071 is the cosine of 45 degrees, so the bar's ends lie on the middle of the ring's line.
  // Colour and line width carry over from the ring.
  cairo_move_to(cr, cx - r * 0.7071, cy - r * 0.7071);
  cairo_line_to(cr, cx + r * 0.7071, cy + r * 0.7071);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_stroke(cr);
  // The context was not saved here, so the default cap is put back for whatever is drawn next.
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
}

// An arc of aim dots leading up to (tx, ty).
void DrawAimArc(cairo_t* cr, const Library& library, double x0, double y0, double tx, double ty, int dots,
                double size) {
  for (int i = 0; i < dots; ++i) {
    // Runs from 0 to 1 with both ends included: 6 dots give steps of 0.2. There must be at least 2
    // dots, since a single one would divide zero by zero.
    const double t = static_cast<double>(i) / (dots - 1);
    // The sine is 0 at both ends, so the arc still meets its end points. The bulge follows the
    // height with its sign: on the poster ty - y0 is -236.8, which bends the arc up to about 43
    // pixels left.
    const double x = x0 + (tx - x0) * t + std::sin(t * kPi) * 0.18 * (ty - y0);
    const double y = y0 + (ty - y0) * t;
    Named(cr, library, "aim_glow_" + std::string(kBallColours[static_cast<std::size_t>(i % 6)].name), x, y, size);
  }
}

// The numeric values are added to the backdrop seeds, so reordering the themes changes their
// sparkles.
enum class Theme { Pets, Wheel, Boosts, Gift, NoAds };

struct ThemeLook {
  const char* name;
  Theme theme;
  Rgb colour;
};

// Each row yields one poster and one icon, with the name ending up in both sprite names. A new
// theme also needs a case in DrawPoster and DrawIcon, otherwise it shows the bare backdrop.
constexpr ThemeLook kThemes[] = {
    {"pets", Theme::Pets, Hex(0x2F8FE0)},     {"wheel", Theme::Wheel, Hex(0x8E3CB8)},
    {"boosts", Theme::Boosts, Hex(0xE8781A)}, {"gift", Theme::Gift, Hex(0x23A43A)},
    {"noads", Theme::NoAds, Hex(0x1C3350)},
};

void DrawPoster(cairo_t* cr, const Library& lib, const ThemeLook& look, double w, double h) {
  // Poster seeds count up from 0xAD00 and icon seeds from 0xAD10, so with fewer than 17 themes no
  // two pictures share a seed.
  Backdrop(cr, w, h, look.colour, 0.09 * w, 0xAD00 + static_cast<std::uint64_t>(look.theme));
  const double cx = w / 2;
  switch (look.theme) {
    case Theme::Pets:
      Named(cr, lib, "ball_green", 0.16 * w, 0.8 * h, 0.16 * w);
      Named(cr, lib, "ball_orange", 0.84 * w, 0.78 * h, 0.18 * w);
      Named(cr, lib, "ball_violet", 0.2 * w, 0.2 * h, 0.12 * w);
      // The yellow pet's box overlaps those of the red and blue ones, so it is drawn after them to
      // stand in front.
      Named(cr, lib, "pet_red", 0.3 * w, 0.6 * h, 0.38 * w);
      Named(cr, lib, "pet_blue", 0.7 * w, 0.6 * h, 0.38 * w);
      Named(cr, lib, "pet_yellow", cx, 0.37 * h, 0.46 * w);
      Named(cr, lib, "animal_chick", 0.5 * w, 0.82 * h, 0.2 * w);
      break;
    case Theme::Wheel:
      DrawWheel(cr, lib, cx, 0.53 * h, 0.36 * w, true);
      Named(cr, lib, "gem", 0.14 * w, 0.18 * h, 0.14 * w);
      Named(cr, lib, "life", 0.86 * w, 0.2 * h, 0.13 * w);
      break;
    case Theme::Boosts:
      // The arc goes first because its last dot, centred at 0.56 * h, reaches into the box of the
      // rainbow ball drawn over it.
      DrawAimArc(cr, lib, 0.5 * w, 0.93 * h, 0.5 * w, 0.56 * h, 6, 0.17 * w);
      Named(cr, lib, "ball_rainbow", cx, 0.38 * h, 0.44 * w);
      Named(cr, lib, "boost_aim", 0.17 * w, 0.8 * h, 0.22 * w);
      Named(cr, lib, "boost_extra", 0.83 * w, 0.8 * h, 0.22 * w);
      Named(cr, lib, "ball_red", 0.16 * w, 0.18 * h, 0.12 * w);
      Named(cr, lib, "ball_blue", 0.84 * w, 0.2 * h, 0.13 * w);
      break;
    case Theme::Gift:
      DrawGift(cr, cx, 0.52 * h, 0.62 * w);
      Named(cr, lib, "gem", 0.2 * w, 0.78 * h, 0.17 * w);
      Named(cr, lib, "gem", 0.8 * w, 0.74 * h, 0.14 * w);
      Named(cr, lib, "gem", 0.75 * w, 0.2 * h, 0.12 * w);
      Named(cr, lib, "star_full", 0.22 * w, 0.22 * h, 0.14 * w);
      Named(cr, lib, "life", 0.5 * w, 0.86 * h, 0.12 * w);
      break;
    case Theme::NoAds:
      DrawNoAds(cr, cx, 0.45 * h, 0.62 * w);
      Named(cr, lib, "pet_yellow", 0.78 * w, 0.8 * h, 0.26 * w);
      Named(cr, lib, "star_full", 0.18 * w, 0.2 * h, 0.13 * w);
      Named(cr, lib, "star_full", 0.84 * w, 0.16 * h, 0.1 * w);
      Named(cr, lib, "gem", 0.2 * w, 0.8 * h, 0.15 * w);
      break;
  }
}

void DrawIcon(cairo_t* cr, const Library& lib, const ThemeLook& look, double w, double h) {
  Backdrop(cr, w, h, look.colour, 0.22 * w, 0xAD10 + static_cast<std::uint64_t>(look.theme));
  const double cx = w / 2;
  const double cy = h / 2;
  switch (look.theme) {
    case Theme::Pets:
      Named(cr, lib, "pet_yellow", cx, cy + 0.02 * h, 0.74 * w);
      break;
    case Theme::Wheel:
      // Sits 8 pixels below the middle of a 200 pixel icon, because the pointer reaches 1.16 * r
      // above the wheel's centre while the rim ends near 1.08 * r below it.
      DrawWheel(cr, lib, cx, cy + 0.04 * h, 0.33 * w, false);
      break;
    case Theme::Boosts:
      Named(cr, lib, "ball_rainbow", cx, cy, 0.7 * w);
      break;
    case Theme::Gift:
      DrawGift(cr, cx, cy + 0.02 * h, 0.7 * w);
      break;
    case Theme::NoAds:
      DrawNoAds(cr, cx, cy, 0.72 * w);
      break;
  }
}

}  // namespace

// Returns the posters first and then the icons, in table order. Nothing is drawn here, so a
// misspelt sprite name shows up only when the picture is rendered.
std::vector<SpriteDef> AdSprites() {
  // The game's definitions are built once and shared by all the draw functions below. They capture
  // the theme's row by value, so they do not depend on the loop variable.
  const std::shared_ptr<const Library> library = GameSprites();
  std::vector<SpriteDef> sprites;
  for (const ThemeLook& look : kThemes) {
    sprites.push_back(
        UiSprite(std::string("ad_poster_") + look.name, 640, 640,
                 [library, look](cairo_t* cr, double w, double h) { DrawPoster(cr, *library, look, w, h); }));
  }
  for (const ThemeLook& look : kThemes) {
    sprites.push_back(
        UiSprite(std::string("ad_icon_") + look.name, 200, 200,
                 [library, look](cairo_t* cr, double w, double h) { DrawIcon(cr, *library, look, w, h); }));
  }
  return sprites;
}

}  // namespace artgen
