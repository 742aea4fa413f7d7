/*
 * Computes sizes, positions and screen mappings of interface elements by walking up the parents to
 * the root canvas, which takes its size and scale from the Canvas. Sizes and mappings are worked
 * out anew on each call, so a changed anchor or parent shows at the next read. The only stored
 * state is the anchored position and the last local position written, which Sync uses to tell
 * outside moves from its own.
 */
#include "engine/canvas/RectTransform.h"

#include <algorithm>
#include <cmath>

#include "engine/canvas/Canvas.h"
#include "engine/core/Engine.h"

namespace engine {


Affine2 Affine2::operator*(const Affine2& o) const {
  return {a * o.a + c * o.b, b * o.a + d * o.b, a * o.c + c * o.d, b * o.c + d * o.d, a * o.tx + c * o.ty + tx,
          b * o.tx + d * o.ty + ty};
}

std::optional<Affine2> Affine2::Inverse() const {
  float det = a * d - b * c;
  // A zero scale on either axis makes the determinant zero, and dividing by it would give
  // infinities.
  if (std::fabs(det) < 1e-12f) return std::nullopt;
  float inv = 1 / det;
  Affine2 r{d * inv, -b * inv, -c * inv, a * inv, 0, 0};
  // The inverse has to undo the translation after the linear part, so the offset is sent through
  // the inverted matrix and negated.
  r.tx = -(r.a * tx + r.c * ty);
  r.ty = -(r.b * tx + r.d * ty);
  return r;
}

Vec2 Affine2::Scale() const { return {std::sqrt(a * a + b * b), std::sqrt(c * c + d * d)}; }

float Affine2::Rotation() const { return std::atan2(b, a) * kRadToDeg; }

Affine2 Affine2::Rotating(float degrees) {
  float cs = std::cos(degrees * kDegToRad);
  float sn = std::sin(degrees * kDegToRad);
  return {cs, sn, -sn, cs, 0, 0};
}


RectTransform* RectTransform::parentRect() const {
  GameObject* p = gameObject().parent();
  return p ? p->GetComponent<RectTransform>() : nullptr;
}

// A canvas nested below another is laid out like an ordinary element.
bool RectTransform::isRootCanvas() const {
  if (!gameObject().GetComponent<Canvas>()) return false;
  for (GameObject* p = gameObject().parent(); p; p = p->parent()) {
    if (p->GetComponent<Canvas>()) return false;
  }
  return true;
}

Canvas* RectTransform::rootCanvas() const {
  Canvas* found = nullptr;
  // The climb goes on past the first canvas found, so the last match is the topmost one.
  for (GameObject* o = &gameObject(); o; o = o->parent()) {
    if (Canvas* c = o->GetComponent<Canvas>()) found = c;
  }
  return found;
}

Vec2 RectTransform::size() const {
  if (isRootCanvas()) return gameObject().GetComponent<Canvas>()->CanvasSize();
  RectTransform* parent = parentRect();
  Vec2 ps = parent ? parent->size() : Vec2{};
  // With a parent 1000 wide, anchors at 0.25 and 0.75 and a sizeDelta of -20, the width is 500 -
  // 20 = 480. Without a parent rectangle the span is zero and sizeDelta is the size.
  return {ps.x * (anchorMax.x - anchorMin.x) + sizeDelta.x, ps.y * (anchorMax.y - anchorMin.y) + sizeDelta.y};
}

Rect RectTransform::rect() const {
  Vec2 s = size();
  // The root canvas is centred on the screen whatever its pivot says.
  Vec2 p = isRootCanvas() ? Vec2{0.5f, 0.5f} : pivot;
  return {-p.x * s.x, -p.y * s.y, s.x, s.y};
}

void RectTransform::SetSize(Vec2 s) {
  RectTransform* parent = parentRect();
  Vec2 ps = parent ? parent->size() : Vec2{};
  sizeDelta = {s.x - ps.x * (anchorMax.x - anchorMin.x), s.y - ps.y * (anchorMax.y - anchorMin.y)};
}

void RectTransform::Stretch() {
  anchorMin = {0, 0};
  anchorMax = {1, 1};
  sizeDelta = {0, 0};
  SetAnchoredPosition({0, 0});
}

// The point between the anchors picked by the pivot, in the parent's pivot-relative units. In a
// centred parent 400 wide, anchors 0 and 1 with pivot 0.25 give -200 + 400 * 0.25 = -100.
Vec2 RectTransform::AnchorReference() const {
  RectTransform* parent = parentRect();
  if (!parent) return {};
  Rect pr = parent->rect();
  return {pr.x + pr.w * (anchorMin.x + (anchorMax.x - anchorMin.x) * pivot.x),
          pr.y + pr.h * (anchorMin.y + (anchorMax.y - anchorMin.y) * pivot.y)};
}

void RectTransform::Sync() const {
  if (isRootCanvas()) return;
  Vec3 current = transform().localPosition();
  // This has to come before the position is recomputed, or the outside move would be overwritten.
  // If x was last written as 50 and is now 70, the anchored position gains 20.
  if (current.x != lastLocal_.x || current.y != lastLocal_.y) {
    // Moved from outside (a tween, game code): that move belongs to the anchored position.
    anchoredPosition_ += Vec2{current.x - lastLocal_.x, current.y - lastLocal_.y};
  }
  Vec2 want = AnchorReference() + anchoredPosition_;
  // Also true after the anchors, the pivot or the parent's rectangle changed: then the Transform
  // follows and the anchored position stays. Depth is kept.
  if (want.x != current.x || want.y != current.y) transform().SetLocalPosition({want.x, want.y, current.z});
  lastLocal_ = want;
}

Vec2 RectTransform::anchoredPosition() const {
  Sync();
  return anchoredPosition_;
}

void RectTransform::SetAnchoredPosition(Vec2 position) {
  // Takes in a pending outside move first, so that it is replaced along with the old position.
  // Otherwise the second Sync would add it to the new one.
  Sync();
  anchoredPosition_ = position;
  Sync();
}

Affine2 RectTransform::LocalToScreen() const {
  if (isRootCanvas()) {
    const Canvas* canvas = gameObject().GetComponent<Canvas>();
    float s = canvas->ScaleFactor();
    Vec2 screen = canvas->ScreenSize();
    // Canvas units are centred on the screen: at 540 x 960 pixels and scale 0.5, the point {100,
    // 0} lands on {320, 480}.
    return Affine2::Translate(screen * 0.5f) * Affine2::Scaling({s, s});
  }
  Sync();
  RectTransform* parent = parentRect();
  Affine2 base = parent ? parent->LocalToScreen() : Affine2{};
  const Transform& t = transform();
  Vec3 lp = t.localPosition();
  Vec3 ls = t.localScale();
  // Applied from right to left: scale and rotation act around the pivot, then the element moves
  // into its parent's units.
  return base * Affine2::Translate({lp.x, lp.y}) * Affine2::Rotating(t.localRotation()) * Affine2::Scaling({ls.x, ls.y});
}

std::array<Vec2, 4> RectTransform::ScreenCorners() const {
  Affine2 m = LocalToScreen();
  Rect r = rect();
  return {m.Apply({r.x, r.y}), m.Apply({r.x, r.y + r.h}), m.Apply({r.x + r.w, r.y + r.h}), m.Apply({r.x + r.w, r.y})};
}

Rect RectTransform::ScreenRect() const {
  auto corners = ScreenCorners();
  Vec2 lo = corners[0];
  Vec2 hi = corners[0];
  for (Vec2 c : corners) {
    lo = {std::min(lo.x, c.x), std::min(lo.y, c.y)};
    hi = {std::max(hi.x, c.x), std::max(hi.y, c.y)};
  }
  return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

std::optional<Vec2> RectTransform::ScreenToLocal(Vec2 screen) const {
  auto inv = LocalToScreen().Inverse();
  if (!inv) return std::nullopt;
  return inv->Apply(screen);
}

// Testing in the element's own units takes care of rotation and scale. An element with zero scale
// contains no point.
bool RectTransform::ContainsScreenPoint(Vec2 screen) const {
  auto local = ScreenToLocal(screen);
  return local && rect().Contains(*local);
}

GameObject* CreateUIObject(Engine& engine, std::string name, GameObject* parent) {
  GameObject* o = engine.CreateObject(std::move(name), parent);
  o->AddComponent<RectTransform>();
  return o;
}

}  // namespace engine
