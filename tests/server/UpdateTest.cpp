// The update service and the patch tool: folders made into patch levels, the check's three answers,
// the patch files, and bad input.

#include <sys/stat.h>

#include <sstream>

#include "engine/archive/ZipArchive.h"
#include "engine/crypto/Md5.h"
#include "server/PatchTool.h"
#include "server/UpdateService.h"
#include "tests/server/ServerTestSupport.h"

namespace server::testing {
namespace {

namespace fs = std::filesystem;

// Creates the parent folders first and replaces an existing file, so a test can call it again to
// change a file. Binary mode and the string's own length keep line ends and zero bytes as given.
void Write(const fs::path& file, const std::string& content) {
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << content;
}

class UpdateTest : public ServerTest {
 protected:
  // What one run of the patch tool left behind: its exit code and the text of both output streams.
  struct Run {
    int exit = -1;
    std::string out;
    std::string err;
  };

  // Runs the tool in this process on the test's own database. The option goes in right after the
  // subcommand, so {"list", "--files"} becomes list --db <path> --files. The arguments must hold
  // at least the subcommand, because the insertion point is one past the first element. The clock
  // is a callback that reads now_ whenever the tool asks for the time.
  Run Patch(std::vector<std::string> args) {
    args.insert(args.begin() + 1, {"--db", DbPath().string()});
    std::ostringstream out;
    std::ostringstream err;
    const int exit = RunPatch(args, out, err, [this] { return now_.load(); });
    return {exit, out.str(), err.str()};
  }
  // Publishes the test folder through Patch. The extra options land after the folder argument, so
  // the tool has to accept options behind it.
  Run PublishFolder(int versionCode = 100, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"publish", "--version-code", std::to_string(versionCode), Folder().string()};
    args.insert(args.end(), extra.begin(), extra.end());
    return Patch(args);
  }
  fs::path Folder() const { return dir_.Path() / "publish"; }

  // Sends the parameters as the form field P, the way a client does, and returns the parsed
  // answer. The text goes out unchanged, which lets tests send broken JSON too.
  ApiAnswer Check(const std::string& params) const {
    auto client = Client();
    return Parse(client.Post("/api/update/check", httplib::Params{{"P", params}}));
  }
  // The address that the index is expected to carry when no public URL is configured.
  std::string FileBase() const { return "http://127.0.0.1:" + std::to_string(port_); }

  // Maps the entries of the newest level by patch name. The map is empty when the version code has
  // no level, and looking up an absent name with [] adds a blank entry, so tests check the size
  // first where absence matters.
  std::map<std::string, store::PatchEntry> Entries(std::int64_t versionCode = 100) {
    std::map<std::string, store::PatchEntry> entries;
    if (auto level = repository_->LatestPatchLevel(versionCode)) {
      for (const store::PatchEntry& entry : level->entries) entries[entry.name] = entry;
    }
    return entries;
  }
};

TEST_F(UpdateTest, PublishMakesOneNewLevelOfWhatChangedAndListsIt) {
  // The explicit length is needed because the bytes hold a zero, at which a plain C string would
  // end. The 26 counts the literal's 25 characters and its closing zero.
  const std::string picture("\x89PNG\r\n\x1a\n picture bytes \0\xff", 26);
  Write(Folder() / "Config.json", "enciphered configuration");
  Write(Folder() / "en/UIPrefabText.json", "{\"UI_MAINBOARD_TITLE\":\"Hot Fizz\"}");
  Write(Folder() / "art/logo_bg.png", picture);
  // This file, the one inside .git and the symbolic link below must all be left out. That leaves
  // three files, which is the count the tool reports.
  Write(Folder() / ".notes", "not published");
  Write(Folder() / ".git/config", "not published");
  fs::create_symlink("/etc/hostname", Folder() / "en/link.txt");

  Run run = PublishFolder(100, {"--info", "Spring"});
  ASSERT_EQ(run.exit, 0) << run.err;
  EXPECT_EQ(run.out.substr(0, run.out.find('\n')),
            "published patch level 1 of version code 100: 3 changed, 0 removed, 0 unchanged");
  std::map<std::string, store::PatchEntry> entries = Entries();
  // Fatal, because the lookups below would quietly create blank entries for missing names.
  ASSERT_EQ(entries.size(), 3u);
  // A streaming asset is its own bytes; any other resource a zip archive of one entry.
  std::optional<std::string> config = repository_->PatchFile(100, "Config", 1);
  EXPECT_EQ(config, "enciphered configuration");
  EXPECT_EQ(entries["Config"].md5, engine::crypto::Md5Hex(*config));
  std::optional<std::string> table = repository_->PatchFile(100, "en_!_UIPrefabText", 1);
  ASSERT_TRUE(table);
  // Checksum and size describe the stored archive, not the source file, since the archive is what
  // a client downloads.
  EXPECT_EQ(entries["en_!_UIPrefabText"].md5, engine::crypto::Md5Hex(*table));
  EXPECT_EQ(entries["en_!_UIPrefabText"].size, static_cast<std::int64_t>(table->size()));
  std::optional<engine::ZipReader> zip = engine::ZipReader::Open(*table);
  ASSERT_TRUE(zip);
  EXPECT_EQ(zip->Names(), std::vector<std::string>{"UIPrefabText"});
  EXPECT_EQ(zip->Read("UIPrefabText", 1000), "{\"UI_MAINBOARD_TITLE\":\"Hot Fizz\"}");
  // The picture must come back byte for byte, including its zero and its line ends.
  EXPECT_EQ(engine::ZipReader::Open(*repository_->PatchFile(100, "art_!_logo_bg", 1))->Read("logo_bg", 100), picture);

  // The same folder again: nothing to store.
  run = PublishFolder();
  ASSERT_EQ(run.exit, 0) << run.err;
  EXPECT_EQ(run.out, "nothing changed: version code 100 stays at patch level 1\n");

  // A changed file, a removed one, one unchanged.
  Write(Folder() / "en/UIPrefabText.json", "{\"UI_MAINBOARD_TITLE\":\"Hotter Fizz\"}");
  fs::remove(Folder() / "Config.json");
  run = PublishFolder();
  ASSERT_EQ(run.exit, 0) << run.err;
  EXPECT_NE(run.out.find("published patch level 2 of version code 100: 1 changed, 1 removed, 1 unchanged"),
            std::string::npos)
      << run.out;
  entries = Entries();
  // A changed file takes the number of the new level, 2, while the untouched picture keeps 1, the
  // level that last stored it.
  EXPECT_EQ(entries["en_!_UIPrefabText"].version, 2);
  EXPECT_EQ(entries["art_!_logo_bg"].version, 1);
  // A removal is an entry of its own: it takes the new level's number and has an empty checksum.
  EXPECT_EQ(entries["Config"].version, 2);
  EXPECT_EQ(entries["Config"].md5, "");
  EXPECT_EQ(repository_->LatestPatchLevel(100)->info, "Spring");  // kept unless given

  // Back again: a new version; a removed file stays removed until then.
  Write(Folder() / "Config.json", "enciphered configuration");
  // The content equals that of version 1, yet the file gets version 3, because the level before it
  // recorded a removal.
  ASSERT_EQ(PublishFolder().exit, 0);
  EXPECT_EQ(Entries()["Config"].version, 3);

  run = Patch({"list", "--files"});
  ASSERT_EQ(run.exit, 0) << run.err;
  // Level 2 holds three entries: the table and the picture count as files, Config as removed.
  EXPECT_NE(run.out.find("level versionCode=100 patchVersion=2 files=2 removed=1 size="), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("  Config version=2 removed\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("info=\"Spring\""), std::string::npos);
  EXPECT_NE(run.out.find("\n3 levels\n"), std::string::npos);
}

// Exit code 1 stands for a folder that cannot be published, 2 for a wrong command line. The bad
// addresses come with a valid file, so only the option can cause the refusal.
TEST_F(UpdateTest, PublishRefusesWhatCannotBeAPatchAndStoresNothing) {
  const struct {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> extra;
    int exit;
    const char* error;
  } cases[] = {
      {"two files, one name", {{"en/a.json", "1"}, {"en/a.txt", "2"}}, {}, 1, "would both be the patch en_!_a"},
      {"a name holding ..", {{"a..b.json", "1"}}, {}, 1, "cannot be a patch"},
      {"a control character", {{"en/a\x01.json", "1"}}, {}, 1, "cannot be a patch"},
      {"a bad address", {{"Config.json", "1"}}, {"--url", "ftp://x/{0}"}, 2, "--url must be"},
      {"an address without {0}", {{"Config.json", "1"}}, {"--url", "https://cdn/file"}, 2, "--url must be"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts each case with an empty folder, so that files of an earlier case cannot cause the
    // refusal.
    fs::remove_all(Folder());
    fs::create_directories(Folder());
    for (const auto& [name, content] : c.files) Write(Folder() / name, content);
    Run run = PublishFolder(100, c.extra);
    EXPECT_EQ(run.exit, c.exit);
    EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
  }
  EXPECT_EQ(Patch({"publish", "--version-code", "100", (dir_.Path() / "missing").string()}).exit, 1);
  EXPECT_EQ(Patch({"publish", "--version-code", "-1", Folder().string()}).exit, 2);
  EXPECT_EQ(Patch({"publish", Folder().string()}).exit, 2);
  EXPECT_EQ(Patch({"unpublish"}).exit, 2);
  // Without a version code the query covers all levels, so this shows that no refused run stored
  // anything.
  EXPECT_TRUE(repository_->PatchLevels(std::nullopt).empty());
}

// The third argument of PublishPatchLevel is the level the publisher started from. Publishing
// succeeds only while that is still the newest level, and it returns the new level's number, so of
// two publishers that both read level 0 the second fails.
TEST_F(UpdateTest, ALevelIsPublishedOnlyOnTheOneItFollows) {
  store::PatchLevel level;
  level.versionCode = 100;
  level.entries.push_back({"Config", 1, engine::crypto::Md5Hex("x"), "c", 1});
  EXPECT_EQ(repository_->PublishPatchLevel(level, {{"Config", engine::crypto::Md5Hex("x"), "x"}}, 0, now_), 1);
  // Another publish that read level 0 comes too late.
  level.entries[0].version = 1;
  EXPECT_THROW(repository_->PublishPatchLevel(level, {{"Config", engine::crypto::Md5Hex("x"), "x"}}, 0, now_),
               std::exception);
  // An entry must name a stored file.
  level.entries[0] = {"Other", 2, "0123", "c", 1};
  // The base level 1 is right this time and no files are handed in, so what is left to refuse is
  // the entry whose file was never stored.
  EXPECT_THROW(repository_->PublishPatchLevel(level, {}, 1, now_), std::exception);
  // Neither failed call may leave a partial level behind.
  EXPECT_EQ(repository_->PatchLevels(100).size(), 1u);
}

TEST_F(UpdateTest, TheCheckAnswersNoUpdatePatchOrMainPak) {
  ApiAnswer answer = Check(R"({"version":100,"patchVersion":0,"appId":"A","pkgType":"linux","udid":"D"})");
  ASSERT_EQ(answer.status, 200);
  // With nothing published the answer is still complete: type 0, level 0 and no patches. {0} and
  // {1} stay in the address for the client to fill with the patch name and its version. Comparing
  // the whole body also fixes the order of the fields.
  EXPECT_EQ(answer.body, "{\"P\":{\"Type\":0,\"Version\":100,\"PatchVersion\":0,\"Info\":\"\",\"URL\":\"" + FileBase() +
                             "/api/update/file/100/{0}/{1}\",\"Patches\":{}}}");

  Write(Folder() / "en/ScriptText.json", "{}");
  Write(Folder() / "Config.json", "c");
  ASSERT_EQ(PublishFolder(100, {"--info", "Spring"}).exit, 0);
  const std::string configMd5 = engine::crypto::Md5Hex("c");
  // Type 2 is expected whenever the client's level differs from the newest one, 1. A missing
  // patchVersion acts like 0, and 7, which is ahead of the server, also gets 2. Only an equal
  // level gives 0.
  const struct {
    const char* params;
    int type;
  } cases[] = {
      {R"({"version":100,"patchVersion":0})", 2},
      {R"({"version":100})", 2},
      {R"({"version":100,"patchVersion":1})", 0},
      {R"({"version":100,"patchVersion":7})", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.params);
    answer = Check(c.params);
    ASSERT_EQ(answer.status, 200);
    Json::JTokenPtr payload = answer.Payload();
    // The fallback -1 matches no expected value, so a missing field fails the test.
    EXPECT_EQ(payload->Get("Type")->OptInt(-1), c.type);
    EXPECT_EQ(payload->Get("PatchVersion")->OptInt(-1), 1);
    EXPECT_EQ(payload->Get("Info")->OptString(), "Spring");
    // Both patches are listed in every case, even when the answer is that there is no update.
    EXPECT_EQ(payload->Get("Patches")->Count(), 2);
    EXPECT_EQ(payload->Get("Patches")->Get("Config")->ToString(),
              "{\"Version\":1,\"Size\":1,\"MD5\":\"" + configMd5 + "\"}");
  }
  // Another version code has no levels.
  EXPECT_EQ(Check(R"({"version":99,"patchVersion":1})").Payload()->Get("PatchVersion")->OptInt(-1), 0);

  // A package newer than the client's version code wins over patches: a client at 100 gets type 1
  // with the package address and no patch list, although its patch level is current. A client
  // already at 101 gets 0.
  Run run = Patch({"package", "--version-code", "101", "--url", "https://fizzblast.example/get", "--info", "1.1"});
  ASSERT_EQ(run.exit, 0) << run.err;
  EXPECT_EQ(Check(R"({"version":100,"patchVersion":1})").body,
            R"({"P":{"Type":1,"Version":101,"URL":"https://fizzblast.example/get","Info":"1.1"}})");
  EXPECT_EQ(Check(R"({"version":101,"patchVersion":0})").Payload()->Get("Type")->OptInt(-1), 0);
  EXPECT_NE(Patch({"packages"}).out.find("package versionCode=101 url=https://fizzblast.example/get"),
            std::string::npos);
}

TEST_F(UpdateTest, ALevelsOwnAddressOrThePublicUrlGoesInTheIndex) {
  Write(Folder() / "Config.json", "c");
  // An address given at publishing is passed on with its placeholders unfilled and in their own
  // order.
  ASSERT_EQ(PublishFolder(100, {"--url", "https://cdn.example/patches/{1}/{0}"}).exit, 0);
  EXPECT_EQ(Check(R"({"version":100})").Payload()->Get("URL")->OptString(), "https://cdn.example/patches/{1}/{0}");
  // Version code 99 has no level and so no address of its own; the index then falls back to the
  // public URL in place of the local address.
  StartServer(ServerSetup{.publicUrl = "https://game.example"});
  EXPECT_EQ(Check(R"({"version":99})").Payload()->Get("URL")->OptString(),
            "https://game.example/api/update/file/99/{0}/{1}");
}

TEST_F(UpdateTest, PatchFilesAreServedByVersionCodeNameAndVersion) {
  Write(Folder() / "en/ScriptText.json", "{\"a\":1}");
  ASSERT_EQ(PublishFolder().exit, 0);
  const std::string stored = *repository_->PatchFile(100, "en_!_ScriptText", 1);
  auto client = Client();
  httplib::Result got = client.Get("/api/update/file/100/en_!_ScriptText/1");
  ASSERT_TRUE(got);
  EXPECT_EQ(got->status, 200);
  EXPECT_EQ(got->body, stored);
  EXPECT_EQ(client.Get("/api/update/file/100/en_%21_ScriptText/1")->body, stored);  // escaped or not
  // In turn: a version never published, another version code, an encoded path that climbs out of
  // the folder, a name with a leading dot, and a version too large for 32 bits. Each must give a
  // plain 404.
  for (const char* path : {"/api/update/file/100/en_!_ScriptText/2", "/api/update/file/101/en_!_ScriptText/1",
                           "/api/update/file/100/..%2F..%2Fserver.db/1", "/api/update/file/100/.patchIndex/1",
                           "/api/update/file/100/x/99999999999"}) {
    SCOPED_TRACE(path);
    httplib::Result missing = client.Get(path);
    // Tells a failed connection apart from an answer; the status can be read only when there is
    // one.
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
  }
}

TEST_F(UpdateTest, BadChecksGetAServiceErrorAndChangeNothing) {
  // 4294967296 is 2^32, one more than an unsigned 32-bit number can hold. The last case shows that
  // lang selects the language of the message.
  const struct {
    std::string params;
    const char* error;
  } cases[] = {
      {"not json", "The parameters are not valid JSON."},
      {"[1]", "The parameters must be a JSON object."},
      {"{}", "The parameter \"version\" is missing."},
      {R"({"version":"100"})", "The parameter \"version\" must be a whole number."},
      {R"({"version":1.5})", "The parameter \"version\" must be a whole number."},
      {R"({"version":4294967296})", "The parameter \"version\" is out of range."},
      {R"({"version":100,"patchVersion":true})", "The parameter \"patchVersion\" must be a whole number."},
      {R"({"version":100,"udid":7})", "The parameter \"udid\" must be text."},
      {R"({"version":100,"appId":")" + std::string(129, 'A') + "\"}", "The parameter \"appId\" is too long."},
      {R"({"version":100,"lang":"zh","pkgType":1})", "参数“pkgType”必须是文本。"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.params);
    ApiAnswer answer = Check(c.params);
    // A refused check still has HTTP status 200; the error is reported in the body.
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.Error(), c.error);
  }
  auto client = Client();
  EXPECT_EQ(Parse(client.Post("/api/update/check", httplib::Params{{"Q", "{}"}})).Error(),
            "The request has no field \"P\".");
  // The raw body holds P twice, each time with the encoded text {}. Both values are valid, so the
  // repetition itself is what gets refused.
  EXPECT_EQ(Parse(client.Post("/api/update/check", "P=%7B%7D&P=%7B%7D", "application/x-www-form-urlencoded")).Error(),
            "The field \"P\" is given more than once.");
  EXPECT_EQ(Parse(client.Post("/api/update/check", "{}", "application/json")).Error(),
            "The request must be a URL-encoded form.");
  EXPECT_TRUE(repository_->PatchLevels(std::nullopt).empty());
}

}  // namespace
}  // namespace server::testing
