// The first screen module's listener on its own: the three-hour rule and the restart that waits for
// the end of a level.

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/testing/TestHost.h"
#include "game/services/update/MenuUpdateListener.h"

namespace ZynPlugin::Update {
namespace {

TEST(MenuUpdateListenerTest, AResumeChecksOnlyAfterMoreThanThreeHoursSinceTheLastPass) {
  const struct {
    double since;
    // The limit is 3 * 3600 = 10800 s and is itself not due; 10800.5 is, so fractions of a second
    // count.
    bool due;
  } cases[] = {{0, false}, {60, false}, {10799, false}, {10800, false}, {10800.5, true}, {10801, true}, {86400, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.since);
    EXPECT_EQ(MenuUpdateListener::ResumeCheckDue(1'800'000'000 + c.since, 1'800'000'000), c.due);
  }
}

TEST(MenuUpdateListenerTest, ARestartDueDuringALevelWaitsUntilTheLevelIsLeft) {
  engine::TestHost host;
  host.engine().RegisterScene("Game", [](engine::Engine&) {});
  host.engine().RegisterScene("Empty", [](engine::Engine&) {});
  engine::GameObject* module = host.engine().CreateObject("Menu");
  // Without this the scene loads below would destroy the module and its listener.
  host.engine().DontDestroyOnLoad(module);
  MenuUpdateListener& listener = MenuUpdateListener::AttachTo(*module);
  // Attaching again returns the listener already there, so a module never carries two.
  EXPECT_EQ(&MenuUpdateListener::AttachTo(*module), &listener);
  ASSERT_TRUE(host.LoadScene("Game"));

  listener.hasPatch = 1;  // a download was started; the check after it passes
  // Uses up hasPatch and notes the time of the pass, but the restart stays pending because the
  // scene "Game" is loaded.
  listener.OnPassUpdate();
  EXPECT_EQ(listener.hasPatch, 0);
  EXPECT_TRUE(listener.restartPending());
  EXPECT_TRUE(MenuUpdateListener::passUpdateTime.has_value());
  host.Step(30);
  EXPECT_TRUE(listener.restartPending());
  ASSERT_TRUE(host.LoadScene("Empty"));
  // With the level left, the listener's next frames carry out the restart and clear the flag.
  host.Step(2);
  EXPECT_FALSE(listener.restartPending());
  // A static that outlives the host, so it is cleared for the tests that follow.
  MenuUpdateListener::passUpdateTime.reset();
}

TEST(MenuUpdateListenerTest, APassWithoutAnInstalledPatchRestartsNothing) {
  engine::TestHost host;
  host.engine().RegisterScene("Game", [](engine::Engine&) {});
  engine::GameObject* module = host.engine().CreateObject("Menu");
  host.engine().DontDestroyOnLoad(module);
  MenuUpdateListener& listener = MenuUpdateListener::AttachTo(*module);
  // In this scene a requested restart would stay pending, so a false flag below proves that none
  // was requested.
  ASSERT_TRUE(host.LoadScene("Game"));
  listener.OnPassUpdate();
  EXPECT_FALSE(listener.restartPending());
  EXPECT_EQ(listener.hasPatch, 0);
  MenuUpdateListener::passUpdateTime.reset();
}

}  // namespace
}  // namespace ZynPlugin::Update
