/*
 * Fits the interface to the screen's shape, then lets panels follow. Update offers the canvas size
 * to Fit every frame, and lastSize stops the work unless the size changed or was reset. Fit works
 * in interface units, k of them to a pixel: it sets the bars, the game area, the camera's bottom
 * reserve and the safe area, then raises revision_. FullScreen compares that number with the one
 * it last saw and recomputes its own rectangle.
 */
#include "game/ui/ScreenFit.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "game/board/CameraSize.h"

namespace UI {

using engine::Rect;
using engine::Vec2;

ScreenFit* ScreenFit::Ins = nullptr;
std::function<Rect(Vec2)> ScreenFit::PlatformSafeArea;

namespace {

std::string Number(float v) {
  std::ostringstream out;
  out << v;
  return out.str();
}

std::string RectText(Rect r) {
  return "(x:" + Number(r.x) + ", y:" + Number(r.y) + ", width:" + Number(r.w) + ", height:" + Number(r.h) + ")";
}

void Show(const engine::Ref<engine::RectTransform>& edge, bool shown) {
  if (edge) edge->gameObject().SetActive(shown);
}

}  // namespace

void ScreenFit::PlatformSafeAreaChanged() {
  if (!Ins) {
    // Nothing is laid out: the level's camera takes the whole screen again.
    CameraSize::SetReservedBottom(0);
    return;
  }
  // The screen size is unchanged, so Fit would return early; a zero size never equals one that
  // passes its checks.
  Ins->lastSize = {};
  Ins->Refresh();
}

void ScreenFit::Awake() { Ins = this; }

void ScreenFit::OnDestroy() {
  if (Ins == this) Ins = nullptr;
}

void ScreenFit::OnEnable() { StartRoutine(FitSoon()); }

// Update may well have fitted the same size by then; the later of the two calls finds lastSize
// equal and does nothing.
engine::Routine ScreenFit::FitSoon() {
  co_await engine::NextFrame();
  Refresh();
}

void ScreenFit::Update() { Refresh(); }

void ScreenFit::Refresh() {
  if (Canvas) Fit(Canvas->ScreenSize());
}

Rect ScreenFit::SafeAreaRect(Vec2 screen, float k, Rect g) const {
  Rect px = PlatformSafeArea ? PlatformSafeArea(screen) : Rect{0, 0, screen.x, screen.y};
  engine::Log::Info("SafeArea: " + RectText(px));
  // Moves the bottom edge down to the screen's edge and keeps the top where it was, which is why
  // the height grows by the same amount.
  if (!BottomMargin && px.y > 0) {
    px.h += px.y;
    px.y = 0;
  }
  // From pixels with a bottom-left origin to units centred on the screen: with 1080 x 1920 pixels
  // and k = 1, the corner (0, 0) becomes (-540, -960).
  Rect r{(px.x - screen.x / 2) * k, (px.y - screen.y / 2) * k, px.w * k, px.h * k};
  float minX = std::max(r.x, g.x);
  float minY = std::max(r.y, g.y);
  float maxX = std::min(r.x + r.w, g.x + g.w);
  float maxY = std::min(r.y + r.h, g.y + g.h);
  // Rectangles that merely touch count as not overlapping; Fit then falls back to the whole game
  // area.
  if (maxX <= minX || maxY <= minY) return Rect{};
  return Rect{minX, minY, maxX - minX, maxY - minY};
}

void ScreenFit::Fit(Vec2 screen) {
  if (!Canvas || !GameArea || !LeftEdge || !RightEdge || !TopEdge || !BottomEdge) return;
  if (Tall.y / Tall.x < Wide.y / Wide.x) {
    engine::Log::Error("ScreenFit: Tall rate < Wide rate!");
    return;
  }
  auto* scaler = Canvas->gameObject().GetComponent<engine::CanvasScaler>();
  if (!scaler || screen.x <= 0 || screen.y <= 0) return;
  if (screen == lastSize) return;
  lastSize = screen;
  engine::Log::Info("ScreenFit: " + Number(screen.x) + " x " + Number(screen.y));

  const float d = scaler->referenceResolution.x;
  const float c = scaler->referenceResolution.y;
  const float W = screen.x;
  const float H = screen.y;
  // Bars left from the previous shape would otherwise stay when the new one needs none.
  for (auto* edge : {&LeftEdge, &RightEdge, &TopEdge, &BottomEdge}) Show(*edge, false);

  float k = 0;
  Vec2 area;
  // On a screen taller than the reference the width sets k, so f equals d and e exceeds c;
  // otherwise the height sets it and e equals c.
  if (c / d < H / W) {
    k = d / W;
    const float f = W * k;
    const float e = H * k;
    const float t = Tall.y / Tall.x;
    if (H / W >= t) {
      // With a 1080 x 1920 reference and a 1080 x 2400 screen, k is 1 and the area is about 2338.6
      // tall; half the remaining 61.4 rounds up to bars of 31, so no gap shows beside the area.
      const float bar = std::ceil((e - t * f) * 0.5f);
      TopEdge->sizeDelta.y = bar;
      BottomEdge->sizeDelta.y = bar;
      Show(TopEdge, true);
      Show(BottomEdge, true);
      area = {f, t * f};
    } else {
      area = {f, e};
    }
  } else {
    k = c / H;
    const float f = W * k;
    const float e = H * k;
    const float g = Wide.y / Wide.x;
    if (H / W < g) {
      // The same reference on a 2000 x 2000 screen gives k = 0.96 and f = e = 1920; the area is
      // 1440 wide and each bar 240.
      const float bar = std::ceil((f - e / g) * 0.5f);
      LeftEdge->sizeDelta.x = bar;
      RightEdge->sizeDelta.x = bar;
      Show(LeftEdge, true);
      Show(RightEdge, true);
      area = {e / g, e};
    } else {
      area = {f, e};
    }
  }
  GameArea->SetSize(area);

  // The level's camera keeps the launcher and the pots above what the platform takes at the bottom.
  const Rect platform = PlatformSafeArea ? PlatformSafeArea(screen) : Rect{0, 0, W, H};
  // Passed as a fraction of the screen height: an inset of 96 pixels on 1920 gives 0.05.
  CameraSize::SetReservedBottom(BottomMargin ? std::max(0.0f, platform.y) / H : 0.0f);

  if (SafeArea) {
    Rect r = SafeAreaRect(screen, k, Rect{-area.x / 2, -area.y / 2, area.x, area.y});
    // A safe area outside the game area would shrink the interface to nothing; lay it over the game area.
    if (r.w <= 0 || r.h <= 0) r = Rect{-area.x / 2, -area.y / 2, area.x, area.y};
    SafeArea->SetAnchoredPosition(r.center());
    float scale = 1;
    Vec2 size{r.w, r.h};
    // The tighter side sets the scale and the other side gains units. For a 1080 x 1920 reference,
    // a safe area of 1080 x 1800 gets scale 0.9375 and size 1152 x 1920, which still covers 1080 x
    // 1800.
    if (!(r.w >= d && r.h >= c)) {
      const float rw = r.w / d;
      const float rh = r.h / c;
      if (rw < rh) {
        scale = rw;
        size = {d, r.h / rw};
      } else {
        scale = rh;
        size = {r.w / rh, c};
      }
    }
    SafeArea->transform().SetLocalScale(engine::Vec3{scale, scale, 1});
    SafeArea->SetSize(size);
  }
  // Raised last, when the areas already have their new sizes for the panels to read.
  ++revision_;
}

void FullScreen::OnEnable() { Apply(); }

void FullScreen::LateUpdate() {
  auto* parent = gameObject().parent();
  auto* parentRect = parent ? parent->GetComponent<engine::RectTransform>() : nullptr;
  Vec2 size = parentRect ? parentRect->size() : Vec2{};
  // Both are compared because a parent can change size without a new layout.
  if ((ScreenFit::Ins && ScreenFit::Ins->revision() != seen_) || size != parentSize_) Apply();
}

void FullScreen::Apply() {
  ScreenFit* fit = ScreenFit::Ins;
  engine::GameObject* parent = gameObject().parent();
  if (!fit || !fit->GameArea || !parent) return;
  auto* self = GetComponent<engine::RectTransform>();
  auto* parentRect = parent->GetComponent<engine::RectTransform>();
  if (!self || !parentRect) return;
  // Noted only after the checks above, so an Apply that stopped there leaves any difference
  // standing and LateUpdate tries again.
  seen_ = fit->revision();
  parentSize_ = parentRect->size();

  engine::RectTransform& area = *fit->GameArea;
  Rect a = area.rect();
  float left = a.x;
  float right = a.x + a.w;
  float bottom = a.y;
  float top = a.y + a.h;
  if (fit->SafeArea) {
    engine::RectTransform& safe = *fit->SafeArea;
    const Vec2 scale{safe.transform().localScale().x, safe.transform().localScale().y};
    // Size is multiplied by scale because the safe area may be scaled down: 1152 units at 0.9375
    // span 1080 of the game area.
    const Vec2 sSize{safe.size().x * scale.x, safe.size().y * scale.y};
    // The safe area's centre in the game area's units (it is the game area's child).
    const Vec2 centre =
        safe.anchoredPosition() + Vec2{(0.5f - safe.pivot.x) * sSize.x, (0.5f - safe.pivot.y) * sSize.y};
    if (!ExtendToLeft) left = centre.x - sSize.x / 2;
    if (!ExtendToRight) right = centre.x + sSize.x / 2;
    if (!ExtendToBottom) bottom = centre.y - sSize.y / 2;
    if (!ExtendToTop) top = centre.y + sSize.y / 2;
  }
  const Vec2 centreInArea{(left + right) / 2, (top + bottom) / 2};
  const Vec2 sizeInArea{right - left, top - bottom};

  // Carry the centre through the screen into the parent's units, and the size as a direction.
  const engine::Affine2 areaToScreen = area.LocalToScreen();
  std::optional<Vec2> inParent = parentRect->ScreenToLocal(areaToScreen.Apply(centreInArea));
  auto selfToScreen = self->LocalToScreen();
  auto screenToSelf = selfToScreen.Inverse();
  if (!inParent || !screenToSelf) return;
  // A size has no position, so the translation is dropped from both transforms and only scale and
  // rotation act on it.
  engine::Affine2 linear = areaToScreen;
  linear.tx = linear.ty = 0;
  engine::Affine2 back = *screenToSelf;
  back.tx = back.ty = 0;
  // Ends in the panel's own units, which cancels its scale; a mirrored transform can make a side
  // negative, hence the fabs below.
  Vec2 size = back.Apply(linear.Apply(sizeInArea));

  // With anchors and pivot at the middle, the anchored position counts from the centre of the
  // parent's rectangle, so that centre is subtracted below.
  self->anchorMin = self->anchorMax = {0.5f, 0.5f};
  self->pivot = {0.5f, 0.5f};
  Rect pr = parentRect->rect();
  self->SetAnchoredPosition(*inParent - pr.center());
  self->SetSize({std::fabs(size.x), std::fabs(size.y)});
}

}  // namespace UI
