#pragma once
// bouncer: the companion of every ball that moves launcher balls between the slots (tweened moves)
// and keeps the offset of the cell the ball finally occupies.

#include "engine/core/Component.h"
#include "engine/core/Math.h"

class bouncer : public engine::Component {
 public:
  // A linear 0.3 s move to the catapult at p (own depth kept); newBall() runs at its end. Clears the
  // slots' waitForAnim at once.
  void bounceToCatapult(engine::Vec3 p);
  // The move of a ball to the next slot: 0.3 s while Playing, at once during WinProccess, not at all in
  // any other status.
  void bounceTo(engine::Vec3 p);
  // End of the move to the catapult: the ball is ready to shoot; the aim-boost effect shows while the
  // aim boost is on.
  void newBall();
  // The row drop: the ball moves one row down over the move time.
  void dropDown();

  engine::Vec3 tempPosition;
  engine::Vec3 targetPrepare;
  bool startBounce = false;
  float startTime = 0;
  float offset = 0;
  bool isPaused = false;
  float gameOverBorder = 0;

  static constexpr float kMoveSeconds = 0.3f;

 protected:
  void Awake() override;
};
