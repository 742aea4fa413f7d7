#pragma once
// Interface events: listener lists for widget events and the pointer handler interfaces.
//
// The event system sends each pointer event to the nearest object, from the element under the
// pointer up through its parents, that has an active and enabled component implementing the
// handler; every such component on that object receives it. Enter and exit go to every object on
// the path from the element under the pointer to the root that the pointer entered or left.

#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {

class GameObject;
class UISystem;

// Listeners with ids. Invoke calls a copy of the list, so listeners may add or remove listeners;
// a listener that throws is logged and the others still run.
template <class... Args>
class UIEvent {
 public:
  using Listener = std::function<void(Args...)>;

  // Returns an id for RemoveListener (never 0).
  int AddListener(Listener listener) {
    int id = nextId_++;
    listeners_.push_back({id, std::move(listener)});
    return id;
  }
  // False when no listener has this id.
  bool RemoveListener(int id) { return std::erase_if(listeners_, [id](const Entry& e) { return e.id == id; }) > 0; }
  void RemoveAllListeners() { listeners_.clear(); }
  std::size_t listenerCount() const { return listeners_.size(); }

  void Invoke(Args... args) const {
    std::vector<Entry> copy = listeners_;
    for (const Entry& e : copy) {
      try {
        e.fn(args...);
      } catch (const std::exception& ex) {
        Log::Exception(std::string("interface event listener: ") + ex.what());
      }
    }
  }

 private:
  struct Entry {
    int id;
    Listener fn;
  };
  std::vector<Entry> listeners_;
  int nextId_ = 1;
};

struct PointerEventData {
  // kMousePointer (-1) for the mouse, else the finger id.
  int pointerId = -1;
  // Screen pixels, origin bottom-left.
  Vec2 position;
  // Movement since the last event of this pointer.
  Vec2 delta;
  Vec2 pressPosition;
  bool dragging = false;
  // Set false in OnInitializePotentialDrag to start dragging on the first movement.
  bool useDragThreshold = true;
  // The element under the pointer (a raycast target), and the objects handling the press and drag.
  GameObject* hit = nullptr;
  GameObject* pointerPress = nullptr;
  GameObject* pointerDrag = nullptr;
  UISystem* system = nullptr;
};

class IPointerEnterHandler {
 public:
  virtual ~IPointerEnterHandler() = default;
  virtual void OnPointerEnter(PointerEventData& e) = 0;
};
class IPointerExitHandler {
 public:
  virtual ~IPointerExitHandler() = default;
  virtual void OnPointerExit(PointerEventData& e) = 0;
};
class IPointerDownHandler {
 public:
  virtual ~IPointerDownHandler() = default;
  virtual void OnPointerDown(PointerEventData& e) = 0;
};
// Sent to the object that received the press, when the pointer is released or a drag takes over.
class IPointerUpHandler {
 public:
  virtual ~IPointerUpHandler() = default;
  virtual void OnPointerUp(PointerEventData& e) = 0;
};
// Press and release on the same handler, with no drag taking over between them.
class IPointerClickHandler {
 public:
  virtual ~IPointerClickHandler() = default;
  virtual void OnPointerClick(PointerEventData& e) = 0;
};
// Sent at the press to the object that would receive a drag.
class IInitializePotentialDragHandler {
 public:
  virtual ~IInitializePotentialDragHandler() = default;
  virtual void OnInitializePotentialDrag(PointerEventData& e) = 0;
};
class IBeginDragHandler {
 public:
  virtual ~IBeginDragHandler() = default;
  virtual void OnBeginDrag(PointerEventData& e) = 0;
};
// The object found for dragging is the nearest one with an IDragHandler.
class IDragHandler {
 public:
  virtual ~IDragHandler() = default;
  virtual void OnDrag(PointerEventData& e) = 0;
};
class IEndDragHandler {
 public:
  virtual ~IEndDragHandler() = default;
  virtual void OnEndDrag(PointerEventData& e) = 0;
};
// Keyboard focus (an input field being edited) leaves this object.
class IDeselectHandler {
 public:
  virtual ~IDeselectHandler() = default;
  virtual void OnDeselect() = 0;
};

}  // namespace engine
