#include "game/play/Lamp.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "game/board/Ball.h"
#include "game/board/BoardSound.h"
#include "game/play/GameEvent.h"
#include "game/play/mainscript.h"

void Lamp::Awake() { fill_ = 0; }

void Lamp::Start() {
  if (colorLamp == ItemColor::NONE) engine::Log::Error("lamp's color not defined");
}

void Lamp::OnEnable() {
  if (listener_ != 0) return;
  listener_ = Ball::AddDestroyListener([this](ItemColor color) { OnBallDestroyed(color); });
}

void Lamp::OnDisable() {
  if (listener_ != 0) Ball::RemoveDestroyListener(listener_);
  listener_ = 0;
}

void Lamp::OnBallDestroyed(ItemColor color) {
  const GameState status = GameEvent::Status();
  if (color != colorLamp || filled_ >= kBallsToFill) return;
  if (status != GameState::BlockedGame && status != GameState::Playing) return;
  // Counted in whole balls so fifteen additions of 1/15 land exactly on full.
  ++filled_;
  fill_ = static_cast<float>(filled_) / kBallsToFill;
  if (filled_ == kBallsToFill) PlayBoardSound("powerup_fill");
}

bool Lamp::OnClick() {
  mainscript* s = mainscript::Instance.get();
  Ball* ball = s ? s->lauchingBall.get() : nullptr;
  if (!ball || !lit() || GameEvent::Status() != GameState::Playing || ball->PowerUp() != Powerups::NONE ||
      ball->colorBoost) {
    return false;
  }
  PlayBoardSound(engine().random().Range(0, 2) == 0 ? "powerup_click_1" : "powerup_click_2");
  s->SetPower(powerup);
  fill_ = 0;
  filled_ = 0;
  return true;
}
