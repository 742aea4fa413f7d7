#pragma once
// The pending-destroy marker: an empty component on a ball (or effect) that a routine has claimed and
// will destroy. It goes with its object. The detached-ball passes wait while any marker lives.

#include "engine/core/Component.h"

class WaitForDestroyComponent : public engine::Component {
 public:
  // Markers alive in the process (all scenes).
  static int LiveCount() { return live_; }
  // Adds the marker to obj unless it carries one already.
  static void Mark(engine::GameObject& obj);
  // Removes obj's marker at once (the ball stays).
  static void Unmark(engine::GameObject& obj);

 protected:
  void Awake() override { ++live_; }
  void OnDestroy() override { Uncount(); }
  void Uncount() {
    if (counted_) --live_;
    counted_ = false;
  }

 private:
  static inline int live_ = 0;
  bool counted_ = true;
};
