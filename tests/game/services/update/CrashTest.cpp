// What a crash does to an update: the server dying in the middle of a download, and the game killed
// at chosen and at timed moments of a 10 MB download. After each, the next start finds a consistent
// state (each patch as it was or as downloaded) and the next check finishes the level.

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/prctl.h>

#include "engine/archive/ZipArchive.h"
#include "game/services/update/ResManager.h"
#include "tests/game/services/update/ServerFixture.h"

namespace ZynPlugin::Update {
namespace {

using namespace Testing;

TEST_F(UpdateManagerTest, AServerThatDiesMidDownloadLeavesTheGameOnWhatItHasAndTheNextCheckFinishes) {
  WriteFile(Folder() / "en/ScriptText.json", "{\"a\": 1}");
  Publish(Db(), kVersion, Folder());
  Check();
  WriteFile(Folder() / "en/ScriptText.json", "{\"a\": 2}");
  const std::string big = RandomBytes(16 << 20, 11);
  WriteFile(Folder() / "zz/big.bin", big);
  Publish(Db(), kVersion, Folder());

  RecordingListener listener;
  bool killed = false;
  listener.onProgress = [&](const std::string& name, float p, int, int) {
    if (name == "zz_!_big" && p > 0 && p < 1 && !killed) {
      killed = true;
      server_->Kill();
    }
  };
  std::vector<std::string> events = Check(listener);
  ASSERT_TRUE(killed);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().rfind("fail:zz_!_big: ", 0), 0u) << events.back();
  // What completed stays installed and in use; the level is not reached yet.
  EXPECT_TRUE(Consistent(Dir()));
  EXPECT_EQ(ReadIndex(Dir()).PatchVersion, 1);
  EXPECT_EQ(ReadIndex(Dir()).Find("en_!_ScriptText")->Version, 2);
  EXPECT_FALSE(fs::exists(Dir() / "zz_!_big"));
  Manager().Init(kVersion);
  ResManager::Instance(host_.engine()).ReadDownloadDir();
  EXPECT_EQ(ResManager::Instance(host_.engine()).Load("en/ScriptText", AssetType::Text).text, "{\"a\": 2}");

  // The server is back (on another port); the next check downloads the rest.
  server_.reset();
  EXPECT_EQ(Check(), (std::vector<std::string>{
                         "find::" + std::to_string(std::stoll(Size("en_!_ScriptText")) + std::stoll(Size("zz_!_big"))),
                         "done:zz_!_big:1/1", "finish", "verify", "verifyOk", "pass"}));
  EXPECT_TRUE(Consistent(Dir()));
  EXPECT_EQ(ReadIndex(Dir()).PatchVersion, 2);
  std::optional<engine::ZipReader> zip = engine::ZipReader::Open(ReadFile(Dir() / "zz_!_big"));
  ASSERT_TRUE(zip);
  EXPECT_EQ(zip->Read("big", 32 << 20), big);
}

// The game's process in a child, killed at a chosen moment of a download.
struct KillTrial {
  const char* what;
  // Freeze (and be killed) when this patch reports progress strictly between 0 and 1 (mid-transfer),
  // or 1 (just reported done); empty: a kill after delayMs.
  std::string patch;
  bool atOne = false;
  int delayMs = 0;
};

[[noreturn]] void RunGame(const std::string& dataDir, const std::string& url, const KillTrial& trial, int signal) {
  engine::TestHostDef def;
  def.dataDir = dataDir;
  def.width = 64;
  def.height = 64;
  engine::TestHost host(def);
  GameClient::ClientEngine::Scope scope(host.engine());
  UpdateManager& manager = UpdateManager::Instance(host.engine());
  manager.Init(kVersion);
  RecordingListener listener;
  listener.onFindPatch = [&] { manager.GotoPatchUpdate(); };
  listener.onProgress = [&](const std::string& name, float p, int, int) {
    if (name != trial.patch) return;
    if (trial.atOne ? p >= 1 : (p > 0 && p < 1)) {
      (void)!write(signal, "x", 1);
      for (;;) pause();
    }
  };
  manager.CheckUpdate(url, nullptr, &listener);
  StepUntil(
      host, [&] { return Ended(listener); }, 60);
  (void)!write(signal, listener.Heard("pass") ? "p" : "e", 1);
  for (;;) pause();
}

TEST_F(UpdateManagerTest, AKillDuringA10MbDownloadLeavesAConsistentStateEveryTime) {
  WriteFile(Folder() / "en/ScriptText.json", "{\"a\": 1}");
  Publish(Db(), kVersion, Folder());
  Check();
  const fs::path before = dir_.path() / "before";
  fs::copy(Dir(), before, fs::copy_options::recursive);
  WriteFile(Folder() / "en/ScriptText.json", "{\"a\": 2}");
  const std::string big = RandomBytes(10 << 20, 5);
  WriteFile(Folder() / "zz/big.bin", big);
  Publish(Db(), kVersion, Folder());
  const std::string url = Server().CheckUrl();

  const KillTrial trials[] = {
      {"halfway through the 10 MB file", "zz_!_big", false, 0},
      {"right after the 10 MB file went into place", "zz_!_big", true, 0},
      {"right after the small file went into place", "en_!_ScriptText", true, 0},
      {"after 20 ms", "", false, 20},
      {"after 80 ms", "", false, 80},
      {"after 200 ms", "", false, 200},
      {"after 400 ms", "", false, 400},
  };
  for (const KillTrial& trial : trials) {
    SCOPED_TRACE(trial.what);
    fs::remove_all(Dir());
    fs::copy(before, Dir(), fs::copy_options::recursive);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives the test
      close(fds[0]);
      RunGame(host_.dataDir(), url, trial, fds[1]);
    }
    close(fds[1]);
    char heard = 0;
    if (trial.patch.empty()) {
      usleep(static_cast<useconds_t>(trial.delayMs) * 1000);
    } else {
      pollfd wait{fds[0], POLLIN, 0};
      ASSERT_EQ(poll(&wait, 1, 60000), 1);
      ASSERT_EQ(read(fds[0], &heard, 1), 1);
      EXPECT_EQ(heard, 'x');  // the moment was reached
    }
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    close(fds[0]);

    // The next start.
    Manager().Init(kVersion);
    EXPECT_TRUE(Consistent(Dir()));
    const PatchIndex index = ReadIndex(Dir());
    EXPECT_TRUE(index.PatchVersion == 1 || index.PatchVersion == 2) << index.PatchVersion;
    if (trial.patch == "zz_!_big" && !trial.atOne) {
      EXPECT_EQ(index.PatchVersion, 1);
      EXPECT_FALSE(fs::exists(Dir() / "zz_!_big"));
      ASSERT_NE(index.Find("en_!_ScriptText"), nullptr);
      EXPECT_EQ(index.Find("en_!_ScriptText")->Version, 2);
    }
    if (trial.atOne) {
      // Reported done: it is installed for good.
      ASSERT_NE(index.Find(trial.patch), nullptr);
      EXPECT_EQ(index.Find(trial.patch)->Version, 2);
    }
  }
  // Whatever the last kill left, the next check ends at the new level.
  EXPECT_EQ(Check().back(), "pass");
  EXPECT_EQ(ReadIndex(Dir()).PatchVersion, 2);
  EXPECT_TRUE(Consistent(Dir()));
  EXPECT_EQ(engine::ZipReader::Open(ReadFile(Dir() / "zz_!_big"))->Read("big", 16 << 20), big);
}

}  // namespace
}  // namespace ZynPlugin::Update
