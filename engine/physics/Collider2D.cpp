/*
 * Turns changes to a collider's settings and enabled state into calls on the physics bookkeeping.
 * The first enable registers the collider and creates its binding; later enables and disables only
 * flip that binding's state, which lasts until the collider is unregistered. Setters drop
 * unchanged values and otherwise end in ShapeChanged, which does nothing without a binding. bounds
 * works from the transform alone, while OverlapPoint tests the shape held by the physics.
 */
#include "engine/physics/Collider2D.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/ShapeMath.h"

namespace engine {
namespace {

float NonNegative(float v) { return v > 0 ? v : 0.0f; }  // NaN goes to 0 too

}  // namespace

Collider2D::Collider2D(Shape shape) : shape_(shape) {}

Collider2D::~Collider2D() {
  if (binding_ && physics_) physics_->impl_->UnregisterCollider(*this);
}

void Collider2D::OnEnable() {
  if (binding_ && physics_) {
    physics_->impl_->SetColliderEnabled(*binding_, true);
    return;
  }
  Physics2D* physics = engine().GetSystem<Physics2D>();
  if (!physics) {
    Log::Error("Collider2D on \"" + gameObject().name() + "\": the engine has no Physics2D system");
    return;
  }
  physics->impl_->RegisterCollider(*this, *physics);
}

void Collider2D::OnDisable() {
  if (binding_ && physics_) physics_->impl_->SetColliderEnabled(*binding_, false);
}

bool Collider2D::isRegistered() const { return binding_ && binding_->enabled; }

void Collider2D::ShapeChanged() {
  if (binding_ && physics_) physics_->impl_->RebuildCollider(*binding_);
}

void Collider2D::SetTrigger(bool trigger) {
  if (trigger_ == trigger) return;
  trigger_ = trigger;
  ShapeChanged();
}

void Collider2D::SetOffset(Vec2 offset) {
  if (offset_ == offset) return;
  offset_ = offset;
  ShapeChanged();
}

Rigidbody2D* Collider2D::attachedRigidbody() const {
  return binding_ && binding_->owner ? binding_->owner->rigidbody : nullptr;
}

Rect Collider2D::bounds() const {
  const Transform& t = transform();
  Vec3 scale = t.lossyScale();
  Vec2 centre = t.TransformPoint(Vec3(offset_)).xy();
  float ex = 0;
  float ey = 0;
  if (shape_ == Shape::Circle) {
    float r = static_cast<const CircleCollider2D*>(this)->radius() * std::max(std::fabs(scale.x), std::fabs(scale.y));
    ex = ey = r;
  } else {
    const auto* box = static_cast<const BoxCollider2D*>(this);
    float hx = box->size().x * std::fabs(scale.x) * 0.5f;
    float hy = box->size().y * std::fabs(scale.y) * 0.5f;
    float edge = box->edgeRadius() * std::max(std::fabs(scale.x), std::fabs(scale.y));
    // Extents of the turned box on the world axes: half sizes 1 and 0.5 at 90 degrees give c = 0
    // and s = 1, so ex = 0.5 and ey = 1. The edge radius is added afterwards because rounding
    // looks alike at every angle.
    float c = std::fabs(std::cos(t.rotation() * kDegToRad));
    float s = std::fabs(std::sin(t.rotation() * kDegToRad));
    ex = c * hx + s * hy + edge;
    ey = s * hx + c * hy + edge;
  }
  return {centre.x - ex, centre.y - ey, 2 * ex, 2 * ey};
}

bool Collider2D::OverlapPoint(Vec2 point) const {
  if (!isRegistered() || !physics_) return false;
  // A static collider's fixture is made in a batch while transforms are synced, so the fixture
  // check below must come after this call.
  physics_->SyncForQuery();
  if (!binding_->fixture) return false;
  if (!binding_->body->IsEnabled()) return false;
  return detail::DistanceToShape(detail::WorldShapeOf(*binding_), detail::ToB2(point)) <= 0;
}

void CircleCollider2D::SetRadius(float radius) {
  // Clamped before the comparison, so setting -1 on a radius that is already 0 rebuilds nothing.
  radius = NonNegative(radius);
  if (radius_ == radius) return;
  radius_ = radius;
  ShapeChanged();
}

void BoxCollider2D::SetSize(Vec2 size) {
  size = {NonNegative(size.x), NonNegative(size.y)};
  if (size_ == size) return;
  size_ = size;
  ShapeChanged();
}

void BoxCollider2D::SetEdgeRadius(float radius) {
  radius = NonNegative(radius);
  if (edgeRadius_ == radius) return;
  edgeRadius_ = radius;
  ShapeChanged();
}

}  // namespace engine
