#pragma once

#include <string_view>
#include <vector>

#include "tools/sound/Synth.h"

namespace soundgen {

// A mono effect: how to make it and the peak level it is normalised to.
struct EffectRecipe {
  std::string_view path;
  double peakDb = -3.0;
  Buffer (*make)() = nullptr;
};

std::vector<EffectRecipe> EffectRecipes();

// Seamless stereo loops, interleaved left/right, a whole number of bars long.
std::vector<float> MenuMusic();
std::vector<float> GameMusic();

}  // namespace soundgen
