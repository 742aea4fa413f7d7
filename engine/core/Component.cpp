/*
 * Keeps a component's enabled state and skipped-hook bits, and refreshes the object's live hooks
 * after a change to either. The code reaches the engine through owner_, which is null until the
 * component belongs to an object.
 */
#include "engine/core/Component.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

namespace engine {

Transform& Component::transform() const { return owner_->transform(); }

Engine& Component::engine() const { return owner_->engine(); }

const std::string& Component::name() const { return owner_->name(); }

bool Component::isActiveAndEnabled() const { return enabled_ && owner_->activeInHierarchy(); }

void Component::SkipHook(std::uint8_t hook) {
  skippedHooks_ |= hook;
  owner_->RefreshLiveHooks();
}

void Component::ResumeUpdates() {
  if (!(skippedHooks_ & kHookUpdate)) return;
  skippedHooks_ = static_cast<std::uint8_t>(skippedHooks_ & ~kHookUpdate);
  owner_->RefreshLiveHooks();
}

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  owner_->RefreshLiveHooks();
  // A component enabled before its first frame starts in the next one.
  if (enabled && !started_) owner_->engine().NoteStartPending(*owner_);
  // On an inactive object only the flag changes; ActivateComponent calls OnEnable later.
  if (!owner_->activeInHierarchy() || !awoken_) return;
  if (enabled && !enabledCalled_) {
    // Set before the hook, so an OnEnable that disables its own component gets its OnDisable.
    enabledCalled_ = true;
    Engine::Guard(*this, "OnEnable", [this] { OnEnable(); });
  } else if (!enabled && enabledCalled_) {
    enabledCalled_ = false;
    Engine::Guard(*this, "OnDisable", [this] { OnDisable(); });
  }
}

RoutineId Component::StartRoutine(Routine routine) { return engine().routines().Start(*this, std::move(routine)); }

void Component::StopRoutine(RoutineId id) { engine().routines().Stop(id); }

void Component::StopAllRoutines() { engine().routines().StopAll(*this); }

}  // namespace engine
