// The update manager against the real reference server (its own program, on a free loopback port):
// checks, downloads one patch after another, verification and repair, delete markers, the MD5 check
// of every body, errors and a newer package. What a crash does is in CrashTest.cpp.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>
#include <set>

#include "engine/archive/ZipArchive.h"
#include "engine/core/Log.h"
#include "engine/crypto/Md5.h"
#include "engine/runtime/Platform.h"
#include "engine/testing/TestHost.h"
#include "game/client/CipherUtil.h"
#include "game/client/ClientEngine.h"
#include "game/client/json/Json.h"
#include "game/services/update/ResManager.h"
#include "game/services/update/UpdateManager.h"
#include "tests/engine/net/LocalServers.h"
#include "tests/game/services/update/ServerFixture.h"

namespace ZynPlugin::Update {
namespace {

using Data::Json::JObject;
using namespace Testing;

// Runs whole update checks against a server process and compares the exact list of events a
// listener hears. A test fills a folder, publishes it as a level for version 100 and calls Check,
// which initializes the manager, starts the download when a patch is found and steps the host
// until the run has ended. The results are then read from the Update directory, its index and the
// server's log. Both sides keep their state between two checks of a test, so the order of
// publishing, damaging and checking decides what the next check sees.
TEST_F(UpdateManagerTest, WithNothingPublishedTheFirstCheckSendsLevelZeroAndPasses) {
  EXPECT_EQ(Check(), (std::vector<std::string>{"verify", "verifyOk", "pass"}));
  EXPECT_NE(Server().Log().find("NoUpdate level 0 for 100/0"), std::string::npos) << Server().Log();
  EXPECT_EQ(Manager().localIndex()->Version, -1);
  EXPECT_TRUE(Entries(Dir()).empty());
}

TEST_F(UpdateManagerTest, APublishedLevelIsDownloadedRecordedVerifiedAndPassed) {
  WriteFile(Folder() / "en/UIPrefabText.json", "{\"UI_MAINBOARD_TITLE\": \"Hot Fizz\"}");
  WriteFile(Folder() / "art/logo_bg.png", ReadFile(Resources() / "art/map.png"));
  WriteFile(Folder() / "Config.json", "configuration");
  Publish(Db(), kVersion, Folder(), {"--info", "Spring"});
  // The sizes are read from the server's database after publishing, because a stored file can be a
  // package and then differs in size from the one in the folder.
  const long long total =
      std::stoll(Size("Config")) + std::stoll(Size("art_!_logo_bg")) + std::stoll(Size("en_!_UIPrefabText"));

  // The files come in the byte order of their names, capitals first: "Config", "art_!_logo_bg",
  // "en_!_UIPrefabText".
  EXPECT_EQ(Check(), (std::vector<std::string>{"find:Spring:" + std::to_string(total), "done:Config:1/3",
                                               "done:art_!_logo_bg:2/3", "done:en_!_UIPrefabText:3/3", "finish",
                                               "verify", "verifyOk", "pass"}));
  EXPECT_EQ(Entries(Dir()), (std::vector<std::string>{".patchIndex", "Config", "art_!_logo_bg", "en_!_UIPrefabText"}));
  EXPECT_TRUE(Consistent(Dir()));
  EXPECT_EQ(ReadIndex(Dir()).PatchVersion, 1);
  EXPECT_EQ(ReadIndex(Dir()).Version, kVersion);
  EXPECT_EQ(Manager().PatchVersionCode(), 1);
  ResManager& res = ResManager::Instance(host_.engine());
  // The test does not ask the loader to reread the directory; by the end of the check it already
  // sees the new files.
  EXPECT_EQ(res.Load("en/UIPrefabText", AssetType::Text).text, "{\"UI_MAINBOARD_TITLE\": \"Hot Fizz\"}");
  EXPECT_EQ(res.LoadStreamingAsset("Config.json"), "configuration");
  const std::string log = Server().Log();
  // The device reports level 0 on the check that finds the patch and level 1 on the verification
  // after the download, so the two lines must appear in this order.
  EXPECT_LT(log.find("Patch level 1 for 100/0"), log.find("NoUpdate level 1 for 100/1")) << log;

  // The next check has nothing to do.
  EXPECT_EQ(Check(), (std::vector<std::string>{"verify", "verifyOk", "pass"}));
}

TEST_F(UpdateManagerTest, AFileRemovedFromTheLevelIsDeletedAndReportsItsProgressAsOne) {
  WriteFile(Folder() / "Config.json", "configuration");
  WriteFile(Folder() / "en/ScriptText.json", "{}");
  Publish(Db(), kVersion, Folder());
  Check();
  ASSERT_TRUE(fs::exists(Dir() / "Config"));
  fs::remove(Folder() / "Config.json");
  // Publishing the folder without Config.json makes a new level in which Config is a delete
  // marker.
  Publish(Db(), kVersion, Folder());

  RecordingListener listener;
  std::vector<std::pair<std::string, float>> progress;
  listener.onProgress = [&](const std::string& name, float p, int, int) { progress.emplace_back(name, p); };
  // The size announced is that of the whole level, so it counts the script text the device already
  // has. The work to do is the one deletion, hence 1/1.
  EXPECT_EQ(Check(listener), (std::vector<std::string>{"find::" + Size("en_!_ScriptText"), "done:Config:1/1", "finish",
                                                       "verify", "verifyOk", "pass"}));
  // A deletion has no bytes to count, so it reports once, as complete.
  EXPECT_EQ(progress, (std::vector<std::pair<std::string, float>>{{"Config", 1.0f}}));
  EXPECT_FALSE(fs::exists(Dir() / "Config"));
  // The marker stays in the local index after the file has gone.
  EXPECT_TRUE(ReadIndex(Dir()).Find("Config")->NeedDelete());
  EXPECT_TRUE(Consistent(Dir()));
}

TEST_F(UpdateManagerTest, AnEqualVersionWithAnotherMd5IsLeftByThePatchUpdateAndRepairedByTheNextCheck) {
  WriteFile(Folder() / "en/ScriptText.json", "{\"a\": \"published\"}");
  Publish(Db(), kVersion, Folder());
  Check();
  const std::string published = ReadFile(Dir() / "en_!_ScriptText");
  // The device holds version 1 of the file with other bytes, recorded with their MD5, a level behind.
  engine::ZipWriter zip;
  zip.Add("ScriptText", "{\"a\": \"other\"}");
  const std::string other = *zip.Finish();
  WriteFile(Dir() / "en_!_ScriptText", other);
  PatchIndex index = ReadIndex(Dir());
  index.Version = kVersion;
  // Going back to level 0 makes the server offer level 1 again, although the recorded file version
  // already equals the published one.
  index.PatchVersion = 0;
  // The MD5 is that of the other bytes, so file and index agree with each other and the difference
  // shows only against the server's list.
  index.SetPatch("en_!_ScriptText", Patch{1, 1, engine::crypto::Md5Hex(other)});
  WriteFile(Dir() / ".patchIndex", GameClient::DESUtil::DefaultEncrypt(index.ToJson()->ToString()));

  const std::string size = Size("en_!_ScriptText");
  // The patch update skips it (same version); the verification after it finds the other MD5.
  EXPECT_EQ(Check(), (std::vector<std::string>{"find::" + size, "finish", "verify", "find::" + size, "verifyFail",
                                               "done:en_!_ScriptText:1/1", "finish", "verify", "verifyOk", "pass"}));
  EXPECT_EQ(ReadFile(Dir() / "en_!_ScriptText"), published);
  EXPECT_TRUE(Consistent(Dir()));
}

TEST_F(UpdateManagerTest, AnInstalledFileThatWasDamagedIsRepairedByTheNextCheck) {
  WriteFile(Folder() / "en/ScriptText.json", "{\"a\": \"published\"}");
  WriteFile(Folder() / "Config.json", "configuration");
  Publish(Db(), kVersion, Folder());
  Check();
  const std::string installed = ReadFile(Dir() / "Config");
  // The index stays at the current level in both cases, so the check goes straight to "verify" and
  // the damage is found there. The second pass starts from the file the first one repaired.
  for (const char* damage : {"truncated", "deleted"}) {
    SCOPED_TRACE(damage);
    if (std::string(damage) == "deleted") {
      fs::remove(Dir() / "Config");
    } else {
      WriteFile(Dir() / "Config", "config");
    }
    // Just the damaged file is fetched again (1/1); the script text beside it is left alone.
    EXPECT_EQ(Check(), (std::vector<std::string>{"verify", "find::" + Size("Config"), "verifyFail", "done:Config:1/1",
                                                 "finish", "verify", "verifyOk", "pass"}));
    EXPECT_EQ(ReadFile(Dir() / "Config"), installed);
    EXPECT_TRUE(Consistent(Dir()));
  }
}

TEST_F(UpdateManagerTest, ABodyThatDoesNotMatchItsMd5IsNeverInstalledAndTheNextCheckTriesAgain) {
  WriteFile(Folder() / "en/ScriptText.json", "{\"a\": \"published\"}");
  Publish(Db(), kVersion, Folder());
  const std::string good = StoredFile(Db(), "en_!_ScriptText");
  std::string bad = good;
  // XOR with a value other than zero is sure to change the byte, while the length stays the same,
  // so the size cannot give the damage away.
  bad[bad.size() / 2] = static_cast<char>(bad[bad.size() / 2] ^ 0x5A);
  // This replaces the stored data alone, so the body sent no longer fits the MD5 the server
  // announces.
  ReplaceStoredFile(Db(), "en_!_ScriptText", bad);

  EXPECT_EQ(Check(), (std::vector<std::string>{"find::" + Size("en_!_ScriptText"),
                                               "fail:en_!_ScriptText: the downloaded file does not match its MD5"}));
  // Neither the rejected body nor an index is left behind, so the next check starts from level 0
  // again.
  EXPECT_TRUE(Entries(Dir()).empty());
  EXPECT_EQ(Manager().PatchVersionCode(), 0);

  ReplaceStoredFile(Db(), "en_!_ScriptText", good);
  EXPECT_EQ(Check().back(), "pass");
  EXPECT_EQ(ReadFile(Dir() / "en_!_ScriptText"), good);
  EXPECT_TRUE(Consistent(Dir()));
}

TEST_F(UpdateManagerTest, AServiceErrorATransportErrorAndAnAnswerThatIsNotJsonReachOnError) {
  auto custom = JObject::New();
  // 200 characters are more than the server accepts for this parameter. Its own message is what
  // reaches the listener.
  custom->Add("appId", std::string(200, 'A'));
  RecordingListener refused;
  EXPECT_EQ(Check(refused, custom), (std::vector<std::string>{"error:The parameter \"appId\" is too long."}));

  RecordingListener unreachable;
  std::vector<std::string> events = Check(unreachable, nullptr, "http://127.0.0.1:1/api/update/check");
  ASSERT_EQ(events.size(), 1u);
  // The wording of a failed connection depends on the transport, so the test asks just for some
  // text after "error:".
  EXPECT_GT(events[0].size(), std::string("error:").size());

  // A server that answers properly at the HTTP level but with bodies the manager cannot use: a
  // page instead of JSON, and an object without "P".
  fizztest::LocalHttpServer broken([](httplib::Server& s) {
    s.Post("/html", [](const httplib::Request&, httplib::Response& res) { res.set_content("<html>", "text/html"); });
    s.Post("/empty",
           [](const httplib::Request&, httplib::Response& res) { res.set_content("{}", "application/json"); });
  });
  RecordingListener html;
  EXPECT_EQ(Check(html, nullptr, broken.Url("/html")),
            (std::vector<std::string>{"error:The update service's answer is not a JSON object"}));
  RecordingListener empty;
  EXPECT_EQ(Check(empty, nullptr, broken.Url("/empty")),
            (std::vector<std::string>{"error:The update service's answer has no \"P\" object"}));
  // None of the four failed checks has put a file into the download directory.
  EXPECT_TRUE(Entries(Dir()).empty());
}

TEST_F(UpdateManagerTest, ANewerAppPackageIsAnnouncedWithItsPage) {
  // Code 101 is above the running 100, so the check announces a new package.
  ToolRun run = RunServerTool({"patch", "package", "--db", Db().string(), "--version-code", "101", "--url",
                               "https://fizzblast.example/get", "--info", "Version 1.1"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The run stops at the announcement, with no patch download and no verification.
  EXPECT_EQ(Check(), (std::vector<std::string>{"main:Version 1.1"}));
  EXPECT_EQ(Manager().updateType(), UpdateType::MainPak);
  EXPECT_EQ(Manager().mainPakIndex()->URL, "https://fizzblast.example/get");
  EXPECT_EQ(Manager().mainPakIndex()->Version, 101);
}

}  // namespace
}  // namespace ZynPlugin::Update
