// Patch names, the index's JSON forms, the download addresses, and what the manager makes of the
// download directory at boot (no service needed for any of these).

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/testing/TestHost.h"
#include "game/client/CipherUtil.h"
#include "game/client/ClientEngine.h"
#include "game/services/update/PatchName.h"
#include "game/services/update/UpdateManager.h"
#include "tests/game/services/update/UpdateTestSupport.h"

namespace ZynPlugin::Update {
namespace {

using Data::Json::JObject;
using namespace Testing;

// Checks the parts of patch handling that need no service. The first tests feed tables and JSON
// text to the name, index and address functions and compare exact results. The fixture tests then
// lay out a data directory, with an encrypted .patchIndex and loose files beside it, and call Init
// with a version code. Init both reads the index and cleans the directory, so the files have to be
// in place before it runs. Afterwards the tests look at the directory listing, the local index and
// the patch level.
TEST(PatchNameTest, PathsBecomeNamesAndAssetNames) {
  const struct {
    const char* path;
    const char* name;
    const char* asset;
    const char* streaming;
  } cases[] = {
      {"UI/Menu/MainBoard", "UI_!_Menu_!_MainBoard", "MainBoard", "MainBoard"},
      {"en/UIPrefabText", "en_!_UIPrefabText", "UIPrefabText", "UIPrefabText"},
      {"Config.json", "Config.json", "Config.json", "Config"},
      {"en/readme.txt", "en_!_readme.txt", "readme.txt", "readme"},
      {"language", "language", "language", "language"},
      {"a.b.c", "a.b.c", "a.b.c", "a.b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // The patch name keeps the whole path with "_!_" for each slash, the asset name is the part
    // after the last slash, and the streaming name also loses its last extension: "a.b.c" gives
    // "a.b".
    EXPECT_EQ(PatchNameOfPath(c.path), c.name);
    EXPECT_EQ(AssetNameOfPath(c.path), c.asset);
    EXPECT_EQ(StreamingPatchName(c.path), c.streaming);
  }
}

TEST(PatchNameTest, NamesThatWouldLeaveTheDownloadDirectoryAreRefused) {
  const struct {
    // A std::string rather than a const char*, so that the case with an embedded NUL keeps all
    // three of its bytes.
    std::string name;
    bool safe;
  } cases[] = {
      {"UI_!_Menu_!_MainBoard", true},
      {"Config", true},
      {"logo.v2", true},
      {"", false},
      {"..", false},
      {".", false},
      {"../SaveData", false},
      {"a/../../b", false},
      {"/etc/passwd", false},
      {"Update/x", false},
      {"a\\b", false},
      {"x..y", false},
      {std::string("a\0b", 3), false},
      {"line\nbreak", false},
      {".patchIndex", false},
      {".hidden", false},
      {std::string(201, 'a'), false},
      {std::string(200, 'a'), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string reason;
    // Dots are fine inside a name ("logo.v2") but not at its start, which also keeps a patch from
    // taking the place of .patchIndex. Two dots in a row are refused wherever they stand, as in
    // "x..y". The longest accepted name here has 200 characters, and 201 is refused.
    EXPECT_EQ(IsSafePatchName(c.name, &reason), c.safe);
    // A reason is given exactly when the name is refused.
    EXPECT_EQ(reason.empty(), c.safe);
  }
}

TEST(PatchIndexTest, ReadsTolerantlyAndWritesTheLocalForm) {
  // Capturing has to start before FromJson, because refused names are logged while the index is
  // being read.
  engine::LogCapture log;
  auto obj = JObject::Parse(R"({"PatchVersion": 3, "Info": "Spring", "URL": "http://h/{0}/{1}",
    "Patches": {"a": {"Version": 2, "Size": 10.5, "MD5": "ABC"}, "gone": {"Version": 3},
                "../../SaveData": {"Version": 3, "Size": 1, "MD5": "x"}, "/abs": {"MD5": "y"}, "b": {}}})");
  PatchIndex index = PatchIndex::FromJson(100, obj);
  EXPECT_EQ(index.Version, 100);  // missing: the running version code
  EXPECT_EQ(index.PatchVersion, 3);
  EXPECT_EQ(index.PatchInfo, "Spring");
  EXPECT_EQ(index.PatchBaseURL, "http://h/{0}/{1}");
  ASSERT_EQ(index.Patches().size(), 3u);  // the two names that leave the directory are dropped
  EXPECT_EQ(*index.Find("a"), (Patch{2, 10.5f, "ABC"}));
  // A record with a version but no size and no MD5 reads as a delete marker.
  EXPECT_TRUE(index.Find("gone")->NeedDelete());
  EXPECT_EQ(*index.Find("b"), (Patch{0, 0, ""}));
  // 10.5 from "a" plus nothing from "gone" and "b". The refused SaveData entry has size 1 and
  // would make it 11.5 if it were counted.
  EXPECT_FLOAT_EQ(index.TotalPatchSize(), 10.5f);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Refused the patch \"../../SaveData\""));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Refused the patch \"/abs\""));

  index.SetPatch("c", Patch{4, 2, "d"});
  // SetPatch keeps the total in step: 10.5 + 2 = 12.5.
  EXPECT_FLOAT_EQ(index.TotalPatchSize(), 12.5f);
  // The whole text is compared, so key order and the ".0" of whole sizes count. The address that
  // came in as "URL" goes out as "PatchBaseURL", the info text is left out, and the patches are
  // sorted by name.
  EXPECT_EQ(
      index.ToJson()->ToString(),
      R"({"Version":100,"PatchVersion":3,"PatchBaseURL":"http://h/{0}/{1}","Patches":{"a":{"Version":2,"Size":10.5,"MD5":"ABC"},"b":{"Version":0,"Size":0.0,"MD5":""},"c":{"Version":4,"Size":2.0,"MD5":"d"},"gone":{"Version":3,"Size":0.0,"MD5":""}}})");

  PatchIndex fresh;
  EXPECT_EQ(fresh.Version, -1);
  EXPECT_EQ(fresh.PatchVersion, 0);
  EXPECT_EQ(fresh.PatchInfo, "默认补丁包更新公告");
  MainPakIndex main = MainPakIndex::FromJson(100, JObject::Parse(R"({"URL": "https://x/get", "Info": "New"})"));
  EXPECT_EQ(main.Version, 100);
  EXPECT_EQ(main.URL, "https://x/get");
  EXPECT_EQ(main.Info, "New");
}

TEST(PatchIndexTest, DownloadAddressesFillTheTemplateWithAnEscapedNameAndTheVersion) {
  // {0} takes the patch name and {1} the version.
  EXPECT_EQ(UpdateManager::PatchUrl("http://h:1/api/update/file/100/{0}/{1}", "en_!_UIPrefabText", 3),
            "http://h:1/api/update/file/100/en_!_UIPrefabText/3");
  // The placeholders may come in either order and more than once, so 7 is filled in twice. The
  // braces of the name's own "{1}" are escaped to %7B and %7D, which keeps that part from being
  // replaced by the version.
  EXPECT_EQ(UpdateManager::PatchUrl("https://cdn/{1}/{0}?v={1}", "a b&c{1}", 7), "https://cdn/7/a%20b%26c%7B1%7D?v=7");
}

// The manager over a data directory, without a service.
class UpdateBootTest : public ::testing::Test {
 protected:
  UpdateManager& Manager() { return UpdateManager::Instance(host_.engine()); }
  fs::path Dir() const { return fs::path(host_.dataDir()) / "Update"; }
  // Writes the index in the form Init reads: the JSON text put through DefaultEncrypt.
  void WriteIndex(const PatchIndex& index) {
    WriteFile(Dir() / ".patchIndex", GameClient::DESUtil::DefaultEncrypt(index.ToJson()->ToString()));
  }

  engine::TestHost host_;
  // Declared after host_ because it is built from the host's engine; members are destroyed in
  // reverse order, so it also goes before the host.
  GameClient::ClientEngine::Scope scope_{host_.engine()};
};

TEST_F(UpdateBootTest, WithoutAnIndexTheLocalIndexIsNewAndTheCheckSendsLevelZero) {
  Manager().Init(100);
  EXPECT_EQ(Manager().localIndex()->Version, -1);
  EXPECT_EQ(Manager().PatchVersionCode(), 0);
  auto custom = JObject::New();
  custom->Add("appId", "APP");
  Manager().CustomData = custom;
  // The version is the 100 passed to Init, although the local index still says -1. The custom keys
  // follow the two fixed ones.
  EXPECT_EQ(Manager().RequestObject()->ToString(), R"({"version":100,"patchVersion":0,"appId":"APP"})");
}

TEST_F(UpdateBootTest, AnIndexOfAnotherVersionCodeDeletesEveryDownloadedFile) {
  PatchIndex index;
  index.Version = 110;
  index.PatchVersion = 4;
  // This is the MD5 of "abc", the content written to the file below, so the record and the file
  // agree.
  index.SetPatch("a", Patch{4, 3, "900150983cd24fb0d6963f7d28e17f72"});
  WriteIndex(index);
  WriteFile(Dir() / "a", "abc");
  WriteFile(Dir() / "stray", "x");
  Manager().Init(110);
  EXPECT_EQ(Manager().PatchVersionCode(), 4);
  EXPECT_EQ(Entries(Dir()), (std::vector<std::string>{".patchIndex", "a"}));  // the stray file went
  // Code 111 does not match the 110 in the index, so even the intact file goes together with the
  // index, and the level falls from 4 to 0.
  Manager().Init(111);
  EXPECT_TRUE(Entries(Dir()).empty());
  EXPECT_EQ(Manager().localIndex()->Version, -1);
  EXPECT_EQ(Manager().PatchVersionCode(), 0);
}

TEST_F(UpdateBootTest, AnIndexThatCannotBeReadStartsOverWithNothingInstalled) {
  // Each case fails one stage further on: text that cannot be decoded, JSON that is an array
  // instead of an object, and an object that is cut off.
  const std::string cases[] = {"not base64 at all!", GameClient::DESUtil::DefaultEncrypt("[1,2]"),
                               GameClient::DESUtil::DefaultEncrypt("{\"Version\": 100, ")};
  for (const std::string& content : cases) {
    WriteFile(Dir() / ".patchIndex", content);
    // Written again in each pass, since the Init of the pass before has deleted it.
    WriteFile(Dir() / "a", "abc");
    engine::LogCapture log;
    Manager().Init(100);
    EXPECT_TRUE(Entries(Dir()).empty());
    EXPECT_EQ(Manager().PatchVersionCode(), 0);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "The patch index cannot be read"));
  }
}

TEST_F(UpdateBootTest, FilesTheIndexDoesNotRecordAreDeletedAtBoot) {
  PatchIndex index;
  index.Version = 100;
  index.PatchVersion = 2;
  index.SetPatch("kept", Patch{2, 3, "900150983cd24fb0d6963f7d28e17f72"});
  index.SetPatch("removed", Patch{2, 0, ""});
  WriteIndex(index);
  index.SetPatch("renamed", Patch{2, 3, "900150983cd24fb0d6963f7d28e17f72"});
  index.SetPatch("wrong", Patch{2, 3, "900150983cd24fb0d6963f7d28e17f72"});
  WriteIndex(index);
  WriteFile(Dir() / "kept", "abc");
  // What a crash leaves: temporary files of a write, a staged download recorded but not yet renamed
  // (finished now), one whose record never came (dropped, the old file stays), the file of a recorded
  // delete marker, and anything else.
  WriteFile(Dir() / ".new-kept.tmp-a1b2c3", "ab");
  WriteFile(Dir() / ".patchIndex.tmp-XYZ123", "half");
  WriteFile(Dir() / "renamed", "old");
  // These bytes match the recorded MD5, so the staged file replaces "old" under its final name.
  WriteFile(Dir() / ".new-renamed", "abc");
  WriteFile(Dir() / "wrong", "abc");
  // These bytes do not match the record, while the installed "abc" does, so the staged file is the
  // one to go.
  WriteFile(Dir() / ".new-wrong", "not what the index says");
  WriteFile(Dir() / "removed", "x");
  WriteFile(Dir() / "written-not-recorded", "x");
  Manager().Init(100);
  EXPECT_EQ(Entries(Dir()), (std::vector<std::string>{".patchIndex", "kept", "renamed", "wrong"}));
  EXPECT_EQ(Manager().PatchVersionCode(), 2);
  EXPECT_EQ(ReadFile(Dir() / "kept"), "abc");
  EXPECT_EQ(ReadFile(Dir() / "renamed"), "abc");
  EXPECT_EQ(ReadFile(Dir() / "wrong"), "abc");
}

}  // namespace
}  // namespace ZynPlugin::Update
