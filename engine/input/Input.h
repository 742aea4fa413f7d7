#pragma once
// Pointer, touch and key state for the current frame.
//
// Events come from the window back end or from tests (Push*); they are queued and applied at the
// start of the next frame, so "down this frame" and "up this frame" are true in exactly one frame.
// Screen positions are pixels with the origin at the bottom-left, y up.
// Escape is the phone's back key.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/System.h"

namespace engine {

enum class Key : std::uint16_t {
  Unknown = 0,
  Escape,  // the back key
  Return,
  Space,
  Backspace,
  Delete,
  Tab,
  Left,
  Right,
  Up,
  Down,
  Home,
  End,
  F1,
  F2,
  F3,
  F4,
  F5,
  F12,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
  Count
};

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;
  Vec2 position;
  Vec2 deltaPosition;
  TouchPhase phase = TouchPhase::Began;
};

class Input : public EngineSystem {
 public:
  static constexpr int kMouseButtons = 3;  // 0 left, 1 right, 2 middle

  bool GetMouseButton(int button) const;
  bool GetMouseButtonDown(int button) const;
  bool GetMouseButtonUp(int button) const;
  Vec2 mousePosition() const { return mouse_; }

  int touchCount() const { return static_cast<int>(touches_.size()); }
  // Touches of this frame; index < touchCount().
  const Touch& GetTouch(int index) const { return touches_.at(static_cast<std::size_t>(index)); }

  bool GetKey(Key key) const;
  bool GetKeyDown(Key key) const;
  bool GetKeyUp(Key key) const;
  bool anyKeyDown() const { return anyKeyDown_; }
  // Text typed this frame (UTF-8) and the text being composed by an input method.
  const std::string& inputString() const { return text_; }
  const std::string& compositionString() const { return composition_; }

  // When on (the default on desktops), the left mouse button also drives touch 0.
  void SetMouseAsTouch(bool on) { mouseAsTouch_ = on; }
  bool mouseAsTouch() const { return mouseAsTouch_; }

  // Event feed, applied at the start of the next frame.
  void PushMouseMove(Vec2 position);
  void PushMouseButton(int button, bool down, Vec2 position);
  void PushTouch(int fingerId, TouchPhase phase, Vec2 position);
  void PushKey(Key key, bool down);
  void PushText(std::string utf8);
  void PushComposition(std::string utf8);
  // A whole tap: down in one frame, up in the next.
  void PushTap(Vec2 position);

  void BeginFrame(Engine& engine) override;

 private:
  enum class EventKind { MouseMove, MouseButton, Touch, Key, Text, Composition, TapUp };
  struct Event {
    EventKind kind;
    int a = 0;  // button, finger or key
    bool down = false;
    TouchPhase phase = TouchPhase::Began;
    Vec2 position;
    std::string text;
  };
  void Apply(const Event& e);
  void UpdateTouch(int fingerId, TouchPhase phase, Vec2 position);

  std::vector<Event> queue_;
  std::vector<Event> deferred_;  // tap releases wait for the following frame
  std::vector<Event> frameEvents_;
  Vec2 mouse_;
  bool buttons_[kMouseButtons]{};
  bool buttonsDown_[kMouseButtons]{};
  bool buttonsUp_[kMouseButtons]{};
  bool keys_[static_cast<int>(Key::Count)]{};
  bool keysDown_[static_cast<int>(Key::Count)]{};
  bool keysUp_[static_cast<int>(Key::Count)]{};
  bool anyKeyDown_ = false;
  std::vector<Touch> touches_;
  std::string text_;
  std::string composition_;
  bool mouseAsTouch_ = true;
};

}  // namespace engine
