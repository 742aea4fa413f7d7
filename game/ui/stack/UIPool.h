#pragma once
// Pools of screen instances per template. A despawned instance waits inactive under the pool's own
// object and is handed out again by the next Spawn of its template.

#include <map>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "game/ui/stack/UITemplate.h"

namespace ZynUI {

struct UIPoolObjList {
  UITemplatePtr prefab;
  std::vector<engine::Ref<engine::GameObject>> _spawned;
  std::vector<engine::Ref<engine::GameObject>> _despawned;
};

class UIPool : public engine::Component {
 public:
  // An instance of the template, active, with OnUISpawned called on its pool behaviours: the first
  // pooled one (a pooled instance destroyed from outside is skipped and logged), else a new one built
  // under this object. nullptr for a null template or one that cannot be built.
  engine::GameObject* Spawn(const UITemplatePtr& prefab);
  // Takes an instance back: OnUIDespawn, then destroyed (destroy) or deactivated and moved back under
  // this object for reuse. Ignored for null or for an instance that did not come from this pool.
  void Despawn(engine::GameObject* instance, bool destroy);
  // Forgets every instance (destroying them all first with destroy).
  void Clean(bool destroy);

  // Counts for one template (tests, diagnostics).
  std::size_t SpawnedCount(const UITemplatePtr& prefab) const;
  std::size_t DespawnedCount(const UITemplatePtr& prefab) const;

 private:
  std::map<const UITemplate*, UIPoolObjList> lists_;
  std::map<const engine::GameObject*, const UITemplate*> instances_;
};

}  // namespace ZynUI
