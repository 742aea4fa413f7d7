#pragma once
// LightContainerLamp: the lightning a tapped lamp sends to the catapult. A world object holding a
// chain of bolts: each segment is the "lightning" sprite (pivot at its foot) stretched and turned to
// run from one point to the next, a white core over a wider halo of the lamp's colour. The chain
// flickers for kSeconds, then hides itself and raises OnFinished.

#include <array>
#include <initializer_list>

#include "engine/canvas/Events.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace engine {
class Engine;
class GameObject;
class SpriteRenderer;
}  // namespace engine

class LightContainerLamp : public engine::Component {
 public:
  static constexpr float kSeconds = 0.45f;
  static constexpr int kMaxSegments = 2;
  // Over the balls and their decorations, under the interface.
  static constexpr int kSortingOrder = 300;

  // Raised once at the end of every effect (not when one is cut short by the next Show).
  engine::UIEvent<> OnFinished;
  // The colour of the wide halo behind the white core (the lamp's colour).
  engine::Color glow = engine::Color::Hex(0xFFCC2E);

  // Shows bolts along the points (world; z is ignored): from the first through each next one, at
  // most kMaxSegments segments (extra points are ignored). A Show while one runs starts over. Fewer
  // than two distinct points show nothing and finish at once.
  void Show(std::initializer_list<engine::Vec3> points);
  bool playing() const { return playing_; }
  // Segments of the last Show.
  int segmentCount() const { return shown_; }
  // Segment i's object: placed at its start, turned so +y points along it, y-scaled to its length.
  engine::GameObject* segment(int i) const;
  // Segment i's white core; its sprite's height is the length at scale 1.
  engine::SpriteRenderer* bolt(int i) const;

 protected:
  void Awake() override;

 private:
  struct Parts {
    engine::Ref<engine::GameObject> segment;
    engine::Ref<engine::SpriteRenderer> core;
    engine::Ref<engine::SpriteRenderer> halo;
  };
  engine::Routine Flicker();
  void HideAll();
  void Finish();

  std::array<Parts, kMaxSegments> parts_;
  int shown_ = 0;
  engine::RoutineId flicker_{};
  bool playing_ = false;
};

// Makes a hidden lightning holder in the scene (a root object); the caller keeps the reference.
LightContainerLamp* CreateLightContainerLamp(engine::Engine& engine);
