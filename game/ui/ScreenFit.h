#pragma once
// Screen fit: letterboxes the interface to the supported shapes and finds the safe area.
//
// The root canvas's scaler keeps the reference (design) size d x c visible; ScreenFit sizes GameArea to
// the part of the screen between the bars (top and bottom bars beyond the tallest shape, side bars
// beyond the widest) and lays SafeArea out over the part free of notches, never smaller than the
// reference size in its own units (it is scaled down to fit instead). FullScreen panels span the game
// area, or the safe area on the sides they do not extend on.

#include <cstdint>
#include <functional>

#include "engine/canvas/Canvas.h"
#include "engine/canvas/RectTransform.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace UI {

class ScreenFit : public engine::Component {
 public:
  // The live layout root: set when created, cleared when destroyed (if still this one).
  static ScreenFit* Ins;
  // The platform's safe area in pixels (origin bottom-left) for a screen size; the whole screen when
  // unset (the desktop has no notches). The host's banner strip is left out of it while it shows.
  static std::function<engine::Rect(engine::Vec2 screen)> PlatformSafeArea;
  // What PlatformSafeArea answers has changed (a banner shown or hidden): the live fit lays out again
  // now, and the level's camera keeps the play field above the new bottom inset.
  static void PlatformSafeAreaChanged();

  engine::Ref<engine::Canvas> Canvas;
  engine::Vec2 Tall{1125, 2436};
  engine::Vec2 Wide{3, 4};
  bool BottomMargin = true;
  engine::Ref<engine::RectTransform> GameArea;
  engine::Ref<engine::RectTransform> SafeArea;
  engine::Ref<engine::RectTransform> LeftEdge;
  engine::Ref<engine::RectTransform> RightEdge;
  engine::Ref<engine::RectTransform> TopEdge;
  engine::Ref<engine::RectTransform> BottomEdge;
  engine::Vec2 lastSize{};

  // Lays everything out for a screen of this size in pixels (nothing when the size is the one last
  // handled, when a reference is missing, or when Tall is flatter than Wide: logged).
  void Fit(engine::Vec2 screen);
  // Fit for the canvas's current screen.
  void Refresh();
  // The safe area for scale k and the game rectangle g (interface units centred on the screen): the
  // platform rectangle (bottom inset dropped without BottomMargin) in interface units, intersected with
  // g; the empty rectangle at the origin when they do not overlap.
  engine::Rect SafeAreaRect(engine::Vec2 screen, float k, engine::Rect g) const;
  // Rises on every layout change, so panels that follow the layout know when to redo theirs.
  std::uint64_t revision() const { return revision_; }

 protected:
  void Awake() override;
  void OnEnable() override;
  void Update() override;
  void OnDestroy() override;

 private:
  engine::Routine FitSoon();
  std::uint64_t revision_ = 0;
};

// A panel spanning the game area; with a safe area, each side whose flag is off stops at the safe area.
class FullScreen : public engine::Component {
 public:
  bool ExtendToTop = true;
  bool ExtendToBottom = true;
  bool ExtendToLeft = true;
  bool ExtendToRight = true;

  // Places and sizes the panel now (nothing without a live ScreenFit or a parent).
  void Apply();

 protected:
  void OnEnable() override;
  void LateUpdate() override;

 private:
  std::uint64_t seen_ = 0;
  engine::Vec2 parentSize_{};
};

}  // namespace UI
