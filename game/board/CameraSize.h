#pragma once
// CameraSize: fits the camera once, when it is created. In the game scene the half-height becomes
// max(1.78, r) x 3.88 with r the screen's height over its width rounded to two decimals, so the
// 7.76 units of the play field fill the width of every screen at least as tall as 16:9. In the map
// scene it becomes r x 7.62. Any other scene is left alone. Scene names match without regard to case
// (the game's scene is registered as "Game").
//
// A share of the screen's height can be reserved at the bottom (the host's banner strip, through the
// screen fit): the game scene's camera then shows more world and moves down, so that the bottom of
// the field it would show without the reserve sits on the reserve's top edge and nothing of the field
// (the launcher, the pots) is under the strip. The field keeps its top edge where it was.

#include <cstdint>

#include "engine/core/Component.h"

class CameraSize : public engine::Component {
 public:
  static constexpr float kPlayHalfWidth = 3.88f;
  static constexpr float kMinAspect = 1.78f;
  static constexpr float kMapFactor = 7.62f;
  // A reserve is kept below half the screen.
  static constexpr float kMaxReserve = 0.5f;

  // The game scene's half-height for a screen of that size in pixels.
  static float GameHalfHeight(int width, int height);
  // The share of the screen's height kept clear at the bottom, 0..kMaxReserve; the game scene's camera
  // follows at its next update.
  static void SetReservedBottom(float share);
  static float ReservedBottom();
  // The camera's half-height and height of its centre that keep a field of half-height baseHalfHeight
  // (centred at 0) above a reserve of this share.
  static float ReservedHalfHeight(float baseHalfHeight, float share);
  static float ReservedCentreY(float baseHalfHeight, float share);

 protected:
  void Awake() override;
  void Update() override;

 private:
  void ApplyReserve();

  bool gameScene_ = false;
  float baseHalfHeight_ = 0;
  float baseY_ = 0;
  std::uint64_t appliedRevision_ = 0;
};
