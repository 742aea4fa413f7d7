#pragma once
// RectTransform: the layout rectangle of an interface element, placed inside its parent's rectangle
// by anchors, a pivot, an anchored position and a size delta. Scale and rotation are the object's
// Transform's.
//
// Units are canvas units: the root Canvas spans the screen divided by its scale factor (a 1080 x 1920
// reference on a 540 x 960 screen gives half a pixel per unit). Screen coordinates are pixels with the
// origin at the bottom-left, y up, like Input's.
//
// The object's Transform local position always equals the anchor reference point plus the anchored
// position, so a tween that moves the Transform moves the element: when the local position was
// changed from outside, the next read takes the change into the anchored position.

#include <array>
#include <optional>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class Canvas;

// 2D affine map: p' = (a x + c y + tx, b x + d y + ty).
struct Affine2 {
  float a = 1;
  float b = 0;
  float c = 0;
  float d = 1;
  float tx = 0;
  float ty = 0;

  Vec2 Apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  // Applies o first, then this.
  Affine2 operator*(const Affine2& o) const;
  // nullopt when the map is singular (a zero scale).
  std::optional<Affine2> Inverse() const;
  // Length of the mapped unit x and y vectors.
  Vec2 Scale() const;
  // Rotation of the mapped x axis, degrees counter-clockwise.
  float Rotation() const;

  static Affine2 Translate(Vec2 t) { return {1, 0, 0, 1, t.x, t.y}; }
  static Affine2 Scaling(Vec2 s) { return {s.x, 0, 0, s.y, 0, 0}; }
  static Affine2 Rotating(float degrees);
};

class RectTransform : public Component {
 public:
  // Anchors as fractions of the parent's rectangle; equal anchors make a fixed-size element.
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  // The point the element is placed and scaled by, as a fraction of its own rectangle.
  Vec2 pivot{0.5f, 0.5f};
  // Size minus the anchored span of the parent; with equal anchors it is the size.
  Vec2 sizeDelta{100, 100};

  // Position of the pivot relative to the anchor reference point, in the parent's units.
  Vec2 anchoredPosition() const;
  void SetAnchoredPosition(Vec2 position);

  // The rectangle in its own units, relative to the pivot.
  Rect rect() const;
  Vec2 size() const;
  // Sets sizeDelta so that the rectangle gets this size under the current anchors.
  void SetSize(Vec2 size);
  // Fills the parent: anchors 0..1, no offsets.
  void Stretch();

  // The parent element, or nullptr (a root, or a parent without a RectTransform).
  RectTransform* parentRect() const;
  // A RectTransform on an object with a Canvas and no Canvas above it: it spans the screen.
  bool isRootCanvas() const;
  // The topmost Canvas at or above this element; nullptr outside any canvas.
  Canvas* rootCanvas() const;

  // Own units to screen pixels (origin bottom-left).
  Affine2 LocalToScreen() const;
  // Corners in screen pixels: bottom-left, top-left, top-right, bottom-right.
  std::array<Vec2, 4> ScreenCorners() const;
  // Axis-aligned bounds of the corners in screen pixels (origin bottom-left).
  Rect ScreenRect() const;
  // A screen point in own units (relative to the pivot); nullopt for a zero scale.
  std::optional<Vec2> ScreenToLocal(Vec2 screen) const;
  // True when the screen point is inside the (possibly rotated) rectangle.
  bool ContainsScreenPoint(Vec2 screen) const;

 private:
  // Brings the Transform's local position and the anchored position into agreement.
  void Sync() const;
  Vec2 AnchorReference() const;

  mutable Vec2 anchoredPosition_{};
  mutable Vec2 lastLocal_{};
};

// Creates an object with a RectTransform under parent (nullptr: a root).
GameObject* CreateUIObject(Engine& engine, std::string name, GameObject* parent);

}  // namespace engine
