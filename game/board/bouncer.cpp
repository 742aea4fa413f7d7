/*
 * Moves launcher balls between slots with linear tweens that keep the ball's own depth. A move to
 * the catapult ends in newBall(), which flags the ball as ready and may light the aim-boost
 * effect; the other moves have no completion step.
 */
#include "game/board/bouncer.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/tween/Tweens.h"
#include "game/board/Ball.h"
#include "game/board/Square.h"
#include "game/board/creatorBall.h"
#include "game/play/BoostVariables.h"
#include "game/play/GameEvent.h"
#include "game/play/mainscript.h"

void bouncer::Awake() {
  if (mainscript* session = mainscript::Instance.get()) {
    // Both values are copied once here; later changes in the session do not reach this component.
    isPaused = session->isPaused;
    gameOverBorder = session->gameOverBorder;
  }
}

void bouncer::bounceToCatapult(engine::Vec3 p) {
  tempPosition = transform().position();
  targetPrepare = {p.x, p.y, tempPosition.z};
  startBounce = true;
  startTime = static_cast<float>(engine().time().time);
  engine::tween::Move(gameObject(), targetPrepare, kMoveSeconds)
      .SetEase(engine::Ease::Linear)
      .OnComplete([self = engine::Ref<bouncer>(this)] {
        // The tween holds a Ref, not a raw pointer, because the ball can be destroyed during the
        // 0.3 s move; newBall() is then skipped.
        if (bouncer* b = self.get()) b->newBall();
      });
  Square::waitForAnim = false;
}

void bouncer::bounceTo(engine::Vec3 p) {
  tempPosition = transform().position();
  targetPrepare = {p.x, p.y, tempPosition.z};
  startBounce = true;
  startTime = static_cast<float>(engine().time().time);
  const GameState status = GameEvent::Status();
  if (status == GameState::Playing) {
    engine::tween::Move(gameObject(), targetPrepare, kMoveSeconds).SetEase(engine::Ease::Linear);
  } else if (status == GameState::WinProccess) {
    engine::tween::Move(gameObject(), targetPrepare, 0.00001f).SetEase(engine::Ease::Linear);
  }
}

void bouncer::newBall() {
  // Set before the boost check, so the ball becomes ready with or without the aim boost.
  if (Ball* ball = GetComponent<Ball>()) ball->newBall = true;
  Square::waitForAnim = false;
  if (!BoostVariables::AimBoost) return;
  mainscript* session = mainscript::Instance.get();
  engine::GameObject* catapult = session ? session->boxCatapult.get() : nullptr;
  Square* slot = catapult ? catapult->GetComponent<Square>() : nullptr;
  if (slot && slot->aim_boost_effect) slot->aim_boost_effect->SetActive(true);
}

void bouncer::dropDown() {
  engine::Vec3 to = transform().position();
  to.y -= creatorBall::kRowHeight;
  engine::tween::Move(gameObject(), to, kMoveSeconds).SetEase(engine::Ease::Linear);
}
