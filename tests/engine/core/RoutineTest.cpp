/*
 * Checks on which frame a coroutine routine resumes and which events end it early. A test starts
 * one of Runner's routines, steps the engine by hand and compares a journal whose entries carry
 * the frame number, so both the order and the moment of a resume are pinned. StartRoutine itself
 * runs the body up to its first wait, which is why entries marked with frame 0 exist before any
 * step. The tests about stopping use an endless routine, and watch its counter or the scheduler's
 * own count of live routines.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "tests/engine/core/Recorder.h"

namespace engine {
namespace {

using testing::Journal;

// A component whose routines write "<label>@<frame>" into a journal.
class Runner : public Component {
 public:
  Journal journal;
  int counter = 0;
  bool flag = false;

  void Mark(const std::string& label) {
    journal.push_back(label + "@" + std::to_string(engine().time().frameCount));
  }

  Routine WaitSeconds(float t) {
    Mark("begin");
    co_await Seconds(t);
    Mark("end");
  }
  Routine WaitReal(float t) {
    co_await RealSeconds(t);
    Mark("real");
  }
  Routine Frames(int n) {
    for (int i = 0; i < n; ++i) {
      co_await NextFrame();
      Mark("frame");
    }
  }
  Routine WaitUntilFlag() {
    // The condition reads flag through this at every test, so a later change to flag is seen, and
    // the runner has to outlive the wait.
    co_await Until([this] { return flag; });
    Mark("until");
  }
  Routine WaitWhileFlag() {
    co_await While([this] { return flag; });
    Mark("while");
  }
  Routine Inner() {
    Mark("inner-begin");
    co_await NextFrame();
    Mark("inner-end");
  }
  Routine InnerAtOnce() {
    Mark("inner-now");
    co_return;
  }
  Routine Outer() {
    Mark("outer-begin");
    co_await InnerAtOnce();
    Mark("outer-mid");
    co_await Inner();
    Mark("outer-end");
  }
  Routine Forever() {
    for (;;) {
      co_await NextFrame();
      ++counter;
    }
  }
  Routine Throws() {
    co_await NextFrame();
    throw std::runtime_error("routine failed");
  }
  Routine StopsItself() {
    Mark("a");
    // Stopping from inside does not cut the running stretch short: "b" is still written, and the
    // routine ends at its next wait.
    StopAllRoutines();
    Mark("b");
    co_await NextFrame();
    Mark("never");
  }
};

struct RoutineFixture : ::testing::Test {
  // Declared before runner because members are initialised in this order and runner's initializer
  // already creates an object in the engine.
  Engine engine{{.fixedDeltaTime = 0.02f}};
  Runner* runner = engine.CreateObject("R")->AddComponent<Runner>();
  void Frames(int n, float dt = 0.1f) {
    for (int i = 0; i < n; ++i) engine.Step(dt);
  }
};

TEST_F(RoutineFixture, StartRunsSynchronouslyToTheFirstWait) {
  runner->StartRoutine(runner->WaitSeconds(0.25f));
  EXPECT_EQ(runner->journal, (Journal{"begin@0"}));
  Frames(2);  // time 0.2
  EXPECT_EQ(runner->journal.size(), 1u);
  Frames(1);  // time 0.3 >= 0.25
  EXPECT_EQ(runner->journal, (Journal{"begin@0", "end@3"}));
}

TEST_F(RoutineFixture, ZeroSecondsStillWaitsOneFrame) {
  runner->StartRoutine(runner->WaitSeconds(0));
  EXPECT_EQ(runner->journal, (Journal{"begin@0"}));
  Frames(1);
  EXPECT_EQ(runner->journal, (Journal{"begin@0", "end@1"}));
}

// With a scale of 0, two frames add 0.2 real seconds but no scaled time, so only the 0.15 real
// wait ends. After the scale returns to 1, scaled time reaches 0.1 on frame 3 and 0.2 on frame 4,
// where the other wait ends.
TEST_F(RoutineFixture, SecondsFollowScaledTimeRealSecondsDoNot) {
  engine.time().timeScale = 0;
  runner->StartRoutine(runner->WaitSeconds(0.15f));
  runner->StartRoutine(runner->WaitReal(0.15f));
  Frames(2);
  EXPECT_EQ(runner->journal, (Journal{"begin@0", "real@2"}));
  engine.time().timeScale = 1;
  Frames(2);
  EXPECT_EQ(runner->journal.back(), "end@4");
}

TEST_F(RoutineFixture, NextFrameResumesOncePerFrame) {
  runner->StartRoutine(runner->Frames(3));
  Frames(5);
  EXPECT_EQ(runner->journal, (Journal{"frame@1", "frame@2", "frame@3"}));
}

TEST_F(RoutineFixture, UntilAndWhileTestTheirConditionEachFrame) {
  runner->flag = false;
  runner->StartRoutine(runner->WaitUntilFlag());
  Frames(2);
  EXPECT_TRUE(runner->journal.empty());
  runner->flag = true;
  // Started while flag is true, so it has to wait; on frame 3 the same flag releases only the
  // Until routine.
  runner->StartRoutine(runner->WaitWhileFlag());
  Frames(1);
  EXPECT_EQ(runner->journal, (Journal{"until@3"}));
  runner->flag = false;
  Frames(1);
  EXPECT_EQ(runner->journal, (Journal{"until@3", "while@4"}));
}

TEST_F(RoutineFixture, NestedRoutinesResumeTheOuterWhenTheInnerEnds) {
  runner->StartRoutine(runner->Outer());
  // One StartRoutine call gets this far: InnerAtOnce finishes without waiting, so Outer goes
  // straight on into Inner and parks at Inner's NextFrame.
  EXPECT_EQ(runner->journal, (Journal{"outer-begin@0", "inner-now@0", "outer-mid@0", "inner-begin@0"}));
  Frames(1);
  EXPECT_EQ(runner->journal.back(), "outer-end@1");
  EXPECT_EQ(engine.routines().count(), 0u);
}

TEST_F(RoutineFixture, FixedStepWaitsResumeAfterEachPhysicsStep) {
  struct FixedCounter : Component {
    int steps = 0;
    Routine Run() {
      for (;;) {
        co_await FixedStep();
        ++steps;
      }
    }
  };
  auto* c = engine.CreateObject("F")->AddComponent<FixedCounter>();
  c->StartRoutine(c->Run());
  engine.Step(0.1f);  // five fixed steps of 0.02
  EXPECT_EQ(c->steps, 5);
  // Half a fixed step runs nothing, but the remainder is carried over: 0.01 + 0.01 makes the 0.02
  // needed for the sixth step.
  engine.Step(0.01f);
  EXPECT_EQ(c->steps, 5);
  engine.Step(0.01f);
  EXPECT_EQ(c->steps, 6);
}

TEST_F(RoutineFixture, RoutinesStopWithTheirObject) {
  RoutineId id = runner->StartRoutine(runner->Forever());
  Frames(2);
  EXPECT_EQ(runner->counter, 2);
  EXPECT_TRUE(engine.routines().IsRunning(id));
  // Deactivation stops routines; reactivation does not restart them.
  runner->gameObject().SetActive(false);
  // No frame has passed since SetActive(false), so the stop is immediate.
  EXPECT_FALSE(engine.routines().IsRunning(id));
  runner->gameObject().SetActive(true);
  Frames(2);
  EXPECT_EQ(runner->counter, 2);
}

TEST_F(RoutineFixture, RoutinesStopWhenTheObjectIsDestroyedButRunUntilTheSweep) {
  runner->StartRoutine(runner->Forever());
  Frames(1);
  engine.Destroy(&runner->gameObject());
  // Destroy only marks the object; its routine stays registered until the next Step removes it.
  EXPECT_EQ(engine.routines().count(), 1u);
  Frames(1);
  EXPECT_EQ(engine.routines().count(), 0u);
}

TEST_F(RoutineFixture, DisabledComponentKeepsItsRoutines) {
  runner->StartRoutine(runner->Forever());
  runner->SetEnabled(false);
  Frames(3);
  // Disabling the component differs from deactivating its object: the routine keeps counting, once
  // in each of the three frames.
  EXPECT_EQ(runner->counter, 3);
}

TEST_F(RoutineFixture, StopRoutineAndStopFromInside) {
  RoutineId id = runner->StartRoutine(runner->Forever());
  Frames(1);
  runner->StopRoutine(id);
  Frames(2);
  EXPECT_EQ(runner->counter, 1);

  runner->StartRoutine(runner->StopsItself());
  Frames(2);
  // Three frames have passed by now, and both entries come from within StartRoutine, hence frame 3
  // for each.
  EXPECT_EQ(runner->journal, (Journal{"a@3", "b@3"}));
}

TEST_F(RoutineFixture, ExceptionEndsTheRoutineWithALogLine) {
  LogCapture log;
  runner->StartRoutine(runner->Throws());
  Frames(2);
  EXPECT_TRUE(log.Contains(LogLevel::Exception, "routine failed"));
  EXPECT_EQ(engine.routines().count(), 0u);
}

TEST_F(RoutineFixture, InactiveObjectCannotStartRoutines) {
  LogCapture log;
  runner->gameObject().SetActive(false);
  RoutineId id = runner->StartRoutine(runner->Forever());
  // A refused start shows as an id that converts to false, so callers can test the result
  // directly.
  EXPECT_FALSE(id);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "inactive"));
}

}  // namespace
}  // namespace engine
