#pragma once
// ParticleBurst: a one-shot spray of small sprites (pops, sparks), optionally followed by a steady
// stream, drawn as a world drawable.
//
//   auto* burst = obj->AddComponent<ParticleBurst>();
//   burst->def.count = 10;
//   burst->def.startColor = ballColour;
//   burst->sortingOrder = ballOrder + 50;
//
// The burst goes off at the first Animate phase after the component is enabled, so a template can
// be placed (Instantiate at a position) before it fires. Particles live in world space by default:
// they stay where they were thrown when the object moves. With destroyWhenDone the object destroys
// itself once every particle has died and nothing more will be emitted.
//
// Cost: the particles live in one array sized once when the burst fires; nothing is allocated per
// particle or per frame after that.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "engine/effects/Effects.h"
#include "engine/render/SpriteRenderer.h"

namespace engine {

struct ParticleBurstDef {
  int count = 10;  // thrown at once when it fires
  float lifetimeMin = 0.35f;
  float lifetimeMax = 0.35f;
  float speedMin = 1.5f;  // world units per second
  float speedMax = 3.0f;
  float direction = 90;  // degrees, counter-clockwise from +x
  float spread = 360;    // full width of the cone of directions, degrees
  Vec2 gravity{0, 0};    // world units per second squared
  Color startColor = Color::White();
  Color endColor = Color::White().WithAlpha(0);
  float startSize = 0.15f;  // world units, times the object's scale
  float endSize = 0.05f;
  // The picture of a particle; else the named sprite from the Renderer; else a filled square.
  std::shared_ptr<Sprite> sprite;
  std::string spriteName;
  // A steady stream after the burst: particles per second, for emissionDuration seconds (< 0: until
  // Stop). 0 emits nothing more.
  float emissionRate = 0;
  float emissionDuration = 0;
  // Room for this many live particles (0: enough for the burst and the stream).
  int maxParticles = 0;
  bool localSpace = false;  // particles move with the object
  bool destroyWhenDone = true;
  bool unscaledTime = false;
  // 0: seeded from the Effects system's stream.
  std::uint64_t seed = 0;
};

class ParticleBurst : public Drawable, public detail::Animated {
 public:
  ParticleBurstDef def;

  ParticleBurst() = default;
  explicit ParticleBurst(ParticleBurstDef d) : def(std::move(d)) {}

  // Fires again at the next Animate phase (the live particles stay).
  void Play();
  // Ends the stream; with clear the live particles vanish too.
  void Stop(bool clear = false);
  struct Particle {
    Vec2 position;  // world space, or from the object with localSpace
    Vec2 velocity;
    float age = 0;
    float life = 1;
  };

  int aliveCount() const { return static_cast<int>(particles_.size()); }
  // The live particles, in no particular order; valid until the next frame.
  const std::vector<Particle>& particles() const { return particles_; }
  // Fired, nothing more to emit, and every particle has died.
  bool finished() const;

  void DrawWorld(Renderer& renderer) override;
  void Advance(const Time& time) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void Fire();
  void Emit(int n, Vec2 origin);
  Vec2 Origin() const;

  std::vector<Particle> particles_;
  Random rng_;
  bool seeded_ = false;
  bool firePending_ = true;
  bool fired_ = false;
  bool streaming_ = false;
  double streamTime_ = 0;
  double streamCarry_ = 0;
  bool destroyRequested_ = false;
  bool spriteResolved_ = false;
  bool warnedNoSystem_ = false;
};

}  // namespace engine
