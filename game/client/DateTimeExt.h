#pragma once
// The client's timestamps: 64-bit whole seconds counted from 1970-01-01 08:00:00 of the device's local
// wall clock (on a device set to UTC+8 this equals Unix time). Every stored time of the save document
// uses them.

#include <cstdint>

#include "engine/core/Clock.h"

namespace GameClient {

class DateTimeExt {
 public:
  static constexpr std::int64_t kOneDay = 86400;
  // Seconds of the base (08:00:00) after local midnight of 1970-01-01.
  static constexpr std::int64_t kBaseOffset = std::int64_t{8} * 3600;

  // Seconds from the base to the local wall time, truncated toward zero.
  static std::int64_t ToTimeStamp(double localSeconds);
  static std::int64_t ToTimeStamp(const engine::LocalDateTime& localTime);
  // The local wall time of a timestamp.
  static engine::LocalDateTime ToDateTime(std::int64_t timeStamp);
  // The timestamp of 00:00:00 of the calendar day of `timeStamp`.
  static std::int64_t GetDayStart(std::int64_t timeStamp);
  // Now, by the clock of the bound engine (ClientEngine): tests move time with engine().clock().
  static std::int64_t NowTimeStamp();
};

}  // namespace GameClient

namespace UI {

class TimeUtil {
 public:
  // True Unix time in seconds, from the system clock (only the hot-update throttle uses it).
  static std::int64_t Timestamp();
};

}  // namespace UI
