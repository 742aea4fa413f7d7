#pragma once
// Pot: a catch basin under the board. A falling ball that enters its trigger is destroyed there and
// scores its points (normally 1 x 10). InstallPlayRules adds one to each "Pot<i>" of the game scene.

#include "engine/core/Component.h"

class Pot : public engine::Component {
 protected:
  void OnTriggerEnter2D(engine::Collider2D& other) override;
};
