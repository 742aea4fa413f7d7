/*
 * Draws the board's effect pictures: flame, leaf and water animations of kFrames frames each, and
 * still pictures for pops, particles and a lightning bolt. EffectSprites pairs a name and size
 * with a draw function, and for the animations a lambda carries the frame number, which is the
 * sole source of motion. Nothing is kept between frames, so their drawing order does not matter.
 * Random details use fixed seeds, so a rerun gives the same pictures. The flame is built to loop,
 * whereas leaves and splash run once from start to end.
 */
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "tools/art/Painter.h"
#include "tools/art/Sprite.h"

namespace artgen {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr int kFrames = 6;

void FillFlame(cairo_t* cr, double cx, double baseY, double hw, double height, double wobble, Rgb bottom, Rgb top,
               double alpha) {
  FlamePath(cr, cx, baseY, hw, height, wobble);
  cairo_pattern_t* p = cairo_pattern_create_linear(0, baseY, 0, baseY - height);
  AddStop(p, 0, bottom, alpha);
  // The middle stop holds alpha level over the lower 70 percent, so the fade to 85 percent happens
  // between there and the tip.
  AddStop(p, 0.7, Mix(bottom, top, 0.7), alpha);
  AddStop(p, 1, top, alpha * 0.85);
  cairo_set_source(cr, p);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
}

// Frames loop: every term is periodic in the frame's phase.
void DrawFlame(cairo_t* cr, int frame, double w, double h) {
  const double phase = 2 * kPi * frame / kFrames;
  const double cx = w / 2;
  const double base = h - 34;
  cairo_pattern_t* glow = cairo_pattern_create_radial(cx, base - 30, 10, cx, base - 30, 80);
  AddStop(glow, 0, Hex(0xFF9A2A), 0.45);
  AddStop(glow, 1, Hex(0xFF6A1A), 0);
  cairo_rectangle(cr, 0, 0, w, h);
  cairo_set_source(cr, glow);
  cairo_fill(cr);
  cairo_pattern_destroy(glow);
  // Three tongues from back to front, each narrower, lower and brighter than the one before. Their
  // phase offsets keep them from swaying together. The phase enters through sines, so a seventh
  // frame would equal the first and the loop closes.
  FillFlame(cr, cx, base + 10, 56, 148 + 10 * std::sin(phase), phase, Hex(0xE8260E), Hex(0xFF6A1A), 0.95);
  FillFlame(cr, cx + 3 * std::sin(phase + 1), base + 8, 42, 112 + 8 * std::sin(phase + 2), phase + 1.7, Hex(0xFF7A12),
            Hex(0xFFB02A), 1.0);
  FillFlame(cr, cx - 2 * std::sin(phase + 2), base + 6, 27, 76 + 6 * std::sin(phase + 4), phase + 3.1, Hex(0xFFD23A),
            Hex(0xFFF08A), 1.0);
  cairo_save(cr);
  cairo_translate(cr, cx, base - 4);
  // Scaling the context squashes the radial gradient along with the circle, giving an oval core
  // with radii 16 and 24. An ellipse path alone would leave the gradient round.
  cairo_scale(cr, 16, 24);
  cairo_pattern_t* core = cairo_pattern_create_radial(0, 0, 0, 0, 0, 1);
  AddStop(core, 0, Hex(0xFFFDF0), 0.95);
  AddStop(core, 0.5, Hex(0xFFF3B0), 0.6);
  AddStop(core, 1, Hex(0xFFE45A), 0);
  CirclePath(cr, 0, 0, 1);
  cairo_set_source(cr, core);
  cairo_fill(cr);
  cairo_pattern_destroy(core);
  cairo_restore(cr);
  for (int k = 0; k < 6; ++k) {
    // Each spark's life u runs from 0 to 1 and wraps, with the six spread evenly through it. For
    // frame 4 and k = 3 the sum is 0.667 + 0.5 = 1.167, so u is 0.167: low, large and bright.
    // Sparks shrink and fade as u grows, which hides the jump back to the start.
    const double u = std::fmod(static_cast<double>(frame) / kFrames + k / 6.0, 1.0);
    const double y = base - 40 - u * 120;
    const double x = cx + 42 * std::sin(k * 2.1 + u * 4) * (0.4 + u);
    CirclePath(cr, x, y, 3.5 * (1 - 0.6 * u));
    SetColour(cr, Hex(0xFFD35A), 1 - u);
    cairo_fill(cr);
  }
}

void DrawLeafShape(cairo_t* cr, double x, double y, double size, double angle, Rgb light, Rgb dark) {
  LeafPath(cr, x, y, size, angle);
  // The gradient runs across the leaf, at right angles to its midrib, from the dark side to the
  // light one. At angle 0 it goes from below the leaf to above it.
  cairo_pattern_t* p = cairo_pattern_create_linear(x - size * std::sin(angle), y + size * std::cos(angle),
                                                   x + size * std::sin(angle), y - size * std::cos(angle));
  AddStop(p, 0, dark);
  AddStop(p, 1, light);
  cairo_set_source(cr, p);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(p);
  SetColour(cr, Mix(dark, kBlack, 0.3), 0.8);
  cairo_set_line_width(cr, 1.6);
  cairo_stroke(cr);
  cairo_move_to(cr, x - 0.85 * size * std::cos(angle), y - 0.85 * size * std::sin(angle));
  cairo_line_to(cr, x + 0.85 * size * std::cos(angle), y + 0.85 * size * std::sin(angle));
  SetColour(cr, Mix(light, kWhite, 0.5), 0.8);
  cairo_set_line_width(cr, 1.4);
  cairo_stroke(cr);
}

// A rosette of leaves sprouting from the middle; by the last frame it hides the whole cell.
void DrawLeafGrowth(cairo_t* cr, int frame, double w, double h) {
  const double cx = w / 2;
  const double cy = h / 2;
  const double growth = (frame + 1.0) / kFrames;
  constexpr int kLeaves = 10;
  const Rgb lights[] = {Hex(0xA6EF7A), Hex(0x7FE05A)};
  const Rgb darks[] = {Hex(0x2E9A2A), Hex(0x1F7A22)};
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  for (int i = 0; i < kLeaves; ++i) {
    const double start = static_cast<double>(i) / kLeaves * 0.6;
    // Leaves start one after another, 0.06 of growth apart, and each takes 0.45 to open. In frame
    // 0 growth is 0.167, so leaves 0 to 2 show. The last leaf starts at 0.54, and (1 - 0.54) /
    // 0.45 is clamped to 1, so the rosette is complete in the final frame.
    const double local = std::clamp((growth - start) / 0.45, 0.0, 1.0);
    if (local <= 0) continue;
    const double angle = -kPi / 2 + i * 2 * kPi / kLeaves + 0.25 * std::sin(i * 1.3);
    // Alternate leaves are longer and sit farther out. The farthest tip is 44 + 30 = 74 from the
    // centre, inside a 160-wide cell.
    const double reach = (i % 2 == 0 ? 44 : 36) * local;
    const double size = (i % 2 == 0 ? 30 : 25) * local;
    DrawLeafShape(cr, cx + reach * std::cos(angle), cy + reach * std::sin(angle), size, angle, lights[i % 2],
                  darks[i % 2]);
  }
  // Curling vine in the middle.
  cairo_new_path(cr);
  const double turns = 1.6 * growth;
  for (int i = 0; i <= 40; ++i) {
    const double u = i / 40.0;
    const double a = u * turns * 2 * kPi;
    const double r = 4 + 22 * u * growth;
    const double x = cx + r * std::cos(a);
    const double y = cy + r * std::sin(a);
    if (i == 0) {
      cairo_move_to(cr, x, y);
    } else {
      cairo_line_to(cr, x, y);
    }
  }
  SetColour(cr, Hex(0x1F7A22));
  cairo_set_line_width(cr, 7);
  cairo_stroke_preserve(cr);
  SetColour(cr, Hex(0x8EE060));
  cairo_set_line_width(cr, 3.5);
  cairo_stroke(cr);
  if (frame >= kFrames - 2) {
    // Seeded by frame, so the two sparkling frames differ from each other but repeat from run to
    // run. Changing the order or number of Uniform calls moves the sparkles.
    Random rng(static_cast<std::uint64_t>(frame) + 5);
    for (int i = 0; i < 7; ++i) {
      const double a = rng.Uniform(0, 2 * kPi);
      const double d = rng.Uniform(30, 70);
      StarPath(cr, cx + d * std::cos(a), cy + d * std::sin(a), 7, 2.5, 4, rng.Uniform(0, 1));
      SetColour(cr, Hex(0xFFFBD0), frame == kFrames - 1 ? 1.0 : 0.7);
      cairo_fill(cr);
    }
  }
}

// A splash: the water swells, crowns and throws drops outward.
void DrawWaterSplash(cairo_t* cr, int frame, double w, double h) {
  // Dividing by kFrames - 1 makes t run from 0 to exactly 1, so the splash ends instead of
  // looping.
  const double t = static_cast<double>(frame) / (kFrames - 1);
  const double cx = w / 2;
  const double cy = h / 2 + 8;
  // Starts part-way up, peaks in frame 1 and is back to zero from frame 4 on. The radius goes
  // through about 54, 64, 60, 45, 30 and 30 over the six frames.
  const double swell = std::sin(kPi * std::min(1.0, 0.25 + t));
  const double radius = 30 + 34 * swell;
  const Rgb deep = Hex(0x1E88E5);
  const Rgb shallow = Hex(0x7FD3FF);
  cairo_new_path(cr);
  for (int i = 0; i <= 90; ++i) {
    const double a = 2 * kPi * i / 90;
    // Upper half: a crown of spikes that rises and falls with the swell.
    const double crown = std::sin(a) < 0 ? std::pow(std::max(0.0, std::sin(11 * a + 0.4)), 2) * -std::sin(a) : 0;
    // The multipliers 7 and 11 must stay whole numbers, or the outline would not meet itself after
    // a full turn. Crown spikes are weighted by height, so they are tallest at the top and vanish
    // at the sides, where the smooth lower half takes over.
    const double r = radius * (1 + 0.08 * std::sin(7 * a + 4 * t) + 0.3 * swell * crown);
    const double x = cx + r * std::cos(a);
    const double y = cy + 0.85 * r * std::sin(a);
    if (i == 0) {
      cairo_move_to(cr, x, y);
    } else {
      cairo_line_to(cr, x, y);
    }
  }
  cairo_close_path(cr);
  // The outline is set aside so that the ripples can be painted under it. Clearing the path next
  // matters, since copying leaves the original in place and the first ripple's stroke would
  // include it.
  cairo_path_t* splash = cairo_copy_path(cr);
  cairo_new_path(cr);
  // Ripples spreading on the surface under the splash.
  for (int k = 0; k < 2; ++k) {
    const double ripple = radius * (0.9 + 0.5 * t + 0.35 * k);
    EllipsePath(cr, cx, cy + 0.55 * radius, ripple, 0.3 * ripple);
    SetColour(cr, kWhite, (1 - t) * (0.7 - 0.3 * k));
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
  }
  cairo_append_path(cr, splash);
  cairo_path_destroy(splash);
  cairo_pattern_t* body = cairo_pattern_create_radial(cx - 10, cy - 14, 4, cx, cy, radius * 1.1);
  AddStop(body, 0, Mix(shallow, kWhite, 0.4), 0.95);
  AddStop(body, 0.6, shallow, 0.9);
  AddStop(body, 1, deep, 0.9);
  cairo_set_source(cr, body);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(body);
  SetColour(cr, kWhite, 0.95);
  cairo_set_line_width(cr, 4);
  cairo_stroke(cr);
  // Foam curls along the crest.
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  for (int k = 0; k < 3; ++k) {
    const double r = radius * (0.35 + 0.22 * k);
    cairo_new_path(cr);
    cairo_arc(cr, cx, cy, r, -kPi * (0.9 - 0.1 * k) + t, -kPi * (0.35 + 0.05 * k) + t);
    SetColour(cr, kWhite, 0.75);
    cairo_set_line_width(cr, 4 - k);
    cairo_stroke(cr);
  }
  for (int i = 0; i < 12; ++i) {
    const double a = -kPi / 2 + (i - 5.5) * 0.42;
    // Drops move out with the body's radius plus 46 * t, while the 70 * t * t term below pulls
    // them down faster and faster, like gravity.
    const double d = radius + 6 + 46 * t;
    const double x = cx + d * std::cos(a);
    const double y = cy + d * std::sin(a) + 70 * t * t;
    DropPath(cr, x, y, 5.5 * (1 - 0.4 * t));
    SetColour(cr, i % 3 == 0 ? kWhite : shallow, 1 - 0.7 * t * t);
    cairo_fill(cr);
  }
}

void DrawPopRing(cairo_t* cr, double w, double h) {
  const double c = w / 2;
  cairo_pattern_t* ring = cairo_pattern_create_radial(c, c, 0, c, c, h / 2);
  AddStop(ring, 0, kWhite, 0);
  AddStop(ring, 0.62, kWhite, 0);
  AddStop(ring, 0.8, kWhite, 0.95);
  AddStop(ring, 0.86, kWhite, 0.8);
  AddStop(ring, 1, kWhite, 0);
  // Past the last stop cairo pads with its zero alpha, so filling the whole canvas leaves no edge
  // at the circle or in the corners.
  cairo_rectangle(cr, 0, 0, w, h);
  cairo_set_source(cr, ring);
  cairo_fill(cr);
  cairo_pattern_destroy(ring);
}

void DrawPopFlash(cairo_t* cr, double w, double h) {
  const double c = w / 2;
  cairo_pattern_t* flash = cairo_pattern_create_radial(c, c, 0, c, c, h / 2);
  AddStop(flash, 0, kWhite, 1);
  AddStop(flash, 0.35, kWhite, 0.7);
  AddStop(flash, 1, kWhite, 0);
  cairo_rectangle(cr, 0, 0, w, h);
  cairo_set_source(cr, flash);
  cairo_fill(cr);
  cairo_pattern_destroy(flash);
  for (int i = 0; i < 8; ++i) {
    const double a = i * kPi / 4;
    cairo_move_to(cr, c + 12 * std::cos(a - 0.2), c + 12 * std::sin(a - 0.2));
    cairo_line_to(cr, c + 0.48 * w * std::cos(a), c + 0.48 * w * std::sin(a));
    cairo_line_to(cr, c + 12 * std::cos(a + 0.2), c + 12 * std::sin(a + 0.2));
    cairo_close_path(cr);
  }
  SetColour(cr, kWhite, 0.6);
  cairo_fill(cr);
}

void DrawParticleDot(cairo_t* cr, double w, double) {
  const double c = w / 2;
  cairo_pattern_t* dot = cairo_pattern_create_radial(c, c, 0, c, c, c);
  AddStop(dot, 0, kWhite, 1);
  AddStop(dot, 0.55, kWhite, 0.95);
  AddStop(dot, 1, kWhite, 0);
  CirclePath(cr, c, c, c);
  cairo_set_source(cr, dot);
  cairo_fill(cr);
  cairo_pattern_destroy(dot);
}

void DrawParticleStar(cairo_t* cr, double w, double) {
  const double c = w / 2;
  StarPath(cr, c, c, 0.48 * w, 0.12 * w, 4);
  SetColour(cr, kWhite);
  cairo_fill(cr);
  DrawParticleDot(cr, w * 0.5, 0);
}

void DrawLightning(cairo_t* cr, double w, double h) {
  Random rng(77);
  std::vector<std::pair<double, double>> points;
  const int segments = 9;
  for (int i = 0; i <= segments; ++i) {
    const double y = 6 + (h - 12) * i / segments;
    // Both ends stay on the centre line, so the bolt meets its end points when stretched. At w =
    // 64 the inner points move at most 20.48 sideways, and half of the widest stroke adds 10,
    // which still fits the 32 on either side.
    const double x = (i == 0 || i == segments) ? w / 2 : w / 2 + rng.Uniform(-0.32, 0.32) * w;
    points.emplace_back(x, y);
  }
  auto path = [&] {
    cairo_new_path(cr);
    for (std::size_t i = 0; i < points.size(); ++i) {
      if (i == 0) {
        cairo_move_to(cr, points[i].first, points[i].second);
      } else {
        cairo_line_to(cr, points[i].first, points[i].second);
      }
    }
  };
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  const double widths[] = {20, 12, 6, 2.5};
  const double alphas[] = {0.15, 0.3, 0.8, 1};
  const Rgb colours[] = {Hex(0x7FD3FF), Hex(0x9FE4FF), Hex(0xD8F6FF), kWhite};
  for (int i = 0; i < 4; ++i) {
    // cairo_stroke clears the path, so it is rebuilt for each layer. Wide faint strokes go first
    // and the thin white one last, which reads as a glow around a bright core.
    path();
    SetColour(cr, colours[i], alphas[i]);
    cairo_set_line_width(cr, widths[i]);
    cairo_stroke(cr);
  }
}

}  // namespace

std::vector<SpriteDef> EffectSprites() {
  std::vector<SpriteDef> sprites;
  for (int f = 0; f < kFrames; ++f) {
    SpriteDef flame = BoardSprite("flame_" + std::to_string(f), 160, 192,
                             [f](cairo_t* cr, double w, double h) { DrawFlame(cr, f, w, h); });
    // The flame stands on its cell: the pivot sits low in the picture.
    flame.pivotY = 0.3;
    sprites.push_back(flame);
  }
  for (int f = 0; f < kFrames; ++f) {
    // f is captured by value, so the lambda stays valid after the loop has moved on.
    sprites.push_back(BoardSprite("leaf_" + std::to_string(f), 160, 160,
                             [f](cairo_t* cr, double w, double h) { DrawLeafGrowth(cr, f, w, h); }));
  }
  for (int f = 0; f < kFrames; ++f) {
    sprites.push_back(BoardSprite("water_" + std::to_string(f), 160, 160,
                             [f](cairo_t* cr, double w, double h) { DrawWaterSplash(cr, f, w, h); }));
  }
  sprites.push_back(BoardSprite("pop_ring", 192, 192, DrawPopRing));
  sprites.push_back(BoardSprite("pop_flash", 128, 128, DrawPopFlash));
  sprites.push_back(BoardSprite("particle_dot", 32, 32, DrawParticleDot));
  sprites.push_back(BoardSprite("particle_star", 48, 48, DrawParticleStar));
  SpriteDef bolt = BoardSprite("lightning", 64, 256, DrawLightning);
  // Stretched from the lamp (bottom) to the launcher (top).
  bolt.pivotY = 0.0;
  sprites.push_back(bolt);
  return sprites;
}

}  // namespace artgen
