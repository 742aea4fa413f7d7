#pragma once
// Boost: a boost button of the game board and of the level-start dialog. A press opens the purchase
// dialog for its boost; a purchase takes the gems, confirms it and switches the boost on; the button's
// "active" mark (check) follows the boost.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/play/BoostVariables.h"

namespace engine {
class GameObject;
}

namespace GameUI {

class Boost : public engine::Component {
 public:
  BoostType boostType = BoostType::ExtraSwitchBallsBoost;
  // The "active" mark; a button without one is never refused for its mark.
  engine::Ref<engine::GameObject> check;

  // The button press: SetBoost(boostType).
  void OnClickBoost();
  // Opens the purchase dialog for type, with Purchased as its completion. Ignored, without a message,
  // in a level (a live session controller) unless the status is Playing or PlayMenu, the mark is
  // hidden, and the catapult ball carries no power-up and has not been shot (a rainbow also needs a
  // catapult ball to turn); ignored anywhere while the flag of type 0 or 2 is already set.
  void SetBoost(BoostType type);
  // Pays price gems: the "coins" clip, the gems taken, a save requested. count is not used. Logged and
  // nothing taken without a progress module.
  void BuyBoost(BoostType type, int count, int price);
  // The purchase completion: BuyBoost, the confirmation screen for type, then SpendBoost.
  void Purchased(BoostType type, int price);
  // Switches the boost on: the economy's boostPurchased; type 0 the extra-ball flag; type 1, in a
  // level, the catapult ball becomes the rainbow ball (the mark then lasts until it is thrown); type 2
  // the aim flag and, in a level, the catapult's aim effect. Then the mark shows.
  void SpendBoost(BoostType type);
  // Shows the mark when the button's flag is set (type 0 and 2; the rainbow has no flag).
  void CheckBoost();
  // Hides the mark and stops listening for the throw of the rainbow ball.
  void DisableCheck();

  bool checkShown() const;

 protected:
  void Awake() override;
  // Every activation starts from the flags: mark hidden, then CheckBoost.
  void OnEnable() override;
  // A flag cleared while the button is up (a won level) takes the mark with it.
  void Update() override;
  void OnDestroy() override;

 private:
  bool FlagSet(BoostType type) const;

  int threwListener_ = 0;
  int clickListener_ = 0;
};

}  // namespace GameUI
