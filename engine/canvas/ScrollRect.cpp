/*
 * Scrolls a content rectangle behind a view by dragging, by inertia and by a spring at the edges.
 * Positions are compared in the view's units, and CalculateOffset gives the correction that brings
 * content back to the edges, for drags and free movement alike. OnDrag moves the content while a
 * drag lasts; LateUpdate meanwhile samples its speed, and after release uses that speed to glide,
 * bounce or stop.
 */
#include "engine/canvas/ScrollRect.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"

namespace engine {

namespace {

float& Axis(Vec2& v, int axis) { return axis == 0 ? v.x : v.y; }

// How far a pull of `over` past an edge shows: it grows ever more slowly towards the view's size.
float RubberDelta(float over, float viewSize) {
  if (viewSize <= 0) return over;
  float sign = over < 0 ? -1.0f : 1.0f;
  // The result stays below the view's size however far the pull goes. A pull of 100 in a view of
  // 400 shows as about 48.
  return (1 - 1 / (std::fabs(over) * 0.55f / viewSize + 1)) * viewSize * sign;
}

// A critically damped spring towards target.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
  smoothTime = std::max(0.0001f, smoothTime);
  float omega = 2 / smoothTime;
  float x = omega * dt;
  float decay = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  float temp = (velocity + omega * change) * dt;
  velocity = (velocity - omega * temp) * decay;
  float out = target + (change + temp) * decay;
  // True when the step reached or crossed the target, from either side; it then stops there
  // instead of swinging back.
  if ((target - current > 0) == (out > target)) {
    out = target;
    velocity = 0;
  }
  return out;
}

}  // namespace

RectTransform* ScrollRect::view() const {
  if (RectTransform* v = viewport.get()) return v;
  return gameObject().GetComponent<RectTransform>();
}

ScrollRect::Bounds ScrollRect::ViewBounds() const {
  RectTransform* v = view();
  if (!v) return {};
  Rect r = v->rect();
  return {{r.x, r.y}, {r.x + r.w, r.y + r.h}};
}

ScrollRect::Bounds ScrollRect::ContentBounds() const {
  RectTransform* c = content.get();
  RectTransform* v = view();
  if (!c || !v) return {};
  // Going through screen pixels takes in the scale and rotation of both rectangles. A view that
  // cannot be inverted, such as one scaled to zero, yields empty bounds.
  auto inv = v->LocalToScreen().Inverse();
  if (!inv) return {};
  auto corners = c->ScreenCorners();
  Vec2 lo = inv->Apply(corners[0]);
  Vec2 hi = lo;
  for (Vec2 corner : corners) {
    Vec2 p = inv->Apply(corner);
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
  }
  // Content smaller than the view behaves as if it were the view's size, grown around its pivot.
  Bounds view = ViewBounds();
  for (int axis = 0; axis < 2; ++axis) {
    // Content 300 high in a view of 400 has an excess of 100. With its pivot at the top, all of it
    // is added below, so the top edge stays put.
    float excess = (Axis(view.max, axis) - Axis(view.min, axis)) - (Axis(hi, axis) - Axis(lo, axis));
    if (excess > 0) {
      float pv = Axis(c->pivot, axis);
      Axis(lo, axis) -= excess * pv;
      Axis(hi, axis) += excess * (1 - pv);
    }
  }
  return {lo, hi};
}

// Returns what must be added after moving the content by delta so that no gap shows at an edge. If
// the move leaves the content's top 30 below the view's top, the y offset is 30.
Vec2 ScrollRect::CalculateOffset(Vec2 delta) const {
  Vec2 offset{};
  if (movementType == MovementType::Unrestricted || !content) return offset;
  Bounds c = ContentBounds();
  Bounds v = ViewBounds();
  if (horizontal) {
    float lo = c.min.x + delta.x;
    float hi = c.max.x + delta.x;
    if (lo > v.min.x) {
      offset.x = v.min.x - lo;
    } else if (hi < v.max.x) {
      offset.x = v.max.x - hi;
    }
  }
  if (vertical) {
    float lo = c.min.y + delta.y;
    float hi = c.max.y + delta.y;
    // The top edge wins: a short list rests at the top.
    if (hi < v.max.y) {
      offset.y = v.max.y - hi;
    } else if (lo > v.min.y) {
      offset.y = v.min.y - lo;
    }
  }
  return offset;
}

void ScrollRect::SetContentPosition(Vec2 position) {
  RectTransform* c = content.get();
  if (!c) return;
  Vec2 current = c->anchoredPosition();
  // An axis that is switched off keeps its current position, so drags and inertia cannot move it.
  if (!horizontal) position.x = current.x;
  if (!vertical) position.y = current.y;
  // Listeners hear only of real changes, and are called after the move, so they can read the new
  // position.
  if (position == current) return;
  c->SetAnchoredPosition(position);
  onValueChanged.Invoke(normalizedPosition());
}

Vec2 ScrollRect::normalizedPosition() const {
  Vec2 out{};
  if (!content) return out;
  Bounds c = ContentBounds();
  Bounds v = ViewBounds();
  for (int axis = 0; axis < 2; ++axis) {
    float hidden = (Axis(c.max, axis) - Axis(c.min, axis)) - (Axis(v.max, axis) - Axis(v.min, axis));
    // With next to nothing hidden the division would be meaningless, so the result is either end
    // of the range.
    if (hidden <= 0.001f) {
      Axis(out, axis) = Axis(v.min, axis) > Axis(c.min, axis) + 0.001f ? 1.0f : 0.0f;
    } else {
      // 0 means the left or bottom edge is showing, 1 the right or top. With the view from 0 to
      // 400 and content from -150 to 850, 600 is hidden and the result is 150 / 600 = 0.25.
      Axis(out, axis) = (Axis(v.min, axis) - Axis(c.min, axis)) / hidden;
    }
  }
  return out;
}

void ScrollRect::SetNormalizedPosition(Vec2 position) {
  RectTransform* ct = content.get();
  if (!ct) return;
  Bounds c = ContentBounds();
  Bounds v = ViewBounds();
  Vec2 pos = ct->anchoredPosition();
  for (int axis = 0; axis < 2; ++axis) {
    float hidden = (Axis(c.max, axis) - Axis(c.min, axis)) - (Axis(v.max, axis) - Axis(v.min, axis));
    if (hidden <= 0) continue;
    // The reverse of normalizedPosition: with those same bounds, position 1 wants the content's
    // minimum at -600, a shift of -450.
    float desiredMin = Axis(v.min, axis) - Axis(position, axis) * hidden;
    Axis(pos, axis) += desiredMin - Axis(c.min, axis);
  }
  // Any glide is dropped, or it would carry the content away from the position just set.
  velocity_ = {};
  if (pos == ct->anchoredPosition()) return;
  ct->SetAnchoredPosition(pos);
  onValueChanged.Invoke(normalizedPosition());
}

void ScrollRect::SetVerticalNormalizedPosition(float y) {
  Vec2 n = normalizedPosition();
  SetNormalizedPosition({n.x, y});
}

void ScrollRect::SetHorizontalNormalizedPosition(float x) {
  Vec2 n = normalizedPosition();
  SetNormalizedPosition({x, n.y});
}

// A press stops the inertia, as a finger on a spinning list does.
void ScrollRect::OnInitializePotentialDrag(PointerEventData&) { velocity_ = {}; }

void ScrollRect::OnBeginDrag(PointerEventData& e) {
  RectTransform* v = view();
  if (!isActiveAndEnabled() || !content || !v) return;
  auto local = v->ScreenToLocal(e.position);
  if (!local) return;
  // The pointer and content positions are stored as a pair, and the drag counts as begun only once
  // both are known.
  pointerStart_ = *local;
  contentStart_ = content->anchoredPosition();
  dragging_ = true;
}

void ScrollRect::OnDrag(PointerEventData& e) {
  RectTransform* v = view();
  if (!dragging_ || !content || !v) return;
  auto local = v->ScreenToLocal(e.position);
  if (!local) return;
  // Worked out from the start of the drag rather than step by step, so the edge resistance does
  // not build up from event to event.
  Vec2 pos = contentStart_ + (*local - pointerStart_);
  // The bounds are measured where the content is now, so the move is given relative to its current
  // position, not to the start.
  Vec2 offset = CalculateOffset(pos - content->anchoredPosition());
  pos += offset;
  if (movementType == MovementType::Elastic) {
    Rect vr = v->rect();
    // The offset has already put the content on the edge; this gives back the damped part of the
    // pull. For 100 past the edge of a 400 view, the content ends about 48 past it.
    if (offset.x != 0) pos.x -= RubberDelta(offset.x, vr.w);
    if (offset.y != 0) pos.y -= RubberDelta(offset.y, vr.h);
  }
  SetContentPosition(pos);
}

void ScrollRect::OnEndDrag(PointerEventData&) { dragging_ = false; }

void ScrollRect::OnDisable() {
  dragging_ = false;
  velocity_ = {};
}

void ScrollRect::LateUpdate() {
  RectTransform* c = content.get();
  if (!c) return;
  // Unscaled time keeps scrolling alive while the game's time is slowed or paused.
  float dt = engine().time().unscaledDeltaTime;
  if (dt <= 0) return;
  Vec2 offset = CalculateOffset({});
  if (!dragging_ && (offset != Vec2{} || velocity_ != Vec2{})) {
    Vec2 pos = c->anchoredPosition();
    for (int axis = 0; axis < 2; ++axis) {
      float& v = Axis(velocity_, axis);
      float off = Axis(offset, axis);
      // Past an edge the spring takes over from inertia and inherits its velocity, so a fast glide
      // runs on a little before it returns.
      if (movementType == MovementType::Elastic && off != 0) {
        float target = Axis(pos, axis) + off;
        Axis(pos, axis) = SmoothDamp(Axis(pos, axis), target, v, elasticity, dt);
        if (std::fabs(v) < 1) v = 0;
        // Settle exactly on the edge instead of creeping towards it forever.
        if (v == 0 && std::fabs(target - Axis(pos, axis)) < 0.1f) Axis(pos, axis) = target;
      } else if (inertia) {
        // decelerationRate is the share of speed left after one second, whatever the frame rate.
        // At 0.25, half the speed remains after half a second.
        v *= std::pow(decelerationRate, dt);
        if (std::fabs(v) < 1) v = 0;
        Axis(pos, axis) += v * dt;
      } else {
        v = 0;
      }
    }
    if (movementType == MovementType::Clamped) {
      // Checked again for the new position, since this step may have crossed an edge. Speed is
      // cleared only on the axis that hit.
      Vec2 clampOffset = CalculateOffset(pos - c->anchoredPosition());
      pos += clampOffset;
      if (clampOffset.x != 0) velocity_.x = 0;
      if (clampOffset.y != 0) velocity_.y = 0;
    }
    SetContentPosition(pos);
  }
  Vec2 now = c->anchoredPosition();
  if (dragging_ && inertia && hasPrevious_) {
    Vec2 fresh = (now - previousPosition_) / dt;
    // Blending evens out jerky finger movement: a frame of 0.02 s takes 20% of the new speed, and
    // one of 0.1 s or more takes all of it.
    velocity_ = Vec2::Lerp(velocity_, fresh, std::min(1.0f, dt * 10));
  }
  // Recorded outside drags too, so that the first frame of a drag has a recent position to compare
  // with.
  previousPosition_ = now;
  hasPrevious_ = true;
}

}  // namespace engine
