/*
 * Runs the state and input handling of buttons, toggles, toggle groups and sliders. Pointer
 * callbacks record hover and press flags; these and the interactability check give one state,
 * which ApplyState shows on the target graphic after each change and again in LateUpdate. Toggle
 * and Slider pass value changes through a private Set that updates the visuals before it notifies
 * listeners. A toggle going on asks its group to switch the rest off, which comes back into Set of
 * those toggles.
 */
#include "engine/canvas/Selectable.h"

#include <algorithm>
#include <cmath>

#include "engine/canvas/Canvas.h"
#include "engine/canvas/RectTransform.h"
#include "engine/core/GameObject.h"

namespace engine {


// Walks from this object up through its parents. Disabled groups are passed over, and a group that
// ignores its parents still has its own say before the walk ends.
bool Selectable::IsInteractable() const {
  if (!interactable || !isActiveAndEnabled()) return false;
  for (GameObject* o = &gameObject(); o; o = o->parent()) {
    bool stop = false;
    for (CanvasGroup* g : o->GetComponents<CanvasGroup>()) {
      if (!g->enabled()) continue;
      if (!g->interactable) return false;
      // Only a flag, not a break, so the other groups on this same object are still asked.
      if (g->ignoreParentGroups) stop = true;
    }
    if (stop) break;
  }
  return true;
}

Selectable::State Selectable::state() const {
  if (!IsInteractable()) return State::Disabled;
  // While the pointer is held down but has left the widget, neither test matches and the state is
  // Normal; coming back shows Pressed again.
  if (pressed_ && hovered_) return State::Pressed;
  if (hovered_) return State::Highlighted;
  return State::Normal;
}

Graphic* Selectable::target() const {
  if (Graphic* g = targetGraphic.get()) return g;
  return gameObject().GetComponent<Graphic>();
}

void Selectable::ApplyState() {
  Graphic* g = target();
  if (!g) return;
  State s = state();
  if (transition == Transition::ColorTint) {
    Color c = s == State::Disabled ? disabledColor
              : s == State::Pressed ? pressedColor
              : s == State::Highlighted ? highlightedColor
                                        : normalColor;
    g->SetTransitionTint(c);
  } else if (transition == Transition::SpriteSwap) {
    if (auto* image = dynamic_cast<Image*>(g)) {
      image->overrideSprite = s == State::Disabled ? disabledSprite
                              : s == State::Pressed ? pressedSprite
                              : s == State::Highlighted ? highlightedSprite
                                                        : nullptr;
    }
  }
}

void Selectable::OnEnable() { ApplyState(); }

// Clears both flags so that a widget enabled again does not come back highlighted or pressed from
// before.
void Selectable::OnDisable() {
  hovered_ = false;
  pressed_ = false;
  ApplyState();
}

// Interactivity can change from above (a CanvasGroup) without telling us: look once per frame.
void Selectable::LateUpdate() { ApplyState(); }

void Selectable::OnPointerEnter(PointerEventData&) {
  hovered_ = true;
  ApplyState();
}

void Selectable::OnPointerExit(PointerEventData&) {
  hovered_ = false;
  ApplyState();
}

void Selectable::OnPointerDown(PointerEventData&) {
  pressed_ = true;
  ApplyState();
}

void Selectable::OnPointerUp(PointerEventData&) {
  pressed_ = false;
  ApplyState();
}


void Button::OnPointerClick(PointerEventData&) {
  if (IsInteractable()) onClick.Invoke();
}


void Toggle::SetIsOn(bool on) { Set(on, true); }
void Toggle::SetIsOnWithoutNotify(bool on) { Set(on, false); }

void Toggle::Set(bool on, bool notify) {
  if (on == isOn_) return;
  ToggleGroup* g = group_.get();
  if (!on && g && !g->allowSwitchOff) {
    // The last toggle that is on in such a group stays on.
    bool otherOn = std::any_of(g->toggles_.begin(), g->toggles_.end(), [this](const Ref<Toggle>& t) {
      return t.get() && t.get() != this && t->isOn_;
    });
    if (!otherOn) return;
  }
  // Must be set before the group is called: with A on and B switched on, A's Set(false) finds B
  // already on and so may go off even when allowSwitchOff is false.
  isOn_ = on;
  ShowGraphic();
  if (on && g) g->TurnOthersOff(*this);
  if (notify) onValueChanged.Invoke(isOn_);
}

void Toggle::ShowGraphic() {
  if (Graphic* g = graphic.get()) g->SetEnabled(isOn_);
}

void Toggle::SetGroup(ToggleGroup* group) {
  if (ToggleGroup* old = group_.get()) old->Unregister(*this);
  group_ = group;
  if (group) {
    group->Register(*this);
    if (isOn_) group->TurnOthersOff(*this);
  }
}

void Toggle::OnPointerClick(PointerEventData&) {
  if (IsInteractable()) SetIsOn(!isOn_);
}

void Toggle::OnEnable() {
  Selectable::OnEnable();
  ShowGraphic();
}

// The graphic may be assigned or switched from outside at any time; isOn decides.
void Toggle::LateUpdate() {
  Selectable::LateUpdate();
  ShowGraphic();
}

void Toggle::OnDestroy() {
  if (ToggleGroup* g = group_.get()) g->Unregister(*this);
}


void ToggleGroup::Register(Toggle& toggle) {
  std::erase_if(toggles_, [](const Ref<Toggle>& t) { return !t; });
  if (std::none_of(toggles_.begin(), toggles_.end(), [&](const Ref<Toggle>& t) { return t.get() == &toggle; })) {
    toggles_.push_back(&toggle);
  }
}

void ToggleGroup::Unregister(Toggle& toggle) {
  std::erase_if(toggles_, [&](const Ref<Toggle>& t) { return !t || t.get() == &toggle; });
}

// Works on a copy because Set raises listeners, and a listener may add or remove toggles of this
// group.
void ToggleGroup::TurnOthersOff(Toggle& on) {
  std::vector<Ref<Toggle>> copy = toggles_;
  for (const Ref<Toggle>& t : copy) {
    if (Toggle* other = t.get(); other && other != &on && other->isOn_) other->Set(false, true);
  }
}

bool ToggleGroup::AnyTogglesOn() const { return ActiveToggle() != nullptr; }

Toggle* ToggleGroup::ActiveToggle() const {
  for (const Ref<Toggle>& t : toggles_) {
    if (t && t->isOn()) return t.get();
  }
  return nullptr;
}

// Lifts allowSwitchOff for the loop, since Set would otherwise refuse to turn the last toggle off,
// then puts the old value back.
void ToggleGroup::SetAllTogglesOff() {
  bool old = allowSwitchOff;
  allowSwitchOff = true;
  std::vector<Ref<Toggle>> copy = toggles_;
  for (const Ref<Toggle>& t : copy) {
    if (t) t->SetIsOn(false);
  }
  allowSwitchOff = old;
}


void Slider::SetValue(float value) { Set(value, true); }
void Slider::SetValueWithoutNotify(float value) { Set(value, false); }

void Slider::Set(float value, bool notify) {
  float lo = std::min(minValue, maxValue);
  float hi = std::max(minValue, maxValue);
  float v = std::clamp(value, lo, hi);
  if (wholeNumbers) v = std::round(v);
  bool changed = v != value_;
  value_ = v;
  // Done even when the value is the same, since the limits or the direction may have changed.
  UpdateVisuals();
  if (changed && notify) onValueChanged.Invoke(value_);
}

// Equal limits would divide by zero, so they give 0. Reversed limits work too: min 10, max 0 and
// value 7.5 give -2.5 / -10 = 0.25.
float Slider::normalizedValue() const {
  if (maxValue == minValue) return 0;
  return std::clamp((value_ - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

void Slider::SetNormalizedValue(float t) { SetValue(minValue + (maxValue - minValue) * std::clamp(t, 0.0f, 1.0f)); }

void Slider::UpdateVisuals() {
  float t = normalizedValue();
  int axis = horizontal() ? 0 : 1;
  auto set = [](Vec2& v, int a, float x) { (a == 0 ? v.x : v.y) = x; };
  if (RectTransform* fill = fillRect.get()) {
    Image* image = fill->GetComponent<Image>();
    if (image && image->type == Image::Type::Filled) {
      image->fillAmount = t;
    } else {
      fill->anchorMin = {0, 0};
      fill->anchorMax = {1, 1};
      // For t = 0.3 the fill spans 0 to 0.3 of its parent along the axis, or 0.7 to 1 when
      // reversed.
      if (reversed()) {
        set(fill->anchorMin, axis, 1 - t);
      } else {
        set(fill->anchorMax, axis, t);
      }
    }
  }
  if (RectTransform* handle = handleRect.get()) {
    handle->anchorMin = {0, 0};
    handle->anchorMax = {1, 1};
    float at = reversed() ? 1 - t : t;
    set(handle->anchorMin, axis, at);
    set(handle->anchorMax, axis, at);
  }
}

// Measures along the handle's parent, else the fill's parent, else this object's rectangle. With
// r.x = -100, r.w = 200 and local x 50, t is 0.75, or 0.25 when reversed. A point that cannot be
// converted leaves the value alone.
void Slider::ValueFromPointer(Vec2 screen) {
  RectTransform* area = nullptr;
  if (RectTransform* h = handleRect.get()) area = h->parentRect();
  if (!area) {
    if (RectTransform* f = fillRect.get()) area = f->parentRect();
  }
  if (!area) area = gameObject().GetComponent<RectTransform>();
  if (!area) return;
  auto local = area->ScreenToLocal(screen);
  if (!local) return;
  Rect r = area->rect();
  float t = horizontal() ? (r.w > 0 ? (local->x - r.x) / r.w : 0) : (r.h > 0 ? (local->y - r.y) / r.h : 0);
  if (reversed()) t = 1 - t;
  SetNormalizedValue(t);
}

void Slider::OnPointerDown(PointerEventData& e) {
  Selectable::OnPointerDown(e);
  if (IsInteractable()) ValueFromPointer(e.position);
}

// A slider follows the pointer at once, without waiting for the drag threshold.
void Slider::OnInitializePotentialDrag(PointerEventData& e) { e.useDragThreshold = false; }

void Slider::OnDrag(PointerEventData& e) {
  if (IsInteractable()) ValueFromPointer(e.position);
}

void Slider::OnEnable() {
  Selectable::OnEnable();
  // Runs the stored value through the current limits and places the visuals without notifying.
  Set(value_, false);
}

}  // namespace engine
