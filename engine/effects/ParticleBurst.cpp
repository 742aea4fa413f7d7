/*
 * Simulates and draws a burst of particles with an optional stream after it. Play only raises a
 * flag; the next Advance moves the live particles, then fires or streams, and last checks whether
 * the object can be destroyed. Fire reserves the array and Emit stops at its capacity, so emitting
 * never reallocates. DrawWorld reads the same array and works out size and colour from each
 * particle's age.
 */
#include "engine/effects/ParticleBurst.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/render/Renderer.h"

namespace engine {

void ParticleBurst::OnEnable() {
  Drawable::OnEnable();
  if (Effects* fx = engine().GetSystem<Effects>()) {
    fx->Register(this);
  } else if (!warnedNoSystem_) {
    warnedNoSystem_ = true;
    Log::Warning("ParticleBurst on \"" + gameObject().name() + "\": no Effects system, it will not play");
  }
}

void ParticleBurst::OnDisable() {
  Drawable::OnDisable();
  if (Effects* fx = engine().GetSystem<Effects>()) fx->Unregister(this);
}

void ParticleBurst::Play() { firePending_ = true; }

void ParticleBurst::Stop(bool clear) {
  streaming_ = false;
  firePending_ = false;
  fired_ = true;  // a stopped burst counts as played, so destroyWhenDone can clean up
  if (clear) particles_.clear();
}

bool ParticleBurst::finished() const { return fired_ && !firePending_ && !streaming_ && particles_.empty(); }

Vec2 ParticleBurst::Origin() const { return transform().position().xy(); }

void ParticleBurst::Fire() {
  firePending_ = false;
  fired_ = true;
  // Seeded on the first firing only, so a second Play continues the random sequence instead of
  // repeating the burst.
  if (!seeded_) {
    seeded_ = true;
    std::uint64_t seed = def.seed;
    if (seed == 0) {
      Effects* fx = engine().GetSystem<Effects>();
      seed = fx ? (static_cast<std::uint64_t>(fx->random().NextU32()) << 32 | fx->random().NextU32()) : 1;
    }
    rng_.Seed(seed);
  }
  std::size_t capacity = static_cast<std::size_t>(std::max(0, def.maxParticles));
  if (capacity == 0) {
    // The stream needs room for its rate times the shorter of its duration and the longest life,
    // plus one for rounding. Count 10, rate 20, lifetime 0.5 and an endless stream give 10 + 10 +
    // 1 = 21.
    float streamSpan = def.emissionDuration < 0 ? def.lifetimeMax : std::min(def.emissionDuration, def.lifetimeMax);
    double stream = def.emissionRate > 0 ? std::ceil(def.emissionRate * std::max(0.0f, streamSpan)) + 1 : 0;
    capacity = static_cast<std::size_t>(std::max(0, def.count)) + static_cast<std::size_t>(stream);
  }
  // Sized once; a second Play keeps the array (and its live particles).
  if (particles_.capacity() < capacity) particles_.reserve(capacity);
  Emit(def.count, def.localSpace ? Vec2{} : Origin());
  streaming_ = def.emissionRate > 0 && def.emissionDuration != 0;
  streamTime_ = 0;
  streamCarry_ = 0;
}

void ParticleBurst::Emit(int n, Vec2 origin) {
  for (int i = 0; i < n && particles_.size() < particles_.capacity(); ++i) {
    Particle p;
    // Half the spread lies on each side: direction 90 with spread 40 gives 70 to 110 degrees.
    float angle = def.direction + rng_.Range(-def.spread / 2, def.spread / 2);
    float speed = rng_.Range(std::min(def.speedMin, def.speedMax), std::max(def.speedMin, def.speedMax));
    p.position = origin;
    p.velocity = Rotate({speed, 0}, angle);
    // Bounds may be given in either order, and the minimum life keeps age / life in DrawWorld from
    // dividing by zero.
    p.life = std::max(
        1e-3f, rng_.Range(std::min(def.lifetimeMin, def.lifetimeMax), std::max(def.lifetimeMin, def.lifetimeMax)));
    particles_.push_back(p);
  }
}

void ParticleBurst::Advance(const Time& time) {
  const float dt = def.unscaledTime ? time.unscaledDeltaTime : time.deltaTime;
  // Particles thrown in this frame start moving in the next, so each lives its full lifetime.
  for (std::size_t i = 0; i < particles_.size();) {
    Particle& p = particles_[i];
    p.age += dt;
    if (p.age >= p.life) {
      // The last particle fills the gap and is then checked at the same index, so i must not move
      // on here.
      p = particles_.back();
      particles_.pop_back();
      continue;
    }
    p.velocity += def.gravity * dt;
    p.position += p.velocity * dt;
    ++i;
  }
  if (firePending_) {
    Fire();
  } else if (streaming_) {
    streamTime_ += dt;
    // The fraction is carried over: rate 20 at 0.02 s gives 0.4, 0.8, then 1.2, which emits one
    // and keeps 0.2.
    double due = def.emissionRate * dt + streamCarry_;
    int n = static_cast<int>(std::floor(due));
    streamCarry_ = due - n;
    Emit(n, def.localSpace ? Vec2{} : Origin());
    // Tested after Emit, so the frame that crosses the end still emits for its whole time step.
    if (def.emissionDuration >= 0 && streamTime_ >= def.emissionDuration) streaming_ = false;
  }
  if (def.destroyWhenDone && finished() && !destroyRequested_) {
    // Keeps a later Advance from asking for destruction again.
    destroyRequested_ = true;
    engine().Destroy(&gameObject());
  }
}

void ParticleBurst::DrawWorld(Renderer& renderer) {
  if (particles_.empty()) return;
  if (!def.sprite && !def.spriteName.empty() && !spriteResolved_) {
    // Set before the lookup, so a missing sprite is not searched for in every frame.
    spriteResolved_ = true;
    def.sprite = renderer.GetSprite(def.spriteName);
  }
  const Transform& t = transform();
  const Vec3 at = t.position();
  // World-space particles got the object's position when emitted; local ones get its current
  // position here, without its rotation.
  const Vec2 base = def.localSpace ? at.xy() : Vec2{};
  const float ppu = renderer.pixelsPerWorldUnit() * std::abs(t.lossyScale().y);
  const Sprite* sprite = def.sprite.get();
  // Size sets the height and the width follows the picture: a 32 by 16 sprite is drawn twice as
  // wide as high.
  const float aspect = sprite && sprite->h > 0 ? static_cast<float>(sprite->w) / static_cast<float>(sprite->h) : 1;
  for (const Particle& p : particles_) {
    float k = p.age / p.life;
    float size = (def.startSize + (def.endSize - def.startSize) * k) * ppu;
    if (size <= 0) continue;
    Color color = Color::Lerp(def.startColor, def.endColor, k);
    Vec2 px = renderer.WorldToPixel({base + p.position, at.z});
    Rect dst{px.x - size * aspect / 2, px.y - size / 2, size * aspect, size};
    if (sprite) {
      renderer.DrawSprite(*sprite, dst, color);
    } else {
      renderer.FillRect(dst, color);
    }
  }
}

}  // namespace engine
