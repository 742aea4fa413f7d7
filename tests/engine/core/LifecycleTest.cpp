/*
 * Pins down when the engine calls component hooks, system phases and routines, and what becomes of
 * objects that are disabled, inactive or destroyed. Most tests attach a Recorder, which writes
 * hook names into a Journal, step the engine by hand and compare the whole journal, so an extra,
 * missing or misplaced call fails. The journals are declared before the engine because components
 * keep references to them until the engine is gone. Destruction is the recurring theme: Destroy
 * marks, and the sweep at the end of the frame removes.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "tests/engine/core/Recorder.h"

namespace engine {
namespace {

using testing::Journal;
using testing::Only;
using testing::Recorder;

// Marks the frame's phases that are not component hooks.
class PhaseMarker : public EngineSystem {
 public:
  // Keeps a reference, so the journal must outlive the engine that owns this system.
  explicit PhaseMarker(Journal& j) : journal_(j) {}
  void BeginFrame(Engine&) override { journal_.push_back("sys.Input"); }
  void FixedStep(Engine&, float) override { journal_.push_back("sys.Physics"); }
  void Animate(Engine&) override { journal_.push_back("sys.Tweens"); }
  void Draw(Engine&) override { journal_.push_back("sys.Draw"); }

 private:
  Journal& journal_;
};

// Shows where in a frame each kind of wait resumes, using one endless routine per kind.
class RoutineMarker : public Component {
 public:
  explicit RoutineMarker(Journal& j) : journal_(j) {}
  // Started here and not in Awake, so the routines begin waiting in the first stepped frame, which
  // the test then discards.
  void Start() override {
    StartRoutine(Loop(detail::WaitKind::NextFrame));
    StartRoutine(Loop(detail::WaitKind::FixedStep));
    StartRoutine(Loop(detail::WaitKind::EndOfFrame));
  }

 private:
  // The entry is written after the await, so it marks the moment of resumption and not the moment
  // the wait began. The loop never ends; the routine lives as long as its component lets it.
  Routine Loop(detail::WaitKind kind) {
    for (;;) {
      if (kind == detail::WaitKind::NextFrame) {
        co_await NextFrame();
        journal_.push_back("routine.NextFrame");
      } else if (kind == detail::WaitKind::FixedStep) {
        co_await FixedStep();
        journal_.push_back("routine.FixedStep");
      } else {
        co_await EndOfFrame();
        journal_.push_back("routine.EndOfFrame");
      }
    }
  }
  Journal& journal_;
};

// Gives the reference order of a frame: input, fixed steps with their routines, updates,
// next-frame routines, tweens, late updates, drawing and end-of-frame routines.
TEST(Lifecycle, OneFrameRunsTheHooksInOrder) {
  Journal journal;
  // The fixed step equals the frame step used below, so a frame contains exactly one FixedUpdate.
  Engine engine({.fixedDeltaTime = 0.02f});
  engine.AddSystem<PhaseMarker>(journal);
  GameObject* obj = engine.CreateObject("A");
  obj->AddComponent<Recorder>(journal, "c");
  obj->AddComponent<RoutineMarker>(journal);
  engine.Step(0.02f);  // first frame: Start, routines begin waiting
  // Drops the entries of the first frame, which also holds Awake, OnEnable and Start.
  journal.clear();
  engine.Step(0.02f);

  const Journal expected = {
      "sys.Input",          "c.FixedUpdate",   "sys.Physics", "routine.FixedStep", "c.Update",
      "routine.NextFrame",  "sys.Tweens",      "c.LateUpdate", "sys.Draw",         "routine.EndOfFrame",
  };
  EXPECT_EQ(journal, expected);
}

TEST(Lifecycle, AwakeAndOnEnableRunAtOnceStartBeforeFirstUpdate) {
  Journal journal;
  Engine engine;
  GameObject* obj = engine.CreateObject("A");
  obj->AddComponent<Recorder>(journal, "c");
  // No frame has run yet: both hooks are called from within AddComponent.
  EXPECT_EQ(journal, (Journal{"c.Awake", "c.OnEnable"}));
  engine.Step(0.01f);  // less than a fixed step: no FixedUpdate
  EXPECT_EQ(journal, (Journal{"c.Awake", "c.OnEnable", "c.Start", "c.Update", "c.LateUpdate"}));
}

// A component added in the middle of the update pass must not join that pass half-way.
TEST(Lifecycle, ComponentAddedDuringUpdateStartsNextFrame) {
  Journal journal;
  Engine engine;
  struct Spawner : Component {
    Journal* j = nullptr;
    bool done = false;
    void Update() override {
      // Without this guard a new Recorder would be added every frame, and the journal would mix
      // their hooks.
      if (done) return;
      done = true;
      gameObject().AddComponent<Recorder>(*j, "late");
    }
  };
  GameObject* obj = engine.CreateObject("A");
  obj->AddComponent<Spawner>()->j = &journal;
  engine.Step(0.01f);
  EXPECT_EQ(Only(journal, "late"), (Journal{"Awake", "OnEnable"}));
  engine.Step(0.01f);
  EXPECT_EQ(Only(journal, "late"), (Journal{"Awake", "OnEnable", "Start", "Update", "LateUpdate"}));
}

// Disabling before the first frame holds Start back without losing it.
TEST(Lifecycle, DisabledComponentGetsNoUpdatesAndStartWaits) {
  Journal journal;
  Engine engine;
  GameObject* obj = engine.CreateObject("A");
  auto* rec = obj->AddComponent<Recorder>(journal, "c");
  rec->SetEnabled(false);
  engine.Step(0.05f);
  EXPECT_EQ(journal, (Journal{"c.Awake", "c.OnEnable", "c.OnDisable"}));
  journal.clear();
  rec->SetEnabled(true);
  engine.Step(0.01f);
  // OnEnable comes a second time, but Awake does not; Start runs now, ahead of the first Update.
  EXPECT_EQ(journal, (Journal{"c.OnEnable", "c.Start", "c.Update", "c.LateUpdate"}));
}

// A component that stops its Update until another one wakes it; the frame order decides whether a
// wake-up in a frame's update pass is answered in that very pass.
TEST(Lifecycle, StoppedUpdatesResumeInThePassWhenTheyComeLater) {
  struct Sleeper : Component {
    Journal* j = nullptr;
    std::string label;
    bool awake = false;
    void Update() override {
      if (!awake) {
        // Stops itself from inside its own Update, so it is not called again until someone resumes
        // it.
        StopUpdates();
        return;
      }
      j->push_back(label);
    }
  };
  struct Waker : Component {
    std::vector<Sleeper*> sleepers;
    bool wake = false;
    void Update() override {
      if (!wake) return;
      wake = false;
      for (Sleeper* s : sleepers) {
        // The flag must be up before the next Update, or the sleeper would stop itself again at
        // once.
        s->awake = true;
        s->ResumeUpdates();
      }
    }
  };
  Journal journal;
  Engine engine;
  // Objects update in creation order, so the order of the calls below puts one sleeper ahead of
  // the waker and the other behind it.
  auto sleeper = [&](const char* label) {
    auto* s = engine.CreateObject(label)->AddComponent<Sleeper>();
    s->j = &journal;
    s->label = label;
    return s;
  };
  Sleeper* before = sleeper("before");
  auto* waker = engine.CreateObject("waker")->AddComponent<Waker>();
  Sleeper* after = sleeper("after");
  waker->sleepers = {before, after};
  engine.Step(0.01f);
  engine.Step(0.01f);
  // In the first frame both sleepers stopped themselves, and the second one went by without any
  // entry.
  EXPECT_TRUE(journal.empty());
  // Woken in the pass: the later one runs at once, the earlier one from the next frame on.
  waker->wake = true;
  engine.Step(0.01f);
  EXPECT_EQ(journal, (Journal{"after"}));
  journal.clear();
  engine.Step(0.01f);
  // awake stays true, so neither of them stops again.
  EXPECT_EQ(journal, (Journal{"before", "after"}));
  // Inactive for a while, then active again: its Update goes on.
  journal.clear();
  // Going inactive is a different pause from StopUpdates: nobody calls ResumeUpdates afterwards,
  // and the Update must return by activation alone.
  before->gameObject().SetActive(false);
  engine.Step(0.01f);
  EXPECT_EQ(journal, (Journal{"after"}));
  before->gameObject().SetActive(true);
  journal.clear();
  engine.Step(0.01f);
  EXPECT_EQ(journal, (Journal{"before", "after"}));
}

// A component on an object hidden by its parent has not lived yet: not even Awake runs when it is
// added.
TEST(Lifecycle, InactiveObjectDelaysAwakeUntilActivated) {
  Journal journal;
  Engine engine;
  GameObject* parent = engine.CreateObject("P");
  parent->SetActive(false);
  GameObject* child = engine.CreateObject("C", parent);
  child->AddComponent<Recorder>(journal, "c");
  EXPECT_TRUE(journal.empty());
  // The child's own flag is untouched; just the state computed through its parents is off.
  EXPECT_TRUE(child->activeSelf());
  EXPECT_FALSE(child->activeInHierarchy());
  parent->SetActive(true);
  // Activating the parent reaches down to the child, and the held-back hooks run inside SetActive,
  // without a frame.
  EXPECT_EQ(journal, (Journal{"c.Awake", "c.OnEnable"}));
  parent->SetActive(false);
  EXPECT_EQ(journal.back(), "c.OnDisable");
}

// Between Destroy and the sweep an object is still fully present. Searches find it and its hooks
// run, and only afterwards do the handles turn empty.
TEST(Lifecycle, DestroyedObjectIsFoundUntilTheSweepThenHandlesAreEmpty) {
  Journal journal;
  Engine engine;
  GameObject* obj = engine.CreateObject("Ball");
  obj->SetTag("Ball");
  GameObject* child = engine.CreateObject("Inner", obj);
  // The child's Recorder is added first, yet the parent's hooks lead in the journal below: the
  // order follows the objects, not the moment their components were added.
  child->AddComponent<Recorder>(journal, "child");
  obj->AddComponent<Recorder>(journal, "parent");
  Ref<GameObject> handle = obj;
  Ref<Recorder> compHandle = obj->GetComponent<Recorder>();
  journal.clear();

  // Destroy inside an Update, then look again later in the same frame.
  struct Killer : Component {
    Ref<GameObject> target;
    bool foundAfter = false;
    bool taggedAfter = false;
    void Update() override {
      // Called in the update pass, so the rest of the frame is still to come for the target. Both
      // searches that follow must still find it.
      engine().Destroy(target.get());
      foundAfter = engine().Find("Ball") != nullptr;
      taggedAfter = engine().FindWithTag("Ball") != nullptr;
    }
  };
  auto* killer = engine.CreateObject("Killer")->AddComponent<Killer>();
  killer->target = obj;
  engine.Step(0.01f);

  EXPECT_TRUE(killer->foundAfter);
  EXPECT_TRUE(killer->taggedAfter);
  // Handles empty themselves when their target is swept, so code that kept one can test it and
  // never holds a stale pointer.
  EXPECT_FALSE(handle);
  EXPECT_FALSE(compHandle);
  EXPECT_EQ(engine.Find("Ball"), nullptr);
  // OnDisable then OnDestroy, children before their parent.
  std::erase_if(journal, [](const std::string& e) { return e.ends_with(".Start"); });
  // The LateUpdate entries come after the Destroy call, which shows that marked objects finish
  // their frame.
  const Journal expected = {"parent.Update", "child.Update", "parent.LateUpdate", "child.LateUpdate",
                            "child.OnDisable", "child.OnDestroy", "parent.OnDisable", "parent.OnDestroy"};
  EXPECT_EQ(journal, expected);
  killer->target = nullptr;
  engine.Destroy(killer->gameObject().engine().Find("Killer"));
  engine.Step(0.01f);
}

TEST(Lifecycle, DestroyTwiceAndDelayedDestroy) {
  Journal journal;
  Engine engine;
  GameObject* obj = engine.CreateObject("A");
  obj->AddComponent<Recorder>(journal, "c");
  Ref<GameObject> handle = obj;
  // The delay of 0.1 is reached by two steps of 0.05: alive after the first, gone after the
  // second.
  engine.Destroy(obj, 0.1f);
  engine.Step(0.05f);
  EXPECT_TRUE(handle);
  engine.Step(0.05f);
  EXPECT_FALSE(handle);
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "c.OnDestroy"), 1);

  GameObject* twice = engine.CreateObject("B");
  twice->AddComponent<Recorder>(journal, "b");
  engine.Destroy(twice);
  // Marking an object twice has to be harmless: OnDestroy must run once.
  engine.Destroy(twice);
  engine.Step(0.01f);
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "b.OnDestroy"), 1);
}

// Destroying a component follows the same mark-and-sweep rule as an object, but its owner stays.
TEST(Lifecycle, DestroyComponentKeepsTheObject) {
  Journal journal;
  Engine engine;
  GameObject* obj = engine.CreateObject("A");
  auto* rec = obj->AddComponent<Recorder>(journal, "c");
  Ref<Recorder> h = rec;
  engine.Destroy(rec);
  // Still attached here, because no frame has ended since the call.
  EXPECT_EQ(obj->GetComponent<Recorder>(), rec);
  engine.Step(0.01f);
  EXPECT_FALSE(h);
  EXPECT_EQ(obj->GetComponent<Recorder>(), nullptr);
  EXPECT_EQ(engine.Find("A"), obj);
}

// One faulty component must not take the frame down with it.
TEST(Lifecycle, HookThatThrowsIsLoggedAndTheFrameGoesOn) {
  LogCapture log;
  Journal journal;
  Engine engine;
  struct Thrower : Component {
    void Update() override { throw std::runtime_error("boom"); }
  };
  // Created first, so its exception comes before the Recorder's Update. The Recorder can finish
  // its LateUpdate only if the pass carries on.
  engine.CreateObject("T")->AddComponent<Thrower>();
  engine.CreateObject("R")->AddComponent<Recorder>(journal, "r");
  engine.Step(0.01f);
  EXPECT_TRUE(log.Contains(LogLevel::Exception, "boom"));
  EXPECT_EQ(Only(journal, "r").back(), "LateUpdate");
}

// Objects found by tag come in creation order whenever their tags were set, and go when destroyed.
TEST(Lifecycle, TaggedObjectsAreFoundInCreationOrderUntilDestroyed) {
  Engine engine;
  GameObject* a = engine.CreateObject("a");
  GameObject* b = engine.CreateObject("b");
  GameObject* c = engine.CreateObject("c");
  // Tags are set in the order c, a on purpose: a list that merely appended would return c first.
  c->SetTag("Ball");
  a->SetTag("Ball");
  b->SetTag("Mesh");
  EXPECT_EQ(engine.FindGameObjectsWithTag("Ball"), (std::vector<GameObject*>{a, c}));
  b->SetTag("Ball");
  // The late tag places b between the other two, and the next check shows that it has left its old
  // tag's list.
  EXPECT_EQ(engine.FindGameObjectsWithTag("Ball"), (std::vector<GameObject*>{a, b, c}));
  EXPECT_TRUE(engine.FindGameObjectsWithTag("Mesh").empty());
  EXPECT_EQ(engine.FindWithTag("Ball"), a);
  a->SetTag("Untagged");
  EXPECT_EQ(engine.FindWithTag("Ball"), b);
  // "Untagged" can be searched like any other tag, and a comes first as the oldest object.
  EXPECT_EQ(engine.FindGameObjectsWithTag("Untagged").front(), a);
  engine.Destroy(b);
  // Still there until the end of the frame.
  EXPECT_EQ(engine.FindGameObjectsWithTag("Ball").size(), 2u);
  engine.Step(0.01f);
  EXPECT_EQ(engine.FindGameObjectsWithTag("Ball"), (std::vector<GameObject*>{c}));
}

// Destroyed objects are deleted in bunches after their sweep; until then nothing finds them.
TEST(Lifecycle, DestroyedObjectsAreFoundByNoSearchAfterTheirSweep) {
  Journal journal;
  Engine engine;
  GameObject* kept = engine.CreateObject("kept");
  kept->AddComponent<Recorder>(journal, "kept");
  kept->SetTag("Ball");
  GameObject* gone = engine.CreateObject("gone");
  gone->AddComponent<Recorder>(journal, "gone");
  gone->SetTag("Ball");
  engine.Destroy(gone);
  engine.Step(0.01f);
  EXPECT_EQ(engine.FindObjectsOfType<Recorder>().size(), 1u);
  EXPECT_EQ(engine.FindObjectOfType<Recorder>()->gameObject().name(), "kept");
  EXPECT_EQ(engine.Find("gone"), nullptr);
  EXPECT_EQ(engine.FindGameObjectsWithTag("Ball"), (std::vector<GameObject*>{kept}));
  EXPECT_EQ(engine.RootObjects(), (std::vector<GameObject*>{kept}));
  // The count goes down at the sweep as well, whether or not the memory has been released yet.
  EXPECT_EQ(engine.objectCount(), 1u);
}

// A child marked with its parent and moved out before the sweep is destroyed all the same.
TEST(Lifecycle, ChildMovedOutOfADestroyedParentIsDestroyedToo) {
  Engine engine;
  GameObject* parent = engine.CreateObject("parent");
  GameObject* child = engine.CreateObject("child", parent);
  GameObject* other = engine.CreateObject("other");
  Ref<GameObject> kept = child;
  // Marks the whole subtree at the time of the call, so changing parents afterwards does not
  // rescue the child.
  engine.Destroy(parent);
  child->SetParent(other);
  engine.Step(0.01f);
  EXPECT_EQ(kept.get(), nullptr);
  // The new parent's list must drop the child as well, or it would keep a pointer to a removed
  // object.
  EXPECT_TRUE(other->children().empty());
}

TEST(Lifecycle, FindByNamePathAndTagSeesOnlyActiveObjects) {
  Engine engine;
  GameObject* root = engine.CreateObject("Canvas");
  GameObject* panel = engine.CreateObject("Panel", root);
  GameObject* button = engine.CreateObject("Button", panel);
  button->SetTag("UI");
  EXPECT_EQ(engine.Find("Button"), button);
  EXPECT_EQ(engine.Find("Canvas/Panel/Button"), button);
  // A path without a leading slash may begin anywhere in the tree.
  EXPECT_EQ(engine.Find("Panel/Button"), button);
  // A leading slash ties the path to a root object, and Panel is not one.
  EXPECT_EQ(engine.Find("/Panel/Button"), nullptr);
  EXPECT_EQ(engine.Find("/Canvas/Panel"), panel);
  // Each part must be a direct child of the one before it; Panel may not be left out.
  EXPECT_EQ(engine.Find("Canvas/Button"), nullptr);
  EXPECT_EQ(engine.FindGameObjectsWithTag("UI").size(), 1u);
  panel->SetActive(false);
  // The button's own flag is still set. It drops out of the searches because its parent is
  // inactive.
  EXPECT_EQ(engine.Find("Button"), nullptr);
  EXPECT_EQ(engine.FindWithTag("UI"), nullptr);
  // Children are still found through their parent while inactive.
  EXPECT_EQ(root->FindChild("Panel/Button"), button);
  EXPECT_EQ(root->transform().Find("Panel/Button"), &button->transform());
}

TEST(Lifecycle, TemplatesAreInstantiatedUnderAParent) {
  LogCapture log;
  Journal journal;
  Engine engine;
  // The factory builds the object at the top level; Instantiate then places it and gives it its
  // parent.
  engine.RegisterTemplate("Prefabs/Ball", [&journal](Engine& e) {
    GameObject* ball = e.CreateObject("Ball");
    ball->AddComponent<Recorder>(journal, "ball");
    e.CreateObject("Shine", ball);
    return ball;
  });
  GameObject* parent = engine.CreateObject("-Ball");
  parent->transform().SetPosition({1, 2, 0});
  GameObject* a = engine.Instantiate("Prefabs/Ball", {3, 4, 0}, 0, parent);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->parent(), parent);
  // The position given is a world position: with the parent at (1, 2, 0) the result is (3, 4, 0)
  // and not the sum (4, 6, 0).
  EXPECT_EQ(a->transform().position(), (Vec3{3, 4, 0}));
  EXPECT_NE(a->FindChild("Shine"), nullptr);
  // Awake and OnEnable run while the factory builds the object, before any frame.
  EXPECT_EQ(Only(journal, "ball"), (Journal{"Awake", "OnEnable"}));
  // An unknown name gives null and an error that contains the name.
  EXPECT_EQ(engine.Instantiate("Prefabs/Nope"), nullptr);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "Prefabs/Nope"));
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

TEST(Lifecycle, ApplicationHooksReachEveryAwokenComponent) {
  struct Pausable : Component {
    std::vector<std::string> seen;
    void OnApplicationPause(bool paused) override { seen.push_back(paused ? "pause" : "resume"); }
    void OnApplicationQuit() override { seen.push_back("quit"); }
  };
  Engine engine;
  auto* awake = engine.CreateObject("A")->AddComponent<Pausable>();
  GameObject* hidden = engine.CreateObject("H");
  // Must come before AddComponent: on an active object the component would awake at once, and
  // there would be no sleeping one to compare.
  hidden->SetActive(false);
  auto* asleep = hidden->AddComponent<Pausable>();
  engine.SendApplicationPause(true);
  engine.SendApplicationPause(false);
  engine.SendApplicationQuit();
  EXPECT_EQ(awake->seen, (std::vector<std::string>{"pause", "resume", "quit"}));
  // A component that has not been awoken gets none of these calls.
  EXPECT_TRUE(asleep->seen.empty());
}

TEST(Lifecycle, FixedStepsCatchUpButAreCappedPerFrame) {
  struct Counter : Component {
    int steps = 0;
    void FixedUpdate() override {
      ++steps;
      // Inside FixedUpdate the delta is the fixed step, whatever the length of the frame that
      // caused it.
      EXPECT_FLOAT_EQ(engine().time().deltaTime, 0.02f);
    }
  };
  Engine engine({.fixedDeltaTime = 0.02f, .maxFixedStepsPerFrame = 4});
  auto* c = engine.CreateObject("C")->AddComponent<Counter>();
  engine.Step(0.001f);  // Start
  // 0.001 is carried over from the first frame, so 0.051 is available.
  engine.Step(0.05f);   // two steps, 0.011 left over
  EXPECT_EQ(c->steps, 2);
  engine.Step(0.01f);  // 0.021: one more
  EXPECT_EQ(c->steps, 3);
  engine.Step(0.3f);  // would be 15 steps: capped at 4, the backlog dropped
  EXPECT_EQ(c->steps, 7);
  // If the dropped time had been kept, this frame would run four more steps and reach 11; it runs
  // just the one it pays for.
  engine.Step(0.02f);
  EXPECT_EQ(c->steps, 8);
}

}  // namespace
}  // namespace engine
