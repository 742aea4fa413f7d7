#pragma once
// Selectable widgets: buttons, toggles and sliders. A Selectable shows its state (normal,
// highlighted under the pointer, pressed, disabled) on its target graphic by a colour tint or a
// sprite swap, and is interactable only when it and every CanvasGroup above it allow it.

#include <memory>
#include <vector>

#include "engine/canvas/Events.h"
#include "engine/canvas/Graphic.h"
#include "engine/core/Component.h"

namespace engine {

class RectTransform;
class ToggleGroup;

class Selectable : public Component,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public IPointerDownHandler,
                   public IPointerUpHandler {
 public:
  enum class Transition { None, ColorTint, SpriteSwap };
  enum class State { Normal, Highlighted, Pressed, Disabled };

  bool interactable = true;
  Transition transition = Transition::ColorTint;
  // The graphic that shows the state; the Graphic on the same object when empty.
  Ref<Graphic> targetGraphic;
  Color normalColor = Color::White();
  Color highlightedColor = Color::Hex(0xF5F5F5);
  Color pressedColor = Color::Hex(0xC8C8C8);
  Color disabledColor = Color{0.78f, 0.78f, 0.78f, 0.5f};
  // Sprite swap (target must be an Image); an empty sprite keeps the image's own.
  std::shared_ptr<Sprite> highlightedSprite;
  std::shared_ptr<Sprite> pressedSprite;
  std::shared_ptr<Sprite> disabledSprite;

  // interactable, enabled, and allowed by every CanvasGroup above.
  bool IsInteractable() const;
  State state() const;

  void OnPointerEnter(PointerEventData& e) override;
  void OnPointerExit(PointerEventData& e) override;
  void OnPointerDown(PointerEventData& e) override;
  void OnPointerUp(PointerEventData& e) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;
  // Shows the current state on the target graphic.
  void ApplyState();
  Graphic* target() const;

  bool hovered_ = false;
  bool pressed_ = false;
};

class Button : public Selectable, public IPointerClickHandler {
 public:
  UIEvent<> onClick;

  void OnPointerClick(PointerEventData& e) override;
};

class Toggle : public Selectable, public IPointerClickHandler {
 public:
  // Shown (enabled) while the toggle is on.
  Ref<Graphic> graphic;
  UIEvent<bool> onValueChanged;

  bool isOn() const { return isOn_; }
  // Changes the state; notifies listeners and the group when it changed.
  void SetIsOn(bool on);
  void SetIsOnWithoutNotify(bool on);
  ToggleGroup* group() const { return group_.get(); }
  // Joins a group (nullptr leaves it). Joining while on turns the group's other toggles off.
  void SetGroup(ToggleGroup* group);

  void OnPointerClick(PointerEventData& e) override;

 protected:
  void OnEnable() override;
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  friend class ToggleGroup;
  void Set(bool on, bool notify);
  void ShowGraphic();

  bool isOn_ = false;
  Ref<ToggleGroup> group_;
};

// At most one toggle of the group is on; with allowSwitchOff false, clicking the one that is on
// leaves it on.
class ToggleGroup : public Component {
 public:
  bool allowSwitchOff = false;

  bool AnyTogglesOn() const;
  // The first toggle that is on, or nullptr.
  Toggle* ActiveToggle() const;
  void SetAllTogglesOff();

 private:
  friend class Toggle;
  void Register(Toggle& toggle);
  void Unregister(Toggle& toggle);
  void TurnOthersOff(Toggle& on);

  std::vector<Ref<Toggle>> toggles_;
};

class Slider : public Selectable, public IInitializePotentialDragHandler, public IDragHandler {
 public:
  enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

  // Stretched from the start to the value (or its Filled Image's fillAmount is set).
  Ref<RectTransform> fillRect;
  // Placed at the value; pointer positions are read in its parent's rectangle when set.
  Ref<RectTransform> handleRect;
  Direction direction = Direction::LeftToRight;
  float minValue = 0;
  float maxValue = 1;
  bool wholeNumbers = false;
  UIEvent<float> onValueChanged;

  float value() const { return value_; }
  // Clamped to min..max (and rounded with wholeNumbers); notifies when it changed.
  void SetValue(float value);
  void SetValueWithoutNotify(float value);
  float normalizedValue() const;
  void SetNormalizedValue(float t);
  // Places the fill and the handle for the current value.
  void UpdateVisuals();

  void OnPointerDown(PointerEventData& e) override;
  void OnInitializePotentialDrag(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;

 protected:
  void OnEnable() override;

 private:
  void Set(float value, bool notify);
  void ValueFromPointer(Vec2 screen);
  bool horizontal() const { return direction == Direction::LeftToRight || direction == Direction::RightToLeft; }
  bool reversed() const { return direction == Direction::RightToLeft || direction == Direction::TopToBottom; }

  float value_ = 0;
};

}  // namespace engine
