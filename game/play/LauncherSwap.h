#pragma once
// The launcher swap's input: a tap on the scene object "Change" (the swap arrows beside the catapult)
// runs the session controller's ChangeBoost.

#include "engine/core/Component.h"
#include "engine/core/Math.h"

// On the "Change" object. A tap counts only while the status is Playing: with touches (phones) the
// first touch in its first phase, elsewhere a left mouse press, in both cases not over an interface
// element and inside the object's picture (or within kTapRadius of it when it has none). Nothing
// without a live session controller.
class LauncherSwapTap : public engine::Component {
 public:
  // World units; the hit area of a "Change" object without a picture, and the least one with it.
  static constexpr float kTapRadius = 0.45f;

  // True when the world point hits the object.
  bool Hits(engine::Vec2 world) const;

 protected:
  void Update() override;
};

// Adds, once per process (later calls do nothing), a game-scene extension that puts a LauncherSwapTap
// on the scene's "Change" object.
void InstallLauncherSwap();
