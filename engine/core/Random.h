#pragma once
// Seeded random numbers. The same seed gives the same sequence on every machine, because the
// distributions are our own (the standard ones differ between library versions).

#include <cstdint>

namespace engine {

class Random {
 public:
  explicit Random(std::uint64_t seed = 0x5eed) { Seed(seed); }

  void Seed(std::uint64_t seed);
  // A uniform integer from the half-open range [min, max); min when the range is empty.
  int Range(int min, int max);
  // A uniform float from the closed range [min, max].
  float Range(float min, float max);
  // A uniform float from [0, 1].
  float Value();
  std::uint32_t NextU32();

 private:
  std::uint64_t state_[4]{};
};

}  // namespace engine
