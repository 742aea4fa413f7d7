#pragma once
// Rigidbody2D: makes its object (and the colliders on it and its children) move under the physics.
//
// The body lives while the component is enabled and its object active; removing or disabling the
// component removes the body, and the colliders become static again. The physics writes the body's
// place to the object's transform after each step; moving the transform from outside teleports the
// body at the next step or query. Units: world units, seconds, degrees.

#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class Physics2D;

namespace detail {
struct BodyBinding;
}

// A static object has no Rigidbody2D at all.
enum class RigidbodyType2D { Dynamic, Kinematic };

enum class ForceMode2D {
  // Acts during the next step only: velocity changes by force * step / mass.
  Force,
  // Changes velocity by impulse / mass at once.
  Impulse,
};

class Rigidbody2D final : public Component {
 public:
  Rigidbody2D();
  ~Rigidbody2D() override;

  // Kinematic bodies move only by their velocity and touch dynamic bodies only.
  RigidbodyType2D bodyType() const { return type_; }
  void SetBodyType(RigidbodyType2D type);
  bool isKinematic() const { return type_ == RigidbodyType2D::Kinematic; }
  void SetKinematic(bool kinematic) { SetBodyType(kinematic ? RigidbodyType2D::Kinematic : RigidbodyType2D::Dynamic); }

  // Multiplies the world's gravity for this body; 0 means no gravity.
  float gravityScale() const { return gravityScale_; }
  void SetGravityScale(float scale);

  Vec2 velocity() const;
  void SetVelocity(Vec2 velocity);
  // Degrees per second, counter-clockwise. Ignored while rotation is frozen.
  float angularVelocity() const;
  void SetAngularVelocity(float degreesPerSecond);

  // The body's mass, independent of its colliders' sizes (default 1). Values <= 0 are refused.
  float mass() const { return mass_; }
  void SetMass(float mass);

  // Dynamic bodies only; ignored while the body does not exist or is kinematic.
  void AddForce(Vec2 force, ForceMode2D mode = ForceMode2D::Force);

  // Keeps the body upright: contacts and angular velocity never turn it.
  bool freezeRotation() const { return freezeRotation_; }
  void SetFreezeRotation(bool freeze);

  // Continuous collision against dynamic bodies too (every body has it against static ones), so a
  // fast ball never passes through another body.
  bool isBullet() const { return bullet_; }
  void SetBullet(bool bullet);

  // A body that is not simulated keeps its state but takes part in nothing (no contact, no query).
  bool simulated() const { return simulated_; }
  void SetSimulated(bool simulated);

  // The body's origin in world space (its object's position).
  Vec2 position() const;
  // Teleports the body and its object now.
  void SetPosition(Vec2 position);
  // World rotation in degrees.
  float rotation() const;
  void SetRotation(float degrees);
  // Moves the body to the point during the next step, as if by velocity (contacts on the way count).
  void MovePosition(Vec2 position);

  // True while the physics holds a body for this component.
  bool hasBody() const { return body_ != nullptr; }

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class Physics2D;

  RigidbodyType2D type_ = RigidbodyType2D::Dynamic;
  float gravityScale_ = 1;
  float mass_ = 1;
  bool freezeRotation_ = false;
  bool bullet_ = false;
  bool simulated_ = true;
  // Kept while there is no body, so a re-created body goes on where it stopped.
  Vec2 velocity_{};
  float angularVelocity_ = 0;
  Physics2D* physics_ = nullptr;
  std::unique_ptr<detail::BodyBinding> body_;
};

}  // namespace engine
