#pragma once
// The Engine: owns the objects, scenes, templates, routines, time, random numbers, the clock and the
// services (systems), and runs one frame at a time in the documented order (see Component.h).
//
// There is no global engine: every component reaches its engine through engine(). Several engines
// can live side by side (tests do).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <unordered_map>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Routine.h"
#include "engine/core/System.h"
#include "engine/core/Time.h"

namespace engine {

struct EngineDef {
  float fixedDeltaTime = 0.02f;
  // Fixed steps run per frame at most; a slower frame drops the rest of the backlog.
  int maxFixedStepsPerFrame = 8;
  std::uint64_t seed = 0x5eed;
};

class Engine {
 public:
  explicit Engine(EngineDef def = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Objects ----------------------------------------------------------------------------------------
  // A new active object in the active scene (or under parent, in the parent's scene).
  GameObject* CreateObject(std::string name, GameObject* parent = nullptr);
  // Marks the object (and its children) for the end-of-frame sweep, or after delay seconds of
  // scaled time. It stays findable until then. Destroying twice is harmless.
  void Destroy(GameObject* object, float delay = 0);
  void Destroy(Component* component, float delay = 0);
  // Moves a root object (and its children) into the persistent scene that survives scene loads.
  void DontDestroyOnLoad(GameObject* object);

  // An active object by name, or by path "Root/Child/Leaf"; nullptr when none.
  GameObject* Find(std::string_view nameOrPath) const;
  GameObject* FindWithTag(std::string_view tag) const;
  std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) const;
  // Every live root object, in creation order.
  std::vector<GameObject*> RootObjects() const;
  template <class T>
  T* FindObjectOfType() const {
    for (const auto& o : objects_) {
      if (!o || o->freed_ || !o->activeInHierarchy()) continue;
      if (T* t = o->GetComponent<T>()) return t;
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> FindObjectsOfType() const {
    std::vector<T*> out;
    for (const auto& o : objects_) {
      if (!o || o->freed_ || !o->activeInHierarchy()) continue;
      for (T* t : o->GetComponents<T>()) out.push_back(t);
    }
    return out;
  }
  std::size_t objectCount() const;

  // Templates ("prefabs") ------------------------------------------------------------------------
  using TemplateBuilder = std::function<GameObject*(Engine&)>;
  void RegisterTemplate(std::string name, TemplateBuilder builder);
  bool HasTemplate(std::string_view name) const;
  // Builds a copy of the template under parent (world position kept as built unless given).
  // nullptr (and an error in the log) for an unknown name.
  GameObject* Instantiate(std::string_view templateName, GameObject* parent = nullptr);
  GameObject* Instantiate(std::string_view templateName, Vec3 position, float rotation = 0,
                          GameObject* parent = nullptr);

  // Scenes -----------------------------------------------------------------------------------------
  using SceneBuilder = std::function<void(Engine&)>;
  void RegisterScene(std::string name, SceneBuilder builder);
  bool HasScene(std::string_view name) const;
  // Replaces the scene at the end of this frame. False (and an error logged) for an unknown name.
  bool LoadScene(std::string_view name);
  // Replaces the scene on a later frame, then calls done.
  bool LoadSceneAsync(std::string_view name, std::function<void()> done = {});
  const std::string& activeSceneName() const { return activeSceneName_; }
  int activeSceneId() const { return activeSceneId_; }
  int AddSceneLoadedListener(std::function<void(const std::string&)> listener);
  void RemoveSceneLoadedListener(int id);
  static constexpr int kPersistentScene = -1;

  // Frame ------------------------------------------------------------------------------------------
  // Runs one frame that lasted unscaledDt seconds of real time.
  void Step(float unscaledDt);
  // Application hooks to every live component.
  void SendApplicationPause(bool paused);
  void SendApplicationFocus(bool focused);
  void SendApplicationQuit();
  // Asks the host loop to stop after this frame.
  void Quit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }

  Time& time() { return time_; }
  const Time& time() const { return time_; }
  Random& random() { return random_; }
  Clock& clock() { return clock_; }
  Scheduler& routines() { return scheduler_; }

  // Systems ----------------------------------------------------------------------------------------
  template <class T, class... Args>
  T& AddSystem(Args&&... args) {
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *owned;
    const std::type_info& type = typeid(T);
    std::erase_if(systemIndex_, [&type](const auto& entry) { return *entry.first == type; });
    systemIndex_.emplace_back(&type, owned.get());
    systems_.push_back(std::move(owned));
    return ref;
  }
  template <class T>
  T* GetSystem() const {
    // By address first: that is one compare per system, where equal types mostly share it.
    const std::type_info& type = typeid(T);
    for (const auto& [known, system] : systemIndex_) {
      if (known == &type) return static_cast<T*>(system);
    }
    for (const auto& [known, system] : systemIndex_) {
      if (*known == type) return static_cast<T*>(system);
    }
    return nullptr;
  }

  // Calls a hook of a component and logs (never propagates) what it throws.
  template <class Fn>
  static void Guard(Component& component, const char* hook, Fn&& fn);

  // Internal: called by GameObject and Component.
  void ComponentAttached(Component& component);
  void ActivateComponent(Component& component);
  void DeactivateComponent(Component& component);
  bool inSweep() const { return sweeping_; }
  // A component of the object may be ready for its Start: the next start phase looks at the object.
  void NoteStartPending(GameObject& object);
  // The object's tag changes to tag (from its current one).
  void Retag(GameObject& object, const std::string& tag);
  // The object, marked for destruction, may be the root of what the next sweep destroys.
  void NoteDestroyRoot(GameObject& object) { destroyRoots_.push_back(&object); }
  // A component of the object may have a per-frame hook again: the frame passes visit the object.
  void NoteFrameHooks(GameObject& object);
  // The object's components have no per-frame hook left, or it went inactive: the next pass may
  // drop it.
  void NoteFrameHooksGone() { frameObjectsStale_ = true; }

 private:
  struct PendingLoad {
    std::string name;
    bool async = false;
    std::uint64_t frame = 0;
    std::function<void()> done;
  };
  struct TimedDestroy {
    Ref<GameObject> object;
    Ref<Component> component;
    double when = 0;
  };

  void ForEachAwokenComponent(const char* hook, const std::function<void(Component&)>& fn);
  void RunFixedSteps();
  void RunStarts();
  void RunUpdates(bool late);
  static bool BySerial(const GameObject* a, const GameObject* b);
  template <class Call>
  void RunFramePass(std::uint8_t hook, Call&& call);
  void PruneFrameObjects();
  void Sweep();
  void DestroyTree(GameObject& object);
  void FreeTree(GameObject& object);
  void CompactObjects();
  void FreeComponent(Component& component);
  void RunSceneLoads();
  void DoLoad(const std::string& name);
  void DestroyAll(bool includePersistent);
  void MarkTree(GameObject& object);
  bool PathMatches(const GameObject& leaf, const std::vector<std::string_view>& parts) const;

  EngineDef def_;
  Time time_;
  Random random_;
  Clock clock_;
  Scheduler scheduler_{time_};
  double fixedAccumulator_ = 0;

  std::vector<std::unique_ptr<GameObject>> objects_;
  // The live objects of each tag but "Untagged", in creation order, so finding by tag skips the
  // many untagged ones.
  std::unordered_map<std::string, std::vector<GameObject*>> tagged_;
  // Objects Destroy was called on (or that left a parent marked with them): the sweep's roots
  // are among them.
  std::vector<GameObject*> destroyRoots_;
  // Freed objects still in objects_ (CompactObjects deletes them).
  std::size_t freedObjects_ = 0;
  static constexpr std::size_t kCompactAfter = 64;
  std::vector<Component*> pendingComponentDestroys_;
  std::vector<TimedDestroy> timedDestroys_;
  bool anyDestroyPending_ = false;
  bool sweeping_ = false;
  bool quitRequested_ = false;
  bool inStep_ = false;
  // Objects with a component that may be waiting for Start (GameObject::startCheck_ set), so the
  // start phase looks at these instead of every object; startBatch_ is the list being worked on.
  std::vector<GameObject*> startObjects_;
  std::vector<GameObject*> startBatch_;
  std::uint64_t nextSerial_ = 0;
  // Active objects that may have a per-frame hook to run (GameObject::inFrameList_), in creation
  // order, so the frame passes skip the many that have none; the running pass's place in it.
  std::vector<GameObject*> frameObjects_;
  bool frameObjectsStale_ = false;
  bool inFramePass_ = false;
  std::size_t passIndex_ = 0;

  std::unordered_map<std::string, TemplateBuilder> templates_;
  std::unordered_map<std::string, SceneBuilder> scenes_;
  std::string activeSceneName_;
  int activeSceneId_ = 0;
  int nextSceneId_ = 1;
  std::vector<PendingLoad> pendingLoads_;
  struct Listener {
    int id;
    std::function<void(const std::string&)> fn;
  };
  std::vector<Listener> sceneListeners_;
  int nextListenerId_ = 1;

  std::vector<std::unique_ptr<EngineSystem>> systems_;
  std::vector<std::pair<const std::type_info*, EngineSystem*>> systemIndex_;
};

template <class Fn>
void Engine::Guard(Component& component, const char* hook, Fn&& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    Log::Exception(std::string(hook) + " of \"" + component.gameObject().name() + "\": " + e.what());
  }
}

}  // namespace engine
