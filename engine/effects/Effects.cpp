/*
 * Advances a list of animated items once per frame, holding plain pointers that it does not own.
 * Items may come and go while another item advances, so removal during the loop only blanks a
 * slot, and the list is compacted afterwards.
 */
#include "engine/effects/Effects.h"

#include <algorithm>

#include "engine/core/Component.h"
#include "engine/core/Engine.h"

namespace engine {

Effects::Effects(std::uint64_t seed) : random_(seed) {}

void Effects::Animate(Engine& engine) {
  const Time& time = engine.time();
  animating_ = true;
  // Items unregistered meanwhile leave a hole; items registered meanwhile wait for the next frame.
  const std::size_t n = items_.size();
  // An index stays valid when Register grows the vector during the loop; an iterator would not.
  for (std::size_t i = 0; i < n; ++i) {
    if (detail::Animated* item = items_[i]) item->Advance(time);
  }
  animating_ = false;
  std::erase(items_, nullptr);
}

void Effects::ComponentRemoved(Component& component) {
  if (auto* item = detail::ComponentAs<detail::Animated>(&component)) Unregister(item);
}

std::size_t Effects::registeredCount() const {
  return static_cast<std::size_t>(std::count_if(items_.begin(), items_.end(), [](auto* i) { return i != nullptr; }));
}

void Effects::Register(detail::Animated* item) {
  // Refusing duplicates keeps an item from advancing twice in a frame.
  if (!item || std::find(items_.begin(), items_.end(), item) != items_.end()) return;
  items_.push_back(item);
}

void Effects::Unregister(detail::Animated* item) {
  auto it = std::find(items_.begin(), items_.end(), item);
  if (it == items_.end()) return;
  if (animating_) {
    *it = nullptr;
  } else {
    items_.erase(it);
  }
}

}  // namespace engine
