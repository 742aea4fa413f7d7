/*
 * Lightning drawn from a fixed pool of stretched sprites that is built once and reused for every
 * effect. Awake makes the segments hidden, so it has to run before Show, which places as many as
 * its points need and starts Flicker. Flicker redraws widths and brightness until the time is up,
 * then Finish hides the pool and raises OnFinished. They share shown_, which limits the segments
 * that flicker, and playing_, which lets each effect finish only once.
 */
#include "game/play/LightContainerLamp.h"

#include <cmath>
#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteRenderer.h"

namespace {

// The fade takes the last part of kSeconds: with 0.45 s in all it starts at 0.30 s.
constexpr float kFadeSeconds = 0.15f;
constexpr float kFlipSeconds = 0.05f;
constexpr float kHaloWidth = 2.4f;

// The bolt's flicker draws from its own stream so it never changes the colours the game deals.
engine::Random& FlickerRandom() {
  static engine::Random random(0x1a3b);
  return random;
}

}  // namespace

LightContainerLamp* CreateLightContainerLamp(engine::Engine& engine) {
  engine::GameObject* holder = engine.CreateObject("LightContainerLamp");
  return holder->AddComponent<LightContainerLamp>();
}

// Without a renderer the sprite stays null but the objects are still made, so Show can place them
// either way.
void LightContainerLamp::Awake() {
  auto* renderer = engine().GetSystem<engine::Renderer>();
  std::shared_ptr<engine::Sprite> sprite = renderer ? renderer->GetSprite("lightning") : nullptr;
  for (int i = 0; i < kMaxSegments; ++i) {
    Parts& p = parts_[static_cast<std::size_t>(i)];
    engine::GameObject* segment = engine().CreateObject("Segment" + std::to_string(i), &gameObject());
    p.segment = segment;
    // The halo first, so the core draws over it.
    for (bool core : {false, true}) {
      engine::GameObject* part = engine().CreateObject(core ? "Bolt" : "Halo", segment);
      auto* picture = part->AddComponent<engine::SpriteRenderer>();
      picture->sprite = sprite;
      picture->sortingOrder = kSortingOrder + (core ? 1 : 0);
      (core ? p.core : p.halo) = picture;
    }
    segment->SetActive(false);
  }
}

engine::GameObject* LightContainerLamp::segment(int i) const {
  return i >= 0 && i < kMaxSegments ? parts_[static_cast<std::size_t>(i)].segment.get() : nullptr;
}

engine::SpriteRenderer* LightContainerLamp::bolt(int i) const {
  return i >= 0 && i < kMaxSegments ? parts_[static_cast<std::size_t>(i)].core.get() : nullptr;
}

void LightContainerLamp::Show(std::initializer_list<engine::Vec3> points) {
  // Stopping the old routine here keeps it from reaching Finish, so an effect that is cut short
  // raises no OnFinished.
  if (flicker_) StopRoutine(flicker_);
  flicker_ = {};
  HideAll();
  shown_ = 0;
  const engine::Vec3* previous = nullptr;
  for (const engine::Vec3& point : points) {
    if (shown_ >= kMaxSegments) break;
    if (previous) {
      const float dx = point.x - previous->x;
      const float dy = point.y - previous->y;
      const float length = std::sqrt(dx * dx + dy * dy);
      // Points this close give no direction and almost no length, so they use up no segment.
      if (length > 1e-4f) {
        Parts& p = parts_[static_cast<std::size_t>(shown_)];
        engine::SpriteRenderer* core = p.core.get();
        const float spriteLength = core && core->sprite ? core->sprite->worldSize().y : 1.0f;
        // The bolt stands on its foot along +y: turn +y towards the next point, stretch it there.
        engine::Transform& tr = p.segment->transform();
        tr.SetPosition({previous->x, previous->y, 0});
        // atan2 measures from +x while the sprite points along +y, hence the 90 less: a target
        // straight above gives 90 - 90 = 0, one to the right 0 - 90 = -90.
        tr.SetLocalRotation(std::atan2(dy, dx) * engine::kRadToDeg - 90);
        // Only y is stretched: a gap of 3 units with a sprite 1.5 units high gives a scale of 2.
        tr.SetLocalScale({1, length / spriteLength, 1});
        p.segment->SetActive(true);
        ++shown_;
      }
    }
    previous = &point;
  }
  // Set before the empty case, because Finish returns without raising OnFinished when playing_ is
  // false.
  playing_ = true;
  if (shown_ == 0) {
    Finish();
    return;
  }
  flicker_ = StartRoutine(Flicker());
}

// Holds itself through a Ref and reads it again after every frame, so the loop ends if the
// component is gone.
engine::Routine LightContainerLamp::Flicker() {
  engine::Ref<LightContainerLamp> self = this;
  const double begin = engine().time().time;
  float nextFlip = 0;
  while (LightContainerLamp* l = self.get()) {
    const float t = static_cast<float>(l->engine().time().time - begin);
    if (t >= kSeconds) {
      // Cleared before Finish, so an OnFinished handler that calls Show does not try to stop the
      // routine it is running in.
      l->flicker_ = {};
      l->Finish();
      co_return;
    }
    if (t >= nextFlip) {
      // A new crackle: the halo swaps sides, widths and brightness jump.
      nextFlip = t + kFlipSeconds;
      // At t = 0.375 the fade is 0.075 / 0.15 = 0.5. It is applied only at a crackle, so the light
      // drops in steps.
      const float fade = t > kSeconds - kFadeSeconds ? (kSeconds - t) / kFadeSeconds : 1.0f;
      engine::Random& random = FlickerRandom();
      for (int i = 0; i < l->shown_; ++i) {
        Parts& p = l->parts_[static_cast<std::size_t>(i)];
        if (engine::SpriteRenderer* core = p.core.get()) {
          core->transform().SetLocalScale({random.Range(1.2f, 1.7f), 1, 1});
          core->color = engine::Color::Hex(0xFFFBE0).WithAlpha(fade * random.Range(0.8f, 1.0f));
          core->flipX = random.Range(0, 2) == 0;
        }
        if (engine::SpriteRenderer* halo = p.halo.get()) {
          halo->transform().SetLocalScale({kHaloWidth * random.Range(0.85f, 1.15f), 1, 1});
          halo->color = l->glow.WithAlpha(fade * random.Range(0.55f, 0.85f));
          halo->flipX = !halo->flipX;
        }
      }
    }
    co_await engine::NextFrame();
  }
}

void LightContainerLamp::HideAll() {
  for (Parts& p : parts_) {
    if (engine::GameObject* s = p.segment.get()) s->SetActive(false);
  }
}

void LightContainerLamp::Finish() {
  HideAll();
  if (!playing_) return;
  // Cleared before the event, so a handler may start a new effect without this call then marking
  // it as ended.
  playing_ = false;
  OnFinished.Invoke();
}
