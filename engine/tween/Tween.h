#pragma once
// Tween handles: a weak handle to a running tween or sequence, with its options and controls.
//
//   tween::Move(ball, slot, 0.3f).SetEase(Ease::Linear).OnComplete([this] { newBall(); });
//
// The Tweens system (Tweens.h) owns every tween; a handle never keeps one alive. Once a tween has
// finished, been killed or lost its target, its handle reads inactive and every call on it does
// nothing, so keeping an old handle is always safe (also after the engine is gone).
//
// Options are meant to be set right after the tween is made, before its first step: a tween reads
// its start value when it starts (after its delay), so chained tweens on one object follow each other.

#include <functional>
#include <memory>
#include <string>

#include "engine/core/Math.h"
#include "engine/core/Routine.h"
#include "engine/tween/Ease.h"

namespace engine {

class Component;
class GameObject;

namespace detail {
struct TweenCore;
}

enum class LoopType {
  Restart,  // every loop plays from the start again
  Yoyo,     // odd loops play backwards
};

class Tween {
 public:
  Tween() = default;
  explicit Tween(const std::shared_ptr<detail::TweenCore>& core) : core_(core) {}

  // Not finished, not killed, and its targets still exist. A tween inside a sequence answers for
  // its outermost sequence.
  bool isActive() const;
  // Active, not paused and not complete.
  bool isPlaying() const;
  // Reached its end but kept alive by SetAutoKill(false).
  bool isComplete() const;
  // Seconds since it was made (delay included); for a tween inside a sequence, its position there.
  float elapsed() const;
  // Length of one loop, without the delay; a sequence's whole length.
  float duration() const;

  // Stops it where it is: no OnComplete; OnKill runs. With complete, it jumps to its end first.
  // Controls on a tween inside a sequence act on the outermost sequence.
  void Kill(bool complete = false);
  // Jumps to the end (the end of the current loop for infinite loops), runs the callbacks of a
  // sequence that it passes, then OnComplete, then (unless auto-kill is off) OnKill.
  void Complete();
  void Pause();
  void Play();
  // Back to the start values and plays again; also revives a complete tween kept by SetAutoKill(false).
  void Restart();

  // Options; each returns the handle for chaining. On an inactive handle they do nothing.
  // Default ease: OutQuad.
  Tween& SetEase(Ease ease);
  // Seconds before it starts, once (not before every loop).
  Tween& SetDelay(float seconds);
  // count > 0 loops, -1 loops forever (refused inside a sequence, where it plays once).
  Tween& SetLoops(int count, LoopType type = LoopType::Restart);
  // The end value is an offset from the start value.
  Tween& SetRelative(bool relative = true);
  // true: runs on unscaled time (menus while the game is paused); false: scaled time (default).
  Tween& SetUpdate(bool unscaledTime);
  // false: stays alive, complete, when it ends (so it can be restarted); default true.
  Tween& SetAutoKill(bool autoKill);
  // A name for KillById.
  Tween& SetId(std::string id);
  // The tween dies (silently, OnKill runs) when the object or component is freed. The builders
  // link their target already; link generic To() tweens to the component that owns the setter.
  Tween& SetLink(GameObject& object);
  Tween& SetLink(Component& component);
  // Plays from the given value to the current one, and shows the given value at once.
  Tween& From();
  // Plays from this value to the end value, and shows it at once. A float sets every channel
  // (uniform scale, alpha, a coordinate).
  Tween& From(float value);
  Tween& From(Vec3 value);
  Tween& From(Color value);

  // Callbacks run in the Animate phase (or inside Complete/Kill). They may make, kill or complete
  // tweens, this one included; what they throw is logged.
  Tween& OnStart(std::function<void()> fn);     // when it starts, after its delay
  Tween& OnUpdate(std::function<void()> fn);    // after every step that changed its value
  Tween& OnComplete(std::function<void()> fn);  // once, when it reaches its end
  Tween& OnKill(std::function<void()> fn);      // once, when it goes: finished, killed or target gone

  bool operator==(const Tween& other) const;

 protected:
  friend class Sequence;
  std::shared_ptr<detail::TweenCore> Lock() const { return core_.lock(); }

 private:
  std::weak_ptr<detail::TweenCore> core_;
};

// A timeline of tweens and callbacks, itself a tween (kill, complete, loops, delay, callbacks).
// A sequence is built before it starts playing; a tween put into it is owned by it from then on
// (it must not have started and must not be in another sequence). A sequence dies with any of the
// targets of its tweens.
class Sequence : public Tween {
 public:
  Sequence() = default;
  explicit Sequence(const std::shared_ptr<detail::TweenCore>& core) : Tween(core) {}

  // Adds the tween at the current end of the sequence.
  Sequence& Append(const Tween& tween);
  // Adds the tween at the start time of the last tween, interval or callback added.
  Sequence& Join(const Tween& tween);
  // Adds the tween at the given time from the start of the sequence.
  Sequence& Insert(float atSeconds, const Tween& tween);
  Sequence& AppendInterval(float seconds);
  // Shifts everything added so far later by seconds.
  Sequence& PrependInterval(float seconds);
  Sequence& AppendCallback(std::function<void()> fn);
  Sequence& InsertCallback(float atSeconds, std::function<void()> fn);
};

// Awaitable for routines: resumes in the first update phase after the tween is no longer active
// or is complete (so also when it is killed or its target dies). An inactive handle resumes in
// the next update phase.
inline detail::WaitAwaiter WaitForCompletion(const Tween& tween) {
  return Until([tween] { return !tween.isActive() || tween.isComplete(); });
}

}  // namespace engine
