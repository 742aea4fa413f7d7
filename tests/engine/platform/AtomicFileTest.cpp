#include "engine/platform/AtomicFile.h"

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "tests/engine/platform/TempDir.h"

namespace engine {
namespace {

using AtomicFile = testing::TempDirTest;

TEST_F(AtomicFile, ReplacesTheFileAndLeavesNoTemporaryBehind) {
  const std::filesystem::path file = dir_ / "SaveData";
  WriteFile(file, "old content that is longer than the new one");
  ASSERT_TRUE(WriteFileAtomically(file, "{}"));
  EXPECT_EQ(ReadFile(file), "{}");
  EXPECT_EQ(Entries(dir_), std::vector<std::string>({"SaveData"}));
  // Preferences and ids are nobody else's business on a shared machine.
  const auto perms = std::filesystem::status(file).permissions();
  EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
            std::filesystem::perms::none);
}

TEST_F(AtomicFile, CreatesMissingParentDirectories) {
  const std::filesystem::path file = dir_ / "a" / "b" / "c.txt";
  ASSERT_TRUE(WriteFileAtomically(file, std::string("bytes\0with nul", 14)));
  EXPECT_EQ(ReadFile(file), std::string("bytes\0with nul", 14));
}

TEST_F(AtomicFile, FailureLogsAndLeavesTheOldFileAlone) {
  LogCapture log;
  // The parent "directory" is a regular file: nothing can be created below it.
  WriteFile(dir_ / "blocker", "not a directory");
  EXPECT_FALSE(WriteFileAtomically(dir_ / "blocker" / "prefs", "x"));
  EXPECT_TRUE(log.Contains(LogLevel::Error, "blocker"));

  // The target is a non-empty directory: the temporary file is written, the rename fails.
  std::filesystem::create_directories(dir_ / "target" / "inside");
  log.Clear();
  EXPECT_FALSE(WriteFileAtomically(dir_ / "target", "x"));
  EXPECT_TRUE(log.Contains(LogLevel::Error, "renaming"));
  EXPECT_TRUE(std::filesystem::is_directory(dir_ / "target" / "inside"));
  EXPECT_EQ(Entries(dir_), std::vector<std::string>({"blocker", "target"}));
  EXPECT_EQ(ReadFile(dir_ / "blocker"), "not a directory");
}

}  // namespace
}  // namespace engine
