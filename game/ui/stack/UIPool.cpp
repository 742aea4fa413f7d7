/*
 * Hands out screen instances by template and takes them back for reuse. Spawn enters an instance
 * in its template's spawned list, and Despawn moves it to the waiting list or destroys it. The
 * instances_ map leads from an object back to the template whose list holds it. The lists are
 * keyed by template address, and each holds a shared pointer to its template so that the address
 * stays valid.
 */
#include "game/ui/stack/UIPool.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "game/ui/stack/UIBehaviour.h"

namespace ZynUI {

namespace {

template <class Fn>
void ForEach(engine::GameObject& instance, Fn&& fn) {
  for (const auto& c : instance.components()) {
    if (auto* b = dynamic_cast<IUIPoolBehaviour*>(c.get())) fn(*b);
  }
}

bool Usable(const engine::Ref<engine::GameObject>& ref) { return ref && !ref->isDestroying(); }

}  // namespace

engine::GameObject* UIPool::Spawn(const UITemplatePtr& prefab) {
  if (!prefab) {
    engine::Log::Error("UIPool: spawning a missing template");
    return nullptr;
  }
  UIPoolObjList& list = lists_[prefab.get()];
  list.prefab = prefab;
  engine::GameObject* instance = nullptr;
  // The longest-waiting instance goes first, and unusable ones are dropped on the way.
  while (!list._despawned.empty() && !instance) {
    engine::Ref<engine::GameObject> candidate = list._despawned.front();
    list._despawned.erase(list._despawned.begin());
    if (Usable(candidate)) {
      instance = candidate.get();
    } else {
      engine::Log::Error("生成物体:" + prefab->name() + "时出错，回收池中的一个实例为空，你是否手动的销毁了该物体");
    }
  }
  if (!instance) {
    instance = prefab->Instantiate(engine(), &gameObject());
    if (!instance) return nullptr;
  }
  // Entered before OnUISpawned runs, so a callback that despawns this instance finds it in the
  // map.
  list._spawned.push_back(instance);
  instances_[instance] = prefab.get();
  instance->SetActive(true);
  ForEach(*instance, [](IUIPoolBehaviour& b) { b.OnUISpawned(); });
  return instance;
}

void UIPool::Despawn(engine::GameObject* instance, bool destroy) {
  if (!instance) return;
  auto it = instances_.find(instance);
  if (it == instances_.end()) return;
  UIPoolObjList& list = lists_[it->second];
  // Removed before OnUIDespawn runs, so a nested Despawn of the same instance returns early.
  instances_.erase(it);
  std::erase_if(list._spawned,
                [instance](const engine::Ref<engine::GameObject>& r) { return r.get() == instance || !r; });
  if (!destroy) list._despawned.push_back(instance);
  ForEach(*instance, [](IUIPoolBehaviour& b) { b.OnUIDespawn(); });
  if (destroy) {
    engine().Destroy(instance);
  } else {
    instance->SetActive(false);
    instance->SetParent(&gameObject(), false);
  }
}

void UIPool::Clean(bool destroy) {
  if (destroy) {
    for (auto& [prefab, list] : lists_) {
      for (auto* group : {&list._spawned, &list._despawned}) {
        for (auto& ref : *group) {
          if (ref) engine().Destroy(ref.get());
        }
      }
    }
  }
  // Without destroy the objects live on, but a later Despawn of one is ignored because the map no
  // longer knows it.
  lists_.clear();
  instances_.clear();
}

std::size_t UIPool::SpawnedCount(const UITemplatePtr& prefab) const {
  auto it = lists_.find(prefab.get());
  return it == lists_.end() ? 0 : it->second._spawned.size();
}

std::size_t UIPool::DespawnedCount(const UITemplatePtr& prefab) const {
  auto it = lists_.find(prefab.get());
  return it == lists_.end() ? 0 : it->second._despawned.size();
}

}  // namespace ZynUI
