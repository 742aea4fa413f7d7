#pragma once
// 2D colliders: a circle or a box on an object, placed by the object's transform.
//
// A collider takes part in the physics while it is enabled and its object is active: it is found by
// the queries of Physics2D and it touches bodies. It belongs to the nearest Rigidbody2D on its object
// or a parent; with none it is static and follows its object's transform (and every parent's) when
// they move. The object's layer decides what it touches; the object's scale multiplies its size.
//
// Add Physics2D to the engine before creating colliders: a collider enabled without it logs an error
// and takes part in nothing.

#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class Physics2D;
class Rigidbody2D;

namespace detail {
struct ColliderBinding;
}

class Collider2D : public Component {
 public:
  enum class Shape { Circle, Box };

  ~Collider2D() override;

  Shape shape() const { return shape_; }

  // A trigger reports contacts (OnTrigger...2D) but does not push bodies.
  bool isTrigger() const { return trigger_; }
  void SetTrigger(bool trigger);
  // Centre of the shape in the object's local space (scaled by the object's scale).
  Vec2 offset() const { return offset_; }
  void SetOffset(Vec2 offset);

  // The body this collider moves with; nullptr while it is static or takes part in nothing.
  Rigidbody2D* attachedRigidbody() const;
  // True while the collider takes part in the physics (enabled, active object, Physics2D present).
  bool isRegistered() const;
  // World-space box around the shape at the object's current transform.
  Rect bounds() const;
  // Whether a world point lies in the shape at the object's current transform.
  bool OverlapPoint(Vec2 point) const;

 protected:
  explicit Collider2D(Shape shape);
  void OnEnable() override;
  void OnDisable() override;
  // Shape parameters changed: rebuilds the physics shape when registered.
  void ShapeChanged();

 private:
  friend class Physics2D;
  friend class Rigidbody2D;

  Shape shape_;
  bool trigger_ = false;
  Vec2 offset_{};
  Physics2D* physics_ = nullptr;
  // Owned by Physics2D's bookkeeping while registered; nullptr otherwise.
  std::unique_ptr<detail::ColliderBinding> binding_;
};

class CircleCollider2D final : public Collider2D {
 public:
  CircleCollider2D() : Collider2D(Shape::Circle) {}

  // Radius before scale; the object's larger scale axis multiplies it. Negative is taken as 0.
  float radius() const { return radius_; }
  void SetRadius(float radius);

 private:
  float radius_ = 0.5f;
};

class BoxCollider2D final : public Collider2D {
 public:
  BoxCollider2D() : Collider2D(Shape::Box) {}

  // Full width and height before scale; negative components are taken as 0.
  Vec2 size() const { return size_; }
  void SetSize(Vec2 size);
  // Rounds the corners and grows the box by this much on every side (0 for a sharp box).
  float edgeRadius() const { return edgeRadius_; }
  void SetEdgeRadius(float radius);

 private:
  Vec2 size_{1, 1};
  float edgeRadius_ = 0;
};

}  // namespace engine
