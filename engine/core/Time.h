#pragma once
// Frame timing, read by components. Written only by the Engine.

#include <cstdint>

namespace engine {

struct Time {
  // Scaled seconds since start-up.
  double time = 0;
  // Unscaled seconds since start-up (the sum of frame durations; in headless runs it is exact).
  double unscaledTime = 0;
  double realtimeSinceStartup = 0;
  // Scaled duration of the last frame; inside a fixed step it is the fixed step.
  float deltaTime = 0;
  float unscaledDeltaTime = 0;
  float fixedDeltaTime = 0.02f;
  float timeScale = 1;
  // A long frame (a debugger stop, a slow load) counts as at most this much game time.
  float maximumDeltaTime = 0.3333f;
  std::uint64_t frameCount = 0;
  bool inFixedStep = false;
};

}  // namespace engine
