/*
 * Holds a flag and tells listeners when it changes; a new listener also hears the current state at
 * once.
 */
#include "game/client/NotifyMark.h"

#include <algorithm>

namespace GameClient {

void NotifyMark::ChangeNotify(bool isNotify) {
  if (isNotify_ == isNotify) return;
  isNotify_ = isNotify;
  // Looping over a copy lets a listener add or remove listeners; one removed meanwhile is still
  // called this round.
  std::vector<Entry> snapshot = listeners_;
  for (const Entry& entry : snapshot) {
    if (entry.listener) entry.listener(isNotify_);
  }
}

int NotifyMark::AddListener(const Listener& listener) {
  int id = nextId_++;
  listeners_.push_back(Entry{id, listener});
  if (listener) listener(isNotify_);
  return id;
}

void NotifyMark::RemoveListener(int id) {
  auto found = std::find_if(listeners_.begin(), listeners_.end(), [id](const Entry& e) { return e.id == id; });
  if (found != listeners_.end()) listeners_.erase(found);
}

void NotifyMark::Reset() {
  ChangeNotify(false);
  listeners_.clear();
}

}  // namespace GameClient
