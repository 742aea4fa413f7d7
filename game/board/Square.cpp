/*
 * Tracks which ball occupies a place, for both board cells and the launcher's three slots. Awake
 * picks the role from the object's name. Board cells stop updating and take balls through trigger
 * contact, while launcher slots refill each frame in a chain: new balls enter at the second slot,
 * or at the first one during the extra-switch boost, and move on to the catapult. SetBusy is the
 * common entry for a ball and also keeps the session's launching ball current.
 */
#include "game/board/Square.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Collider2D.h"
#include "engine/render/SpriteRenderer.h"
#include "game/board/Ball.h"
#include "game/board/LevelData.h"
#include "game/board/bouncer.h"
#include "game/board/creatorBall.h"
#include "game/play/BoostVariables.h"
#include "game/play/GameEvent.h"
#include "game/play/mainscript.h"

// Shared by all squares: while it is true, no launcher slot refills or lets go of a shot ball.
bool Square::waitForAnim = false;

namespace {

constexpr int kSecondSlotOrder = 2;
constexpr int kFirstSlotOrder = 1;
constexpr int kCenterBallOrder = 100;

void SetOrder(Ball* ball, int order) {
  if (engine::SpriteRenderer* sr = ball ? ball->sprite() : nullptr) sr->sortingOrder = order;
}

}  // namespace

// An object with any other name keeps SlotKind::None and is treated as a board cell, so renaming a
// launcher object would stop its refills.
void Square::Awake() {
  thisName = gameObject().name();
  boxCollider = GetComponent<engine::BoxCollider2D>();
  if (thisName == "boxCatapult") {
    slot_ = SlotKind::Catapult;
  } else if (thisName == "boxSecond") {
    slot_ = SlotKind::Second;
  } else if (thisName == "boxFirst") {
    slot_ = SlotKind::First;
  }
}

Ball* Square::Busy() const { return busy_.get(); }

// Passing null only empties the place; the previous ball is neither destroyed nor told.
void Square::SetBusy(Ball* ball) {
  if (ball) {
    if (slot_ == SlotKind::Catapult) {
      if (mainscript* session = mainscript::Instance.get()) session->lauchingBall = ball;
    }
    // Balls waiting in the launcher carry NotSorting, so they get no square and no collider setup
    // here.
    if (!ball->NotSorting) {
      ball->SetOrderPrefabs();
      ball->square = this;
      ball->SetupCollider();
    }
    if (ball->gameObject().CompareTag("centerball")) SetOrder(ball, kCenterBallOrder);
  }
  busy_ = ball;
}

// Destroys the ball held here, not the square, which stays and is tagged "Mesh".
void Square::destroy() {
  gameObject().SetTag("Mesh");
  if (Ball* ball = Busy()) engine().Destroy(&ball->gameObject());
  busy_.Reset();
}

void Square::EnableMeshesAround() {
  creatorBall* builder = creatorBall::Instance.get();
  if (!builder) return;
  for (Square* sq : builder->GetSquaresAround(this, 1)) {
    if (engine::BoxCollider2D* box = sq->boxCollider.get()) box->SetEnabled(true);
  }
}

void Square::Update() {
  // Only the launcher's slots refill; a board cell never becomes one.
  if (slot_ == SlotKind::None) {
    StopUpdates();
    return;
  }
  if (slot_ == SlotKind::First) {
    // The ring follows the boost flag even while waitForAnim holds the refills back, and SetActive
    // is called only on a change.
    if (engine::GameObject* ring = slotRing.get()) {
      if (ring->activeSelf() != BoostVariables::ExtraSwitchBallsBoost)
        ring->SetActive(BoostVariables::ExtraSwitchBallsBoost);
    }
  }
  if (waitForAnim) return;
  Refill();
}

void Square::Refill() {
  mainscript* session = mainscript::Instance.get();
  if (!session) return;
  const GameState status = GameEvent::Status();
  const float moves = LevelData::LimitAmount();
  const engine::Vec3 here = transform().position();
  if (!Busy()) {
    switch (slot_) {
      case SlotKind::Catapult: {
        Square* next = boxSecond.get();
        Ball* ball = next ? next->Busy() : nullptr;
        // Also while the win throws the launcher's balls: the sequence waits for this slot to refill.
        if (ball && (status == GameState::Playing || status == GameState::WinProccess)) {
          if (auto* mover = ball->GetComponent<bouncer>()) mover->bounceToCatapult(here);
          session->lauchingBall = ball;
          // The boost is added to the order the ball already had in the second slot.
          if (engine::SpriteRenderer* sr = ball->sprite()) sr->sortingOrder += Ball::kCatapultOrderBoost;
          if (engine::GameObject* effect = aim_boost_effect.get()) effect->SetActive(false);
          // Emptying the second slot lets its own refill bring the next ball; otherwise both slots
          // would hold this one.
          next->SetBusy(nullptr);
          SetBusy(ball);
          session->SetColorsForNewBall();
        }
        break;
      }
      case SlotKind::Second: {
        if (!BoostVariables::ExtraSwitchBallsBoost) {
          const bool playing = status == GameState::Playing || status == GameState::WaitForTarget2;
          const bool finishing = status == GameState::WinProccess || status == GameState::PrePlayBanner;
          // During play one move belongs to the ball in the catapult, so with 1 move left this
          // slot stays empty. In the finishing states a single remaining move is enough.
          if ((playing && moves > 1) || (finishing && moves > 0)) {
            if (Ball* ball = session->createFirstBall(here)) {
              // The flag has to be set before SetBusy, which would otherwise attach the ball to
              // this slot as if it were a board cell.
              ball->NotSorting = true;
              SetOrder(ball, kSecondSlotOrder);
              SetBusy(ball);
            }
          }
        } else if (Square* first = boxFirst.get()) {
          // With the boost on, this slot makes no ball itself and takes the one waiting in the
          // first slot.
          if (Ball* ball = first->Busy()) {
            if (auto* mover = ball->GetComponent<bouncer>()) mover->bounceTo(here);
            first->SetBusy(nullptr);
            SetOrder(ball, kSecondSlotOrder);
            SetBusy(ball);
          }
        }
        break;
      }
      case SlotKind::First: {
        if (!BoostVariables::ExtraSwitchBallsBoost) break;
        enabledWheel = true;
        const bool playing = status == GameState::Playing || status == GameState::WaitForTarget2;
        // Two balls are already ahead in the chain during play, so a third needs at least 3 moves
        // left.
        if ((playing && moves > 2) || (status == GameState::WinProccess && moves > 0)) {
          if (Ball* ball = session->createFirstBall(here)) {
            ball->NotSorting = true;
            SetOrder(ball, kFirstSlotOrder);
            SetBusy(ball);
          }
        }
        break;
      }
      case SlotKind::None:
        break;
    }
  }
  // A ball that was shot leaves the catapult, also one that stopped within its first physics step.
  if (slot_ == SlotKind::Catapult) {
    // The slot is emptied after the refill step, so the next ball moves in on a later update.
    if (Ball* ball = Busy(); ball && (ball->setTarget || ball->launched)) SetBusy(nullptr);
  }
}

void Square::OnTriggerStay2D(engine::Collider2D& other) {
  // Launcher slots ignore contacts, and an occupied cell keeps its ball, so the first ball to
  // touch an empty cell takes it.
  if (slot_ != SlotKind::None || Busy()) return;
  if (other.gameObject().name().find("ball") == std::string::npos) return;
  if (Ball* ball = other.gameObject().GetComponent<Ball>()) SetBusy(ball);
}
