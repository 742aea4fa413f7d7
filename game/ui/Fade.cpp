/*
 * Fades the screen through one black overlay and plays tweens described by data. Each fade is a
 * sequence that first kills its predecessor, drives the overlay's alpha and hides the overlay
 * before reporting its end; UIFadeIn starts such fades through Black::Ins. UITweener needs no
 * sequence: its Update adds up time and Sample writes the pose, while TweenOnUIShow rewinds and
 * starts it when a screen shows.
 */
#include "game/ui/Fade.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Tweens.h"

namespace UI {

Black* Black::Ins = nullptr;

void Black::Awake() {
  Ins = this;
  HideOverlay();
}

void Black::OnDestroy() {
  if (Ins == this) Ins = nullptr;
}

void Black::ShowOverlay(float alpha) {
  if (!CanvasGroup) return;
  CanvasGroup->alpha = alpha;
  CanvasGroup->gameObject().SetActive(true);
}

void Black::HideOverlay() {
  if (CanvasGroup) CanvasGroup->gameObject().SetActive(false);
}

engine::Tween Black::AlphaTo(float to, float duration) {
  engine::Ref<engine::CanvasGroup> group = CanvasGroup;
  // Both closures hold a handle and test it at each step, because the group can be freed while the
  // tween still runs.
  return engine::tween::To(
             engine(), [group] { return group ? group->alpha : 0.0f; },
             [group](float a) {
               if (group) group->alpha = a;
             },
             to, duration)
      .SetEase(engine::Ease::Linear)
      .SetLink(*this);
}

void Black::FadeIn(float duration, std::function<void()> onFadeIn) {
  // The old sequence has to go first, or two fades would write the same alpha.
  s.Kill();
  ShowOverlay(1);
  s = engine::tween::MakeSequence(engine());
  s.Append(AlphaTo(0, duration));
  engine::Ref<Black> self = this;
  s.AppendCallback([self, onFadeIn = std::move(onFadeIn)] {
    // Hiding comes before the callback: a callback that starts another fade would otherwise have
    // its overlay hidden at once.
    if (self) self->HideOverlay();
    if (onFadeIn) onFadeIn();
  });
  s.SetUpdate(true).SetLink(*this);
}

void Black::FadeOutIn(float duration, std::function<void()> onFadeOut, std::function<void()> onFadeIn) {
  s.Kill();
  ShowOverlay(0);
  s = engine::tween::MakeSequence(engine());
  s.Append(AlphaTo(1, duration / 2));
  // Runs at full black, where a change of screen can't be seen; with a duration of 0.5 that is
  // after 0.25 s.
  s.AppendCallback([onFadeOut = std::move(onFadeOut)] {
    if (onFadeOut) onFadeOut();
  });
  s.Append(AlphaTo(0, duration / 2));
  engine::Ref<Black> self = this;
  s.AppendCallback([self, onFadeIn = std::move(onFadeIn)] {
    if (self) self->HideOverlay();
    if (onFadeIn) onFadeIn();
  });
  s.SetUpdate(true).SetLink(*this);
}

void UIFadeIn::OnUIShow(const ZynUI::UIArgs& /*args*/) {
  if (!onlyOnResume && Black::Ins) Black::Ins->FadeIn(0.5f);
}

void UIFadeIn::OnUIResume(bool fromCover) {
  if (fromCover && Black::Ins) Black::Ins->FadeIn(0.5f);
}

void UITweener::OnEnable() {
  if (playOnEnable) {
    ResetToBeginning();
    PlayForward();
  }
}

// Shows the from value at once, even when a delay follows. playing_ stays as it was, so a stopped
// tween remains stopped.
void UITweener::ResetToBeginning() {
  elapsed_ = 0;
  Sample(0);
}

// Goes on from the elapsed time; a finished Once tween has to be rewound first to play again.
void UITweener::PlayForward() { playing_ = true; }

void UITweener::Sample(float t) {
  const float e = engine::EaseValue(ease, t);
  const engine::Vec3 v{from.x + (to.x - from.x) * e, from.y + (to.y - from.y) * e, from.z + (to.z - from.z) * e};
  engine::Transform& tr = transform();
  switch (kind) {
    case Kind::Scale:
      tr.SetLocalScale(v);
      break;
    case Kind::Position:
      tr.SetLocalPosition(v);
      break;
    case Kind::Rotation:
      tr.SetLocalRotation(v.x);
      break;
    case Kind::Alpha:
      if (auto* group = GetComponent<engine::CanvasGroup>()) group->alpha = v.x;
      break;
  }
}

void UITweener::Update() {
  if (!playing_) return;
  const engine::Time& time = engine().time();
  elapsed_ += ignoreTimeScale ? time.unscaledDeltaTime : time.deltaTime;
  // The delay is taken from the total time, so a looping tween waits once, not before each round.
  float t = elapsed_ - delay;
  if (t < 0) return;
  // Keeps a duration of 0 from dividing by zero; a Once tween then jumps to its end.
  const float length = duration > 0 ? duration : 1e-6f;
  switch (style) {
    case Style::Once:
      Sample(std::min(t / length, 1.0f));
      if (t >= length) playing_ = false;
      break;
    case Style::Loop:
      Sample(std::fmod(t, length) / length);
      break;
    case Style::PingPong: {
      // The phase runs from 0 to 2 and its second half is mirrored: with a length of 1, t = 1.5
      // gives 1.5 and samples 0.5 on the way back.
      float phase = std::fmod(t, 2 * length) / length;
      Sample(phase <= 1 ? phase : 2 - phase);
      break;
    }
  }
}

void TweenOnUIShow::OnUIShow(const ZynUI::UIArgs& /*args*/) {
  for (UITweener* t : gameObject().GetComponents<UITweener>()) {
    t->ResetToBeginning();
    t->PlayForward();
  }
}

}  // namespace UI
