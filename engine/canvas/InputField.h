#pragma once
// InputField: a single line of editable text. A click focuses it; typed text comes from
// Input::inputString() and the input method's composition from Input::compositionString() (shown
// after the text while composing, not yet part of it). Backspace deletes the last character (a
// whole code point), Return ends the edit; pressing anywhere else ends it too. The caret stays at the
// end of the text.

#include <string>

#include "engine/canvas/Events.h"
#include "engine/canvas/Selectable.h"
#include "engine/canvas/Text.h"

namespace engine {

class InputField : public Selectable, public IPointerClickHandler, public IDeselectHandler {
 public:
  enum class ContentType {
    Standard,
    Password,       // shown as one '*' per character
    IntegerNumber,  // digits, with one leading '-'
    Alphanumeric,   // ASCII letters and digits
  };

  // Shows the text (or its mask) and the caret.
  Ref<Text> textComponent;
  // Shown while the text is empty and nothing is being composed.
  Ref<Graphic> placeholder;
  // Characters (code points) at most; 0 means no limit.
  int characterLimit = 0;
  ContentType contentType = ContentType::Standard;
  Color caretColor = Color::Hex(0x7A4A1E);
  float caretWidth = 3;
  // Seconds of one on-and-off blink of the caret.
  float caretBlinkPeriod = 1.0f;

  UIEvent<const std::string&> onValueChanged;
  // Raised when an edit ends (Return, focus lost, deactivated) with the final text.
  UIEvent<const std::string&> onEndEdit;

  const std::string& text() const { return text_; }
  // Filtered by the content type and cut to the limit; notifies when it changed.
  void SetText(std::string text);
  void SetTextWithoutNotify(std::string text);
  bool isFocused() const { return focused_; }
  // The string that is drawn now (masked text plus the composition).
  std::string DisplayText() const;

  // Starts and ends editing.
  void ActivateInputField();
  void DeactivateInputField();

  void OnPointerClick(PointerEventData& e) override;
  void OnDeselect() override;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  void LateUpdate() override;

 private:
  std::string Filter(std::string_view typed) const;
  void UpdateDisplay();

  std::string text_;
  std::string composition_;
  bool focused_ = false;
  double focusTime_ = 0;
};

}  // namespace engine
