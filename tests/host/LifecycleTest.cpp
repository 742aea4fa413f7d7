// The desktop's life reaching the game: focus and minimise pause and resume the client once each, and
// SIGTERM saves and ends, in process and for the real program.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <string>
#include <vector>

#include "game/services/native/NativeModule.h"
#include "host/DesktopHost.h"
#include "host/HostLifecycle.h"
#include "tests/game/ui/UiTestSupport.h"
#include "tests/host/HostTestSupport.h"

extern char** environ;

namespace host {
namespace {

using GameClient::BaseModule;
using GameClient::Client;
using GameClient::ModuleSlot;
using GameClient::NativeModule;
using GameUI::Testing::DataDir;
using GameUI::Testing::GameRun;
using namespace ZynPlugin::Data::Json;
namespace fs = std::filesystem;

// Stands in the Analytcs slot and notes the pauses and resumes the client passes on.
class PauseProbe : public BaseModule {
 public:
  static inline std::vector<bool> heard;
  void Init(const JObjectPtr&, InitCallback cb) override { cb(); }
  void OnApplicationPause(bool paused) override { heard.push_back(paused); }
};

class LifecycleTest : public GameUI::Testing::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    NativeModule::ResetForNewProcess();
    NativeModule::Install();
    PauseProbe::heard.clear();
    Client::SetModuleFactory(ModuleSlot::Analytcs, [](Client&) { return std::make_unique<PauseProbe>(); });
  }
  void TearDown() override {
    NativeModule::ResetForNewProcess();
    UiTest::TearDown();
  }

  static int SavedGems(const DataDir& data) {
    JObjectPtr doc = JObject::OptParse(testing::Read(data.save()));
    return (*doc)["Game"]->OptObject()->operator[]("Gems")->OptInt(-1);
  }
};

TEST_F(LifecycleTest, FocusAndMinimisePauseAndResumeTheGameOnceEach) {
  DataDir data;
  GameRun run({.data = &data});
  InstallDesktopHost(run.engine());
  ASSERT_TRUE(run.Boot());
  run.game().Gems = 321;

  // Minimising: the window loses focus, then is minimised. One pause, and the game is saved.
  run.engine().SendApplicationFocus(false);
  run.host().Step();
  EXPECT_EQ(PauseProbe::heard, (std::vector<bool>{true}));
  EXPECT_EQ(SavedGems(data), 321);
  run.engine().SendApplicationPause(true);
  run.host().Step();
  EXPECT_EQ(PauseProbe::heard, (std::vector<bool>{true}));

  // Restoring: restored, then focused. One resume.
  run.engine().SendApplicationPause(false);
  run.engine().SendApplicationFocus(true);
  run.host().Step();
  EXPECT_EQ(PauseProbe::heard, (std::vector<bool>{true, false}));

  // Clicking another window and back: a pause and a resume.
  run.engine().SendApplicationFocus(false);
  run.host().Step();
  run.engine().SendApplicationFocus(true);
  run.host().Step();
  EXPECT_EQ(PauseProbe::heard, (std::vector<bool>{true, false, true, false}));
}

TEST_F(LifecycleTest, SigtermSavesTheGameAndEndsTheFrameLoop) {
  DataDir data;
  GameRun run({.data = &data});
  InstallDesktopHost(run.engine());
  ASSERT_TRUE(run.Boot());
  run.game().Gems = 4321;
  ASSERT_NE(SavedGems(data), 4321);
  ASSERT_EQ(raise(SIGTERM), 0);
  EXPECT_TRUE(TerminationRequested());
  EXPECT_FALSE(run.engine().quitRequested());
  run.host().Step();
  EXPECT_FALSE(TerminationRequested());
  EXPECT_TRUE(run.engine().quitRequested());
  EXPECT_EQ(SavedGems(data), 4321);
  EXPECT_TRUE(run.host().log().Contains("SIGTERM came: saving the game and ending"));
}

// The real program, headless, ended by SIGTERM once started: it exits 0 with its game saved.
TEST(ProgramLifecycleTest, TheProgramEndsCleanlyOnSigterm) {
  testing::Folder data;
  const std::string log = (data / "log.txt").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  std::vector<std::string> args = {FIZZBLAST_EXE, "--headless", "--after", "86400", "--data-dir", data.path().string()};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, FIZZBLAST_EXE, &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);

  // Started means the client has finished start-up (it says so in the log).
  bool started = false;
  for (int i = 0; i < 300 && !started; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    started = testing::Read(log).find("[客户端]初始化完成") != std::string::npos;
  }
  EXPECT_TRUE(started) << testing::Read(log);
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  int status = 0;
  pid_t done = 0;
  for (int i = 0; i < 300 && done == 0; ++i) {
    done = waitpid(pid, &status, WNOHANG);
    if (done == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (done == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    FAIL() << "the program did not end within 15 s of SIGTERM";
  }
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const std::string text = testing::Read(log);
  EXPECT_NE(text.find("SIGTERM came: saving the game and ending"), std::string::npos) << text;
  EXPECT_TRUE(fs::exists(data / "SaveData"));
  EXPECT_NE(JObject::OptParse(testing::Read(data / "SaveData"))->operator[]("Game")->GetObject(), nullptr);
}

}  // namespace
}  // namespace host
