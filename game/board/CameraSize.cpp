/*
 * Fits the camera to the screen shape in the game and map scenes, and keeps a share of the game
 * view free at the bottom. The share is process-wide; each change raises a revision, and a game
 * camera reapplies it in Update when its own revision differs. Awake must store the base size and
 * height first, since the reserve is computed from them.
 */
#include "game/board/CameraSize.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"

namespace {

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

float reserve = 0;
// Rises with every change of the reserve, so each camera follows it once.
std::uint64_t reserveRevision = 1;

float RoundedAspect(int width, int height) {
  if (width <= 0 || height <= 0) return CameraSize::kMinAspect;
  // Rounded to two decimals: 1080 by 1920 gives 1.78.
  return std::round(static_cast<float>(height) / static_cast<float>(width) * 100.0f) / 100.0f;
}

}  // namespace

float CameraSize::GameHalfHeight(int width, int height) {
  return std::max(kMinAspect, RoundedAspect(width, height)) * kPlayHalfWidth;
}

void CameraSize::SetReservedBottom(float share) {
  if (!(share >= 0)) share = 0;  // NaN too
  share = std::min(share, kMaxReserve);
  if (share == reserve) return;
  reserve = share;
  ++reserveRevision;
}

float CameraSize::ReservedBottom() { return reserve; }

// Share must stay below 1, or the division fails.
float CameraSize::ReservedHalfHeight(float baseHalfHeight, float share) { return baseHalfHeight / (1 - share); }

float CameraSize::ReservedCentreY(float baseHalfHeight, float share) {
  // Moves the centre down so the top edge stays put. For a base of 6 and a share of 0.25 the half
  // height is 8 and the centre -2: the view runs from -10 to 6, and its lowest 4 units are free.
  return baseHalfHeight - ReservedHalfHeight(baseHalfHeight, share);
}

void CameraSize::Awake() {
  auto* camera = GetComponent<engine::Camera>();
  auto* renderer = engine().GetSystem<engine::Renderer>();
  if (!camera || !renderer) return;
  const std::string& scene = engine().activeSceneName();
  if (SameName(scene, "game")) {
    camera->orthographicSize = GameHalfHeight(renderer->width(), renderer->height());
    gameScene_ = true;
    baseHalfHeight_ = camera->orthographicSize;
    baseY_ = transform().position().y;
    ApplyReserve();
  } else if (SameName(scene, "map")) {
    camera->orthographicSize = RoundedAspect(renderer->width(), renderer->height()) * kMapFactor;
  }
}

void CameraSize::Update() {
  if (gameScene_ && appliedRevision_ != reserveRevision) ApplyReserve();
}

void CameraSize::ApplyReserve() {
  appliedRevision_ = reserveRevision;
  auto* camera = GetComponent<engine::Camera>();
  if (!camera) return;
  // Computed from the stored base, not the current size, so repeated changes do not add up.
  camera->orthographicSize = ReservedHalfHeight(baseHalfHeight_, reserve);
  engine::Vec3 p = transform().position();
  p.y = baseY_ + ReservedCentreY(baseHalfHeight_, reserve);
  transform().SetPosition(p);
}
