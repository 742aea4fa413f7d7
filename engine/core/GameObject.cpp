/*
 * Implements the scene tree and the placement of its objects. Each Transform stores only values
 * relative to its parent, so world position, rotation and scale are worked out on demand by
 * walking up the parents, and nothing needs updating below a moved object. Changes of placement,
 * parent or layer end in Touch, which stamps the transform and tells its watcher. Activity flows
 * the other way: PropagateActive pushes it down the subtree and asks the Engine to switch
 * components on or off.
 */
#include "engine/core/GameObject.h"

#include <algorithm>
#include <cassert>

#include "engine/core/Component.h"
#include "engine/core/Engine.h"

namespace engine {
namespace {

// Empty segments are dropped, so "/A//B/" gives "A" and "B". The parts are views into path and
// last only as long as its text.
std::vector<std::string_view> SplitPath(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) slash = path.size();
    if (slash > start) parts.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  return parts;
}

}  // namespace

// Transform ------------------------------------------------------------------------------------------

Transform* Transform::parent() const {
  GameObject* p = owner_.parent();
  return p ? &p->transform() : nullptr;
}

// Scale, then rotate, then translate, one level at a time up to the root. Unrotated at x = 10 with
// scale 2, local x = 1 becomes 12 in the parent's space.
Vec3 Transform::TransformPoint(Vec3 local) const {
  Vec2 scaled{local.x * localScale_.x, local.y * localScale_.y};
  Vec2 turned = Rotate(scaled, localRotation_);
  Vec3 inParent{turned.x + localPosition_.x, turned.y + localPosition_.y, local.z * localScale_.z + localPosition_.z};
  Transform* p = parent();
  return p ? p->TransformPoint(inParent) : inParent;
}

// Undoes TransformPoint in reverse: outermost parent first, then position, rotation and scale at
// this level. An axis with zero scale can't be inverted and yields 0 instead of infinity.
Vec3 Transform::InverseTransformPoint(Vec3 world) const {
  Transform* p = parent();
  Vec3 inParent = p ? p->InverseTransformPoint(world) : world;
  Vec3 d = inParent - localPosition_;
  Vec2 turned = Rotate(d.xy(), -localRotation_);
  auto safeDiv = [](float a, float b) { return b == 0 ? 0.0f : a / b; };
  return {safeDiv(turned.x, localScale_.x), safeDiv(turned.y, localScale_.y), safeDiv(d.z, localScale_.z)};
}

Vec3 Transform::position() const {
  Transform* p = parent();
  return p ? p->TransformPoint(localPosition_) : localPosition_;
}

void Transform::SetPosition(Vec3 world) {
  Transform* p = parent();
  localPosition_ = p ? p->InverseTransformPoint(world) : world;
  Touch();
}

// A plain sum of degrees, not wrapped: 350 under a parent at 20 reads 370.
float Transform::rotation() const {
  Transform* p = parent();
  return localRotation_ + (p ? p->rotation() : 0.0f);
}

void Transform::SetRotation(float worldDegrees) {
  Transform* p = parent();
  localRotation_ = worldDegrees - (p ? p->rotation() : 0.0f);
  Touch();
}

Vec3 Transform::lossyScale() const {
  Transform* p = parent();
  if (!p) return localScale_;
  Vec3 ps = p->lossyScale();
  return {localScale_.x * ps.x, localScale_.y * ps.y, localScale_.z * ps.z};
}

std::size_t Transform::childCount() const { return owner_.children().size(); }

Transform* Transform::GetChild(std::size_t index) const {
  const auto& children = owner_.children();
  return index < children.size() ? &children[index]->transform() : nullptr;
}

Transform* Transform::Find(std::string_view path) const {
  GameObject* found = owner_.FindChild(path);
  return found ? &found->transform() : nullptr;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  owner_.SetParent(parent ? &parent->gameObject() : nullptr, worldPositionStays);
}

// GameObject -----------------------------------------------------------------------------------------

GameObject::GameObject(Engine& engine, std::string name) : engine_(engine), name_(std::move(name)) {}

GameObject::~GameObject() = default;

void GameObject::SetTag(std::string tag) {
  if (tag == tag_) return;
  // Must run before tag_ changes, so the engine still sees the old tag on the object beside the
  // new one.
  engine_.Retag(*this, tag);
  tag_ = std::move(tag);
}

void GameObject::SetLayer(int layer) {
  assert(layer >= 0 && layer < 32);
  // With asserts compiled out, a bad layer is clamped: 40 becomes 31.
  layer_ = std::clamp(layer, 0, 31);
  transform_.Touch();
}

void GameObject::RefreshLiveHooks() {
  std::uint8_t live = 0;
  for (const auto& c : components_) {
    if (c->enabled_) live |= static_cast<std::uint8_t>(~c->skippedHooks_);
  }
  // Read before the overwrite below, because the engine is told of lost frame hooks only when
  // there were some.
  const bool had = liveHooks_ & Component::kFrameHooks;
  liveHooks_ = live;
  if (live & Component::kFrameHooks) {
    engine_.NoteFrameHooks(*this);
  } else if (had) {
    engine_.NoteFrameHooksGone();
  }
}

void GameObject::Attach(std::unique_ptr<Component> component) {
  Component& c = *component;
  c.owner_ = this;
  // Assume every hook is in use until RefreshLiveHooks narrows the mask.
  liveHooks_ = 0xFF;
  engine_.NoteFrameHooks(*this);
  components_.push_back(std::move(component));
  engine_.ComponentAttached(c);
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active || freed_) return;
  activeSelf_ = active;
  // Under an inactive parent only activeSelf_ changes; the call then returns early without running
  // hooks. A root counts as having an active parent.
  PropagateActive(parent_ ? parent_->activeInHierarchy_ : true);
}

void GameObject::PropagateActive(bool parentActive) {
  bool now = parentActive && activeSelf_;
  // No change here means none below either, so the whole subtree is skipped.
  if (now == activeInHierarchy_) return;
  activeInHierarchy_ = now;
  if (!now) {
    engine_.NoteFrameHooksGone();
  } else if (liveHooks_ & Component::kFrameHooks) {
    engine_.NoteFrameHooks(*this);
  }
  // Index loops: a hook may add components or children.
  for (std::size_t i = 0; i < components_.size(); ++i) {
    Component& c = *components_[i];
    if (now) {
      engine_.ActivateComponent(c);
    } else {
      engine_.DeactivateComponent(c);
    }
  }
  // Copied because hooks may re-parent children during the loop; those that moved away are
  // skipped. The current flag is passed on, since a hook may have changed it.
  std::vector<GameObject*> kids = children_;
  for (GameObject* child : kids) {
    if (child->parent_ == this) child->PropagateActive(activeInHierarchy_);
  }
}

void GameObject::SetSceneRecursive(int sceneId) {
  sceneId_ = sceneId;
  for (GameObject* child : children_) child->SetSceneRecursive(sceneId);
}

void GameObject::SetParent(GameObject* parent, bool worldPositionStays) {
  if (parent == parent_ || parent == this || freed_) return;
  for (GameObject* p = parent; p; p = p->parent_) {
    if (p == this) {
      assert(false && "SetParent would make a cycle");
      return;
    }
  }
  // World values are read while the old parent is still linked, as they are computed through it.
  Vec3 worldPos = transform_.position();
  float worldRot = transform_.rotation();
  Vec3 worldScale = transform_.lossyScale();

  if (parent_) std::erase(parent_->children_, this);
  parent_ = parent;
  transform_.Touch();
  // Marked for destruction with its old parent: now it may be a root of its own.
  if (destroyPending_) engine_.NoteDestroyRoot(*this);
  if (parent_) {
    parent_->children_.push_back(this);
    SetSceneRecursive(parent_->sceneId_);
  }

  if (worldPositionStays) {
    transform_.SetPosition(worldPos);
    transform_.SetRotation(worldRot);
    Vec3 ps = parent_ ? parent_->transform_.lossyScale() : Vec3::One();
    // World scale 6 under a parent of scale 2 becomes local 3. A zero parent scale keeps the world
    // figure.
    auto div = [](float a, float b) { return b == 0 ? a : a / b; };
    transform_.SetLocalScale(Vec3{div(worldScale.x, ps.x), div(worldScale.y, ps.y), div(worldScale.z, ps.z)});
  }
  // Comes last, so hooks that run here see the final parent and placement.
  PropagateActive(parent_ ? parent_->activeInHierarchy_ : true);
}

std::size_t GameObject::siblingIndex() const {
  if (!parent_) return 0;
  auto it = std::find(parent_->children_.begin(), parent_->children_.end(), this);
  return static_cast<std::size_t>(it - parent_->children_.begin());
}

void GameObject::SetSiblingIndex(std::size_t index) {
  if (!parent_) return;
  auto& kids = parent_->children_;
  // Removed first, so the index counts the remaining siblings: moving A to 1 in A, B, C gives B,
  // A, C.
  std::erase(kids, this);
  index = std::min(index, kids.size());
  kids.insert(kids.begin() + static_cast<std::ptrdiff_t>(index), this);
}

void GameObject::SetAsLastSibling() {
  if (parent_) SetSiblingIndex(parent_->children_.size());
}

// Takes the first match at each level and never backtracks: with two children "A", "A/B" searches
// only the first. A path without names gives nullptr.
GameObject* GameObject::FindChild(std::string_view path) const {
  const GameObject* at = this;
  for (std::string_view part : SplitPath(path)) {
    const GameObject* next = nullptr;
    for (GameObject* child : at->children_) {
      if (!child->freed_ && child->name_ == part) {
        next = child;
        break;
      }
    }
    if (!next) return nullptr;
    at = next;
  }
  return at == this ? nullptr : const_cast<GameObject*>(at);
}

}  // namespace engine
