/*
 * Supplies the drawing helpers the art files build on: colours, gradients, outlines, glossy balls,
 * stars and hearts, a seeded random source, and blurred shadows and glows. Path functions just add
 * a shape to the context's current path, which the caller then fills or strokes; Draw functions
 * and ConicFill paint. cairo_save does not cover the path, so a painting function called with a
 * path pending would paint that too. The shadow and glow instead take the pending path as their
 * input and clear it. Blurring works on raw pixels, so those two need an image surface as target.
 */
#include "tools/art/Painter.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace artgen {

namespace {

constexpr double kPi = std::numbers::pi;

Rgb CyclicColour(const std::vector<Rgb>& colours, double u) {
  const double scaled = u * static_cast<double>(colours.size());
  // The index wraps, so the last colour blends back into the first. With three colours, u = 0.5
  // gives 1.5, halfway between colours 1 and 2, and u = 1 lands on colour 0 again. The list must
  // not be empty, as a remainder by zero is undefined, and u must not be negative.
  const auto index = static_cast<std::size_t>(std::floor(scaled)) % colours.size();
  const double t = scaled - std::floor(scaled);
  return Mix(colours[index], colours[(index + 1) % colours.size()], t);
}

// One horizontal then one vertical running-box pass over premultiplied ARGB pixels.
void BoxPass(std::vector<std::uint32_t>& pixels, std::vector<std::uint32_t>& scratch, int width, int height,
             int radius) {
  const int window = 2 * radius + 1;
  // Slides a window along one line, so the cost per pixel does not grow with the radius. step is
  // the distance between neighbours in memory: 1 for a row, width for a column. in and out must be
  // different buffers, because pixels leaving the window are read after their place in out has
  // been written.
  auto blurLine = [&](const std::uint32_t* in, std::uint32_t* out, int count, int step) {
    int sum[4] = {0, 0, 0, 0};
    // Positions past either end repeat the edge pixel, so the borders do not fade towards
    // transparent.
    auto at = [&](int i) { return in[static_cast<std::ptrdiff_t>(std::clamp(i, 0, count - 1)) * step]; };
    for (int i = -radius; i <= radius; ++i) {
      const std::uint32_t p = at(i);
      for (int c = 0; c < 4; ++c) sum[c] += static_cast<int>((p >> (8 * c)) & 0xFFu);
    }
    for (int i = 0; i < count; ++i) {
      std::uint32_t value = 0;
      // sum is at most 255 * window, so the quotient fits in 8 bits. Averaging premultiplied
      // channels keeps transparent pixels from tinting their neighbours, and rounding down leaves
      // no colour larger than its alpha.
      for (int c = 0; c < 4; ++c) value |= static_cast<std::uint32_t>(sum[c] / window) << (8 * c);
      out[static_cast<std::ptrdiff_t>(i) * step] = value;
      // Moves the window from centre i to i + 1. With radius 2 and i = 10, pixel 8 leaves and
      // pixel 13 enters.
      const std::uint32_t leaving = at(i - radius);
      const std::uint32_t entering = at(i + radius + 1);
      for (int c = 0; c < 4; ++c) {
        sum[c] += static_cast<int>((entering >> (8 * c)) & 0xFFu) - static_cast<int>((leaving >> (8 * c)) & 0xFFu);
      }
    }
  };
  for (int y = 0; y < height; ++y) {
    blurLine(&pixels[static_cast<std::size_t>(y) * width], &scratch[static_cast<std::size_t>(y) * width], width, 1);
  }
  for (int x = 0; x < width; ++x) blurLine(&scratch[x], &pixels[x], height, width);
}

}  // namespace

// SplitMix64: the state moves on by a fixed odd step and the mixing works on a copy, so nearby
// seeds such as 9 and 10 still give unrelated sequences. Unsigned overflow wraps by definition and
// is part of the method. Changing a constant would alter the pictures that use random details.
std::uint64_t Random::Next() {
  state_ += 0x9E3779B97F4A7C15ull;
  std::uint64_t z = state_;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

double Random::Uniform(double lo, double hi) {
  // Keeps the top 53 bits, as many as a double holds exactly, and divides by 2 to the power 53,
  // giving a fraction from 0 up to but not including 1.
  return lo + (hi - lo) * (static_cast<double>(Next() >> 11) / 9007199254740992.0);
}

// Both ends are included: Range(1, 6) takes the remainder by 6 and adds 1. hi must not be below
// lo; with hi = lo - 1 the divisor would be zero.
int Random::Range(int lo, int hi) { return lo + static_cast<int>(Next() % static_cast<std::uint64_t>(hi - lo + 1)); }

void SetColour(cairo_t* cr, Rgb colour, double alpha) {
  cairo_set_source_rgba(cr, colour.r, colour.g, colour.b, alpha);
}

void AddStop(cairo_pattern_t* pattern, double offset, Rgb colour, double alpha) {
  cairo_pattern_add_color_stop_rgba(pattern, offset, colour.r, colour.g, colour.b, alpha);
}

void SetVerticalGradient(cairo_t* cr, double y0, double y1, Rgb top, Rgb bottom, double alpha) {
  cairo_pattern_t* pattern = cairo_pattern_create_linear(0, y0, 0, y1);
  AddStop(pattern, 0, top, alpha);
  AddStop(pattern, 1, bottom, alpha);
  cairo_set_source(cr, pattern);
  // The context holds its own reference, so the pattern lives on as the source after this release,
  // and the caller has nothing to free.
  cairo_pattern_destroy(pattern);
}

void RoundedRectPath(cairo_t* cr, double x, double y, double w, double h, double radius) {
  // Corner arcs larger than half the shorter side would cross, so the radius is cut down: 12 by 28
  // with radius 20 gets 6.
  const double r = std::min({radius, w / 2, h / 2});
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
  cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
  cairo_arc(cr, x + r, y + r, r, kPi, 1.5 * kPi);
  cairo_close_path(cr);
}

void CirclePath(cairo_t* cr, double cx, double cy, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, cx, cy, r, 0, 2 * kPi);
  cairo_close_path(cr);
}

void EllipsePath(cairo_t* cr, double cx, double cy, double rx, double ry, double angle) {
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_rotate(cr, angle);
  // The scale shapes the path alone: the path survives the restore while the matrix does not, so a
  // later stroke has an even width. Neither radius may be zero, since cairo puts the context into
  // an error state for a scale that cannot be inverted.
  cairo_scale(cr, rx, ry);
  cairo_new_sub_path(cr);
  cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
  cairo_close_path(cr);
  cairo_restore(cr);
}

void StarPath(cairo_t* cr, double cx, double cy, double outer, double inner, int points, double rotation) {
  cairo_new_sub_path(cr);
  for (int i = 0; i < 2 * points; ++i) {
    const double radius = (i % 2 == 0) ? outer : inner;
    // Tips and valleys alternate in steps of kPi / points, 36 degrees for five points. The
    // built-in quarter turn back makes rotation 0 point straight up.
    const double angle = rotation - kPi / 2 + i * kPi / points;
    const double x = cx + radius * std::cos(angle);
    const double y = cy + radius * std::sin(angle);
    if (i == 0) {
      cairo_move_to(cr, x, y);
    } else {
      cairo_line_to(cr, x, y);
    }
  }
  cairo_close_path(cr);
}

void HeartPath(cairo_t* cr, double cx, double cy, double size) {
  const double s = size;
  cairo_new_sub_path(cr);
  cairo_move_to(cr, cx, cy + 0.95 * s);
  // The four curves go from the bottom tip up the left side to the notch at cy - 0.5 * s, then
  // back down the right. The right half mirrors the left, so control points must be changed in
  // pairs.
  cairo_curve_to(cr, cx - 0.35 * s, cy + 0.6 * s, cx - 1.05 * s, cy + 0.15 * s, cx - 1.0 * s, cy - 0.35 * s);
  cairo_curve_to(cr, cx - 0.95 * s, cy - 0.9 * s, cx - 0.25 * s, cy - 1.05 * s, cx, cy - 0.5 * s);
  cairo_curve_to(cr, cx + 0.25 * s, cy - 1.05 * s, cx + 0.95 * s, cy - 0.9 * s, cx + 1.0 * s, cy - 0.35 * s);
  cairo_curve_to(cr, cx + 1.05 * s, cy + 0.15 * s, cx + 0.35 * s, cy + 0.6 * s, cx, cy + 0.95 * s);
  cairo_close_path(cr);
}

void DropPath(cairo_t* cr, double cx, double cy, double size) {
  const double s = size;
  cairo_new_sub_path(cr);
  cairo_move_to(cr, cx, cy - s);
  cairo_curve_to(cr, cx + 0.25 * s, cy - 0.55 * s, cx + 0.75 * s, cy - 0.05 * s, cx + 0.75 * s, cy + 0.35 * s);
  cairo_curve_to(cr, cx + 0.75 * s, cy + 0.8 * s, cx + 0.4 * s, cy + s, cx, cy + s);
  cairo_curve_to(cr, cx - 0.4 * s, cy + s, cx - 0.75 * s, cy + 0.8 * s, cx - 0.75 * s, cy + 0.35 * s);
  cairo_curve_to(cr, cx - 0.75 * s, cy - 0.05 * s, cx - 0.25 * s, cy - 0.55 * s, cx, cy - s);
  cairo_close_path(cr);
}

void LeafPath(cairo_t* cr, double cx, double cy, double size, double angle) {
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_rotate(cr, angle);
  const double s = size;
  cairo_new_sub_path(cr);
  cairo_move_to(cr, -s, 0);
  cairo_curve_to(cr, -0.5 * s, -0.75 * s, 0.45 * s, -0.7 * s, s, 0);
  cairo_curve_to(cr, 0.45 * s, 0.7 * s, -0.5 * s, 0.75 * s, -s, 0);
  cairo_close_path(cr);
  cairo_restore(cr);
}

void DiamondPath(cairo_t* cr, double cx, double cy, double size) {
  cairo_new_sub_path(cr);
  cairo_move_to(cr, cx, cy - size);
  cairo_line_to(cr, cx + 0.78 * size, cy);
  cairo_line_to(cr, cx, cy + size);
  cairo_line_to(cr, cx - 0.78 * size, cy);
  cairo_close_path(cr);
}

void FlamePath(cairo_t* cr, double cx, double baseY, double halfWidth, double height, double wobble) {
  constexpr int kSteps = 120;
  cairo_new_sub_path(cr);
  for (int i = 0; i <= kSteps; ++i) {
    const double t = 2 * kPi * i / kSteps;
    const double up = (std::cos(t) + 1) / 2;  // 0 at the round bottom, 1 at the tip
    // The product of sines peaks near 0.77, so px runs from about -1 to 1 before the ripple. It is
    // positive in the first half turn and negative in the second, which draws the right side down
    // and the left side back up.
    double px = std::sin(t) * std::sin(t / 2) / 0.77;
    px *= 1 + 0.12 * std::sin(5 * t + wobble);
    // Weighted by up squared, the sway leaves the base still and moves the tip most, by at most
    // 0.28 of halfWidth. wobble enters through sines here and above, so a full turn of it brings
    // back the same outline.
    const double sway = 0.28 * std::sin(3.2 * up + wobble) * up * up;
    const double x = cx + halfWidth * (px + sway);
    const double y = baseY - height * up;
    if (i == 0) {
      cairo_move_to(cr, x, y);
    } else {
      cairo_line_to(cr, x, y);
    }
  }
  cairo_close_path(cr);
}

void SymbolPath(cairo_t* cr, Symbol symbol, double cx, double cy, double size) {
  switch (symbol) {
    case Symbol::Drop:
      DropPath(cr, cx, cy, size);
      break;
    case Symbol::Leaf:
      LeafPath(cr, cx, cy, size, -kPi / 4);
      break;
    case Symbol::Heart:
      HeartPath(cr, cx, cy + 0.05 * size, 0.9 * size);
      break;
    case Symbol::Star:
      // A five-pointed star reaches its full radius upwards but about 0.81 of it downwards, so it
      // is lowered to look centred.
      StarPath(cr, cx, cy + 0.08 * size, size, 0.45 * size, 5);
      break;
    case Symbol::Sun:
      CirclePath(cr, cx, cy, 0.48 * size);
      for (int i = 0; i < 8; ++i) {
        const double a = i * kPi / 4;
        const double ca = std::cos(a);
        const double sa = std::sin(a);
        const double r0 = 0.64 * size;
        const double r1 = 1.0 * size;
        const double w = 0.14 * size;
        cairo_new_sub_path(cr);
        cairo_move_to(cr, cx + r0 * ca - w * sa, cy + r0 * sa + w * ca);
        cairo_line_to(cr, cx + r1 * ca, cy + r1 * sa);
        cairo_line_to(cr, cx + r0 * ca + w * sa, cy + r0 * sa - w * ca);
        cairo_close_path(cr);
      }
      break;
    case Symbol::Diamond:
      DiamondPath(cr, cx, cy, size);
      break;
  }
}

void ConicFill(cairo_t* cr, double cx, double cy, double r, const std::vector<Rgb>& colours, double rotation) {
  constexpr int kSegments = 120;
  cairo_pattern_t* mesh = cairo_pattern_create_mesh();
  for (int i = 0; i < kSegments; ++i) {
    const double u0 = static_cast<double>(i) / kSegments;
    const double u1 = static_cast<double>(i + 1) / kSegments;
    const double a0 = rotation + 2 * kPi * u0;
    const double a1 = rotation + 2 * kPi * u1;
    const Rgb c0 = CyclicColour(colours, u0);
    const Rgb c1 = CyclicColour(colours, u1);
    // Slight overlap of the wedges hides seams between patches.
    const double reach = r * 1.5;
    cairo_mesh_pattern_begin_patch(mesh);
    cairo_mesh_pattern_move_to(mesh, cx, cy);
    cairo_mesh_pattern_line_to(mesh, cx + reach * std::cos(a0 - 0.002), cy + reach * std::sin(a0 - 0.002));
    cairo_mesh_pattern_line_to(mesh, cx + reach * std::cos(a1 + 0.002), cy + reach * std::sin(a1 + 0.002));
    // Returning to the centre gives the fourth side no length, so the four-cornered patch is a
    // triangle. Corners 0 and 3 coincide there and take the same blended colour.
    cairo_mesh_pattern_line_to(mesh, cx, cy);
    const Rgb mid = Mix(c0, c1, 0.5);
    cairo_mesh_pattern_set_corner_color_rgb(mesh, 0, mid.r, mid.g, mid.b);
    cairo_mesh_pattern_set_corner_color_rgb(mesh, 1, c0.r, c0.g, c0.b);
    cairo_mesh_pattern_set_corner_color_rgb(mesh, 2, c1.r, c1.g, c1.b);
    cairo_mesh_pattern_set_corner_color_rgb(mesh, 3, mid.r, mid.g, mid.b);
    cairo_mesh_pattern_end_patch(mesh);
  }
  cairo_save(cr);
  CirclePath(cr, cx, cy, r);
  cairo_set_source(cr, mesh);
  cairo_fill(cr);
  cairo_restore(cr);
  cairo_pattern_destroy(mesh);
}

void DrawBallBody(cairo_t* cr, double cx, double cy, double r, const Tint& tint, double alpha) {
  cairo_save(cr);
  // The small inner circle sits up and to the left, so the colour bands are squeezed towards the
  // lower right and the ball looks lit from the upper left.
  cairo_pattern_t* body = cairo_pattern_create_radial(cx - 0.34 * r, cy - 0.4 * r, 0.04 * r, cx, cy, r);
  AddStop(body, 0.0, Mix(tint.light, kWhite, 0.25), alpha);
  AddStop(body, 0.28, tint.light, alpha);
  AddStop(body, 0.62, tint.base, alpha);
  AddStop(body, 0.88, Mix(tint.base, tint.dark, 0.6), alpha);
  AddStop(body, 1.0, tint.dark, alpha);
  CirclePath(cr, cx, cy, r);
  cairo_set_source(cr, body);
  cairo_fill(cr);
  cairo_pattern_destroy(body);
  cairo_restore(cr);
  DrawBallRim(cr, cx, cy, r, tint.dark, 0.9 * alpha);
}

void DrawBallRim(cairo_t* cr, double cx, double cy, double r, Rgb colour, double alpha) {
  cairo_save(cr);
  // A 4-wide stroke at r - 2 covers r - 4 to r, so the rim stays inside the ball.
  CirclePath(cr, cx, cy, r - 2);
  cairo_set_line_width(cr, 4);
  SetColour(cr, colour, alpha);
  cairo_stroke(cr);
  cairo_restore(cr);
}

void DrawBallGloss(cairo_t* cr, double cx, double cy, double r, double strength) {
  cairo_save(cr);
  // Crescent: a disc with a softer, offset disc cut out of it, brightest at the upper left.
  cairo_push_group(cr);
  cairo_pattern_t* fade = cairo_pattern_create_linear(cx - 0.75 * r, cy - 0.75 * r, cx + 0.1 * r, cy + 0.1 * r);
  AddStop(fade, 0, kWhite, 0.7 * strength);
  AddStop(fade, 1, kWhite, 0);
  CirclePath(cr, cx, cy, 0.87 * r);
  cairo_set_source(cr, fade);
  cairo_fill(cr);
  cairo_pattern_destroy(fade);
  // DEST_OUT erases by the alpha of what is drawn and ignores its colour. The group confines this
  // to the gloss; drawn straight onto the target it would punch a hole in the ball.
  cairo_set_operator(cr, CAIRO_OPERATOR_DEST_OUT);
  const double ox = cx + 0.13 * r;
  const double oy = cy + 0.16 * r;
  cairo_pattern_t* cut = cairo_pattern_create_radial(ox, oy, 0.72 * r, ox, oy, 0.9 * r);
  AddStop(cut, 0, kBlack, 1);
  AddStop(cut, 1, kBlack, 0);
  CirclePath(cr, ox, oy, 0.9 * r);
  cairo_set_source(cr, cut);
  cairo_fill(cr);
  cairo_pattern_destroy(cut);
  // Ending the group also restores the state saved when it began, so the operator is back to
  // normal for the paint and the glints.
  cairo_pop_group_to_source(cr);
  cairo_paint(cr);

  // A small bright glint inside the crescent.
  cairo_save(cr);
  cairo_translate(cr, cx - 0.45 * r, cy - 0.5 * r);
  cairo_rotate(cr, -0.75);
  cairo_scale(cr, 0.2 * r, 0.1 * r);
  cairo_pattern_t* glint = cairo_pattern_create_radial(0, 0, 0, 0, 0, 1);
  AddStop(glint, 0, kWhite, 0.95 * strength);
  AddStop(glint, 0.6, kWhite, 0.7 * strength);
  AddStop(glint, 1, kWhite, 0);
  CirclePath(cr, 0, 0, 1);
  cairo_set_source(cr, glint);
  cairo_fill(cr);
  cairo_pattern_destroy(glint);
  cairo_restore(cr);

  // Secondary reflected light at the lower right.
  cairo_save(cr);
  cairo_translate(cr, cx + 0.46 * r, cy + 0.5 * r);
  cairo_rotate(cr, -0.75);
  cairo_scale(cr, 0.22 * r, 0.09 * r);
  cairo_pattern_t* second = cairo_pattern_create_radial(0, 0, 0, 0, 0, 1);
  AddStop(second, 0, kWhite, 0.45 * strength);
  AddStop(second, 1, kWhite, 0);
  CirclePath(cr, 0, 0, 1);
  cairo_set_source(cr, second);
  cairo_fill(cr);
  cairo_pattern_destroy(second);
  cairo_restore(cr);
  cairo_restore(cr);
}

void DrawGlossyBall(cairo_t* cr, double cx, double cy, double r, const Tint& tint) {
  DrawBallBody(cr, cx, cy, r, tint);
  DrawBallGloss(cr, cx, cy, r);
}

void DrawStar(cairo_t* cr, double cx, double cy, double outer, bool filled) {
  cairo_save(cr);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  const double inner = 0.5 * outer;
  if (!filled) {
    StarPath(cr, cx, cy + 0.06 * outer, outer, inner, 5);
    SetColour(cr, Hex(0x8C6A4A), 0.55);
    cairo_fill_preserve(cr);
    SetColour(cr, Hex(0x6B4A2E), 0.8);
    cairo_set_line_width(cr, 0.08 * outer);
    cairo_stroke(cr);
    StarPath(cr, cx, cy + 0.06 * outer, 0.62 * outer, 0.31 * outer, 5);
    SetColour(cr, kBlack, 0.15);
    cairo_fill(cr);
    cairo_restore(cr);
    return;
  }
  StarPath(cr, cx, cy + 0.08 * outer, outer, inner, 5);
  SetColour(cr, kGoldDark);
  cairo_set_line_width(cr, 0.14 * outer);
  cairo_stroke_preserve(cr);
  cairo_pattern_t* body = cairo_pattern_create_radial(cx - 0.2 * outer, cy - 0.35 * outer, 0.05 * outer, cx, cy, outer);
  AddStop(body, 0, kGoldLight);
  AddStop(body, 0.5, kGold);
  AddStop(body, 1, Hex(0xF0A000));
  cairo_set_source(cr, body);
  cairo_fill(cr);
  cairo_pattern_destroy(body);
  // Facets: the lower half of each arm a shade darker.
  for (int i = 0; i < 5; ++i) {
    // a is a tip and b the valley 36 degrees further on, so each triangle shades one side of an
    // arm. The radii and the 0.08 shift must match the StarPath call above, or the facets would
    // stick out of the star.
    const double a = -std::numbers::pi / 2 + i * 2 * std::numbers::pi / 5;
    const double b = a + std::numbers::pi / 5;
    cairo_move_to(cr, cx, cy + 0.08 * outer);
    cairo_line_to(cr, cx + outer * std::cos(a), cy + 0.08 * outer + outer * std::sin(a));
    cairo_line_to(cr, cx + inner * std::cos(b), cy + 0.08 * outer + inner * std::sin(b));
    cairo_close_path(cr);
  }
  SetColour(cr, Hex(0xE08A00), 0.22);
  cairo_fill(cr);
  EllipsePath(cr, cx - 0.2 * outer, cy - 0.28 * outer, 0.22 * outer, 0.12 * outer, -0.6);
  SetColour(cr, kWhite, 0.75);
  cairo_fill(cr);
  cairo_restore(cr);
}

void DrawHeart(cairo_t* cr, double cx, double cy, double size) {
  cairo_save(cr);
  HeartPath(cr, cx, cy, size);
  SetColour(cr, Hex(0x9E0F2F));
  cairo_set_line_width(cr, 0.12 * size);
  cairo_stroke_preserve(cr);
  cairo_pattern_t* body =
      cairo_pattern_create_radial(cx - 0.35 * size, cy - 0.4 * size, 0.05 * size, cx, cy, 1.2 * size);
  AddStop(body, 0, Hex(0xFFB3C2));
  AddStop(body, 0.4, Hex(0xFF3D5E));
  AddStop(body, 1, Hex(0xC0143A));
  cairo_set_source(cr, body);
  cairo_fill(cr);
  cairo_pattern_destroy(body);
  EllipsePath(cr, cx - 0.5 * size, cy - 0.42 * size, 0.24 * size, 0.14 * size, -0.7);
  SetColour(cr, kWhite, 0.8);
  cairo_fill(cr);
  cairo_restore(cr);
}

void BlurSurface(cairo_surface_t* surface, int radius) {
  if (radius <= 0) return;
  // Pending drawing has to reach the pixels before they are read, and mark_dirty at the end tells
  // cairo that they were changed directly. The code treats a pixel as 32 bits, so the surface must
  // use a format such as ARGB32.
  cairo_surface_flush(surface);
  const int width = cairo_image_surface_get_width(surface);
  const int height = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
  std::vector<std::uint32_t> scratch(pixels.size());
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    std::copy(row, row + width, &pixels[static_cast<std::size_t>(y) * width]);
  }
  // Three box passes come close to a Gaussian. A radius of 12 gives passes of 6, so colour spreads
  // up to 18 pixels. A radius of 1 would halve to 0, and the max raises it to 1.
  const int passRadius = std::max(1, radius / 2);
  for (int pass = 0; pass < 3; ++pass) BoxPass(pixels, scratch, width, height, passRadius);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    std::copy(&pixels[static_cast<std::size_t>(y) * width], &pixels[static_cast<std::size_t>(y) * width] + width, row);
  }
  cairo_surface_mark_dirty(surface);
}

namespace {

// Fills the current path of cr into a same-size scratch layer, blurs it and paints it back.
void PaintBlurredPath(cairo_t* cr, Rgb colour, double dx, double dy, int radius, double alpha) {
  cairo_surface_t* target = cairo_get_target(cr);
  if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE) {
    throw std::runtime_error("soft shadows need an image surface");
  }
  const int width = cairo_image_surface_get_width(target);
  const int height = cairo_image_surface_get_height(target);
  cairo_path_t* path = cairo_copy_path(cr);
  cairo_matrix_t matrix;
  cairo_get_matrix(cr, &matrix);
  // From here the caller's path is gone, which is why callers lay their shape down again after a
  // shadow or glow.
  cairo_new_path(cr);

  cairo_surface_t* layer = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* lc = cairo_create(layer);
  // The offset sits outside cr's matrix, so dx, dy and the blur radius are in target pixels and do
  // not grow with the scale. At a scale of 2, dy = 8 still moves the shadow by 8 pixels.
  cairo_translate(lc, dx, dy);
  cairo_transform(lc, &matrix);
  cairo_append_path(lc, path);
  SetColour(lc, colour, alpha);
  cairo_fill(lc);
  cairo_destroy(lc);
  cairo_path_destroy(path);
  BlurSurface(layer, radius);

  cairo_save(cr);
  // The layer is already in pixel positions, so a transform still active would be applied a second
  // time. The clip of cr does still apply.
  cairo_identity_matrix(cr);
  cairo_set_source_surface(cr, layer, 0, 0);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_surface_destroy(layer);
}

}  // namespace

void DrawSoftShadow(cairo_t* cr, double dx, double dy, int radius, double alpha) {
  PaintBlurredPath(cr, kBlack, dx, dy, radius, alpha);
}

void DrawGlow(cairo_t* cr, Rgb colour, int radius, double alpha) { PaintBlurredPath(cr, colour, 0, 0, radius, alpha); }

}  // namespace artgen
