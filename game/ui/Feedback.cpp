/*
 * Turns pointer events into tweens between a resting, a hover and a pressed pose. ButtonPose owns
 * the event handling and the single running tween; its subclasses read the rest, build the tween
 * and snap back for scale, offset or rotation. Poses are computed from the rest taken in Start,
 * not from the current value, so quick repeated presses don't add up.
 */
#include "game/ui/Feedback.h"

#include "engine/tween/Tweens.h"

namespace UI {

namespace {

engine::Vec3 Times(engine::Vec3 a, engine::Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }

}  // namespace

engine::GameObject& ButtonPose::Target() const { return tweenTarget ? *tweenTarget : gameObject(); }

void ButtonPose::Start() {
  TakeRest();
  started_ = true;
}

void ButtonPose::OnDisable() {
  tween_.Kill();
  // Before Start the stored rest is only a default, and snapping to it would overwrite the
  // target's own pose.
  if (started_) Snap();
}

void ButtonPose::Go(Pose pose) {
  // No rest has been taken yet, so there is nothing to compute a pose from and the event is
  // dropped.
  if (!started_) return;
  tween_.Kill();
  tween_ = TweenTo(pose);
}

void ButtonPose::OnPointerEnter(engine::PointerEventData& /*e*/) { Go(Pose::Hover); }
void ButtonPose::OnPointerExit(engine::PointerEventData& /*e*/) { Go(Pose::Rest); }
void ButtonPose::OnPointerDown(engine::PointerEventData& /*e*/) { Go(Pose::Pressed); }
void ButtonPose::OnPointerUp(engine::PointerEventData& /*e*/) { Go(Pose::Rest); }

void UIButtonScale::TakeRest() { rest_ = Target().transform().localScale(); }
void UIButtonScale::Snap() { Target().transform().SetLocalScale(rest_); }
engine::Tween UIButtonScale::TweenTo(Pose pose) {
  // Factors apply to the rest: a target resting at scale 2 with pressed 0.95 goes to 1.9.
  engine::Vec3 to = pose == Pose::Rest ? rest_ : Times(rest_, pose == Pose::Hover ? hover : pressed);
  return engine::tween::Scale(Target(), to, duration).SetEase(engine::Ease::Linear);
}

void UIButtonOffset::TakeRest() { rest_ = Target().transform().localPosition(); }
void UIButtonOffset::Snap() { Target().transform().SetLocalPosition(rest_); }
engine::Tween UIButtonOffset::TweenTo(Pose pose) {
  // Offsets are added to the rest: from (100, 50), pressed (2, -2) leads to (102, 48).
  engine::Vec3 to = pose == Pose::Rest ? rest_ : rest_ + (pose == Pose::Hover ? hover : pressed);
  return engine::tween::LocalMove(Target(), to, duration).SetEase(engine::Ease::Linear);
}

void UIButtonRotation::TakeRest() { rest_ = Target().transform().localRotation(); }
void UIButtonRotation::Snap() { Target().transform().SetLocalRotation(rest_); }
engine::Tween UIButtonRotation::TweenTo(Pose pose) {
  float to = pose == Pose::Rest ? rest_ : rest_ + (pose == Pose::Hover ? hover.z : pressed.z);
  return engine::tween::LocalRotate(Target(), to, duration).SetEase(engine::Ease::Linear);
}

void UIButtonActivate::OnPointerClick(engine::PointerEventData& /*e*/) {
  // Without a target the clicked object switches itself, so state false makes a button that hides
  // itself.
  engine::GameObject& t = target ? *target : gameObject();
  t.SetActive(state);
}

}  // namespace UI

namespace GameUI {

void UIButtonScale::TakeRest() { rest_ = Target().transform().localScale(); }
void UIButtonScale::Snap() { Target().transform().SetLocalScale(rest_); }
engine::Tween UIButtonScale::TweenTo(Pose pose) {
  // Times sits in the unnamed namespace above, so this class has to stay in the same source file
  // as it.
  engine::Vec3 to = pose == Pose::Rest ? rest_ : ::UI::Times(rest_, pose == Pose::Hover ? hover : pressed);
  // Unscaled time lets the feedback play while the game is paused.
  return engine::tween::Scale(Target(), to, duration).SetUpdate(true);
}

}  // namespace GameUI
