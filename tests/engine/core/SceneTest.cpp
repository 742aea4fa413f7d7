/*
 * Checks when a requested scene is built, which objects survive the change and which requests are
 * refused. The fixture registers two scenes by name, each a callback that creates one object with
 * a Recorder, so the shared journal shows the hooks each scene's object received. A load is only
 * queued by the call; stepping the engine carries it out.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "tests/engine/core/Recorder.h"

namespace engine {
namespace {

using testing::Journal;
using testing::Only;
using testing::Recorder;

struct SceneFixture : ::testing::Test {
  // Recorders keep a reference to this journal. Declaring it before engine means it is destroyed
  // after engine, so a hook fired while the engine is torn down still has a journal to write to.
  Journal journal;
  Engine engine;
  void SetUp() override {
    engine.RegisterScene("Menu", [this](Engine& e) { e.CreateObject("Title")->AddComponent<Recorder>(journal, "title"); });
    engine.RegisterScene("Game", [this](Engine& e) { e.CreateObject("Creator")->AddComponent<Recorder>(journal, "creator"); });
  }
};

TEST_F(SceneFixture, LoadCompletesAtTheEndOfTheFrameAndKeepsPersistentObjects) {
  std::vector<std::string> loaded;
  engine.AddSceneLoadedListener([&](const std::string& name) { loaded.push_back(name); });
  ASSERT_TRUE(engine.LoadScene("Menu"));
  EXPECT_EQ(engine.Find("Title"), nullptr);
  engine.Step(0.01f);
  EXPECT_NE(engine.Find("Title"), nullptr);
  EXPECT_EQ(engine.activeSceneName(), "Menu");

  GameObject* client = engine.CreateObject("Client");
  client->AddComponent<Recorder>(journal, "client");
  GameObject* child = engine.CreateObject("Music", client);
  // Only the root is marked; its child Music survives the next load along with it, as the same
  // object.
  engine.DontDestroyOnLoad(client);

  engine.LoadScene("Game");
  engine.Step(0.01f);
  EXPECT_EQ(engine.Find("Title"), nullptr);
  EXPECT_NE(engine.Find("Creator"), nullptr);
  EXPECT_EQ(engine.Find("Client"), client);
  EXPECT_EQ(engine.Find("Client/Music"), child);
  EXPECT_EQ(loaded, (std::vector<std::string>{"Menu", "Game"}));
  // The old scene's objects got their teardown hooks; the new one's Start waits for the next frame.
  EXPECT_EQ(Only(journal, "title").back(), "OnDestroy");
  EXPECT_EQ(Only(journal, "creator"), (Journal{"Awake", "OnEnable"}));
  engine.Step(0.01f);
  // Index 2 is the first entry after Awake and OnEnable, which were written during the load
  // itself.
  EXPECT_EQ(Only(journal, "creator")[2], "Start");
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "client.OnDestroy"), 0);
}

TEST_F(SceneFixture, AsyncLoadCompletesOnALaterFrameThenCallsBack) {
  bool done = false;
  ASSERT_TRUE(engine.LoadSceneAsync("Game", [&] { done = true; }));
  engine.Step(0.01f);
  // Unlike LoadScene, the asynchronous load is still pending after one step; the second step
  // builds the scene and runs the callback.
  EXPECT_FALSE(done);
  EXPECT_EQ(engine.Find("Creator"), nullptr);
  engine.Step(0.01f);
  EXPECT_TRUE(done);
  EXPECT_NE(engine.Find("Creator"), nullptr);
}

TEST_F(SceneFixture, UnknownSceneIsRefusedWithAnError) {
  LogCapture log;
  EXPECT_FALSE(engine.LoadScene("menu"));  // names are case-sensitive
  EXPECT_TRUE(log.Contains(LogLevel::Error, "menu"));
}

TEST_F(SceneFixture, DontDestroyOnLoadRefusesChildren) {
  LogCapture log;
  GameObject* root = engine.CreateObject("Root");
  GameObject* child = engine.CreateObject("Child", root);
  // Refused with a warning because Child has a parent, so the following load removes it like an
  // ordinary object.
  engine.DontDestroyOnLoad(child);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "root"));
  engine.LoadScene("Menu");
  engine.Step(0.01f);
  EXPECT_EQ(engine.Find("Child"), nullptr);
}

}  // namespace
}  // namespace engine
