#pragma once
// Component: the base of every behaviour. The Engine calls its hooks in the frame order below.
//
// Frame order: input; fixed steps (FixedUpdate, physics step, contact hooks, routines waiting for a
// fixed step); Start of new components; Update; routines waiting for a frame or for time; tweens;
// LateUpdate; drawing; routines waiting for the end of the frame; deferred destruction; scene loads.
//
// Awake and OnEnable run at once when the component is added to an active object. Start runs just
// before its first Update, in a later update phase. A disabled component gets no Update, FixedUpdate
// or LateUpdate, but its routines go on; deactivating its object stops its routines.

#include <cstdint>
#include <string>

#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace engine {

class Engine;
class GameObject;
class Transform;
class Collider2D;
struct Collision2D;

class Component : public Trackable {
 public:
  Component() = default;
  ~Component() override = default;

  GameObject& gameObject() const { return *owner_; }
  Transform& transform() const;
  Engine& engine() const;

  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // Enabled and on an object that is active in the hierarchy.
  bool isActiveAndEnabled() const;

  // Calls Update again from this frame on (after StopUpdates); in a frame's update pass, this very
  // pass calls it when the component comes later in the frame order.
  void ResumeUpdates();

  // Starts a routine owned by this component (see Routine.h). Empty id when it ended at once.
  RoutineId StartRoutine(Routine routine);
  void StopRoutine(RoutineId id);
  void StopAllRoutines();

  // Convenience forwards to the object.
  template <class T>
  T* GetComponent() const;
  const std::string& name() const;

 protected:
  friend class Engine;
  friend class GameObject;

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  // The base hooks note that the component has none of its own, and the engine stops calling them;
  // an override must not call them.
  virtual void FixedUpdate() { SkipHook(kHookFixedUpdate); }
  virtual void Update() { SkipHook(kHookUpdate); }
  virtual void LateUpdate() { SkipHook(kHookLateUpdate); }
  // An Update with nothing to do says so: the engine stops calling it (a board of idle cells then
  // costs nothing per frame) until ResumeUpdates.
  void StopUpdates() { SkipHook(kHookUpdate); }
  virtual void OnDisable() {}
  virtual void OnDestroy() {}

 public:
  // Contact hooks, sent by the physics to the components of both objects after the step.
  virtual void OnTriggerEnter2D(Collider2D& /*other*/) {}
  virtual void OnTriggerStay2D(Collider2D& /*other*/) {}
  virtual void OnTriggerExit2D(Collider2D& /*other*/) {}
  virtual void OnCollisionEnter2D(const Collision2D& /*collision*/) {}
  virtual void OnCollisionStay2D(const Collision2D& /*collision*/) {}
  virtual void OnCollisionExit2D(const Collision2D& /*collision*/) {}
  // Application hooks, sent to every live component.
  virtual void OnApplicationPause(bool /*paused*/) {}
  virtual void OnApplicationFocus(bool /*focused*/) {}
  virtual void OnApplicationQuit() {}

 private:
  GameObject* owner_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enabledCalled_ = false;  // OnEnable ran and OnDisable has not yet
  bool destroyPending_ = false;

  // Per-frame hooks, as bits of skippedHooks_ and of GameObject::liveHooks_.
  static constexpr std::uint8_t kHookFixedUpdate = 1;
  static constexpr std::uint8_t kHookUpdate = 2;
  static constexpr std::uint8_t kHookLateUpdate = 4;
  static constexpr std::uint8_t kFrameHooks = kHookFixedUpdate | kHookUpdate | kHookLateUpdate;
  // Hooks this component does not override (found on their first call).
  std::uint8_t skippedHooks_ = 0;
  void SkipHook(std::uint8_t hook);
};

}  // namespace engine

#include "engine/core/GameObject.h"

namespace engine {
template <class T>
T* Component::GetComponent() const {
  return owner_->GetComponent<T>();
}
}  // namespace engine
