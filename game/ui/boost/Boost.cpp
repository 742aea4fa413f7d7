/*
 * Takes a boost button from the press to its active mark. SetBoost decides whether the boost can
 * be bought now and gives the shop dialog a callback to Purchased, which pays, confirms and ends
 * in SpendBoost. Two boosts are kept as flags in BoostVariables, and the mark is compared with
 * them on activation and on each update. The rainbow boost changes the catapult ball instead and
 * has no flag, so a throw event ends its mark. Callbacks hold a Ref because the button may be
 * destroyed before they run.
 */
#include "game/ui/boost/Boost.h"

#include "engine/canvas/Selectable.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "game/board/Ball.h"
#include "game/board/LevelEnums.h"
#include "game/board/Square.h"
#include "game/client/Client.h"
#include "game/play/GameEvent.h"
#include "game/play/mainscript.h"
#include "game/progress/GameModule.h"
#include "game/progress/InitScript.h"
#include "game/ui/ScreenLinks.h"
#include "game/ui/boost/BoostShop.h"
#include "game/ui/boost/PurchasedMenu.h"

namespace GameUI {

namespace {

// The ball in the shooting slot while it is still there to be changed.
Ball* CatapultBall(mainscript& session) {
  // Used both when the button is pressed and when the boost is spent, since the ball can change
  // while the dialog is open.
  Ball* ball = session.lauchingBall.get();
  return ball && !ball->launched && !ball->setTarget ? ball : nullptr;
}

}  // namespace

void Boost::Awake() {
  if (auto* button = GetComponent<engine::Button>()) {
    engine::Ref<Boost> self = this;
    clickListener_ = button->onClick.AddListener([self] {
      if (Boost* b = self.get()) b->OnClickBoost();
    });
  }
}

void Boost::OnEnable() {
  // This also drops a throw listener left from the last activation. Only the flags can bring the
  // mark back, so a rainbow mark does not survive the button being switched off and on.
  DisableCheck();
  CheckBoost();
}

void Boost::Update() {
  // The rainbow type is left out because FlagSet is false for it, and its mark would vanish on the
  // next update.
  if (boostType != BoostType::ColorBallBoost && checkShown() && !FlagSet(boostType)) DisableCheck();
}

void Boost::OnDestroy() {
  // The throw listener is held by Ball and not by this object, so it has to be removed here as
  // well.
  DisableCheck();
  if (clickListener_ != 0) {
    if (auto* button = GetComponent<engine::Button>()) button->onClick.RemoveListener(clickListener_);
    clickListener_ = 0;
  }
}

bool Boost::checkShown() const { return check && check->activeSelf(); }

bool Boost::FlagSet(BoostType type) const {
  switch (type) {
    case BoostType::ExtraSwitchBallsBoost:
      return BoostVariables::ExtraSwitchBallsBoost;
    case BoostType::AimBoost:
      return BoostVariables::AimBoost;
    case BoostType::ColorBallBoost:
      break;
  }
  return false;
}

void Boost::OnClickBoost() { SetBoost(boostType); }

void Boost::SetBoost(BoostType type) {
  // Without a live session there is no board to check, and only the flag test further down can
  // refuse the press.
  if (mainscript* session = mainscript::Instance.get()) {
    const GameState status = GameEvent::Status();
    if (status != GameState::Playing && status != GameState::PlayMenu) return;
    if (checkShown()) return;
    Ball* ball = CatapultBall(*session);
    // A missing ball passes this test, so the extra-ball and aim boosts can still be bought while
    // no ball is waiting in the catapult.
    if (ball && ball->PowerUp() != Powerups::NONE) return;
    // Gems must not buy a rainbow that has no ball to become.
    if (!ball && type == BoostType::ColorBallBoost) return;
  }
  if (FlagSet(type)) return;
  BoostShop::show();
  // Read only after show, and still tested, because show does nothing without a menu stack.
  if (BoostShop* shop = BoostShop::Ins) {
    engine::Ref<Boost> self = this;
    // The type is captured by value, so the purchase applies to the boost that was asked for even
    // if boostType changes while the dialog is open.
    shop->SetBoost(type, [self, type](int price) {
      if (Boost* b = self.get()) b->Purchased(type, price);
    });
  }
}

void Boost::BuyBoost(BoostType /*type*/, int /*count*/, int price) {
  GameClient::GameModule* game = Progress();
  if (!game) {
    engine::Log::Error("Boost.BuyBoost: no progress module");
    return;
  }
  PlayEffect("coins");
  // The balance is not checked here: the dialog compares it with the price before calling back.
  // With 100 gems and a price of 30, 70 remain, and the save is requested after the deduction so
  // that it can include the new balance.
  game->Gems -= price;
  GameClient::Client::EventOnSaveData.Trigger();
}

void Boost::Purchased(BoostType type, int price) {
  BuyBoost(type, 1, price);
  PurchasedMenu::show();
  if (PurchasedMenu* confirmation = PurchasedMenu::Ins) confirmation->SetIconSprite(type);
  SpendBoost(type);
}

void Boost::SpendBoost(BoostType type) {
  InitScript::boostPurchased = true;
  mainscript* session = mainscript::Instance.get();
  switch (type) {
    case BoostType::ExtraSwitchBallsBoost:
      BoostVariables::ExtraSwitchBallsBoost = true;
      break;
    case BoostType::ColorBallBoost:
      if (Ball* ball = session ? CatapultBall(*session) : nullptr) ball->SetBoost(BoostType::ColorBallBoost);
      break;
    case BoostType::AimBoost: {
      // The flag is set with or without a session. The effect is reached through the catapult's
      // Square and is skipped when any step on the way there is missing.
      BoostVariables::AimBoost = true;
      engine::GameObject* catapult = session ? session->boxCatapult.get() : nullptr;
      Square* slot = catapult ? catapult->GetComponent<Square>() : nullptr;
      if (slot && slot->thisName == "boxCatapult" && slot->aim_boost_effect) slot->aim_boost_effect->SetActive(true);
      break;
    }
  }
  if (check) check->SetActive(true);
  // The id test keeps this to one subscription per button. DisableCheck removes it again, so it
  // serves a single throw.
  if (type == BoostType::ColorBallBoost && threwListener_ == 0) {
    engine::Ref<Boost> self = this;
    threwListener_ = Ball::AddThrewListener([self] {
      if (Boost* b = self.get()) b->DisableCheck();
    });
  }
}

void Boost::CheckBoost() {
  if (check && FlagSet(boostType)) check->SetActive(true);
}

void Boost::DisableCheck() {
  if (check && check->activeSelf()) check->SetActive(false);
  // Done even when the mark is already hidden or was never assigned, since the listener exists
  // independently of it.
  if (threwListener_ != 0) {
    Ball::RemoveThrewListener(threwListener_);
    threwListener_ = 0;
  }
}

}  // namespace GameUI
