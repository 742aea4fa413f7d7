#pragma once
// Canvases and the components that change a whole subtree of the interface.
//
// A root Canvas (no Canvas above it) spans the screen, drawn over the world as a screen-space
// overlay. Canvases draw in ascending (sorting layer, sortingOrder); a nested Canvas draws as part of
// its parent unless overrideSorting gives it its own place in that order.

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class Canvas : public Component {
 public:
  int sortingOrder = 0;
  std::string sortingLayerName = "Default";
  // For nested canvases: sort on their own instead of with the parent canvas.
  bool overrideSorting = false;
  // Screen pixels per canvas unit when no CanvasScaler is on the object.
  float scaleFactor = 1;

  bool isRootCanvas() const;
  // The topmost Canvas at or above this one.
  Canvas* rootCanvas() const;
  // Pixels per canvas unit of the root canvas (from its scaler when it has one).
  float ScaleFactor() const;
  // The screen in pixels (the renderer's size; zero without a renderer).
  Vec2 ScreenSize() const;
  // The root canvas's size in canvas units.
  Vec2 CanvasSize() const;
  // Where this canvas sorts: its own order when root or overriding, else its root's.
  int EffectiveSortingOrder() const;

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
};

// Scales a root canvas from the screen size: canvas units follow a reference resolution.
class CanvasScaler : public Component {
 public:
  enum class ScreenMatchMode {
    MatchWidthOrHeight,  // blend (in log space) between matching the width (0) and the height (1)
    Expand,              // the whole reference area stays visible
    Shrink,              // the reference area covers the screen
  };
  Vec2 referenceResolution{1080, 1920};
  ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
  float matchWidthOrHeight = 0;

  // Pixels per canvas unit for a screen of this size; 1 for a degenerate reference or screen.
  float ScaleFactorFor(Vec2 screen) const;
};

// Alpha, interactivity and input blocking for a subtree.
class CanvasGroup : public Component {
 public:
  // Multiplies the alpha of every graphic below.
  float alpha = 1;
  // False makes every Selectable below non-interactable (they still block the pointer).
  bool interactable = true;
  // False lets the pointer pass through every graphic below.
  bool blocksRaycasts = true;
  // Start afresh instead of combining with the groups above.
  bool ignoreParentGroups = false;
};

// Clips the drawing and the pointer of its children to its rectangle (axis-aligned on screen).
class RectMask : public Component {};

}  // namespace engine
