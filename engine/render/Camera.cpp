/*
 * Converts between screen pixels and world units for an orthographic view, and registers the
 * camera with the Renderer while it is enabled. The conversions read the renderer's current size
 * on each call; without a renderer they assume 540 x 960.
 */
#include "engine/render/Camera.h"

#include "engine/core/Engine.h"
#include "engine/render/Renderer.h"

namespace engine {

Renderer* Camera::renderer() const { return engine().GetSystem<Renderer>(); }

void Camera::OnEnable() {
  if (Renderer* r = renderer()) r->AddCamera(this);
}

void Camera::OnDisable() {
  if (Renderer* r = renderer()) r->RemoveCamera(this);
}

// With a height of 960 and a size of 5 this is 960 / 10 = 96. A size of zero or less counts as 5,
// which keeps the divisor positive.
float Camera::pixelsPerUnit() const {
  Renderer* r = renderer();
  float h = r ? static_cast<float>(r->height()) : 960.0f;
  return h / (2 * (orthographicSize > 0 ? orthographicSize : 5));
}

float Camera::aspect() const {
  Renderer* r = renderer();
  return r && r->height() > 0 ? static_cast<float>(r->width()) / static_cast<float>(r->height()) : 9.0f / 16.0f;
}

Vec3 Camera::ScreenToWorldPoint(Vec2 screen) const {
  Renderer* r = renderer();
  float w = r ? static_cast<float>(r->width()) : 540.0f;
  float h = r ? static_cast<float>(r->height()) : 960.0f;
  float ppu = pixelsPerUnit();
  Vec3 c = transform().position();
  // The screen's centre maps to the camera's position.
  return {c.x + (screen.x - w / 2) / ppu, c.y + (screen.y - h / 2) / ppu, c.z};
}

Vec2 Camera::WorldToScreenPoint(Vec3 world) const {
  Renderer* r = renderer();
  float w = r ? static_cast<float>(r->width()) : 540.0f;
  float h = r ? static_cast<float>(r->height()) : 960.0f;
  float ppu = pixelsPerUnit();
  Vec3 c = transform().position();
  return {(world.x - c.x) * ppu + w / 2, (world.y - c.y) * ppu + h / 2};
}

Rect Camera::worldRect() const {
  float halfH = orthographicSize;
  float halfW = halfH * aspect();
  Vec3 c = transform().position();
  return {c.x - halfW, c.y - halfH, 2 * halfW, 2 * halfH};
}

}  // namespace engine
