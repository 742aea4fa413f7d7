/*
 * Gives the time as seconds since 1970, already shifted to local time, from the system clock or
 * from a fixed value that moves only through Set and Advance.
 */
#include "engine/core/Clock.h"

#include <chrono>
#include <cmath>
#include <ctime>

namespace engine {

double Clock::LocalSeconds() const {
  if (fixed_) return fixedSeconds_;
  using namespace std::chrono;
  auto now = system_clock::now();
  double utc = duration<double>(now.time_since_epoch()).count();
  std::time_t t = static_cast<std::time_t>(utc);
  std::tm local{};
  localtime_r(&t, &local);
  // tm_gmtoff is in seconds east of UTC: two hours ahead adds 7200.
  return utc + static_cast<double>(local.tm_gmtoff);
}

void Clock::Set(double localSeconds) {
  fixed_ = true;
  fixedSeconds_ = localSeconds;
}

void Clock::Set(const LocalDateTime& when) { Set(FromDateTime(when)); }

void Clock::Advance(double seconds) {
  // Advancing a running clock first freezes it at the current time.
  if (!fixed_) Set(LocalSeconds());
  fixedSeconds_ += seconds;
}

void Clock::UseSystem() { fixed_ = false; }

LocalDateTime Clock::ToDateTime(double localSeconds) {
  // floor puts -0.5 in second -1, where a plain cast would give 0.
  std::time_t t = static_cast<std::time_t>(std::floor(localSeconds));
  std::tm tm{};
  gmtime_r(&t, &tm);  // local seconds are already shifted by the zone offset
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, tm.tm_wday};
}

double Clock::FromDateTime(const LocalDateTime& when) {
  std::tm tm{};
  tm.tm_year = when.year - 1900;
  tm.tm_mon = when.month - 1;
  tm.tm_mday = when.day;
  tm.tm_hour = when.hour;
  tm.tm_min = when.minute;
  tm.tm_sec = when.second;
  // timegm applies no zone, which makes this the inverse of ToDateTime.
  return static_cast<double>(timegm(&tm));
}

}  // namespace engine
