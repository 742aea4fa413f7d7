#pragma once
// The Tweens system and the tween builders.
//
//   engine.AddSystem<Tweens>();                       // once, with the standard systems
//   tween::Move(ball, slot, 0.3f).SetEase(Ease::Linear).OnComplete([this] { newBall(); });
//   tween::Scale(star, 1.0f, 0.3f).From(1.5f);
//   Sequence s = tween::MakeSequence(engine());
//   s.Append(tween::Fade(sprite, 1, 0.25f)).AppendCallback(onFadeOut).Append(tween::Fade(sprite, 0, 0.25f));
//
// Tweens advance in the Animate phase of the frame (after Update and the routines, before
// LateUpdate), on scaled time unless SetUpdate(true). A tween made before that phase takes its
// first step in the same frame; one made during it (in a callback) starts with the next frame.
// A tween dies with its target: once the object or component it changes has been freed, it is
// killed silently at its next step (no OnComplete; OnKill runs).
//
// The builders find the Tweens system through the target's engine; without one they log an error
// and return an inactive handle.

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "engine/core/System.h"
#include "engine/tween/Tween.h"

namespace engine {

class Component;
class Engine;
class GameObject;
class SpriteRenderer;
class WorldText;

class Tweens : public EngineSystem {
 public:
  // seed: the random stream of shakes, apart from the game's own so effects never change it.
  explicit Tweens(std::uint64_t seed = 0x7ee45);
  // Drops every tween without running its callbacks.
  ~Tweens() override;
  Tweens(const Tweens&) = delete;
  Tweens& operator=(const Tweens&) = delete;

  void Animate(Engine& engine) override;

  // Kill every tween (and sequence) that changes this object, or this component, or has this id.
  // Returns how many were killed. With complete, each jumps to its end first (OnComplete runs).
  int KillAll(const GameObject& target, bool complete = false);
  int KillAll(const Component& target, bool complete = false);
  int KillById(std::string_view id, bool complete = false);
  // Top-level tweens and sequences that are still active.
  std::size_t activeCount() const;
  Random& random() { return random_; }

  // Takes a new tween and returns its handle. Used by the builders below.
  Tween Add(std::shared_ptr<detail::TweenCore> core);
  Sequence AddSequence();

 private:
  template <class Match>
  int KillMatching(Match match, bool complete);

  std::vector<std::shared_ptr<detail::TweenCore>> active_;
  // Made while the tweens are being stepped; they join active_ after the step.
  std::vector<std::shared_ptr<detail::TweenCore>> pending_;
  bool animating_ = false;
  Random random_;
};

// Builders. Positions and rotations in world space unless named Local; scale is the local scale;
// rotations are degrees about the view axis, interpolated as numbers (0 to 720 turns twice).
namespace tween {

Tween Move(GameObject& target, Vec3 to, float duration);
Tween MoveX(GameObject& target, float to, float duration);
Tween MoveY(GameObject& target, float to, float duration);
Tween LocalMove(GameObject& target, Vec3 to, float duration);
Tween LocalMoveX(GameObject& target, float to, float duration);
Tween LocalMoveY(GameObject& target, float to, float duration);
Tween Scale(GameObject& target, float to, float duration);
Tween Scale(GameObject& target, Vec3 to, float duration);
Tween Rotate(GameObject& target, float toDegrees, float duration);
Tween LocalRotate(GameObject& target, float toDegrees, float duration);
// Alpha of the colour (for text, of the colour and the outline together).
Tween Fade(SpriteRenderer& target, float toAlpha, float duration);
Tween Fade(WorldText& target, float toAlpha, float duration);
Tween Tint(SpriteRenderer& target, Color to, float duration);
Tween Tint(WorldText& target, Color to, float duration);

// Swings the local scale (or local position) by punch and back, in vibrato swings that shrink
// (elasticity 0..1: how far the swings go to the other side). Ends exactly where it started.
Tween PunchScale(GameObject& target, Vec3 punch, float duration, int vibrato = 10, float elasticity = 1);
Tween PunchPosition(GameObject& target, Vec3 punch, float duration, int vibrato = 10, float elasticity = 1);
// Random offsets up to strength in x and y, fading out; ends where it started.
Tween ShakeScale(GameObject& target, float strength, float duration, int vibrato = 10);
Tween ShakePosition(GameObject& target, float strength, float duration, int vibrato = 10);

// Any value through a getter and a setter, e.g. an image's alpha:
//   tween::To(engine(), [img] { return img->alpha(); }, [img](float a) { img->SetAlpha(a); }, 0, 0.5f)
//       .SetLink(*img);
// Unlinked, it runs to its end whatever happens to what the setter touches: link it.
Tween To(Engine& engine, std::function<float()> getter, std::function<void(float)> setter, float to, float duration);
Tween To(Engine& engine, std::function<Vec3()> getter, std::function<void(Vec3)> setter, Vec3 to, float duration);
Tween To(Engine& engine, std::function<Color()> getter, std::function<void(Color)> setter, Color to, float duration);

Sequence MakeSequence(Engine& engine);

// Forwarders to the Tweens system of the target's engine; 0 without one.
int KillAll(const GameObject& target, bool complete = false);
int KillAll(const Component& target, bool complete = false);

}  // namespace tween
}  // namespace engine
