/*
 * Pushes mouse, key and text events into the input system and checks what it reports frame by
 * frame. Pushed events wait in a queue and take effect in the next engine step, which also clears
 * the states that last a single frame. Hence each check follows a Step, and a second Step without
 * new events shows what persists, such as a held button, and what does not.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"

namespace engine {
namespace {

struct InputFixture : ::testing::Test {
  Engine engine;
  Input& input = engine.AddSystem<Input>();
};

TEST_F(InputFixture, DownAndUpAreTrueInExactlyOneFrame) {
  input.PushMouseButton(0, true, {10, 20});
  EXPECT_FALSE(input.GetMouseButton(0));  // queued until the next frame
  engine.Step(0.016f);
  EXPECT_TRUE(input.GetMouseButtonDown(0));
  EXPECT_TRUE(input.GetMouseButton(0));
  EXPECT_EQ(input.mousePosition(), (Vec2{10, 20}));
  engine.Step(0.016f);
  EXPECT_FALSE(input.GetMouseButtonDown(0));
  EXPECT_TRUE(input.GetMouseButton(0));
  input.PushMouseButton(0, false, {10, 20});
  engine.Step(0.016f);
  EXPECT_TRUE(input.GetMouseButtonUp(0));
  EXPECT_FALSE(input.GetMouseButton(0));
  engine.Step(0.016f);
  EXPECT_FALSE(input.GetMouseButtonUp(0));
}

TEST_F(InputFixture, LeftMouseDrivesTouchZeroThroughItsPhases) {
  input.PushMouseButton(0, true, {5, 5});
  engine.Step(0.016f);
  ASSERT_EQ(input.touchCount(), 1);
  // The press alone creates the touch; no touch event was pushed.
  EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Began);
  engine.Step(0.016f);
  EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Stationary);
  input.PushMouseMove({8, 9});
  engine.Step(0.016f);
  EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Moved);
  // The touch went from (5, 5) to (8, 9), which is a delta of (3, 4).
  EXPECT_EQ(input.GetTouch(0).deltaPosition, (Vec2{3, 4}));
  input.PushMouseButton(0, false, {8, 9});
  engine.Step(0.016f);
  // An ended touch stays readable for one frame, so that game code can see the phase, and is
  // dropped in the following one.
  EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Ended);
  engine.Step(0.016f);
  EXPECT_EQ(input.touchCount(), 0);

  input.SetMouseAsTouch(false);
  input.PushMouseButton(0, true, {5, 5});
  engine.Step(0.016f);
  EXPECT_EQ(input.touchCount(), 0);
}

TEST_F(InputFixture, TapPressesThenReleasesInTheNextFrame) {
  // One call covers two frames: press and release are kept apart so that code polling once per
  // frame sees both.
  input.PushTap({100, 200});
  engine.Step(0.016f);
  EXPECT_TRUE(input.GetMouseButtonDown(0));
  EXPECT_FALSE(input.GetMouseButtonUp(0));
  engine.Step(0.016f);
  EXPECT_TRUE(input.GetMouseButtonUp(0));
}

TEST_F(InputFixture, KeysAndTextAndTheBackKey) {
  input.PushKey(Key::Escape, true);
  input.PushText("你好");
  engine.Step(0.016f);
  EXPECT_TRUE(input.GetKeyDown(Key::Escape));
  EXPECT_TRUE(input.anyKeyDown());
  EXPECT_EQ(input.inputString(), "你好");
  engine.Step(0.016f);
  EXPECT_FALSE(input.GetKeyDown(Key::Escape));
  // The key counts as held until a release is pushed, while the typed text lasts one frame.
  EXPECT_TRUE(input.GetKey(Key::Escape));
  EXPECT_EQ(input.inputString(), "");
  input.PushKey(Key::Escape, false);
  engine.Step(0.016f);
  EXPECT_TRUE(input.GetKeyUp(Key::Escape));
}

}  // namespace
}  // namespace engine
