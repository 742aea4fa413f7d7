/*
 * Owns the objects and drives them through frames: Step runs hooks, systems and routines in a
 * fixed order, then sweeps what was destroyed and loads scenes. Destroy only marks, Sweep runs the
 * closing hooks and frees, and CompactObjects deletes the memory later still, so plain pointers in
 * the work lists stay readable during a sweep. Serials grow with each new object, and the tag,
 * start and frame lists are sorted by them. Flags such as startCheck_, inFrameList_ and
 * enabledCalled_ keep an object or component from being listed or called twice.
 */
#include "engine/core/Engine.h"

#include <algorithm>
#include <cassert>

namespace engine {
namespace {

// Cuts at each slash and drops empty pieces, so "/A//B" gives "A" and "B", and "/" gives none. The
// views point into path and are good only while its characters live.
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

Engine::Engine(EngineDef def) : def_(def), random_(def.seed) {
  time_.fixedDeltaTime = def.fixedDeltaTime;
}

Engine::~Engine() {
  // Objects go first, with their hooks, while every system they may call still exists.
  DestroyAll(true);
  while (!systems_.empty()) systems_.pop_back();
  systemIndex_.clear();
}

// Objects --------------------------------------------------------------------------------------------

GameObject* Engine::CreateObject(std::string name, GameObject* parent) {
  objects_.push_back(std::make_unique<GameObject>(*this, std::move(name)));
  GameObject* object = objects_.back().get();
  object->serial_ = nextSerial_++;
  object->sceneId_ = activeSceneId_;
  if (parent) object->SetParent(parent, false);
  return object;
}

// Marks the whole subtree so that Sweep can tell a root from the rest: a marked object whose
// parent is also marked goes with that parent.
void Engine::MarkTree(GameObject& object) {
  object.destroyPending_ = true;
  for (GameObject* child : object.children_) MarkTree(*child);
}

void Engine::Destroy(GameObject* object, float delay) {
  if (!object || object->freed_) return;
  if (delay > 0) {
    timedDestroys_.push_back({object, nullptr, time_.time + delay});
    return;
  }
  MarkTree(*object);
  destroyRoots_.push_back(object);
  anyDestroyPending_ = true;
}

void Engine::Destroy(Component* component, float delay) {
  if (!component) return;
  if (delay > 0) {
    timedDestroys_.push_back({nullptr, component, time_.time + delay});
    return;
  }
  if (component->destroyPending_) return;
  component->destroyPending_ = true;
  pendingComponentDestroys_.push_back(component);
  anyDestroyPending_ = true;
}

void Engine::DontDestroyOnLoad(GameObject* object) {
  if (!object) return;
  if (object->parent_) {
    Log::Warning("DontDestroyOnLoad only works for root objects: \"" + object->name() + "\"");
    return;
  }
  object->SetSceneRecursive(kPersistentScene);
}

// Compares from the last part upwards. For "A/B" the leaf must be B and its parent A; a chain that
// ends too soon leaves a null and fails. Ancestors above the first part are not looked at.
bool Engine::PathMatches(const GameObject& leaf, const std::vector<std::string_view>& parts) const {
  const GameObject* at = &leaf;
  for (std::size_t i = parts.size(); i-- > 0;) {
    if (!at || at->name_ != parts[i]) return false;
    if (i > 0) at = at->parent_;
  }
  return true;
}

GameObject* Engine::Find(std::string_view nameOrPath) const {
  bool rooted = !nameOrPath.empty() && nameOrPath.front() == '/';
  std::vector<std::string_view> parts = SplitPath(nameOrPath);
  if (parts.empty()) return nullptr;
  for (const auto& o : objects_) {
    if (!o || o->freed_ || !o->activeInHierarchy_) continue;
    if (o->name_ != parts.back()) continue;
    if (parts.size() == 1 && !rooted) return o.get();
    if (!PathMatches(*o, parts)) continue;
    // PathMatches has shown that these ancestors exist, so the climb meets no null. For "/A/B" it
    // goes one step, from B to A, and A must have no parent; "A/B" is accepted at any depth.
    const GameObject* top = o.get();
    for (std::size_t i = 1; i < parts.size(); ++i) top = top->parent_;
    if (rooted && top->parent_) continue;
    return o.get();
  }
  return nullptr;
}

namespace {

constexpr std::string_view kUntagged = "Untagged";

}  // namespace

bool Engine::BySerial(const GameObject* a, const GameObject* b) { return a->serial_ < b->serial_; }

// Takes object.tag_ as the old tag and does not write it, so the caller must change the field only
// after this call. Both searches go by serial, which keeps each list in creation order.
void Engine::Retag(GameObject& object, const std::string& tag) {
  if (object.tag_ != kUntagged) {
    std::vector<GameObject*>& was = tagged_[object.tag_];
    auto at = std::lower_bound(was.begin(), was.end(), &object, BySerial);
    if (at != was.end() && *at == &object) was.erase(at);
  }
  if (tag != kUntagged) {
    std::vector<GameObject*>& now = tagged_[tag];
    now.insert(std::upper_bound(now.begin(), now.end(), &object, BySerial), &object);
  }
}

GameObject* Engine::FindWithTag(std::string_view tag) const {
  if (tag == kUntagged) {
    for (const auto& o : objects_) {
      if (o && !o->freed_ && o->activeInHierarchy_ && o->tag_ == tag) return o.get();
    }
    return nullptr;
  }
  auto it = tagged_.find(std::string(tag));
  if (it == tagged_.end()) return nullptr;
  for (GameObject* o : it->second) {
    if (!o->freed_ && o->activeInHierarchy_) return o;
  }
  return nullptr;
}

std::vector<GameObject*> Engine::FindGameObjectsWithTag(std::string_view tag) const {
  std::vector<GameObject*> out;
  if (tag == kUntagged) {
    for (const auto& o : objects_) {
      if (o && !o->freed_ && o->activeInHierarchy_ && o->tag_ == tag) out.push_back(o.get());
    }
    return out;
  }
  auto it = tagged_.find(std::string(tag));
  if (it == tagged_.end()) return out;
  out.reserve(it->second.size());
  for (GameObject* o : it->second) {
    if (!o->freed_ && o->activeInHierarchy_) out.push_back(o);
  }
  return out;
}

std::vector<GameObject*> Engine::RootObjects() const {
  std::vector<GameObject*> out;
  for (const auto& o : objects_) {
    if (o && !o->freed_ && !o->parent_) out.push_back(o.get());
  }
  return out;
}

std::size_t Engine::objectCount() const {
  return static_cast<std::size_t>(
      std::count_if(objects_.begin(), objects_.end(), [](const auto& o) { return o && !o->freed_; }));
}

// Components -----------------------------------------------------------------------------------------

void Engine::ComponentAttached(Component& component) {
  if (component.gameObject().activeInHierarchy()) ActivateComponent(component);
}

// A set startCheck_ means the object is already in startObjects_. RunStarts clears it before
// running the hooks, so a Start can get its object noted again.
void Engine::NoteStartPending(GameObject& object) {
  if (object.startCheck_ || object.freed_) return;
  object.startCheck_ = true;
  startObjects_.push_back(&object);
}

void Engine::NoteFrameHooks(GameObject& object) {
  if (object.inFrameList_ || object.freed_ || !object.activeInHierarchy_) return;
  object.inFrameList_ = true;
  // In creation order. During a pass an object placed after the one running is visited in it, and a
  // new one (placed last) is not: what a scan of every object would do.
  auto at = std::upper_bound(frameObjects_.begin(), frameObjects_.end(), &object, BySerial);
  const auto index = static_cast<std::size_t>(at - frameObjects_.begin());
  frameObjects_.insert(at, &object);
  // The insert moved the running object one place on, so the index follows it. With serials 2, 5,
  // 9 and 5 running at index 1, adding 3 moves 5 to index 2 and the pass goes on to 9; adding 7
  // puts it at index 2, where it is visited next.
  if (inFramePass_ && index <= passIndex_) ++passIndex_;
}

// Runs before a pass and not within it, since removals would shift passIndex_. Until then
// RunFramePass skips stale entries by its own checks. Clearing inFrameList_ lets NoteFrameHooks
// add the object again.
void Engine::PruneFrameObjects() {
  if (!frameObjectsStale_) return;
  frameObjectsStale_ = false;
  std::erase_if(frameObjects_, [](GameObject* o) {
    if (!o->freed_ && o->activeInHierarchy_ && (o->liveHooks_ & Component::kFrameHooks)) return false;
    o->inFrameList_ = false;
    return true;
  });
}

template <class Call>
void Engine::RunFramePass(std::uint8_t hook, Call&& call) {
  PruneFrameObjects();
  inFramePass_ = true;
  // Objects made during the pass are not visited in it.
  const std::uint64_t serialEnd = nextSerial_;
  for (passIndex_ = 0; passIndex_ < frameObjects_.size(); ++passIndex_) {
    GameObject* o = frameObjects_[passIndex_];
    // The list is in serial order, so the first object made during the pass ends it: if
    // nextSerial_ was 12 at the start, serials from 12 up wait for the next pass.
    if (o->serial_ >= serialEnd) break;
    if (o->freed_ || !o->activeInHierarchy_ || !(o->liveHooks_ & hook)) continue;
    // Index loop: a hook may add components.
    for (std::size_t k = 0; k < o->components_.size(); ++k) {
      Component& c = *o->components_[k];
      if (c.started_ && c.enabled_ && !(c.skippedHooks_ & hook)) call(c);
    }
  }
  inFramePass_ = false;
}

// Each flag is set before its hook, so a hook that leads back here is not run again. Enabled and
// active are tested after Awake because Awake may have changed either, and a SetEnabled in it may
// already have run OnEnable.
void Engine::ActivateComponent(Component& c) {
  if (!c.started_) NoteStartPending(c.gameObject());
  if (!c.awoken_) {
    c.awoken_ = true;
    Guard(c, "Awake", [&c] { c.Awake(); });
  }
  if (c.enabled_ && !c.enabledCalled_ && c.gameObject().activeInHierarchy()) {
    c.enabledCalled_ = true;
    Guard(c, "OnEnable", [&c] { c.OnEnable(); });
  }
}

void Engine::DeactivateComponent(Component& c) {
  if (c.enabledCalled_) {
    c.enabledCalled_ = false;
    Guard(c, "OnDisable", [&c] { c.OnDisable(); });
  }
  scheduler_.StopAll(c);
}

// Templates ------------------------------------------------------------------------------------------

void Engine::RegisterTemplate(std::string name, TemplateBuilder builder) { templates_[std::move(name)] = std::move(builder); }

bool Engine::HasTemplate(std::string_view name) const { return templates_.contains(std::string(name)); }

GameObject* Engine::Instantiate(std::string_view templateName, GameObject* parent) {
  auto it = templates_.find(std::string(templateName));
  if (it == templates_.end()) {
    Log::Error("Instantiate: no template named \"" + std::string(templateName) + "\"");
    return nullptr;
  }
  // The builder finishes before the parent is set, so an Awake it sets off does not see that
  // parent yet.
  GameObject* object = it->second(*this);
  if (object && parent) object->SetParent(parent, false);
  return object;
}

GameObject* Engine::Instantiate(std::string_view templateName, Vec3 position, float rotation, GameObject* parent) {
  GameObject* object = Instantiate(templateName, parent);
  if (object) {
    object->transform().SetPosition(position);
    object->transform().SetRotation(rotation);
  }
  return object;
}

// Scenes ---------------------------------------------------------------------------------------------

void Engine::RegisterScene(std::string name, SceneBuilder builder) { scenes_[std::move(name)] = std::move(builder); }

bool Engine::HasScene(std::string_view name) const { return scenes_.contains(std::string(name)); }

bool Engine::LoadScene(std::string_view name) {
  if (!HasScene(name)) {
    Log::Error("LoadScene: no scene named \"" + std::string(name) + "\"");
    return false;
  }
  pendingLoads_.push_back({std::string(name), false, time_.frameCount, {}});
  return true;
}

// Asked within frame 7, the load is stamped 7 and runs at the end of frame 8. Asked after frame 7
// has ended, it is stamped 8, the frame still to run, and runs at the end of frame 9.
bool Engine::LoadSceneAsync(std::string_view name, std::function<void()> done) {
  if (!HasScene(name)) {
    Log::Error("LoadSceneAsync: no scene named \"" + std::string(name) + "\"");
    return false;
  }
  // Asked between frames, the frame that is about to run counts as the asking one.
  std::uint64_t asked = time_.frameCount + (inStep_ ? 0 : 1);
  pendingLoads_.push_back({std::string(name), true, asked, std::move(done)});
  return true;
}

int Engine::AddSceneLoadedListener(std::function<void(const std::string&)> listener) {
  int id = nextListenerId_++;
  sceneListeners_.push_back({id, std::move(listener)});
  return id;
}

void Engine::RemoveSceneLoadedListener(int id) {
  std::erase_if(sceneListeners_, [id](const Listener& l) { return l.id == id; });
}

void Engine::RunSceneLoads() {
  if (pendingLoads_.empty()) return;
  std::vector<PendingLoad> ready;
  std::vector<PendingLoad> later;
  for (auto& load : pendingLoads_) {
    // An asynchronous load completes on a later frame than the one that asked for it.
    if (load.async && load.frame >= time_.frameCount) {
      later.push_back(std::move(load));
    } else {
      ready.push_back(std::move(load));
    }
  }
  // Put back before the loads run, so a load requested by a builder, a listener or a done callback
  // is queued for a later frame and does not change the list being walked.
  pendingLoads_ = std::move(later);
  for (auto& load : ready) {
    DoLoad(load.name);
    if (load.done) load.done();
  }
}

void Engine::DoLoad(const std::string& name) {
  int oldScene = activeSceneId_;
  // Hooks of dying objects may create objects in the old scene: sweep until it is empty.
  for (int pass = 0; pass < 8; ++pass) {
    bool any = false;
    for (const auto& o : objects_) {
      if (o && !o->freed_ && !o->parent_ && o->sceneId_ == oldScene) {
        MarkTree(*o);
        destroyRoots_.push_back(o.get());
        any = true;
      }
    }
    if (!any) break;
    anyDestroyPending_ = true;
    Sweep();
  }
  // Changed before the builder runs, because CreateObject stamps new objects with the active
  // scene's id.
  activeSceneId_ = nextSceneId_++;
  activeSceneName_ = name;
  auto it = scenes_.find(name);
  if (it != scenes_.end()) {
    try {
      it->second(*this);
    } catch (const std::exception& e) {
      Log::Exception("building scene \"" + name + "\": " + e.what());
    }
  }
  for (auto& s : systems_) s->SceneLoaded(*this);
  // A copy, so a listener may add or remove listeners while this runs; the change takes effect
  // with the next load.
  std::vector<Listener> listeners = sceneListeners_;
  for (const Listener& l : listeners) l.fn(name);
}

void Engine::DestroyAll(bool includePersistent) {
  for (int pass = 0; pass < 8; ++pass) {
    bool any = false;
    for (const auto& o : objects_) {
      if (o && !o->freed_ && !o->parent_ && (includePersistent || o->sceneId_ != kPersistentScene)) {
        MarkTree(*o);
        destroyRoots_.push_back(o.get());
        any = true;
      }
    }
    if (!any) break;
    anyDestroyPending_ = true;
    Sweep();
  }
}

// Frame ----------------------------------------------------------------------------------------------

void Engine::Step(float unscaledDt) {
  // Written as a negated test so that NaN, which fails the comparison, becomes 0 just like a
  // negative time.
  if (!(unscaledDt >= 0)) unscaledDt = 0;
  inStep_ = true;
  ++time_.frameCount;
  time_.unscaledDeltaTime = unscaledDt;
  time_.unscaledTime += unscaledDt;
  time_.realtimeSinceStartup += unscaledDt;
  // The cap comes before the scale and touches only scaled time: with a cap of 0.1 and a timeScale
  // of 2, a frame of 0.5 s gives a deltaTime of 0.2, while unscaledTime still gains 0.5.
  time_.deltaTime = std::min(unscaledDt, time_.maximumDeltaTime) * time_.timeScale;
  time_.time += time_.deltaTime;

  for (auto& s : systems_) s->BeginFrame(*this);
  RunFixedSteps();
  RunStarts();
  RunUpdates(false);
  scheduler_.ResumeUpdate();
  for (auto& s : systems_) s->Animate(*this);
  RunUpdates(true);
  for (auto& s : systems_) s->Draw(*this);
  scheduler_.ResumeEndOfFrame();
  Sweep();
  RunSceneLoads();
  inStep_ = false;
}

// Turns frame time into whole steps and carries the rest over: at a step of 0.02, a deltaTime of
// 0.05 runs two steps and keeps 0.01 for the next frame.
void Engine::RunFixedSteps() {
  const float step = time_.fixedDeltaTime > 0 ? time_.fixedDeltaTime : 0.02f;
  fixedAccumulator_ += time_.deltaTime;
  int steps = 0;
  const float frameDelta = time_.deltaTime;
  // The small tolerance lets a step run when rounding leaves the sum just short of it; the
  // accumulator may then go slightly below zero.
  while (fixedAccumulator_ + 1e-7 >= step && steps < def_.maxFixedStepsPerFrame) {
    fixedAccumulator_ -= step;
    ++steps;
    time_.inFixedStep = true;
    time_.deltaTime = step;
    RunFramePass(Component::kHookFixedUpdate, [](Component& c) { Guard(c, "FixedUpdate", [&c] { c.FixedUpdate(); }); });
    for (auto& s : systems_) s->FixedStep(*this, step);
    scheduler_.ResumeFixedStep();
    time_.inFixedStep = false;
    time_.deltaTime = frameDelta;
  }
  // With a step of 0.02 and a limit of 8, a deltaTime of 0.3 runs 8 steps and leaves 0.14, which
  // is dropped so that the backlog cannot grow from frame to frame. A rest shorter than one step
  // is kept.
  if (steps == def_.maxFixedStepsPerFrame && fixedAccumulator_ >= step) fixedAccumulator_ = 0;
}

void Engine::RunStarts() {
  // In creation order, as a scan of every object would; components made ready by a Start are
  // started in the same phase.
  while (!startObjects_.empty()) {
    // After the swap startObjects_ is empty and collects what the Starts note, so the batch being
    // walked does not change; the outer loop then takes the new entries.
    startBatch_.swap(startObjects_);
    std::sort(startBatch_.begin(), startBatch_.end(), BySerial);
    for (GameObject* o : startBatch_) {
      // A component that cannot start now is noted again when it is enabled or activated.
      o->startCheck_ = false;
      if (o->freed_ || !o->activeInHierarchy_) continue;
      for (std::size_t k = 0; k < o->components_.size(); ++k) {
        Component& c = *o->components_[k];
        if (c.started_ || !c.enabled_ || !c.awoken_) continue;
        c.started_ = true;
        Guard(c, "Start", [&c] { c.Start(); });
      }
    }
    startBatch_.clear();
  }
}

void Engine::RunUpdates(bool late) {
  if (late) {
    RunFramePass(Component::kHookLateUpdate, [](Component& c) { Guard(c, "LateUpdate", [&c] { c.LateUpdate(); }); });
  } else {
    RunFramePass(Component::kHookUpdate, [](Component& c) { Guard(c, "Update", [&c] { c.Update(); }); });
  }
}

// Reaches inactive and disabled components too, as long as their Awake has been called. It walks
// by index because a hook may create objects or add components, which can move the lists' storage.
void Engine::ForEachAwokenComponent(const char* hook, const std::function<void(Component&)>& fn) {
  for (std::size_t i = 0; i < objects_.size(); ++i) {
    GameObject* o = objects_[i].get();
    if (!o || o->freed_) continue;
    for (std::size_t k = 0; k < o->components_.size(); ++k) {
      Component& c = *o->components_[k];
      if (c.awoken_) Guard(c, hook, [&] { fn(c); });
    }
  }
}

void Engine::SendApplicationPause(bool paused) {
  ForEachAwokenComponent("OnApplicationPause", [paused](Component& c) { c.OnApplicationPause(paused); });
}

void Engine::SendApplicationFocus(bool focused) {
  ForEachAwokenComponent("OnApplicationFocus", [focused](Component& c) { c.OnApplicationFocus(focused); });
}

void Engine::SendApplicationQuit() {
  ForEachAwokenComponent("OnApplicationQuit", [](Component& c) { c.OnApplicationQuit(); });
}

// Sweep ----------------------------------------------------------------------------------------------

void Engine::Sweep() {
  if (!timedDestroys_.empty()) {
    std::vector<TimedDestroy> due;
    std::erase_if(timedDestroys_, [&](TimedDestroy& t) {
      if (time_.time + 1e-9 < t.when) return false;
      due.push_back(std::move(t));
      return true;
    });
    for (auto& t : due) {
      if (GameObject* o = t.object.get()) Destroy(o);
      if (Component* c = t.component.get()) Destroy(c);
    }
  }
  if (!anyDestroyPending_) return;
  bool outer = !sweeping_;
  sweeping_ = true;
  // Hooks may destroy more: repeat a bounded number of passes.
  for (int pass = 0; pass < 16 && anyDestroyPending_; ++pass) {
    // Cleared first, so a Destroy from a hook in this pass sets it again and asks for another
    // pass. If marks remain after 16 passes, the flag stays set for the next sweep.
    anyDestroyPending_ = false;
    // The topmost marked objects, in creation order.
    std::vector<GameObject*> roots;
    for (GameObject* o : destroyRoots_) {
      if (!o->freed_ && o->destroyPending_ && !(o->parent_ && o->parent_->destroyPending_)) roots.push_back(o);
    }
    destroyRoots_.clear();
    std::sort(roots.begin(), roots.end(), BySerial);
    roots.erase(std::unique(roots.begin(), roots.end()), roots.end());
    // The closing hooks of all these roots run before any of them is freed, so an OnDestroy can
    // still reach objects under another root.
    for (GameObject* r : roots) DestroyTree(*r);
    for (GameObject* r : roots) {
      if (r->parent_) std::erase(r->parent_->children_, r);
      r->parent_ = nullptr;
      r->transform_.Touch();
      FreeTree(*r);
    }
    std::vector<Ref<Component>> comps;
    for (Component* c : pendingComponentDestroys_) comps.emplace_back(c);
    pendingComponentDestroys_.clear();
    for (auto& ref : comps) {
      if (Component* c = ref.get()) FreeComponent(*c);
    }
  }
  if (outer) {
    sweeping_ = false;
    CompactObjects();
  }
}

// Runs the closing hooks, children first, and frees nothing. The copy of the child list stays
// whole if a hook changes parents. OnDestroy runs only where Awake was called, and the systems
// hear of the object after its components.
void Engine::DestroyTree(GameObject& object) {
  std::vector<GameObject*> kids = object.children_;
  for (GameObject* child : kids) DestroyTree(*child);
  for (std::size_t k = 0; k < object.components_.size(); ++k) {
    Component& c = *object.components_[k];
    if (c.enabledCalled_) {
      c.enabledCalled_ = false;
      Guard(c, "OnDisable", [&c] { c.OnDisable(); });
    }
    scheduler_.StopAll(c);
    if (c.awoken_) Guard(c, "OnDestroy", [&c] { c.OnDestroy(); });
    for (auto& s : systems_) s->ComponentRemoved(c);
  }
  for (auto& s : systems_) s->ObjectRemoved(object);
}

// Ends the handles and takes the object off the tag and start lists, whose plain pointers must not
// outlive it. The object itself stays in objects_ until CompactObjects.
void Engine::FreeTree(GameObject& object) {
  for (GameObject* child : object.children_) FreeTree(*child);
  for (auto& c : object.components_) c->MarkFreed();
  object.MarkFreed();
  object.freed_ = true;
  ++freedObjects_;
  if (object.tag_ != kUntagged) Retag(object, std::string(kUntagged));
  if (object.startCheck_) {
    object.startCheck_ = false;
    std::erase(startObjects_, &object);
  }
}

void Engine::FreeComponent(Component& c) {
  GameObject& owner = c.gameObject();
  if (owner.freed_) return;
  if (c.enabledCalled_) {
    c.enabledCalled_ = false;
    Guard(c, "OnDisable", [&c] { c.OnDisable(); });
  }
  scheduler_.StopAll(c);
  if (c.awoken_) Guard(c, "OnDestroy", [&c] { c.OnDestroy(); });
  for (auto& s : systems_) s->ComponentRemoved(c);
  c.MarkFreed();
  // This deletes the component, so c must not be used from here on; owner was fetched at the top
  // and is still good.
  std::erase_if(owner.components_, [&c](const std::unique_ptr<Component>& p) { return p.get() == &c; });
  owner.RefreshLiveHooks();
}

// Deletes once 64 objects are freed or they make up an eighth of the list: 10 freed out of 100
// wait, since 80 < 100, while 10 out of 80 do not.
void Engine::CompactObjects() {
  // Freed objects are skipped by every walk over the list, so they are deleted in bunches rather
  // than by a pass over every object after each sweep.
  if (freedObjects_ < kCompactAfter && freedObjects_ * 8 < objects_.size()) return;
  freedObjects_ = 0;
  // Freed objects hold no live handles any more, so the order of deletion does not matter.
  std::erase_if(frameObjects_, [](const GameObject* o) { return o->freed_; });
  std::erase_if(destroyRoots_, [](const GameObject* o) { return o->freed_; });
  // Comes last, because the two erases before it read freed_ through pointers to these objects.
  std::erase_if(objects_, [](const std::unique_ptr<GameObject>& o) { return !o || o->freed_; });
}

}  // namespace engine
