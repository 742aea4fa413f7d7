#pragma once
// Button press feedback: a pose for hover and one for press, tweened from the resting pose the target
// had when the component started. Pointer enter goes to the hover pose, exit and up back to rest, down
// to the pressed pose. Switching the component off puts the resting pose back at once.
//
// The game layer (GameUI::UIButtonScale) and the shared-screens layer (UI::...) each have their own.
// Rotations are about the view axis: of an Euler triple only z turns a 2D element.

#include "engine/canvas/Events.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/tween/Tween.h"

namespace UI {

// The shared machinery: resting pose, hover and press handling, the running tween.
class ButtonPose : public engine::Component,
                   public engine::IPointerEnterHandler,
                   public engine::IPointerExitHandler,
                   public engine::IPointerDownHandler,
                   public engine::IPointerUpHandler {
 public:
  // What moves; the component's own object when empty.
  engine::Ref<engine::GameObject> tweenTarget;
  float duration = 0.2f;

  void OnPointerEnter(engine::PointerEventData& e) override;
  void OnPointerExit(engine::PointerEventData& e) override;
  void OnPointerDown(engine::PointerEventData& e) override;
  void OnPointerUp(engine::PointerEventData& e) override;

 protected:
  enum class Pose { Rest, Hover, Pressed };

  void Start() override;
  void OnDisable() override;
  engine::GameObject& Target() const;
  // Tweens the target towards a pose; Snap sets the resting pose at once.
  virtual engine::Tween TweenTo(Pose pose) = 0;
  virtual void Snap() = 0;
  virtual void TakeRest() = 0;

 private:
  void Go(Pose pose);

  engine::Tween tween_;
  bool started_ = false;
};

class UIButtonScale : public ButtonPose {
 public:
  engine::Vec3 hover{1, 1, 1};
  engine::Vec3 pressed{0.95f, 0.95f, 0.95f};

  UIButtonScale() { duration = 0.1f; }

 protected:
  engine::Tween TweenTo(Pose pose) override;
  void Snap() override;
  void TakeRest() override;

 private:
  engine::Vec3 rest_{1, 1, 1};
};

class UIButtonOffset : public ButtonPose {
 public:
  engine::Vec3 hover{0, 0, 0};
  engine::Vec3 pressed{2, -2, 0};

 protected:
  engine::Tween TweenTo(Pose pose) override;
  void Snap() override;
  void TakeRest() override;

 private:
  engine::Vec3 rest_{};
};

class UIButtonRotation : public ButtonPose {
 public:
  engine::Vec3 hover{0, 0, 0};
  engine::Vec3 pressed{0, 0, 0};

 protected:
  engine::Tween TweenTo(Pose pose) override;
  void Snap() override;
  void TakeRest() override;

 private:
  float rest_ = 0;
};

// On click, sets target active to state.
class UIButtonActivate : public engine::Component, public engine::IPointerClickHandler {
 public:
  engine::Ref<engine::GameObject> target;
  bool state = true;

  void OnPointerClick(engine::PointerEventData& e) override;
};

}  // namespace UI

namespace GameUI {

// The game screens' scale feedback: a little larger on hover, smaller when pressed, in unscaled time.
class UIButtonScale : public ::UI::ButtonPose {
 public:
  engine::Vec3 hover{1.05f, 1.05f, 1.05f};
  engine::Vec3 pressed{0.95f, 0.95f, 0.95f};

  UIButtonScale() { duration = 0.1f; }

 protected:
  engine::Tween TweenTo(Pose pose) override;
  void Snap() override;
  void TakeRest() override;

 private:
  engine::Vec3 rest_{1, 1, 1};
};

}  // namespace GameUI
