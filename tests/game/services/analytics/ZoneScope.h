#pragma once
// Test helpers for local time: a time zone for the length of a scope (POSIX TZ rules, so no zone files
// are needed), and the Unix milliseconds of a local wall time at a given offset, worked out apart from
// the code under test.

#include <stdlib.h>
#include <time.h>

#include <cstdint>
#include <optional>
#include <string>

namespace GameClient::Testing {

class ZoneScope {
 public:
  explicit ZoneScope(const char* tz) {
    if (const char* old = getenv("TZ")) old_ = old;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~ZoneScope() {
    if (old_) {
      setenv("TZ", old_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  ZoneScope(const ZoneScope&) = delete;
  ZoneScope& operator=(const ZoneScope&) = delete;

 private:
  std::optional<std::string> old_;
};

// Unix milliseconds of the wall time y-mo-d h:mi:s in a zone `offsetHours` ahead of UTC.
inline std::int64_t UnixMs(int y, int mo, int d, int h, int mi, int s, int offsetHours) {
  tm t{};
  t.tm_year = y - 1900;
  t.tm_mon = mo - 1;
  t.tm_mday = d;
  t.tm_hour = h;
  t.tm_min = mi;
  t.tm_sec = s;
  return (static_cast<std::int64_t>(timegm(&t)) - std::int64_t{offsetHours} * 3600) * 1000;
}

}  // namespace GameClient::Testing
