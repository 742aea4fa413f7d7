#pragma once
// Lamp: a colour lamp of the game screen. It fills by 1/15 for every destroyed ball of its colour
// while the game is playing or resolving a shot; a full lamp, tapped, gives its power to the ball in
// the catapult and empties.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/board/LevelEnums.h"

namespace engine {
class GameObject;
class Image;
}  // namespace engine

class Lamp : public engine::Component {
 public:
  static constexpr int kBallsToFill = 15;

  // The fill, 0 ... 1.
  float fill() const { return fill_; }
  bool lit() const { return fill_ >= 1; }
  // The tap: true when the power went to the catapult ball (full lamp, Playing, a catapult ball
  // without a power that is not a colour-boost ball).
  bool OnClick();

  ItemColor colorLamp = ItemColor::NONE;
  Powerups powerup = Powerups::NONE;
  // The on-screen parts. Left empty, Start makes them as children: the fill "lamp_fill_<colour>" (a
  // vertical filled image that grows with the count), the frame "lamp_frame" over it and the glow
  // "lamp_light", shown while the lamp is full.
  engine::Ref<engine::Image> fillRect;
  engine::Ref<engine::GameObject> light;

 protected:
  void Awake() override;
  // The colour is set after the lamp is made; a lamp without one is a set-up fault.
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnBallDestroyed(ItemColor color);
  void BuildParts();
  // Puts the fill and the glow in line with the count.
  void ShowFill();

  float fill_ = 0;
  int filled_ = 0;
  int listener_ = 0;
};
