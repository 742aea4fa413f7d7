#pragma once
// Pets once freed: the animal of each colour and `Cub`, the freed animal that floats down by
// parachute beside the pots and idles there. Decoration only: nothing in play reads it.

#include <array>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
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

class Cub : public engine::Component {
 public:
  // Seconds of the parachute fall to the first place and of the walk to the second.
  static constexpr float kFallSeconds = 1.2f;
  static constexpr float kWalkSeconds = 0.8f;

  ItemColor colour = ItemColor::NONE;
  bool landed() const { return landed_; }

  // Plays the "idle" clip once the animal has reached its second place.
  void Landing();

 protected:
  void Start() override;

 private:
  engine::Routine Fall(engine::Vec2 first, engine::Vec2 second);
  bool landed_ = false;
};

// Makes the freed animal of that colour at a world position and starts its fall; the object is
// scene-owned. nullptr for a colour with no pet.
engine::GameObject* SpawnFreedAnimal(engine::Engine& engine, ItemColor colour, engine::Vec3 at);
