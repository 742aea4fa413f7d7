#pragma once
// Easing curves: map the linear progress of a tween (0..1) to the progress of its value.
// Every curve starts at 0 and ends at 1; Back and Elastic overshoot in between.

#include <optional>
#include <string_view>

namespace engine {

enum class Ease {
  Linear,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InQuart,
  OutQuart,
  InOutQuart,
  InSine,
  OutSine,
  InOutSine,
  InExpo,
  OutExpo,
  InOutExpo,
  InCirc,
  OutCirc,
  InOutCirc,
  InBack,
  OutBack,
  InOutBack,
  InElastic,
  OutElastic,
  InOutElastic,
  InBounce,
  OutBounce,
  InOutBounce,
};

// The eased progress for t; t is clamped to 0..1 first.
float EaseValue(Ease ease, float t);

// "OutBack" and the like, for screen templates; nullopt for an unknown name.
std::optional<Ease> EaseFromName(std::string_view name);
const char* EaseName(Ease ease);

}  // namespace engine
