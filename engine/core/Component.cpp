#include "engine/core/Component.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

namespace engine {

Transform& Component::transform() const { return owner_->transform(); }

Engine& Component::engine() const { return owner_->engine(); }

const std::string& Component::name() const { return owner_->name(); }

bool Component::isActiveAndEnabled() const { return enabled_ && owner_->activeInHierarchy(); }

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (!owner_->activeInHierarchy() || !awoken_) return;
  if (enabled && !enabledCalled_) {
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
