/*
 * Expands a 64-bit seed into four state words and draws numbers from them. The integer and float
 * draws go through NextU32, which advances the state, so the order of calls decides the results.
 */
#include "engine/core/Random.h"

namespace engine {
namespace {

std::uint64_t SplitMix(std::uint64_t& x) {
  std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

}  // namespace

void Random::Seed(std::uint64_t seed) {
  // SplitMix advances its argument, so the four words differ and even seed 0 avoids the all-zero
  // state, which xoshiro cannot leave.
  for (auto& s : state_) s = SplitMix(seed);
}

// xoshiro256**: small, fast and well distributed.
std::uint32_t Random::NextU32() {
  std::uint64_t result = Rotl(state_[1] * 5, 7) * 9;
  std::uint64_t t = state_[1] << 17;
  state_[2] ^= state_[0];
  state_[3] ^= state_[1];
  state_[1] ^= state_[2];
  state_[0] ^= state_[3];
  state_[2] ^= t;
  state_[3] = Rotl(state_[3], 45);
  return static_cast<std::uint32_t>(result >> 32);
}

int Random::Range(int min, int max) {
  if (max <= min) return min;
  std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(max) - min);
  // Multiply and shift scale 32 bits to the span: for [10, 16) a draw of 0x80000000 gives r = 3,
  // so 13.
  std::uint64_t r = (static_cast<std::uint64_t>(NextU32()) * span) >> 32;
  return static_cast<int>(min + static_cast<std::int64_t>(r));
}

// Keeps 24 bits, which a float holds exactly; the top value 0xFFFFFF gives exactly 1.
float Random::Value() { return static_cast<float>(NextU32() >> 8) / static_cast<float>(0xFFFFFF); }

float Random::Range(float min, float max) { return min + (max - min) * Value(); }

}  // namespace engine
