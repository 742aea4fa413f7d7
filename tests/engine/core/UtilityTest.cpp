/*
 * Checks the random number generator, the settable wall clock and the log capture, each on its own
 * without an engine. Fixed seeds and a hand-set date keep most results repeatable.
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"

namespace engine {
namespace {

TEST(Random, IntegerRangesAreHalfOpenAndSeeded) {
  Random a(42);
  Random b(42);
  std::set<int> seen;
  for (int i = 0; i < 2000; ++i) {
    int v = a.Range(1, 7);
    EXPECT_EQ(v, b.Range(1, 7));
    EXPECT_GE(v, 1);
    EXPECT_LT(v, 7);
    seen.insert(v);
  }
  EXPECT_EQ(seen.size(), 6u);
  // An empty or reversed integer range returns its lower argument instead of failing.
  EXPECT_EQ(a.Range(5, 5), 5);
  EXPECT_EQ(a.Range(5, 2), 5);
  EXPECT_EQ(a.Range(-3, -2), -3);
  Random c(43);
  // A fresh generator, because a has already advanced through its sequence. Unrelated seeds should
  // agree in about 0.1 of 100 draws from 1000 values, so fewer than 10 leaves ample room.
  Random d(42);
  int same = 0;
  for (int i = 0; i < 100; ++i) same += c.Range(0, 1000) == d.Range(0, 1000);
  EXPECT_LT(same, 10);
}

TEST(Random, FloatRangeIsClosed) {
  Random r(7);
  for (int i = 0; i < 1000; ++i) {
    float v = r.Range(-1.0f, 1.0f);
    EXPECT_GE(v, -1.0f);
    EXPECT_LE(v, 1.0f);
  }
}

TEST(Clock, SetAndAdvanceTheWallClock) {
  Clock clock;
  EXPECT_FALSE(clock.isSet());
  clock.Set(LocalDateTime{2026, 12, 31, 23, 59, 30});
  LocalDateTime t = Clock::ToDateTime(clock.LocalSeconds());
  EXPECT_EQ(t.year, 2026);
  EXPECT_EQ(t.hour, 23);
  clock.Advance(45);
  // 23:59:30 plus 45 seconds carries through minute, hour, day, month and year to 00:00:15 on 1
  // January.
  t = Clock::ToDateTime(clock.LocalSeconds());
  EXPECT_EQ(t.year, 2027);
  EXPECT_EQ(t.month, 1);
  EXPECT_EQ(t.day, 1);
  EXPECT_EQ(t.second, 15);
  EXPECT_EQ(t.weekday, 5);  // a Friday
  clock.UseSystem();
  EXPECT_GT(clock.LocalSeconds(), 1.7e9);
}

TEST(Log, CaptureSeesEveryLevel) {
  LogCapture capture;
  Log::Info("[客户端]开始初始化");
  Log::Warning("careful");
  Log::Error("broken level");
  Log::Exception("thrown");
  // Without a level, Contains searches entries of every level; with one, the text must appear at
  // that level.
  EXPECT_TRUE(capture.Contains("开始初始化"));
  EXPECT_TRUE(capture.Contains(LogLevel::Error, "broken"));
  EXPECT_FALSE(capture.Contains(LogLevel::Warning, "broken"));
  EXPECT_EQ(capture.Count(LogLevel::Exception), 1u);
  EXPECT_EQ(capture.entries().size(), 4u);
}

}  // namespace
}  // namespace engine
