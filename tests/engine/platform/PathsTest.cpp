/*
 * Checks how Paths chooses its data and resource directories and keeps file names inside a
 * directory. FromEnvironment takes a fake environment and an optional executable directory, so the
 * choices don't depend on the machine's own variables; the command line or a setter can then
 * override them. Choosing a data directory touches no disk: DataDir() creates it, which is why
 * several tests compare DataDirPath() instead. The later tests cover refused names and the real
 * executable's directory.
 */
#include "engine/platform/Paths.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "engine/core/Log.h"
#include "tests/engine/platform/TempDir.h"

namespace engine {
namespace {

using testing::FakeEnvironment;
using PathsDirs = testing::TempDirTest;

// Each row is one step of the fallback: an absolute XDG_DATA_HOME, then HOME with .local/share,
// then a relative directory. An XDG_DATA_HOME of "rel" counts as unset, so HOME decides.
TEST(Paths, DataDirectoryFollowsXdgThenHome) {
  const struct {
    const char* name;
    std::map<std::string, std::string> env;
    const char* expected;
  } cases[] = {
      {"xdg", {{"XDG_DATA_HOME", "/x/data"}, {"HOME", "/home/u"}}, "/x/data/fizzblast"},
      {"relative xdg is ignored", {{"XDG_DATA_HOME", "rel"}, {"HOME", "/home/u"}}, "/home/u/.local/share/fizzblast"},
      {"empty xdg", {{"XDG_DATA_HOME", ""}, {"HOME", "/home/u"}}, "/home/u/.local/share/fizzblast"},
      {"home only", {{"HOME", "/home/u"}}, "/home/u/.local/share/fizzblast"},
      {"nothing", {}, "fizzblast-data"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Paths paths = Paths::FromEnvironment(FakeEnvironment(c.env), std::nullopt);
    EXPECT_EQ(paths.DataDirPath(), std::filesystem::path(c.expected));
  }
}

TEST_F(PathsDirs, ResourcesComeFromTheVariableThenBesideTheExecutable) {
  const std::filesystem::path exeDir = dir_ / "app";
  std::filesystem::create_directories(exeDir);
  const auto env = FakeEnvironment({{"HOME", "/home/u"}});

  // The executable's directory exists but has no resources directory next to it yet, so the
  // relative default is used, just as when the executable's directory is unknown.
  EXPECT_EQ(Paths::FromEnvironment(env, exeDir).ResourcesDir(), std::filesystem::path("resources"));
  EXPECT_EQ(Paths::FromEnvironment(env, std::nullopt).ResourcesDir(), std::filesystem::path("resources"));

  std::filesystem::create_directories(dir_ / "resources");
  // The match is a sibling of app, not a child. Paths compare by their text, so a result spelled
  // app/../resources would fail here.
  EXPECT_EQ(Paths::FromEnvironment(env, exeDir).ResourcesDir(), dir_ / "resources");

  const auto withVariable = FakeEnvironment({{"HOME", "/home/u"}, {"FIZZ_RESOURCES", "/opt/res"}});
  // The variable wins even though the directory beside the executable now exists.
  EXPECT_EQ(Paths::FromEnvironment(withVariable, exeDir).ResourcesDir(), std::filesystem::path("/opt/res"));

  Paths paths = Paths::FromEnvironment(env, exeDir);
  paths.SetResourcesDir("/elsewhere");
  EXPECT_EQ(paths.ResourcesDir(), std::filesystem::path("/elsewhere"));
}

TEST(Paths, CommandLineSetsTheDataDirectory) {
  const auto env = FakeEnvironment({{"HOME", "/home/u"}});
  {
    Paths paths = Paths::FromEnvironment(env, std::nullopt);
    // Flags that Paths doesn't know, and their values, are passed over without an error, so other
    // code can share the same command line.
    const char* argv[] = {"fizzblast", "--headless", "--data-dir", "/tmp/a", "--after", "2.5"};
    EXPECT_TRUE(paths.ApplyCommandLine(6, argv));
    EXPECT_EQ(paths.DataDirPath(), std::filesystem::path("/tmp/a"));
  }
  {
    Paths paths = Paths::FromEnvironment(env, std::nullopt);
    // Both spellings work, and the last one wins: /tmp/c replaces /tmp/b.
    const char* argv[] = {"fizzblast", "--data-dir=/tmp/b", "--data-dir", "/tmp/c"};
    EXPECT_TRUE(paths.ApplyCommandLine(4, argv));
    EXPECT_EQ(paths.DataDirPath(), std::filesystem::path("/tmp/c"));
  }
  {
    LogCapture log;
    Paths paths = Paths::FromEnvironment(env, std::nullopt);
    const char* argv[] = {"fizzblast", "--data-dir"};
    EXPECT_FALSE(paths.ApplyCommandLine(2, argv));
    const char* empty[] = {"fizzblast", "--data-dir="};
    EXPECT_FALSE(paths.ApplyCommandLine(2, empty));
    // Neither failed call changed the directory: it is still the one derived from HOME.
    EXPECT_EQ(paths.DataDirPath(), std::filesystem::path("/home/u/.local/share/fizzblast"));
    EXPECT_EQ(log.Count(LogLevel::Error), 2u);
  }
  {
    // "--data-directory" is some other flag, not ours.
    Paths paths = Paths::FromEnvironment(env, std::nullopt);
    const char* argv[] = {"fizzblast", "--data-directory", "x"};
    EXPECT_TRUE(paths.ApplyCommandLine(3, argv));
    EXPECT_EQ(paths.DataDirPath(), std::filesystem::path("/home/u/.local/share/fizzblast"));
  }
}

TEST_F(PathsDirs, DataDirectoryIsCreatedOnFirstUse) {
  Paths paths = Paths::FromEnvironment(FakeEnvironment({{"XDG_DATA_HOME", dir_.string()}}), std::nullopt);
  // Must come before DataDir(), which creates the directory.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "fizzblast"));
  EXPECT_EQ(paths.DataDir(), dir_ / "fizzblast");
  EXPECT_TRUE(std::filesystem::is_directory(dir_ / "fizzblast"));
  EXPECT_EQ(paths.DataFile("SaveData"), dir_ / "fizzblast" / "SaveData");
}

TEST_F(PathsDirs, DataDirectoryBlockedByAFileIsReported) {
  WriteFile(dir_ / "taken", "a file");
  Paths paths = Paths::FromEnvironment(FakeEnvironment({}), std::nullopt);
  // Set before the first DataDir() call, so the fallback fizzblast-data is never created in the
  // working directory.
  paths.SetDataDir(dir_ / "taken");
  LogCapture log;
  EXPECT_FALSE(paths.DataDir().has_value());
  EXPECT_FALSE(paths.DataFile("SaveData").has_value());
  EXPECT_TRUE(log.Contains(LogLevel::Error, "data directory"));
}

// What counts is a whole ".." component, not the dots: "a..b" and "..." pass, while "a/../b" is
// refused although it would stay inside /data. Accepted names are joined as they are, so "./lang"
// keeps its dot. The nul case needs its length of 11, or the string would end after "ok" and be
// accepted.
TEST(Paths, JoinInsideAcceptsRelativeNamesOnly) {
  const std::filesystem::path dir("/data");
  const struct {
    std::string name;
    const char* joined;  // nullptr: refused
  } cases[] = {
      {"SaveData", "/data/SaveData"},
      {"patch/index.txt", "/data/patch/index.txt"},
      {"./lang", "/data/./lang"},
      {"a..b", "/data/a..b"},
      {"...", "/data/..."},
      {"", nullptr},
      {"/etc/passwd", nullptr},
      {"//server/share", nullptr},
      {"..", nullptr},
      {"../SaveData", nullptr},
      {"a/../b", nullptr},
      {"a/b/..", nullptr},
      {"a/../../etc", nullptr},
      {std::string("ok\0/../../x", 11), nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    std::optional<std::filesystem::path> joined = JoinInside(dir, c.name);
    if (c.joined) {
      ASSERT_TRUE(joined.has_value());
      EXPECT_EQ(*joined, std::filesystem::path(c.joined));
      EXPECT_EQ(log.Count(LogLevel::Error), 0u);
    } else {
      EXPECT_FALSE(joined.has_value());
      // One error for each refusal, and none for an accepted name.
      EXPECT_EQ(log.Count(LogLevel::Error), 1u);
    }
  }
}

TEST(Paths, ResourceFileRefusesEscapes) {
  Paths paths = Paths::FromEnvironment(FakeEnvironment({{"FIZZ_RESOURCES", "/res"}}), std::nullopt);
  LogCapture log;
  EXPECT_EQ(paths.ResourceFile("en/UI/Menu/MainBoard"), std::filesystem::path("/res/en/UI/Menu/MainBoard"));
  EXPECT_FALSE(paths.ResourceFile("../../home/u/.ssh/id_rsa").has_value());
  // A name from outside cannot forge a log line of its own.
  EXPECT_FALSE(paths.ResourceFile("../x\n[error] forged").has_value());
  // A raw newline in the name would let the text after it pass for a separate error line, so no
  // message may contain one.
  for (const LogEntry& entry : log.entries()) EXPECT_EQ(entry.message.find('\n'), std::string::npos);
}

TEST(Paths, ExecutableDirIsWhereThisTestRuns) {
  std::optional<std::filesystem::path> dir = ExecutableDir();
  // Stops the test here on failure, since the next check dereferences dir.
  ASSERT_TRUE(dir.has_value());
  // program_invocation_name is this program's argv[0], whatever the build named it.
  EXPECT_TRUE(std::filesystem::exists(*dir / std::filesystem::path(program_invocation_name).filename()));
}

}  // namespace
}  // namespace engine
