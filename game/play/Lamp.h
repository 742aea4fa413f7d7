#pragma once
// Lamp: a colour lamp of the game screen. It fills by 1/15 for every destroyed ball of its colour
// while the game is playing or resolving a shot; a full lamp pulses and glows, and tapped (its
// Button, or OnClick) gives its power to the ball in the catapult: the glow goes out, the lightning
// runs from the lamp to the catapult, a spark flies the same way, and the lamp empties.
//
// The lamp is an interface element (canvas space); the catapult is in the world. The lamp's place in
// the world is where the main camera sees its screen position. A lamp whose colour has left the board
// stays on show, faint, until it is full.

#include <array>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "game/board/LevelEnums.h"

namespace engine {
class GameObject;
class Image;
class SpriteAnimator;
class TemplateRegistry;
}  // namespace engine
class Ball;
class LightContainerLamp;

class Lamp : public engine::Component {
 public:
  static constexpr int kBallsToFill = 15;
  // The animator's clips: the full lamp's pulse (looped) and the still lamp.
  static constexpr std::string_view kFullClip = "Play";
  static constexpr std::string_view kStillClip = "Idle";
  // The spark's flight from the lamp to the catapult ball.
  static constexpr float kFlightSeconds = 0.4f;
  // How far (world units) the strike path rises above the lamp before it comes down on the ball.
  static constexpr float kStrikeHeight = 0.7f;
  // A lamp whose colour is not on the board (and that is not full) is drawn this faint.
  static constexpr float kAbsentAlpha = 0.45f;

  // The fill, 0 ... 1.
  float fill() const { return fill_; }
  bool lit() const { return fill_ >= 1; }
  // The tap: true when the power went to the catapult ball (full lamp, Playing, a catapult ball
  // without a power that is not a colour-boost ball).
  bool OnClick();
  // The lamp's centre and the middle of its top edge in the world (z 0), through the main camera;
  // (0, 0, 0) without one.
  engine::Vec3 WorldPosition() const;
  engine::Vec3 WorldTop() const;
  // Where the lightning and the spark go from the lamp to a catapult ball at `to`: up from the lamp's
  // top to a point kStrikeHeight above the higher of the two, straight over the ball, then down onto
  // it; so the bolt passes over the lamps beside this one.
  std::array<engine::Vec3, 3> StrikePath(engine::Vec3 to) const;
  // False while the lamp is drawn faint: its colour is not on the board and it is not full.
  bool colourInPlay() const { return inPlay_; }

  ItemColor colorLamp = ItemColor::NONE;
  Powerups powerup = Powerups::NONE;
  // The on-screen parts. Left empty, Start makes them as children: the fill "lamp_fill_<colour>" (a
  // vertical filled image that grows with the count), the frame "lamp_frame" over it and the glow
  // "lamp_light", shown while the lamp is full.
  engine::Ref<engine::Image> fillRect;
  engine::Ref<engine::GameObject> light;
  // Made by Start on the lamp's object when not given.
  engine::Ref<engine::SpriteAnimator> anim;
  // Made in the scene at the first tap (and again after a scene change took it).
  engine::Ref<LightContainerLamp> lightningEffect;
  // The catapult ball and the lamp's colour at the last tap.
  engine::Ref<Ball> ball;
  ItemColor clickedLampColor = ItemColor::NONE;

 protected:
  void Awake() override;
  // The colour is set after the lamp is made; a lamp without one is a set-up fault.
  void Start() override;
  void Update() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnBallDestroyed(ItemColor color);
  void BuildParts();
  void BuildAnimator();
  // Puts the fill, the glow and the animator in line with the count.
  void ShowFill();
  void ShowLightning();
  // A spark along the strike path to the catapult ball, ending in a small burst on the ball.
  engine::Routine Flight(engine::Ref<Ball> target);

  float fill_ = 0;
  int filled_ = 0;
  int listener_ = 0;
  int clickListener_ = 0;
  engine::Ref<engine::GameObject> spark_;
  bool inPlay_ = true;
};

// Registers the template component "GameUI.Lamp" with the properties "colorLamp" (a ball colour
// name), "powerup" (a power name), "fillRect" (path of the fill Image) and "light" (path of the glow).
// A Button on the same node taps the lamp. Registering again replaces the reader.
void RegisterLampComponents(engine::TemplateRegistry& registry);
