#pragma once
// One day of the sign-in calendar: its day label and gem amount, the signed and unsigned looks, the
// normal and today backgrounds, and the tick that marks a signed day.

#include "engine/canvas/Graphic.h"
#include "engine/canvas/Template.h"
#include "engine/canvas/Text.h"
#include "engine/core/Ref.h"
#include "engine/tween/Tween.h"

namespace GameUI {

class SignItem : public engine::TemplateBehaviour {
 public:
  // The tick scales in from this factor of its size to its size, in this time.
  static constexpr float kTickFromScale = 1.5f;
  static constexpr float kTickSeconds = 0.3f;

  engine::Ref<engine::GameObject> goSigned;
  engine::Ref<engine::GameObject> goUnsigned;
  engine::Ref<engine::GameObject> goNormalBg;
  engine::Ref<engine::GameObject> goTodayBg;
  engine::Ref<engine::Image> imgTick;
  engine::Ref<engine::Text> txtAmount;
  engine::Ref<engine::Text> txtDay;

  // The unsigned look with the normal background (no today highlight, no tick).
  void SetOrigin();
  // "+" and the amount.
  void SetAmount(int amount);
  // The day's label ("Day 3").
  void SetDay(int day);
  // The today background instead of the normal one, or back.
  void SetToday(bool isToday);
  // The signed look; the tick scales in from 1.5 times its size over 0.3 s (unscaled time).
  void SetTick();

  bool isToday() const { return goTodayBg && goTodayBg->activeSelf(); }
  bool isSigned() const { return goSigned && goSigned->activeSelf(); }

  void DeclareBindings(engine::TemplateBindings& bindings) override;

 private:
  engine::Tween tickTween_;
};

}  // namespace GameUI
