/*
 * Decides which canvas governs the scale and sorting of a subtree, and converts the screen size
 * from pixels to canvas units. Walking up the parents finds the topmost Canvas; its enabled
 * scaler, or else its own scaleFactor, sets the scale for the canvases nested below. A canvas is
 * registered with the UISystem while it is enabled.
 */
#include "engine/canvas/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/canvas/RectTransform.h"
#include "engine/canvas/UISystem.h"
#include "engine/core/Engine.h"
#include "engine/render/Renderer.h"

namespace engine {

bool Canvas::isRootCanvas() const {
  for (GameObject* p = gameObject().parent(); p; p = p->parent()) {
    if (p->GetComponent<Canvas>()) return false;
  }
  return true;
}

Canvas* Canvas::rootCanvas() const {
  const Canvas* found = this;
  for (GameObject* p = gameObject().parent(); p; p = p->parent()) {
    if (Canvas* c = p->GetComponent<Canvas>()) found = c;
  }
  return const_cast<Canvas*>(found);
}

Vec2 Canvas::ScreenSize() const {
  Renderer* r = engine().GetSystem<Renderer>();
  return r ? Vec2{static_cast<float>(r->width()), static_cast<float>(r->height())} : Vec2{};
}

float Canvas::ScaleFactor() const {
  const Canvas* root = rootCanvas();
  const CanvasScaler* scaler = root->gameObject().GetComponent<CanvasScaler>();
  float s = scaler && scaler->enabled() ? scaler->ScaleFactorFor(ScreenSize()) : root->scaleFactor;
  // CanvasSize divides by this result, so zero, negative and NaN factors all become 1.
  return s > 0 ? s : 1;
}

Vec2 Canvas::CanvasSize() const { return ScreenSize() / ScaleFactor(); }

int Canvas::EffectiveSortingOrder() const {
  if (isRootCanvas() || overrideSorting) return sortingOrder;
  return rootCanvas()->sortingOrder;
}

void Canvas::Awake() {
  if (!gameObject().GetComponent<RectTransform>()) gameObject().AddComponent<RectTransform>();
}

void Canvas::OnEnable() {
  if (UISystem* ui = engine().GetSystem<UISystem>()) ui->RegisterCanvas(*this);
}

void Canvas::OnDisable() {
  if (UISystem* ui = engine().GetSystem<UISystem>()) ui->UnregisterCanvas(*this);
}

float CanvasScaler::ScaleFactorFor(Vec2 screen) const {
  // Keeps zero out of the divisions and logarithms below; ScreenSize is zero when there is no
  // renderer.
  if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1;
  float sx = screen.x / referenceResolution.x;
  float sy = screen.y / referenceResolution.y;
  switch (screenMatchMode) {
    case ScreenMatchMode::Expand:
      return std::min(sx, sy);
    case ScreenMatchMode::Shrink:
      return std::max(sx, sy);
    case ScreenMatchMode::MatchWidthOrHeight:
      break;
  }
  // Blending in log space keeps the result symmetric: 2x wider and 2x taller meet at 1.
  float t = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
  // With sx = 4, sy = 1 and t = 0.5 this gives 2, where a linear blend would give 2.5.
  return std::exp2(std::log2(sx) * (1 - t) + std::log2(sy) * t);
}

}  // namespace engine
