/*
 * Checks that DeviceId makes an id once, keeps it in a file, and replaces that file when its
 * content is damaged. The tests work in the fixture's directory and judge the returned id by its
 * shape, then use second calls, the file's bytes and the captured log to see what was stored or
 * reported.
 */
#include "engine/platform/DeviceId.h"

#include <gtest/gtest.h>

#include <regex>

#include "engine/core/Log.h"
#include "tests/engine/platform/TempDir.h"

namespace engine {
namespace {

using DeviceIdFile = testing::TempDirTest;

// regex_match must cover the whole string, so a trailing newline or a 33rd digit fails without
// anchors.
bool LooksLikeId(const std::string& id) { return std::regex_match(id, std::regex("[0-9a-f]{32}")); }

TEST_F(DeviceIdFile, IsMadeOnceAndStaysTheSame) {
  LogCapture log;
  const std::string id = DeviceId(dir_ / "data");
  EXPECT_TRUE(LooksLikeId(id)) << id;
  EXPECT_EQ(ReadFile(dir_ / "data" / "device-id"), id + "\n");
  EXPECT_EQ(DeviceId(dir_ / "data"), id);
  EXPECT_EQ(DeviceId(dir_ / "data"), id);
  EXPECT_EQ(log.Count(LogLevel::Warning) + log.Count(LogLevel::Error), 0u);

  // Another installation gets another id.
  EXPECT_NE(DeviceId(dir_ / "other"), id);
}

TEST_F(DeviceIdFile, DamagedFileIsReplaced) {
  // The nul case is 16 digits, a nul and 15 digits: 32 bytes, so its length alone doesn't give it
  // away.
  const std::string cases[] = {
      "",
      "not an id",
      "0123456789ABCDEF0123456789ABCDEF",   // upper case is not what we write
      "0123456789abcdef0123456789abcde",    // one digit short
      "0123456789abcdef0123456789abcdef0",  // one digit long
      "0123456789abcdef0123456789abcdef\n\n",
      std::string("0123456789abcdef\0" "123456789abcdef", 32),
  };
  for (const std::string& content : cases) {
    SCOPED_TRACE(content);
    WriteFile(dir_ / "device-id", content);
    LogCapture log;
    const std::string id = DeviceId(dir_);
    EXPECT_TRUE(LooksLikeId(id)) << id;
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "damaged"));
    // A second call proves the replacement was stored, not just returned.
    EXPECT_EQ(DeviceId(dir_), id);
  }
}

TEST_F(DeviceIdFile, UnwritableDirectoryStillGivesAnId) {
  WriteFile(dir_ / "blocker", "a file where the directory should be");
  LogCapture log;
  const std::string id = DeviceId(dir_ / "blocker");
  EXPECT_TRUE(LooksLikeId(id)) << id;
  EXPECT_TRUE(log.Contains(LogLevel::Error, "next run"));
}

}  // namespace
}  // namespace engine
