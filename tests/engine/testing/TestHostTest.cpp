/*
 * Drives whole scenes through TestHost: a scene is registered and loaded, taps and keys are sent,
 * frames are stepped, and a small component's counters show what reached the game. Input is read
 * in the component's Update, so a step has to follow each tap or key before the counters are
 * checked. The other cases cover the movable clock, the captured log and the life of the data
 * directory.
 */
#include <gtest/gtest.h>

#include "engine/render/Camera.h"
#include "engine/runtime/Platform.h"
#include "engine/testing/TestHost.h"

#include <filesystem>

namespace engine {
namespace {

// Counts taps on the lower half of the world and back-key presses.
class TapCounter : public Component {
 public:
  int lowerTaps = 0;
  int backs = 0;
  Vec3 lastWorld;
  void Update() override {
    Input* input = engine().GetSystem<Input>();
    Camera* cam = engine().GetSystem<Renderer>()->mainCamera();
    // A tap counts on release, at the place where the pointer was let go. World y below 0 is the
    // lower half because the camera stands at the origin.
    if (input->GetMouseButtonUp(0)) {
      lastWorld = cam->ScreenToWorldPoint(input->mousePosition());
      if (lastWorld.y < 0) ++lowerTaps;
    }
    if (input->GetKeyDown(Key::Escape)) ++backs;
  }
};

void BuildScene(Engine& e) {
  GameObject* cam = e.CreateObject("Main Camera");
  cam->SetTag("MainCamera");
  cam->AddComponent<Camera>()->orthographicSize = 5;
  e.CreateObject("Counter")->AddComponent<TapCounter>();
}

TEST(TestHost, DrivesAScenWithTapsKeysAndTime) {
  TestHost host;
  host.engine().RegisterScene("Game", BuildScene);
  ASSERT_TRUE(host.LoadScene("Game"));
  auto* counter = host.engine().Find("Counter")->GetComponent<TapCounter>();

  // Three steps leave room for the press and the release; the count must still rise only once.
  host.TapWorld({1, -3, 0});
  host.Step(3);
  EXPECT_EQ(counter->lowerTaps, 1);
  EXPECT_NEAR(counter->lastWorld.x, 1, 0.02);
  EXPECT_NEAR(counter->lastWorld.y, -3, 0.02);

  host.PressKey(Key::Escape);
  host.Step();
  EXPECT_EQ(counter->backs, 1);

  double t0 = host.engine().time().time;
  host.RunFor(0.5f);
  EXPECT_NEAR(host.engine().time().time - t0, 0.5, 0.02);
  int frames = 0;
  // The tenth look ends the wait, long before the 5 s limit.
  EXPECT_TRUE(host.RunUntil([&] { return ++frames == 10; }, 5));
  EXPECT_FALSE(host.RunUntil([] { return false; }, 0.1f));

  // A paused game (time scale 0, as under a full-window ad) still ends a wait at its time-out.
  host.engine().time().timeScale = 0;
  frames = 0;
  EXPECT_FALSE(host.RunUntil([&] { return ++frames > 1000; }, 0.5f));
  EXPECT_EQ(frames, 31);  // 30 frames of 1/60 s, and the last look
  host.engine().time().timeScale = 1;
}

TEST(TestHost, ClockIsSetAndMovable) {
  TestHost host;
  LocalDateTime t = Clock::ToDateTime(host.clock().LocalSeconds());
  EXPECT_EQ(t.year, 2026);
  EXPECT_EQ(t.month, 1);
  // January has 31 days, so this lands on the same day number in February.
  host.clock().Advance(86400 * 31);
  EXPECT_EQ(Clock::ToDateTime(host.clock().LocalSeconds()).month, 2);
}

TEST(TestHost, UnknownSceneAndLogCapture) {
  TestHost host;
  EXPECT_FALSE(host.LoadScene("Nope"));
  EXPECT_TRUE(host.log().Contains(LogLevel::Error, "Nope"));
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

TEST(TestHost, PreferencesLiveInTheHostsOwnDataDirectory) {
  std::string dir;
  {
    // The inner scope ends the hosts' lives before the last check; the path is copied out because
    // it is needed after that.
    TestHost host;
    dir = host.dataDir();
    auto& prefs = host.engine().GetSystem<Platform>()->preferences();
    prefs.SetInt("Sound", 0);
    ASSERT_TRUE(prefs.Save());
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(dir) / "preferences.txt"));
    // A second host on the same directory reads the saved file. The default of 1 differs from the
    // stored 0, so 0 can only come from the file.
    TestHost second({.dataDir = dir});
    EXPECT_EQ(second.engine().GetSystem<Platform>()->preferences().GetInt("Sound", 1), 0);
  }
  EXPECT_FALSE(std::filesystem::exists(dir));
}

}  // namespace
}  // namespace engine
