#pragma once
// GameObject and Transform: named nodes of a scene with components and a parent/child hierarchy.
//
// Objects are created and owned by the Engine (Engine::CreateObject) and freed only by its
// end-of-frame sweep. Hold other objects through Ref<GameObject>; a raw pointer is for this call only.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {

class Component;
class Engine;
class GameObject;

namespace detail {

// component as a T, or nullptr: dynamic_cast, whose answer depends only on the component's own
// type, so it is worked out once per type and looked up after (lookups run many times a frame).
template <class T, class C>
T* ComponentAs(C* component) {
  if constexpr (std::is_base_of_v<C, T>) {
    const std::type_info* type = &typeid(*component);
    if (type == &typeid(T)) return static_cast<T*>(component);
    // A small table by the type's address in plain thread-local arrays (no guard on each use); a
    // type that lands on another's slot takes it over.
    constexpr std::size_t kSlots = 32;
    thread_local const std::type_info* known[kSlots];
    thread_local bool is[kSlots];
    const std::size_t slot = (reinterpret_cast<std::uintptr_t>(type) >> 4) % kSlots;
    if (known[slot] == type) return is[slot] ? static_cast<T*>(component) : nullptr;
    T* cast = dynamic_cast<T*>(component);
    known[slot] = type;
    is[slot] = cast != nullptr;
    return cast;
  } else {
    return dynamic_cast<T*>(component);
  }
}

}  // namespace detail

// Position (x, y, z), rotation about the view axis in degrees, and scale, relative to the parent.
class Transform {
 public:
  explicit Transform(GameObject& owner) : owner_(owner) {}

  GameObject& gameObject() const { return owner_; }
  Transform* parent() const;

  Vec3 localPosition() const { return localPosition_; }
  void SetLocalPosition(Vec3 p) {
    localPosition_ = p;
    Touch();
  }
  float localRotation() const { return localRotation_; }
  void SetLocalRotation(float degrees) {
    localRotation_ = degrees;
    Touch();
  }
  Vec3 localScale() const { return localScale_; }
  void SetLocalScale(Vec3 s) {
    localScale_ = s;
    Touch();
  }
  void SetLocalScale(float s) { SetLocalScale(Vec3{s, s, s}); }

  // Counts every change of any transform, parent or layer in the process: a reader that saw the same
  // count knows nothing moved since (the physics skips its transform sync then).
  static std::uint64_t ChangeCount() { return changes_; }
  // Internal: the system that mirrors a transform (the physics, for every transform its static
  // shapes hang from) hears of each change of it, with its own key; moving anything else leaves it
  // alone.
  class Watcher {
   public:
    virtual void TransformChanged(int key) = 0;

   protected:
    ~Watcher() = default;
  };
  void SetWatcher(Watcher* watcher, int key) {
    watcher_ = watcher;
    watchKey_ = key;
  }
  // ChangeCount() at the last change of this transform's local values, its object's parent or its
  // object's layer (0 before any): equal stamps mean none of those changed in between.
  std::uint64_t changeStamp() const { return stamp_; }

  // World space, through every parent.
  Vec3 position() const;
  void SetPosition(Vec3 world);
  float rotation() const;
  void SetRotation(float worldDegrees);
  Vec3 lossyScale() const;

  void Translate(Vec3 delta) { SetPosition(position() + delta); }
  // Local point of this transform to world space, and back.
  Vec3 TransformPoint(Vec3 local) const;
  Vec3 InverseTransformPoint(Vec3 world) const;

  std::size_t childCount() const;
  Transform* GetChild(std::size_t index) const;
  // A child by name or by path "A/B/C" below this transform; inactive children are found too.
  Transform* Find(std::string_view path) const;
  void SetParent(Transform* parent, bool worldPositionStays = true);

 private:
  friend class Engine;
  friend class GameObject;
  void Touch() {
    stamp_ = ++changes_;
    if (watcher_) watcher_->TransformChanged(watchKey_);
  }

  inline static std::uint64_t changes_ = 0;
  GameObject& owner_;
  Vec3 localPosition_{};
  float localRotation_ = 0;
  Vec3 localScale_{1, 1, 1};
  std::uint64_t stamp_ = 0;
  Watcher* watcher_ = nullptr;
  int watchKey_ = -1;
};

class GameObject final : public Trackable {
 public:
  GameObject(Engine& engine, std::string name);
  ~GameObject() override;

  Engine& engine() const { return engine_; }
  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void SetTag(std::string tag);
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }
  // Physics layer 0..31.
  int layer() const { return layer_; }
  void SetLayer(int layer);

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  // Runs OnEnable/OnDisable over the subtree; deactivating stops the subtree's routines.
  void SetActive(bool active);

  GameObject* parent() const { return parent_; }
  const std::vector<GameObject*>& children() const { return children_; }
  // Re-parents (nullptr makes it a root). With worldPositionStays the world placement is kept.
  void SetParent(GameObject* parent, bool worldPositionStays = true);
  // A descendant by name or path "A/B"; inactive ones are found too.
  GameObject* FindChild(std::string_view path) const;
  // Position among the parent's children (interface elements draw in this order); roots are 0.
  std::size_t siblingIndex() const;
  // Moves this object to the index among its siblings (clamped); last draws on top.
  void SetSiblingIndex(std::size_t index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();

  // Adds a component; Awake and OnEnable run before this returns when the object is active.
  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = owned.get();
    Attach(std::move(owned));
    return raw;
  }
  // The first component of type T (or derived from it), or nullptr.
  template <class T>
  T* GetComponent() const {
    for (const auto& c : components_) {
      if (auto* t = detail::ComponentAs<T>(c.get())) return t;
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_) {
      if (auto* t = detail::ComponentAs<T>(c.get())) out.push_back(t);
    }
    return out;
  }
  // Depth first, this object first; inactive objects only when asked.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (GameObject* child : children_) {
      if (T* t = child->GetComponentInChildren<T>(includeInactive)) return t;
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    CollectInChildren(out, includeInactive);
    return out;
  }
  template <class T>
  T* GetComponentInParent() const {
    for (const GameObject* o = this; o; o = o->parent_) {
      if (T* t = o->GetComponent<T>()) return t;
    }
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // Destroy was called on it (or a parent); it still exists until the end-of-frame sweep.
  bool isDestroying() const { return destroyPending_; }
  int sceneId() const { return sceneId_; }

 private:
  friend class Engine;
  friend class Transform;
  friend class Component;

  void Attach(std::unique_ptr<Component> component);
  void PropagateActive(bool parentActive);
  void SetSceneRecursive(int sceneId);
  template <class T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return;
    for (const auto& c : components_) {
      if (auto* t = detail::ComponentAs<T>(c.get())) out.push_back(t);
    }
    for (GameObject* child : children_) child->CollectInChildren(out, includeInactive);
  }

  Engine& engine_;
  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool destroyPending_ = false;
  bool freed_ = false;
  // Per-frame hooks some enabled component of this object may still have (Component::kHook* bits).
  std::uint8_t liveHooks_ = 0xFF;
  // Listed for the engine's next start phase.
  bool startCheck_ = false;
  // Listed for the engine's frame passes.
  bool inFrameList_ = false;
  // Creation order (the order of the engine's object list).
  std::uint64_t serial_ = 0;
  void RefreshLiveHooks();
  int sceneId_ = 0;
  GameObject* parent_ = nullptr;
  std::vector<GameObject*> children_;
  std::vector<std::unique_ptr<Component>> components_;
  Transform transform_{*this};
};

}  // namespace engine
