#pragma once
// Pets: the bubble a pet sits in (`cub_in_bubble`, the decoration "Prefabs/PetBubble"), and once
// freed the animal of each colour, `Cub`, that floats down by parachute beside the pots with its
// shadow on the ground under it and idles there. Decoration only: nothing in play reads it.

#include <array>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "game/board/LevelEnums.h"

namespace engine {
class Engine;
class GameObject;
}  // namespace engine

// The animal sprite of a pet colour ("animal_cat" for BLUE ...); empty for a colour with no pet.
std::string_view AnimalSprite(ItemColor colour);

// The two places of the parachute fall for the camera's orthographic size: where it lands, then where
// it walks to.
std::array<engine::Vec2, 2> CubFallPositions(float orthographicSize);

// The decoration template of the pet rows.
inline constexpr std::string_view kPetBubbleTemplate = "Prefabs/PetBubble";

// Registers kPetBubbleTemplate (once; later calls do nothing): a `cub_in_bubble` whose glint runs
// over the bubble now and then.
void RegisterPetTemplates(engine::Engine& engine);

// The bubble of a pet in its ball: after each wait of a random whole number of seconds (0 to 19) it
// triggers the state "idle" of its animation, a glint running over the bubble.
class cub_in_bubble : public engine::Component {
 public:
  static constexpr int kWaitsBelow = 20;
  static constexpr std::string_view kIdleState = "idle";

  // Times "idle" has been triggered.
  int idles() const { return idles_; }
  // The wait now running, in whole seconds.
  int currentWait() const { return wait_; }

 protected:
  void Start() override;

 private:
  engine::Routine Loop();
  int idles_ = 0;
  int wait_ = 0;
};

class Cub : public engine::Component {
 public:
  // Seconds of the parachute fall to the first place and of the walk to the second.
  static constexpr float kFallSeconds = 1.2f;
  static constexpr float kWalkSeconds = 0.8f;
  // How far below the animal's centre its feet, and so its shadow, are.
  static constexpr float kFeetBelow = 0.28f;

  ItemColor colour = ItemColor::NONE;
  bool landed() const { return landed_; }
  // The soft ellipse on the ground under the animal (a child object, placed in world space), made in
  // Start; nullptr before.
  engine::GameObject* shadow() const { return shadow_.get(); }

  // Plays the "idle" clip once the animal has reached its second place.
  void Landing();

 protected:
  void Start() override;

 private:
  engine::Routine Fall(engine::Vec2 first, engine::Vec2 second);
  void MakeShadow();
  // Puts the shadow on the ground at groundY under the animal; near (0 ... 1) grows and darkens it as
  // the animal comes down.
  void PlaceShadow(float groundY, float near);
  bool landed_ = false;
  engine::Ref<engine::GameObject> shadow_;
};

// Makes the freed animal of that colour at a world position and starts its fall; the object is
// scene-owned. nullptr for a colour with no pet.
engine::GameObject* SpawnFreedAnimal(engine::Engine& engine, ItemColor colour, engine::Vec3 at);
