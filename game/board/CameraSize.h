#pragma once
// CameraSize: fits the camera once, when it is created. In the game scene the half-height becomes
// max(1.78, r) x 3.88 with r the screen's height over its width rounded to two decimals, so the
// 7.76 units of the play field fill the width of every screen at least as tall as 16:9. In the map
// scene it becomes r x 7.62. Any other scene is left alone. Scene names match without regard to case
// (the game's scene is registered as "Game").

#include "engine/core/Component.h"

class CameraSize : public engine::Component {
 public:
  static constexpr float kPlayHalfWidth = 3.88f;
  static constexpr float kMinAspect = 1.78f;
  static constexpr float kMapFactor = 7.62f;

  // The game scene's half-height for a screen of that size in pixels.
  static float GameHalfHeight(int width, int height);

 protected:
  void Awake() override;
};
