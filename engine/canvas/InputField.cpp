/*
 * Edits a line of text from keyboard input while the field has focus. A click activates the field,
 * Update then takes in typed characters and the input method's composition, and Return,
 * deselection, disabling or loss of interactability ends the edit. Typed and assigned text both
 * pass through Filter, and UpdateDisplay copies the result, the caret and the placeholder state to
 * the linked components.
 */
#include "engine/canvas/InputField.h"

#include <cmath>

#include "engine/canvas/UISystem.h"
#include "engine/canvas/Utf8.h"
#include "engine/core/Engine.h"
#include "engine/input/Input.h"

namespace engine {

namespace {

bool IsControl(std::string_view ch) {
  unsigned char c = static_cast<unsigned char>(ch[0]);
  return ch.size() == 1 && (c < 0x20 || c == 0x7F);
}

bool IsAsciiDigit(std::string_view ch) { return ch.size() == 1 && ch[0] >= '0' && ch[0] <= '9'; }

bool IsAsciiAlnum(std::string_view ch) {
  if (ch.size() != 1) return false;
  char c = ch[0];
  return IsAsciiDigit(ch) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

std::string InputField::Filter(std::string_view typed) const {
  // What may be appended to text_: allowed characters, up to the limit.
  std::string out;
  // Counts from the text already there, so the limit covers the total: with a limit of 5 and "abc"
  // present, typing "defg" adds "de".
  std::size_t count = utf8::Length(text_);
  utf8::ForEach(typed, [&](std::string_view ch) {
    if (IsControl(ch)) return;
    if (characterLimit > 0 && count >= static_cast<std::size_t>(characterLimit)) return;
    switch (contentType) {
      case ContentType::IntegerNumber:
        // A minus sign passes only as the very first character: "-12" stays whole, while "1-2"
        // becomes "12".
        if (!IsAsciiDigit(ch) && !(ch == "-" && count == 0)) return;
        break;
      case ContentType::Alphanumeric:
        if (!IsAsciiAlnum(ch)) return;
        break;
      case ContentType::Standard:
      case ContentType::Password:
        break;
    }
    out += ch;
    ++count;
  });
  return out;
}

void InputField::SetTextWithoutNotify(std::string text) {
  // Filter measures text_, so the old text must go first or it would use up the limit for the new
  // one.
  text_.clear();
  text_ = Filter(text);
  UpdateDisplay();
}

void InputField::SetText(std::string text) {
  std::string old = text_;
  SetTextWithoutNotify(std::move(text));
  if (text_ != old) onValueChanged.Invoke(text_);
}

std::string InputField::DisplayText() const {
  std::string shown = contentType == ContentType::Password ? std::string(utf8::Length(text_), '*') : text_;
  return shown + composition_;
}

void InputField::UpdateDisplay() {
  if (Text* t = textComponent.get()) {
    t->text = DisplayText();
    bool caretOn = false;
    if (focused_) {
      // The fallback keeps fmod from dividing by zero. With a period of 1, the caret shows 0.3
      // seconds after focus and is hidden at 0.7.
      double period = caretBlinkPeriod > 0 ? caretBlinkPeriod : 1.0;
      double phase = std::fmod(engine().time().unscaledTime - focusTime_, period);
      caretOn = phase < period / 2;
    }
    t->SetCaret(caretOn, caretColor, caretWidth);
  }
  if (Graphic* p = placeholder.get()) p->SetEnabled(text_.empty() && composition_.empty());
}

void InputField::ActivateInputField() {
  if (focused_ || !IsInteractable()) return;
  focused_ = true;
  focusTime_ = engine().time().unscaledTime;
  composition_.clear();
  if (UISystem* ui = engine().GetSystem<UISystem>()) {
    // Selection comes before text input is turned on: if another field is deselected by this call,
    // its deactivation turns text input off.
    ui->SetSelected(&gameObject());
    RectTransform* rt = gameObject().GetComponent<RectTransform>();
    ui->SetTextInputActive(true, rt ? rt->ScreenRect() : Rect{});
  }
  UpdateDisplay();
}

void InputField::DeactivateInputField() {
  if (!focused_) return;
  // Cleared before SetSelected, so an OnDeselect arriving from that call returns at the check
  // above and onEndEdit fires once.
  focused_ = false;
  composition_.clear();
  UpdateDisplay();
  if (UISystem* ui = engine().GetSystem<UISystem>()) {
    if (ui->selected() == &gameObject()) ui->SetSelected(nullptr);
    ui->SetTextInputActive(false, {});
  }
  onEndEdit.Invoke(text_);
}

void InputField::OnPointerClick(PointerEventData&) {
  if (IsInteractable()) ActivateInputField();
}

void InputField::OnDeselect() { DeactivateInputField(); }

void InputField::OnEnable() {
  Selectable::OnEnable();
  UpdateDisplay();
}

void InputField::OnDisable() {
  Selectable::OnDisable();
  DeactivateInputField();
}

void InputField::Update() {
  if (!focused_) return;
  if (!IsInteractable()) {
    DeactivateInputField();
    return;
  }
  Input* input = engine().GetSystem<Input>();
  if (!input) return;
  std::string old = text_;
  // Filter drops control characters, so Backspace and Return are handled as keys below. Typed text
  // goes in first, so a Backspace in the same frame removes its last character.
  text_ += Filter(input->inputString());
  composition_ = input->compositionString();
  // While composing, Backspace edits the composition (the input method handles it).
  if (input->GetKeyDown(Key::Backspace) && composition_.empty()) utf8::PopBack(text_);
  if (text_ != old) onValueChanged.Invoke(text_);
  if (input->GetKeyDown(Key::Return)) {
    DeactivateInputField();
    return;
  }
  UpdateDisplay();
}

void InputField::LateUpdate() {
  // Update returns early without focus, so this refresh is what shows changes to an unfocused
  // field's colours, content type or linked components.
  Selectable::LateUpdate();
  UpdateDisplay();
}

}  // namespace engine
