#include "game/board/CameraSize.h"

#include <algorithm>
#include <cctype>
#include <cmath>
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

float RoundedAspect(int width, int height) {
  if (width <= 0 || height <= 0) return CameraSize::kMinAspect;
  return std::round(static_cast<float>(height) / static_cast<float>(width) * 100.0f) / 100.0f;
}

}  // namespace

float CameraSize::GameHalfHeight(int width, int height) {
  return std::max(kMinAspect, RoundedAspect(width, height)) * kPlayHalfWidth;
}

void CameraSize::Awake() {
  auto* camera = GetComponent<engine::Camera>();
  auto* renderer = engine().GetSystem<engine::Renderer>();
  if (!camera || !renderer) return;
  const std::string& scene = engine().activeSceneName();
  if (SameName(scene, "game")) {
    camera->orthographicSize = GameHalfHeight(renderer->width(), renderer->height());
  } else if (SameName(scene, "map")) {
    camera->orthographicSize = RoundedAspect(renderer->width(), renderer->height()) * kMapFactor;
  }
}
