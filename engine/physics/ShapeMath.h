#pragma once
// Internal to engine/physics: exact point, circle and ray tests against the colliders' shapes. The
// queries use Box2D's tree only to find candidates; these decide (Box2D's ray cast would skip the
// rounded edges of boxes and miss a ray that starts inside a shape).

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/physics/PhysicsInternal.h"

namespace engine::detail {

inline WorldShape WorldShapeOf(const ColliderBinding& binding) {
  const b2Transform& xf = binding.body->GetTransform();
  WorldShape s;
  s.kind = binding.geom.kind;
  s.centre = b2Mul(xf, binding.geom.centre);
  // Most shapes are not turned within their body: no trigonometry then (the same result).
  s.rotation = binding.geom.angle == 0 ? xf.q : b2Mul(xf.q, b2Rot(binding.geom.angle));
  s.halfExtents = binding.geom.halfExtents;
  s.radius = binding.geom.radius;
  return s;
}

// Distance from p to the shape's outline; zero or negative inside.
inline float DistanceToShape(const WorldShape& s, b2Vec2 p) {
  if (s.kind == Collider2D::Shape::Circle) return (p - s.centre).Length() - s.radius;
  b2Vec2 local = b2MulT(s.rotation, p - s.centre);
  float ox = std::fabs(local.x) - s.halfExtents.x;
  float oy = std::fabs(local.y) - s.halfExtents.y;
  if (ox > 0 || oy > 0) {
    float dx = std::max(ox, 0.0f);
    float dy = std::max(oy, 0.0f);
    return std::sqrt(dx * dx + dy * dy) - s.radius;
  }
  return std::max(ox, oy) - s.radius;
}

struct RayResult {
  float t = 0;
  b2Vec2 normal{0, 0};
};

// Ray origin + t * dir (dir of unit length) against a circle the origin is outside of.
inline bool RayCircle(b2Vec2 origin, b2Vec2 dir, b2Vec2 centre, float radius, float maxT, RayResult& out) {
  // From the point of closest approach, which keeps precision far from the origin.
  b2Vec2 s = origin - centre;
  float along = -b2Dot(s, dir);
  b2Vec2 closest = s + along * dir;
  float disc = radius * radius - b2Dot(closest, closest);
  if (disc < 0) return false;
  float t = along - std::sqrt(disc);
  if (t < 0 || t > maxT) return false;
  b2Vec2 n = origin + t * dir - centre;
  n.Normalize();
  out = {t, n};
  return true;
}

// Ray against an axis-aligned box centred at the origin of its frame, the ray's origin outside it.
inline bool RayBox(b2Vec2 origin, b2Vec2 dir, float hx, float hy, float maxT, RayResult& out) {
  float tMin = -std::numeric_limits<float>::infinity();
  float tMax = std::numeric_limits<float>::infinity();
  b2Vec2 normal{0, 0};
  const float o[2] = {origin.x, origin.y};
  const float d[2] = {dir.x, dir.y};
  const float h[2] = {hx, hy};
  for (int i = 0; i < 2; ++i) {
    if (std::fabs(d[i]) < 1e-12f) {
      if (std::fabs(o[i]) > h[i]) return false;
      continue;
    }
    float inv = 1.0f / d[i];
    float t1 = (-h[i] - o[i]) * inv;
    float t2 = (h[i] - o[i]) * inv;
    if (t1 > t2) std::swap(t1, t2);
    if (t1 > tMin) {
      tMin = t1;
      normal = i == 0 ? b2Vec2(d[i] > 0 ? -1.0f : 1.0f, 0) : b2Vec2(0, d[i] > 0 ? -1.0f : 1.0f);
    }
    tMax = std::min(tMax, t2);
    if (tMin > tMax) return false;
  }
  if (tMin < 0 || tMin > maxT) return false;
  out = {tMin, normal};
  return true;
}

// Ray against a shape; a ray starting inside hits at t = 0 with the normal against the ray.
inline bool RayShape(const WorldShape& s, b2Vec2 origin, b2Vec2 dir, float maxT, RayResult& out) {
  if (DistanceToShape(s, origin) <= 0) {
    out = {0, -dir};
    return true;
  }
  if (s.kind == Collider2D::Shape::Circle) return RayCircle(origin, dir, s.centre, s.radius, maxT, out);
  b2Vec2 o = b2MulT(s.rotation, origin - s.centre);
  b2Vec2 d = b2MulT(s.rotation, dir);
  RayResult best;
  bool hit = false;
  auto consider = [&](bool found, const RayResult& r) {
    if (found && (!hit || r.t < best.t)) {
      best = r;
      hit = true;
    }
  };
  RayResult r;
  const float hx = s.halfExtents.x;
  const float hy = s.halfExtents.y;
  const float e = s.radius;
  if (e <= 0) {
    consider(RayBox(o, d, hx, hy, maxT, r), r);
  } else {
    // A rounded box is two crossed boxes and four corner circles.
    consider(RayBox(o, d, hx + e, hy, maxT, r), r);
    consider(RayBox(o, d, hx, hy + e, maxT, r), r);
    for (float sx : {-1.0f, 1.0f}) {
      for (float sy : {-1.0f, 1.0f}) consider(RayCircle(o, d, b2Vec2(sx * hx, sy * hy), e, maxT, r), r);
    }
  }
  if (!hit) return false;
  out = {best.t, b2Mul(s.rotation, best.normal)};
  return true;
}

}  // namespace engine::detail
