#pragma once
// The Effects system: advances particle bursts and keyframe animations in the Animate phase of
// the frame (after Update and the routines, before LateUpdate), next to the tweens.
//
//   engine.AddSystem<Effects>();   // once, with the standard systems (after Tweens)
//
// Effect components register themselves while they are enabled; without the system they log a
// warning once and stand still.

#include <cstdint>
#include <vector>

#include "engine/core/Random.h"
#include "engine/core/System.h"
#include "engine/core/Time.h"

namespace engine {

namespace detail {
// What the Effects system advances once per frame.
class Animated {
 public:
  virtual ~Animated() = default;
  virtual void Advance(const Time& time) = 0;
};
}  // namespace detail

class Effects : public EngineSystem {
 public:
  // seed: the random stream of particles, apart from the game's own so that decoration never
  // changes the game's random sequence; the same seed gives the same bursts.
  explicit Effects(std::uint64_t seed = 0xeffec75);

  void Animate(Engine& engine) override;
  void ComponentRemoved(Component& component) override;

  Random& random() { return random_; }
  std::size_t registeredCount() const;

  // Called by the effect components when they are enabled and disabled. Safe during Animate:
  // a component added then is first advanced in the next frame.
  void Register(detail::Animated* item);
  void Unregister(detail::Animated* item);

 private:
  std::vector<detail::Animated*> items_;
  bool animating_ = false;
  Random random_;
};

}  // namespace engine
