#pragma once
// Local wall time. Real by default; tests and the harness can set it and move it.

#include <cstdint>

namespace engine {

struct LocalDateTime {
  int year = 1970;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int weekday = 4;  // 0 = Sunday
};

class Clock {
 public:
  // Seconds since 1970-01-01 00:00:00 of the local wall clock (UTC seconds plus the zone offset).
  double LocalSeconds() const;
  // Freezes the clock at the given local wall time; it moves only by Advance from then on.
  void Set(double localSeconds);
  void Set(const LocalDateTime& when);
  void Advance(double seconds);
  // Back to the system's clock.
  void UseSystem();
  bool isSet() const { return fixed_; }

  // Calendar fields of a local-seconds value.
  static LocalDateTime ToDateTime(double localSeconds);
  static double FromDateTime(const LocalDateTime& when);

 private:
  bool fixed_ = false;
  double fixedSeconds_ = 0;
};

}  // namespace engine
