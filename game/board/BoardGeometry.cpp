/*
 * Measures how far a point is from a box and how far a moving circle travels before touching one.
 * The sweep treats the circle as a ray against the box grown by the radius, which splits into two
 * boxes and four corner circles. Directions must have unit length, so that the ray parameter is a
 * distance.
 */
#include "game/board/BoardGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

float DistanceToBox(engine::Vec2 p, engine::Rect box) {
  // At most one outer term is positive, and inside the span 0 wins. For the box (0, 0, 2, 2) and
  // the point (5, 6), dx is 3, dy is 4 and the result 5.
  const float dx = std::max({box.x - p.x, 0.0f, p.x - (box.x + box.w)});
  const float dy = std::max({box.y - p.y, 0.0f, p.y - (box.y + box.h)});
  return std::sqrt(dx * dx + dy * dy);
}

namespace {

// Entry distance of the ray into the box, or nullopt.
std::optional<float> RayEnterBox(engine::Vec2 o, engine::Vec2 d, engine::Rect b) {
  // Starting at 0 rules out boxes behind the ray and gives 0 for a start inside.
  float tMin = 0;
  float tMax = std::numeric_limits<float>::infinity();
  const float lo[2] = {b.x, b.y};
  const float hi[2] = {b.x + b.w, b.y + b.h};
  const float po[2] = {o.x, o.y};
  const float pd[2] = {d.x, d.y};
  for (int axis = 0; axis < 2; ++axis) {
    // A ray parallel to this axis' sides would divide by almost zero; it either lies between them
    // throughout or misses.
    if (std::abs(pd[axis]) < 1e-9f) {
      if (po[axis] < lo[axis] || po[axis] > hi[axis]) return std::nullopt;
      continue;
    }
    float t1 = (lo[axis] - po[axis]) / pd[axis];
    float t2 = (hi[axis] - po[axis]) / pd[axis];
    if (t1 > t2) std::swap(t1, t2);
    tMin = std::max(tMin, t1);
    tMax = std::min(tMax, t2);
    if (tMin > tMax) return std::nullopt;
  }
  return tMin;
}

std::optional<float> RayEnterCircle(engine::Vec2 o, engine::Vec2 d, engine::Vec2 c, float r) {
  const engine::Vec2 m = o - c;
  const float b = engine::Vec2::Dot(m, d);
  const float cc = engine::Vec2::Dot(m, m) - r * r;
  if (cc <= 0) return 0.0f;
  const float disc = b * b - cc;
  if (b > 0 || disc < 0) return std::nullopt;
  // The smaller root of t*t + 2*b*t + cc = 0, which is the entry point; this form holds for a unit
  // direction.
  return -b - std::sqrt(disc);
}

}  // namespace

std::optional<float> SweepCircleToBox(engine::Vec2 from, engine::Vec2 unitDir, float radius, engine::Rect box) {
  if (DistanceToBox(from, box) <= radius) return 0.0f;
  // The points within radius of the box: the box grown sideways, grown up and down, and a circle on
  // each corner. The first of them the ray enters is the first contact.
  const engine::Rect wide{box.x - radius, box.y, box.w + 2 * radius, box.h};
  const engine::Rect tall{box.x, box.y - radius, box.w, box.h + 2 * radius};
  std::optional<float> best;
  auto consider = [&best](std::optional<float> t) {
    if (t && (!best || *t < *best)) best = t;
  };
  consider(RayEnterBox(from, unitDir, wide));
  consider(RayEnterBox(from, unitDir, tall));
  const engine::Vec2 corners[4] = {
      {box.x, box.y}, {box.x + box.w, box.y}, {box.x, box.y + box.h}, {box.x + box.w, box.y + box.h}};
  for (const engine::Vec2& c : corners) consider(RayEnterCircle(from, unitDir, c, radius));
  return best;
}
