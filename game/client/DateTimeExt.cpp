/*
 * Converts between local wall-clock seconds and timestamps by shifting them by kBaseOffset, 28800
 * seconds, so local second 28800 is timestamp 0.
 */
#include "game/client/DateTimeExt.h"

#include <chrono>
#include <cmath>

#include "game/client/ClientEngine.h"

namespace GameClient {

std::int64_t DateTimeExt::ToTimeStamp(double localSeconds) {
  return static_cast<std::int64_t>(std::trunc(localSeconds - static_cast<double>(kBaseOffset)));
}

std::int64_t DateTimeExt::ToTimeStamp(const engine::LocalDateTime& localTime) {
  return ToTimeStamp(engine::Clock::FromDateTime(localTime));
}

engine::LocalDateTime DateTimeExt::ToDateTime(std::int64_t timeStamp) {
  return engine::Clock::ToDateTime(static_cast<double>(timeStamp + kBaseOffset));
}

std::int64_t DateTimeExt::GetDayStart(std::int64_t timeStamp) {
  std::int64_t local = timeStamp + kBaseOffset;
  std::int64_t day = local / kOneDay;
  // Division truncates toward zero, so a negative remainder means one day too late: timestamp
  // -30000 gives local -1200, day 0 corrected to -1, and the result -115200.
  if (local % kOneDay < 0) --day;  // floor for times before 1970
  return day * kOneDay - kBaseOffset;
}

std::int64_t DateTimeExt::NowTimeStamp() { return ToTimeStamp(ClientEngine::Clock().LocalSeconds()); }

}  // namespace GameClient

namespace UI {

std::int64_t TimeUtil::Timestamp() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace UI
