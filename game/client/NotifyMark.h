#pragma once
// A red-dot flag of the menus with change listeners. Marks are owned by their modules; widgets hold
// them through engine::Ref, which reads empty once the mark is gone.

#include <functional>
#include <vector>

#include "engine/core/Ref.h"

namespace GameClient {

class NotifyMark : public engine::Trackable {
 public:
  using Listener = std::function<void(bool isNotify)>;

  bool IsNotify() const { return isNotify_; }
  // Sets the state; when it changed, tells every listener the new state.
  void ChangeNotify(bool isNotify);
  // Adds a listener and calls it at once with the current state; returns an id for RemoveListener.
  int AddListener(const Listener& listener);
  void RemoveListener(int id);
  // Sets the state to false (telling the listeners), then removes every listener.
  void Reset();
  std::size_t ListenerCount() const { return listeners_.size(); }

  // A missing mark reads as off.
  static bool IsOn(const NotifyMark* mark) { return mark && mark->isNotify_; }
  explicit operator bool() const { return isNotify_; }

 private:
  struct Entry {
    int id;
    Listener listener;
  };
  bool isNotify_ = false;
  std::vector<Entry> listeners_;
  int nextId_ = 1;
};

}  // namespace GameClient
