/*
 * Narrows trigger contacts down to falling balls, then removes the ball's power-up, destroys it
 * and makes its body kinematic.
 */
#include "game/play/Pot.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "game/board/Ball.h"
#include "game/board/BoardSound.h"

void Pot::OnTriggerEnter2D(engine::Collider2D& other) {
  engine::GameObject& object = other.gameObject();
  if (object.name().find("ball") == std::string::npos) return;
  Ball* ball = object.GetComponent<Ball>();
  if (!ball || !ball->falling) return;
  PlayBoardSound("bubble_cannon");
  // Cleared before destroy, so destroy runs on a ball that no longer carries a power.
  ball->SetPower(Powerups::NONE);
  ball->destroy(true);
  if (auto* body = object.GetComponent<engine::Rigidbody2D>()) body->SetKinematic(true);
}
