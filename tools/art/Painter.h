#pragma once

#include <cairo.h>

#include <cstdint>
#include <vector>

#include "tools/art/Palette.h"

// Drawing helpers shared by every sprite recipe. All take a cairo context the caller owns and leave
// its state as they found it (they save and restore), except the *Path functions, which only add a
// path for the caller to fill or stroke.
namespace artgen {

// Deterministic pseudo-random numbers (SplitMix64) for placing details; never seeded from time.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next();
  // Uniform in [lo, hi).
  double Uniform(double lo, double hi);
  // Uniform whole number in [lo, hi].
  int Range(int lo, int hi);

 private:
  std::uint64_t state_;
};

void SetColour(cairo_t* cr, Rgb colour, double alpha = 1.0);
void AddStop(cairo_pattern_t* pattern, double offset, Rgb colour, double alpha = 1.0);
// Sets source to a vertical linear gradient from top colour at y0 to bottom colour at y1.
void SetVerticalGradient(cairo_t* cr, double y0, double y1, Rgb top, Rgb bottom, double alpha = 1.0);

void RoundedRectPath(cairo_t* cr, double x, double y, double w, double h, double radius);
void CirclePath(cairo_t* cr, double cx, double cy, double r);
void EllipsePath(cairo_t* cr, double cx, double cy, double rx, double ry, double angle = 0.0);
void StarPath(cairo_t* cr, double cx, double cy, double outer, double inner, int points, double rotation = 0.0);
// Heart of overall height about 2 * size, centred on (cx, cy).
void HeartPath(cairo_t* cr, double cx, double cy, double size);
// Drop with its tip up, about 2 * size tall.
void DropPath(cairo_t* cr, double cx, double cy, double size);
// Leaf along the given angle (radians, 0 = pointing right), length 2 * size.
void LeafPath(cairo_t* cr, double cx, double cy, double size, double angle);
void DiamondPath(cairo_t* cr, double cx, double cy, double size);
// Flame with its tip up; wobble shifts the tongues for animation frames.
void FlamePath(cairo_t* cr, double cx, double baseY, double halfWidth, double height, double wobble);
void SymbolPath(cairo_t* cr, Symbol symbol, double cx, double cy, double size);

// Fills the current clip region of a disc with a colour wheel; colours are spread evenly around it.
void ConicFill(cairo_t* cr, double cx, double cy, double r, const std::vector<Rgb>& colours, double rotation);

// A glossy ball: the shaded body and rim, then the highlights. Split so that pets and emblems can be
// drawn between the two layers.
void DrawBallBody(cairo_t* cr, double cx, double cy, double r, const Tint& tint, double alpha = 1.0);
void DrawBallGloss(cairo_t* cr, double cx, double cy, double r, double strength = 1.0);
void DrawBallRim(cairo_t* cr, double cx, double cy, double r, Rgb colour, double alpha = 0.85);
void DrawGlossyBall(cairo_t* cr, double cx, double cy, double r, const Tint& tint);

// A glossy five-point star: gold when filled, a hollow brown-grey outline star when not.
void DrawStar(cairo_t* cr, double cx, double cy, double outer, bool filled);
// A glossy red heart about 2 * size tall.
void DrawHeart(cairo_t* cr, double cx, double cy, double size);

// Blurs an ARGB32 image surface in place (three box passes, close to a Gaussian of sigma ~ radius/1.7).
void BlurSurface(cairo_surface_t* surface, int radius);

// Draws a soft shadow of the current path: the path is filled black at `alpha`, offset by (dx, dy),
// blurred by `radius`. The path is consumed.
void DrawSoftShadow(cairo_t* cr, double dx, double dy, int radius, double alpha);
// Same for a glow of any colour around the current path; the path is consumed.
void DrawGlow(cairo_t* cr, Rgb colour, int radius, double alpha);

}  // namespace artgen
