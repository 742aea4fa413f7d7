#pragma once
// ScrollRect: drags its content inside a viewport, with inertia after the release and an elastic
// or clamped stop at the content's edges. Buttons inside the content still get clicks; a drag that
// passes the event system's threshold takes the pointer from them.
//
// The content is expected to be a child of the viewport (the viewport's units are the content
// position's units). Movement runs in LateUpdate on unscaled time.

#include "engine/canvas/Events.h"
#include "engine/canvas/RectTransform.h"
#include "engine/core/Component.h"

namespace engine {

class ScrollRect : public Component,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler {
 public:
  enum class MovementType {
    Unrestricted,
    Elastic,  // may be pulled past the edges, springs back
    Clamped,  // never leaves the edges
  };

  Ref<RectTransform> content;
  // Empty: this object's own rectangle.
  Ref<RectTransform> viewport;
  bool horizontal = false;
  bool vertical = true;
  MovementType movementType = MovementType::Elastic;
  // Seconds the spring takes to bring the content back (roughly).
  float elasticity = 0.1f;
  bool inertia = true;
  // Fraction of the speed kept after one second.
  float decelerationRate = 0.135f;
  // Raised with the normalized position whenever the content moved.
  UIEvent<Vec2> onValueChanged;

  // 0..1 per axis: 0 is the left/bottom end of the content, 1 the right/top end.
  Vec2 normalizedPosition() const;
  // Moves the content (and stops any inertia).
  void SetNormalizedPosition(Vec2 position);
  float verticalNormalizedPosition() const { return normalizedPosition().y; }
  void SetVerticalNormalizedPosition(float y);
  float horizontalNormalizedPosition() const { return normalizedPosition().x; }
  void SetHorizontalNormalizedPosition(float x);

  Vec2 velocity() const { return velocity_; }
  void StopMovement() { velocity_ = {}; }
  bool dragging() const { return dragging_; }

  void OnInitializePotentialDrag(PointerEventData& e) override;
  void OnBeginDrag(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  void OnEndDrag(PointerEventData& e) override;

 protected:
  void OnDisable() override;
  void LateUpdate() override;

 private:
  struct Bounds {
    Vec2 min;
    Vec2 max;
  };
  RectTransform* view() const;
  Bounds ViewBounds() const;
  Bounds ContentBounds() const;
  // How far the content must move (in the viewport's units) to sit inside its limits after delta.
  Vec2 CalculateOffset(Vec2 delta) const;
  void SetContentPosition(Vec2 position);

  Vec2 velocity_{};
  bool dragging_ = false;
  Vec2 pointerStart_{};
  Vec2 contentStart_{};
  Vec2 previousPosition_{};
  bool hasPrevious_ = false;
};

}  // namespace engine
