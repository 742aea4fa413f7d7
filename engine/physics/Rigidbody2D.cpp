/*
 * Holds a body's settings in the component's own fields and mirrors them into a Box2D body,
 * reached through body_, while one is registered. OnEnable asks the physics system to register the
 * component; OnDisable and the destructor unregister it. Setters for stored settings write the
 * field first and then forward to the body, so they work before a body exists. Motion getters
 * prefer the live body. Angles are degrees here and radians in Box2D, so they are converted on
 * each crossing.
 */
#include "engine/physics/Rigidbody2D.h"

#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/PhysicsInternal.h"

namespace engine {

using detail::FromB2;
using detail::ToB2;

Rigidbody2D::Rigidbody2D() = default;

Rigidbody2D::~Rigidbody2D() {
  if (body_ && physics_) physics_->impl_->UnregisterBody(*this);
}

void Rigidbody2D::OnEnable() {
  Physics2D* physics = engine().GetSystem<Physics2D>();
  if (!physics) {
    Log::Error("Rigidbody2D on \"" + gameObject().name() + "\": the engine has no Physics2D system");
    return;
  }
  physics->impl_->RegisterBody(*this, *physics);
}

void Rigidbody2D::OnDisable() {
  if (body_ && physics_) physics_->impl_->UnregisterBody(*this);
}

void Rigidbody2D::SetBodyType(RigidbodyType2D type) {
  if (type_ == type) return;
  type_ = type;
  if (!body_) return;
  // Box2D's SetType recomputes the mass from the fixtures, so ApplyMass has to follow it to bring
  // back mass_.
  body_->body->SetType(type == RigidbodyType2D::Dynamic ? b2_dynamicBody : b2_kinematicBody);
  physics_->impl_->ApplyMass(*body_);
}

void Rigidbody2D::SetGravityScale(float scale) {
  gravityScale_ = scale;
  if (body_) body_->body->SetGravityScale(scale);
}

Vec2 Rigidbody2D::velocity() const { return body_ ? FromB2(body_->body->GetLinearVelocity()) : velocity_; }

void Rigidbody2D::SetVelocity(Vec2 velocity) {
  velocity_ = velocity;
  if (body_) body_->body->SetLinearVelocity(ToB2(velocity));
}

float Rigidbody2D::angularVelocity() const {
  return body_ ? body_->body->GetAngularVelocity() * kRadToDeg : angularVelocity_;
}

void Rigidbody2D::SetAngularVelocity(float degreesPerSecond) {
  // While frozen, a request for 90 is stored as 0, so neither the field nor the body holds a spin.
  if (freezeRotation_) degreesPerSecond = 0;
  angularVelocity_ = degreesPerSecond;
  if (body_) body_->body->SetAngularVelocity(degreesPerSecond * kDegToRad);
}

void Rigidbody2D::SetMass(float mass) {
  // Written as a negated comparison so that NaN is refused along with zero and negative values.
  if (!(mass > 0)) {
    Log::Error("Rigidbody2D on \"" + gameObject().name() + "\": mass must be above 0, got " + std::to_string(mass));
    return;
  }
  mass_ = mass;
  if (body_) physics_->impl_->ApplyMass(*body_);
}

void Rigidbody2D::AddForce(Vec2 force, ForceMode2D mode) {
  if (!body_ || type_ != RigidbodyType2D::Dynamic) return;
  b2Body* b = body_->body;
  if (mode == ForceMode2D::Force) {
    b->ApplyForceToCenter(ToB2(force), true);
    // Impulses are not added here because they have already changed the velocity.
    body_->pendingForce += ToB2(force);
  } else {
    b->ApplyLinearImpulseToCenter(ToB2(force), true);
  }
}

void Rigidbody2D::SetFreezeRotation(bool freeze) {
  if (freezeRotation_ == freeze) return;
  freezeRotation_ = freeze;
  if (freeze) angularVelocity_ = 0;
  if (!body_) return;
  // SetFixedRotation also resets the mass data, hence the ApplyMass after it.
  body_->body->SetFixedRotation(freeze);
  physics_->impl_->ApplyMass(*body_);
}

void Rigidbody2D::SetBullet(bool bullet) {
  bullet_ = bullet;
  if (body_) body_->body->SetBullet(bullet);
}

void Rigidbody2D::SetSimulated(bool simulated) {
  if (simulated_ == simulated) return;
  simulated_ = simulated;
  if (body_) {
    body_->body->SetEnabled(simulated);
    ++physics_->impl_->bodyVersion;
  }
}

Vec2 Rigidbody2D::position() const {
  return body_ ? FromB2(body_->body->GetPosition()) : transform().position().xy();
}

void Rigidbody2D::SetPosition(Vec2 position) {
  Transform& t = transform();
  t.SetPosition(Vec3(position, t.position().z));
  if (!body_) return;
  b2Body* b = body_->body;
  b->SetTransform(ToB2(position), b->GetAngle());
  // Both positions are read back instead of copied from the argument, so they match what the
  // transform and the body really hold after rounding.
  body_->syncedPosition = t.position().xy();
  body_->writtenPosition = b->GetPosition();
  // A teleport cancels a waiting MovePosition; otherwise its older target would stay set.
  body_->hasMoveTarget = false;
}

float Rigidbody2D::rotation() const {
  return body_ ? body_->body->GetAngle() * kRadToDeg : transform().rotation();
}

void Rigidbody2D::SetRotation(float degrees) {
  Transform& t = transform();
  t.SetRotation(degrees);
  if (!body_) return;
  b2Body* b = body_->body;
  b->SetTransform(b->GetPosition(), degrees * kDegToRad);
  body_->syncedRotation = t.rotation();
  body_->writtenAngle = b->GetAngle();
}

void Rigidbody2D::MovePosition(Vec2 position) {
  // Without a body no step can carry out the move, so it becomes a teleport of the object.
  if (!body_) {
    SetPosition(position);
    return;
  }
  body_->hasMoveTarget = true;
  body_->moveTarget = ToB2(position);
}

}  // namespace engine
