#pragma once
// Guarded<T>: a counter that reads and writes like a plain int, long, float or bool but is kept in memory
// masked, next to a plain decoy. A memory editor that searches for the shown value finds the decoy;
// changing it changes nothing the game reads, and the next read notices the edit (one log line per
// value) and puts the decoy back. The game's own assignments are never refused.
//
//   Guarded<int> WatchTimes = 0;
//   ++WatchTimes;                    // reads, adds, writes
//   if (WatchTimes > 2) WatchTimes = 0;
//
// Not a cipher: it keeps casual memory edits from paying out, nothing more. Main thread only.

#include <atomic>
#include <bit>
#include <cstdint>
#include <string>
#include <type_traits>

#include "engine/core/Log.h"

namespace GameClient {

template <class T>
class Guarded {
  static_assert(std::is_same_v<T, bool> || std::is_same_v<T, std::int32_t> || std::is_same_v<T, std::int64_t> ||
                    std::is_same_v<T, float>,
                "Guarded holds a bool, a 32- or 64-bit integer or a float");
  using Bits = std::conditional_t<sizeof(T) == 8, std::uint64_t, std::uint32_t>;

 public:
  Guarded(T value = T{}) : key_(NextKey()) { Set(value); }  // NOLINT: reads and writes like a plain value
  Guarded(const Guarded& other) : key_(NextKey()) { Set(other.Get()); }
  Guarded& operator=(const Guarded& other) {
    Set(other.Get());
    return *this;
  }
  Guarded& operator=(T value) {
    Set(value);
    return *this;
  }

  operator T() const { return Get(); }  // NOLINT: reads like a plain value

  T Get() const {
    const T value = Unmask(masked_);
    if (!Same(decoy_, value)) {
      if (!reported_) {
        engine::Log::Warning("[Guarded]A protected value was changed outside the game; the change is ignored");
        reported_ = true;
      }
      decoy_ = value;
    }
    return value;
  }
  void Set(T value) {
    masked_ = Mask(value);
    decoy_ = value;
  }

  Guarded& operator+=(T delta) requires(!std::is_same_v<T, bool>) {
    Set(static_cast<T>(Get() + delta));
    return *this;
  }
  Guarded& operator-=(T delta) requires(!std::is_same_v<T, bool>) {
    Set(static_cast<T>(Get() - delta));
    return *this;
  }
  Guarded& operator++() requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) { return *this += 1; }

  // For tests of the guard: what a memory editor would change.
  T& decoyForTests() { return decoy_; }

 private:
  static Bits NextKey() {
    // Different for every value and every run of the same build, without a clock or a random device.
    static std::atomic<std::uint64_t> counter{0x9E3779B97F4A7C15ull ^ reinterpret_cast<std::uintptr_t>(&counter)};
    std::uint64_t z = counter.fetch_add(0x9E3779B97F4A7C15ull) + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return static_cast<Bits>(z ^ (z >> 31));
  }
  static Bits ToBits(T value) {
    if constexpr (std::is_same_v<T, bool>) {
      return value ? 1u : 0u;
    } else if constexpr (std::is_same_v<T, float>) {
      return std::bit_cast<std::uint32_t>(value);
    } else {
      return static_cast<Bits>(value);
    }
  }
  static T FromBits(Bits bits) {
    if constexpr (std::is_same_v<T, bool>) {
      return (bits & 1u) != 0;
    } else if constexpr (std::is_same_v<T, float>) {
      return std::bit_cast<float>(static_cast<std::uint32_t>(bits));
    } else {
      return static_cast<T>(bits);
    }
  }
  static bool Same(T a, T b) { return ToBits(a) == ToBits(b); }
  Bits Mask(T value) const { return ToBits(value) ^ key_; }
  T Unmask(Bits masked) const { return FromBits(masked ^ key_); }

  Bits key_;
  Bits masked_ = 0;
  mutable T decoy_{};
  mutable bool reported_ = false;
};

}  // namespace GameClient
