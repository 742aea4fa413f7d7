#pragma once
// The black fade overlay, the screen components that fade or animate when a screen shows, and a small
// declarative tween component for templates (spinners, pulses, slide-ins).

#include <functional>

#include "engine/canvas/Canvas.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/tween/Tween.h"
#include "game/ui/stack/UIBehaviour.h"

namespace UI {

// The fade overlay: a black picture under a CanvasGroup, hidden while no fade runs. Fades run on
// unscaled time, so they also run while the game is paused.
class Black : public engine::Component {
 public:
  static Black* Ins;

  // The overlay (its object is shown and hidden) and its opacity group.
  engine::Ref<engine::CanvasGroup> CanvasGroup;

  // Kills a running fade; shows the overlay opaque and fades it out over duration; hides it; onFadeIn.
  void FadeIn(float duration, std::function<void()> onFadeIn = {});
  // Kills a running fade; fades in from transparent over duration / 2; onFadeOut; fades back out over
  // duration / 2; hides it; onFadeIn.
  void FadeOutIn(float duration, std::function<void()> onFadeOut = {}, std::function<void()> onFadeIn = {});
  bool fading() const { return s.isActive(); }

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  void ShowOverlay(float alpha);
  void HideOverlay();
  engine::Tween AlphaTo(float to, float duration);

  engine::Sequence s;
};

// On its screen: a fade-in from black when the screen shows (unless onlyOnResume) and when it is
// uncovered (not when an overlay above it closes).
class UIFadeIn : public ZynUI::UIBehaviour {
 public:
  bool onlyOnResume = false;

  void OnUIShow(const ZynUI::UIArgs& args) override;
  void OnUIResume(bool fromCover) override;
};

// A tween described by data: scale, local position, rotation or CanvasGroup alpha between two values,
// played once, looped or back and forth, on scaled or unscaled time.
class UITweener : public engine::Component {
 public:
  enum class Kind { Scale, Position, Rotation, Alpha };
  enum class Style { Once, Loop, PingPong };

  Kind kind = Kind::Scale;
  Style style = Style::Once;
  // x, y, z for scale and position; x for rotation (degrees) and alpha.
  engine::Vec3 from{1, 1, 1};
  engine::Vec3 to{1, 1, 1};
  float duration = 1;
  float delay = 0;
  engine::Ease ease = engine::Ease::Linear;
  bool ignoreTimeScale = true;
  // Start playing forward from the beginning every time the object becomes active.
  bool playOnEnable = true;

  void ResetToBeginning();
  void PlayForward();
  // Stops where it is.
  void Stop() { playing_ = false; }
  // Shows the value at factor t (0 = from, 1 = to).
  void Sample(float t);
  bool playing() const { return playing_; }

 protected:
  void OnEnable() override;
  void Update() override;

 private:
  float elapsed_ = 0;
  bool playing_ = false;
};

// On its screen: every tween component on the same object restarts when the screen shows.
class TweenOnUIShow : public ZynUI::UIBehaviour {
 public:
  void OnUIShow(const ZynUI::UIArgs& args) override;
};

}  // namespace UI
