#pragma once
// A list of listeners called together, in the order they were added (the design's multicast callbacks).
//
//   Multicast<const JObjectPtr&> OnConfigInited;
//   int id = OnConfigInited.Add([](const JObjectPtr& config) { ... });
//   OnConfigInited(config);          // every listener, in order
//   OnConfigInited.Remove(id);
//   OnChange = [] { ... };           // replaces every listener by this one (nullptr: none)
//
// Calling goes over a copy of the list, so a listener may add or remove listeners (itself included):
// one removed during the call is not called any more if its turn has not come; one added is first called
// the next time. An exception a listener throws is logged and the others are still called.

#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Log.h"

namespace GameClient {

template <class... Args>
class Multicast {
 public:
  using Listener = std::function<void(Args...)>;

  Multicast() = default;
  Multicast(std::nullptr_t) {}
  template <class F>
  requires std::is_constructible_v<Listener, F> Multicast(F&& only) { Add(Listener(std::forward<F>(only))); }

  // Replaces every listener by `only` (an empty function: removes them all).
  Multicast& operator=(std::nullptr_t) {
    entries_.clear();
    return *this;
  }
  template <class F>
  requires std::is_constructible_v<Listener, F> Multicast& operator=(F&& only) {
    entries_.clear();
    Add(Listener(std::forward<F>(only)));
    return *this;
  }

  // Adds a listener; returns its id for Remove (0 for an empty function, which is not added).
  int Add(Listener listener) {
    if (!listener) return 0;
    const int id = nextId_++;
    entries_.push_back({id, std::move(listener)});
    return id;
  }
  // Removes the listener with this id; false when there is none.
  bool Remove(int id) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (it->id == id) {
        entries_.erase(it);
        return true;
      }
    }
    return false;
  }
  void Clear() { entries_.clear(); }
  std::size_t Count() const { return entries_.size(); }
  explicit operator bool() const { return !entries_.empty(); }

  void operator()(Args... args) const {
    const std::vector<Entry> snapshot = entries_;
    for (const Entry& entry : snapshot) {
      if (!Contains(entry.id)) continue;
      try {
        entry.listener(args...);
      } catch (const std::exception& e) {
        engine::Log::Exception(std::string("A listener failed: ") + e.what());
      }
    }
  }

 private:
  struct Entry {
    int id;
    Listener listener;
  };
  bool Contains(int id) const {
    for (const Entry& entry : entries_) {
      if (entry.id == id) return true;
    }
    return false;
  }

  std::vector<Entry> entries_;
  int nextId_ = 1;
};

}  // namespace GameClient
