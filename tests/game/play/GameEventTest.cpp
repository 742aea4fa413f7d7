// The status machine as far as the board uses it: one per screen, the status change and its
// listeners, and the boost flags it resets.

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "game/play/BoostVariables.h"
#include "game/play/GameEvent.h"
#include "game/play/StatusListeners.h"
#include "game/play/mainscript.h"
#include "engine/platform/Preferences.h"
#include "engine/runtime/Platform.h"
#include "engine/testing/TestHost.h"

namespace {

// Exercises the status machine on a bare engine, and once more on a host with scenes and
// preferences. The static GameEvent calls reach whichever machine is registered in Instance, so
// SetUp clears that slot before it creates one. Tests then change the status and check what
// listeners, boost flags, menus and banners make of it. Listeners and flags are static and outlive
// a test, so they are removed or reset at its end.
class GameEventTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BoostVariables::ResetBoosts();
    // A board left open by another test keeps its machine and session registered; these tests make
    // their own.
    GameEvent::Instance.Reset();
    mainscript::Instance.Reset();
    // This must follow both resets: a machine added while another is registered destroys its own
    // object, and machine_ would then point at an object about to go.
    machine_ = engine_.CreateObject("Main")->AddComponent<GameEvent>();
  }
  void TearDown() override { BoostVariables::ResetBoosts(); }

  engine::Engine engine_;
  GameEvent* machine_ = nullptr;
};

TEST_F(GameEventTest, ChangesAreLoggedAndHeardOnce) {
  engine::LogCapture log;
  std::vector<GameState> heard;
  const int id = GameEvent::AddStatusListener([&heard](GameState s) { heard.push_back(s); });
  GameEvent::SetStatus(GameState::WaitForPopup);
  // Setting the current status again is no change, so four calls with the listener attached give
  // three entries.
  GameEvent::SetStatus(GameState::WaitForPopup);
  GameEvent::SetStatus(GameState::Playing);
  GameEvent::SetStatus(GameState::BlockedGame);
  // The listener writes to a local vector and must be gone before that vector is. The call after
  // it still changes the status but is no longer heard.
  GameEvent::RemoveStatusListener(id);
  GameEvent::SetStatus(GameState::Playing);
  EXPECT_EQ(heard, (std::vector<GameState>{GameState::WaitForPopup, GameState::Playing, GameState::BlockedGame}));
  EXPECT_EQ(GameEvent::Status(), GameState::Playing);
  EXPECT_TRUE(log.Contains("GameStatus BlockedGame"));
}

TEST_F(GameEventTest, TutorialIsStoredAsPlaying) {
  GameEvent::SetStatus(GameState::Tutorial);
  EXPECT_EQ(machine_->GameStatus(), GameState::Playing);
}

TEST_F(GameEventTest, GameOverAndWinResetTheBoosts) {
  for (GameState s : {GameState::GameOver, GameState::WinProccess}) {
    // Each pass begins in Playing and raises the flags after that, so the reset can come from the
    // ending status alone and not from the previous pass.
    GameEvent::SetStatus(GameState::Playing);
    BoostVariables::AimBoost = true;
    BoostVariables::ExtraSwitchBallsBoost = true;
    GameEvent::SetStatus(s);
    EXPECT_FALSE(BoostVariables::AimBoost) << ToString(s);
    EXPECT_FALSE(BoostVariables::ExtraSwitchBallsBoost) << ToString(s);
  }
}

TEST_F(GameEventTest, ASecondMachineOrSessionRemovesItself) {
  engine::GameObject* extra = engine_.CreateObject("Extra");
  extra->AddComponent<GameEvent>();
  // The duplicate is already marked inside AddComponent, without a step of the engine, and its
  // whole object goes with it. The first machine stays registered.
  EXPECT_TRUE(extra->isDestroying());
  EXPECT_EQ(GameEvent::Instance.get(), machine_);

  engine::GameObject* first = engine_.CreateObject("Session");
  auto* session = first->AddComponent<mainscript>();
  engine::GameObject* second = engine_.CreateObject("Session2");
  second->AddComponent<mainscript>();
  EXPECT_TRUE(second->isDestroying());
  EXPECT_EQ(mainscript::Instance.get(), session);
  // Once the screen is gone, nothing answers.
  engine_.Destroy(first);
  // From here on machine_ must not be used; the step below lets the removal finish.
  engine_.Destroy(&machine_->gameObject());
  engine_.Step(0.02f);
  EXPECT_EQ(mainscript::Instance.get(), nullptr);
  EXPECT_EQ(GameEvent::Status(), GameState::Loading);
  GameEvent::SetStatus(GameState::Playing);
  // Without a machine SetStatus has nowhere to store its value, and Status keeps answering
  // Loading.
  EXPECT_EQ(GameEvent::Status(), GameState::Loading);
}

}  // namespace

// The status listeners around the machine, on a host with a preferences store and scenes.
TEST(GameEventScene, MapClearsWonAndIsHeardAndOnlyAMapSceneSetsIt) {
  // This test has no fixture, so it clears a machine left by an earlier test itself.
  GameEvent::Instance.Reset();
  engine::TestHost host;
  engine::Engine& engine = host.engine();
  // Both scenes build the same object, so the scene name is all that can explain a different
  // result.
  engine.RegisterScene("map", [](engine::Engine& e) { e.CreateObject("Main")->AddComponent<GameEvent>(); });
  engine.RegisterScene("Empty", [](engine::Engine& e) { e.CreateObject("Main")->AddComponent<GameEvent>(); });
  GameEvent::InstallSceneHook(engine);
  engine::Preferences& prefs = engine.GetSystem<engine::Platform>()->preferences();
  prefs.SetInt("Won", 1);
  int heard = 0;
  const int id = GameEvent::AddMapStateListener([&heard] { ++heard; });

  // The other scene goes first, while Won is still 1; after the map has cleared it, an unwanted
  // reset would not show.
  ASSERT_TRUE(host.LoadScene("Empty"));
  host.Step(2);
  EXPECT_EQ(GameEvent::Status(), GameState::Loading);
  EXPECT_EQ(prefs.GetInt("Won"), 1);

  ASSERT_TRUE(host.LoadScene("map"));
  host.Step(2);
  EXPECT_EQ(GameEvent::Status(), GameState::Map);
  EXPECT_EQ(prefs.GetInt("Won"), 0);
  // Exactly one call also proves that the first scene did not notify the listener.
  EXPECT_EQ(heard, 1);
  GameEvent::RemoveListener(id);
}

TEST_F(GameEventTest, TheMenuListenerAndTheBanners) {
  int leaderboard = 0;
  // The callback is static and captures a local counter by reference, so it is emptied at the end
  // of the test.
  MenuManager::OnMenuLeadboard = [&leaderboard] { ++leaderboard; };
  engine::GameObject* pause = engine_.CreateObject("MenuPause");
  // It starts hidden, so finding it active later shows that the Pause status opened it.
  pause->SetActive(false);
  auto* menu = engine_.CreateObject("MenuManager")->AddComponent<MenuManager>();
  menu->MenuPause = pause;
  for (GameState s : {GameState::PlayMenu, GameState::Playing, GameState::GameOver, GameState::WinMenu}) {
    GameEvent::SetStatus(s);
  }
  // Four status changes give three calls. The total is checked, not which statuses made them.
  EXPECT_EQ(leaderboard, 3);
  GameEvent::SetStatus(GameState::Pause);
  EXPECT_TRUE(pause->activeSelf());

  GameEvent::SetStatus(GameState::WinBanner);
  // Stop is called directly, and it moves the status from WinBanner on to WinMenu.
  engine_.CreateObject("PreWinBanner")->AddComponent<PreWinBanner>()->Stop();
  EXPECT_EQ(GameEvent::Status(), GameState::WinMenu);

  engine::GameObject* perfect = engine_.CreateObject("Perfect");
  perfect->AddComponent<Perfect>();
  // 95 steps of 0.02 s are 1.9 s, and the banner is still shown. Ten more make 2.1 s, and it has
  // hidden itself in between.
  for (int i = 0; i < 95; ++i) engine_.Step(0.02f);
  EXPECT_TRUE(perfect->activeSelf());
  for (int i = 0; i < 10; ++i) engine_.Step(0.02f);
  EXPECT_FALSE(perfect->activeSelf());
  MenuManager::OnMenuLeadboard = {};
}
