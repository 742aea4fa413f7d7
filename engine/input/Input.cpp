/*
 * Turns queued pointer, touch, key and text events into one snapshot per frame for the getters to
 * read. The Push methods append to queue_; BeginFrame clears last frame's edges, then runs the
 * releases held in deferred_ and the new events, in order, through Apply. Apply updates buttons,
 * keys and text and hands finger changes to UpdateTouch. The snapshot changes in BeginFrame alone,
 * so getters called between two frames agree with each other.
 */
#include "engine/input/Input.h"

#include <algorithm>

namespace engine {
namespace {
bool ValidButton(int b) { return b >= 0 && b < Input::kMouseButtons; }
int KeyIndex(Key k) { return static_cast<int>(k); }
}  // namespace

bool Input::GetMouseButton(int b) const { return ValidButton(b) && buttons_[b]; }
bool Input::GetMouseButtonDown(int b) const { return ValidButton(b) && buttonsDown_[b]; }
bool Input::GetMouseButtonUp(int b) const { return ValidButton(b) && buttonsUp_[b]; }
bool Input::GetKey(Key k) const { return keys_[KeyIndex(k)]; }
bool Input::GetKeyDown(Key k) const { return keysDown_[KeyIndex(k)]; }
bool Input::GetKeyUp(Key k) const { return keysUp_[KeyIndex(k)]; }

void Input::PushMouseMove(Vec2 p) { queue_.push_back({EventKind::MouseMove, 0, false, TouchPhase::Moved, p, {}}); }

void Input::PushMouseButton(int button, bool down, Vec2 p) {
  queue_.push_back({EventKind::MouseButton, button, down, TouchPhase::Began, p, {}});
}

void Input::PushTouch(int fingerId, TouchPhase phase, Vec2 p) {
  queue_.push_back({EventKind::Touch, fingerId, false, phase, p, {}});
}

void Input::PushKey(Key key, bool down) {
  queue_.push_back({EventKind::Key, KeyIndex(key), down, TouchPhase::Began, {}, {}});
}

void Input::PushText(std::string utf8) {
  queue_.push_back({EventKind::Text, 0, false, TouchPhase::Began, {}, std::move(utf8)});
}

void Input::PushComposition(std::string utf8) {
  queue_.push_back({EventKind::Composition, 0, false, TouchPhase::Began, {}, std::move(utf8)});
}

// In frame N BeginFrame applies the move and the press but turns TapUp into a deferred release;
// frame N+1 applies that release. Releasing in the same batch would leave GetMouseButton(0) false
// for the whole frame.
void Input::PushTap(Vec2 p) {
  PushMouseMove(p);
  PushMouseButton(0, true, p);
  queue_.push_back({EventKind::TapUp, 0, false, TouchPhase::Ended, p, {}});
}

void Input::UpdateTouch(int fingerId, TouchPhase phase, Vec2 p) {
  auto it = std::find_if(touches_.begin(), touches_.end(), [&](const Touch& t) { return t.fingerId == fingerId; });
  if (it == touches_.end()) {
    // A finger has to begin before it can move or end, so a late Ended for a touch already erased
    // adds no entry.
    if (phase != TouchPhase::Began) return;
    touches_.push_back({fingerId, p, {}, TouchPhase::Began});
    return;
  }
  // Has to come before position is overwritten: going from (10, 5) to (13, 9) gives a delta of (3,
  // 4).
  it->deltaPosition = p - it->position;
  it->position = p;
  // A touch that began this frame keeps "Began" if it also moved; an end always wins.
  if (phase == TouchPhase::Moved && it->phase == TouchPhase::Began) return;
  it->phase = phase;
}

void Input::Apply(const Event& e) {
  switch (e.kind) {
    case EventKind::MouseMove:
      mouse_ = e.position;
      if (mouseAsTouch_ && buttons_[0]) UpdateTouch(0, TouchPhase::Moved, e.position);
      break;
    case EventKind::MouseButton:
      if (!ValidButton(e.a)) break;
      mouse_ = e.position;
      // Both edge tests need the old state, so buttons_ is written after them. A repeated down
      // event raises no second edge, while a press and release in one batch set both edges and
      // leave the button up.
      if (e.down && !buttons_[e.a]) buttonsDown_[e.a] = true;
      if (!e.down && buttons_[e.a]) buttonsUp_[e.a] = true;
      buttons_[e.a] = e.down;
      if (mouseAsTouch_ && e.a == 0) UpdateTouch(0, e.down ? TouchPhase::Began : TouchPhase::Ended, e.position);
      break;
    case EventKind::Touch:
      UpdateTouch(e.a, e.phase, e.position);
      break;
    case EventKind::Key:
      // Index 0 is Key::Unknown; dropping it keeps unmapped keys from setting anyKeyDown_.
      if (e.a <= 0 || e.a >= KeyIndex(Key::Count)) break;
      if (e.down && !keys_[e.a]) {
        keysDown_[e.a] = true;
        anyKeyDown_ = true;
      }
      if (!e.down && keys_[e.a]) keysUp_[e.a] = true;
      keys_[e.a] = e.down;
      break;
    case EventKind::Text:
      text_ += e.text;
      break;
    case EventKind::Composition:
      // Replaces the old text and is not cleared by BeginFrame, so a composition lasts until
      // another event changes it.
      composition_ = e.text;
      break;
    case EventKind::TapUp:
      break;
  }
}

void Input::BeginFrame(Engine& /*engine*/) {
  std::fill(std::begin(buttonsDown_), std::end(buttonsDown_), false);
  std::fill(std::begin(buttonsUp_), std::end(buttonsUp_), false);
  std::fill(std::begin(keysDown_), std::end(keysDown_), false);
  std::fill(std::begin(keysUp_), std::end(keysUp_), false);
  anyKeyDown_ = false;
  text_.clear();
  // Touches that ended last frame are gone; the others stand still until an event moves them.
  std::erase_if(touches_, [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; });
  for (Touch& t : touches_) {
    t.phase = TouchPhase::Stationary;
    t.deltaPosition = {};
  }

  // Reused buffers: a frame of input allocates nothing once they have grown.
  frameEvents_.clear();
  // Held releases run ahead of new events, so a tap queued since then finds button 0 up and gets
  // its own down edge. The swap also leaves deferred_ empty for this frame's taps.
  frameEvents_.swap(deferred_);
  for (auto& e : queue_) frameEvents_.push_back(std::move(e));
  queue_.clear();
  for (const Event& e : frameEvents_) {
    if (e.kind == EventKind::TapUp) {
      // The release of a tap arrives one frame after its press.
      deferred_.push_back({EventKind::MouseButton, 0, false, TouchPhase::Ended, e.position, {}});
      continue;
    }
    Apply(e);
  }
}

}  // namespace engine
