#pragma once
// Orthographic camera: shows 2 x orthographicSize world units vertically, centred on its object;
// the width follows the screen's aspect. The Renderer draws through the main camera.

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class Renderer;

class Camera : public Component {
 public:
  // Half of the visible world height.
  float orthographicSize = 5;
  Color backgroundColor = Color::Hex(0x7FD3FF);

  // Screen pixels (origin bottom-left) to world, and back; z is the camera's plane.
  Vec3 ScreenToWorldPoint(Vec2 screen) const;
  Vec2 WorldToScreenPoint(Vec3 world) const;
  // Screen pixels per world unit.
  float pixelsPerUnit() const;
  // World rectangle seen by the camera.
  Rect worldRect() const;
  float aspect() const;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  Renderer* renderer() const;
};

}  // namespace engine
