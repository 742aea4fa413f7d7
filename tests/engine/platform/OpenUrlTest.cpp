/*
 * Checks which URLs OpenUrl hands to xdg-open and which it refuses. Most tests pass a recording
 * spawner, so no browser starts and the exact argument list can be compared. The last test calls
 * SpawnDetached directly and starts real programs.
 */
#include "engine/platform/OpenUrl.h"

#include <gtest/gtest.h>

#include "engine/core/Log.h"

namespace engine {
namespace {

struct RecordingSpawner {
  std::vector<std::vector<std::string>> calls;
  bool result = true;
  // The lambda holds this, so the recorder must outlive the Spawner. It reads result at call time,
  // so a test may change it even after Get().
  Spawner Get() {
    return [this](const std::vector<std::string>& argv) {
      calls.push_back(argv);
      return result;
    };
  }
};

TEST(OpenUrl, PassesHttpUrlsAsOneArgumentToXdgOpen) {
  const std::string urls[] = {
      "https://example.com/terms",
      "http://127.0.0.1:8080/privacy?lang=zh_CN&x=1;reboot",  // ";" is just a character without a shell
      "HTTPS://EXAMPLE.COM",
      "https://例子.测试/路径",
      "https://x/$(reboot)`id`",
  };
  for (const std::string& url : urls) {
    SCOPED_TRACE(url);
    RecordingSpawner spawner;
    EXPECT_TRUE(OpenUrl(url, spawner.Get()));
    ASSERT_EQ(spawner.calls.size(), 1u);
    // Comparing the whole list shows that the URL arrives unchanged, as a single argument.
    EXPECT_EQ(spawner.calls[0], std::vector<std::string>({"xdg-open", url}));
  }
}

TEST(OpenUrl, RefusesOtherSchemesAndControlCharacters) {
  // The nul case is 20 characters of URL, a nul and an x, hence the explicit length 22; without it
  // the string would end at the nul and be a valid URL.
  const std::string urls[] = {
      "",
      "https://",
      "http:/example.com",
      "file:///etc/passwd",
      "javascript:alert(1)",
      "ftp://example.com",
      "--help",
      "example.com",
      " https://example.com",
      "https://example.com/a b",
      "https://example.com/\n--version",
      "https://example.com/\r",
      "https://example.com/\t",
      std::string("https://example.com/\0x", 22),
      "https://example.com/\x7f",
      "https://example.com/" + std::string(9000, 'a'),
  };
  for (const std::string& url : urls) {
    SCOPED_TRACE(url);
    RecordingSpawner spawner;
    LogCapture log;
    EXPECT_FALSE(OpenUrl(url, spawner.Get()));
    EXPECT_TRUE(spawner.calls.empty());
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
    if (url.size() > 12) {
      EXPECT_FALSE(log.Contains(url));  // the URL itself is not logged
    }
  }
}

TEST(OpenUrl, ReportsASpawnerThatFails) {
  RecordingSpawner spawner;
  spawner.result = false;
  LogCapture log;
  EXPECT_FALSE(OpenUrl("https://example.com", spawner.Get()));
  // One call only: a failed spawn is not retried.
  EXPECT_EQ(spawner.calls.size(), 1u);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "xdg-open"));
}

TEST(OpenUrl, SpawnDetachedStartsRealProgramsWithoutAShell) {
  // "true" ends at once; it is reaped by a later call without blocking this one.
  EXPECT_TRUE(SpawnDetached({"true", "https://example.com/;false"}));
  EXPECT_TRUE(SpawnDetached({"true"}));
  LogCapture log;
  EXPECT_FALSE(SpawnDetached({"fizz-no-such-program-anywhere"}));
  EXPECT_TRUE(log.Contains(LogLevel::Error, "fizz-no-such-program-anywhere"));
  EXPECT_FALSE(SpawnDetached({}));
}

}  // namespace
}  // namespace engine
