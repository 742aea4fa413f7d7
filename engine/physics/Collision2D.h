#pragma once
// What a solid contact hook (OnCollisionEnter2D/Stay2D/Exit2D) is told. The data is transient: the
// pointers are valid for the call only; keep Ref handles to hold on to anything.

#include <array>

#include "engine/core/Math.h"

namespace engine {

class Collider2D;
class GameObject;
class Rigidbody2D;

struct ContactPoint2D {
  Vec2 point;
  // Unit normal pointing from the other collider towards the receiver's.
  Vec2 normal;
  // Negative while the shapes overlap.
  float separation = 0;
};

struct Collision2D {
  // The other collider and its body (nullptr when it is static).
  Collider2D* collider = nullptr;
  Rigidbody2D* rigidbody = nullptr;
  // The receiver's own collider in this contact and its body.
  Collider2D* otherCollider = nullptr;
  Rigidbody2D* otherRigidbody = nullptr;
  // Velocity of the other body relative to the receiver's; on enter it is taken before the impact.
  Vec2 relativeVelocity;
  // Up to two points; none on exit.
  std::array<ContactPoint2D, 2> contacts{};
  int contactCount = 0;

  // The other collider's object.
  GameObject& gameObject() const;
};

}  // namespace engine
