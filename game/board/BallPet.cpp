// Pets: the idle loop of a pet in its ball and its bubble, the freed animal, its parachute fall and
// its shadow.

#include "game/board/BallPet.h"

#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/effects/SpriteAnimator.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteRenderer.h"
#include "game/board/Ball.h"
#include "game/board/BoardSound.h"

namespace {

constexpr int kIdleWaitsBelow = 30;  // whole seconds 0 to 29 between two idle moves
constexpr float kFallTiltDegrees = 8;
constexpr int kAnimalOrder = 120;  // over the board's balls and their decorations
// The shadow: the soft dot squashed into an ellipse about as wide as the animal.
constexpr float kShadowWidth = 3.6f;
constexpr float kShadowHeight = 1.1f;
constexpr float kShadowAlpha = 0.32f;
// The glint of a pet's bubble sits on the bubble's upper left, where the light falls.
constexpr engine::Vec3 kGlintAt{-0.13f, 0.15f, 0};

// A wobble rather than a bob, played on the pet's picture (Ball::kPictureChild): the ball and its
// collider stay where and as the grid put them.
std::shared_ptr<const engine::AnimationClip> IdleClip() {
  static const std::shared_ptr<const engine::AnimationClip> clip = [] {
    engine::AnimationClip c;
    c.rotation = {{0, 0}, {0.15f, 6}, {0.45f, -6}, {0.6f, 0}};
    return engine::MakeClip(std::move(c));
  }();
  return clip;
}

// The landed animal breathes: a small squash, looped.
std::shared_ptr<const engine::AnimationClip> LandedIdleClip() {
  static const std::shared_ptr<const engine::AnimationClip> clip = [] {
    engine::AnimationClip c;
    c.scale = {{0, {1, 1, 1}}, {0.5f, {1.06f, 0.94f, 1}}, {1.0f, {1, 1, 1}}};
    c.loop = true;
    return engine::MakeClip(std::move(c));
  }();
  return clip;
}

// A glint that flashes over the bubble: it grows, turns and fades out again.
std::shared_ptr<const engine::AnimationClip> GlintClip() {
  static const std::shared_ptr<const engine::AnimationClip> clip = [] {
    engine::AnimationClip c;
    c.alpha = {{0, 0}, {0.2f, 0.95f}, {0.7f, 0}};
    c.scale = {{0, {0.4f, 0.4f, 1}}, {0.25f, {1.1f, 1.1f, 1}}, {0.7f, {0.5f, 0.5f, 1}}};
    c.rotation = {{0, 0}, {0.7f, 90}};
    return engine::MakeClip(std::move(c));
  }();
  return clip;
}

engine::GameObject* BuildPetBubble(engine::Engine& e) {
  engine::GameObject* bubble = e.CreateObject(std::string(kPetBubbleTemplate));
  engine::GameObject* glint = e.CreateObject("Glint", bubble);
  glint->transform().SetLocalPosition(kGlintAt);
  auto* picture = glint->AddComponent<engine::SpriteRenderer>();
  if (auto* renderer = e.GetSystem<engine::Renderer>()) picture->sprite = renderer->GetSprite("particle_star");
  picture->color = engine::Color::White().WithAlpha(0);
  glint->AddComponent<engine::SpriteAnimator>()->AddClip(std::string(cub_in_bubble::kIdleState), GlintClip());
  bubble->AddComponent<cub_in_bubble>();
  return bubble;
}

// Decoration draws from its own stream, so idle timings never change the colours the game deals.
engine::Random& PetRandom() {
  static engine::Random random(0x9e7);
  return random;
}

}  // namespace

std::string_view AnimalSprite(ItemColor colour) {
  switch (colour) {
    case ItemColor::BLUE: return "animal_cat";
    case ItemColor::GREEN: return "animal_frog";
    case ItemColor::RED: return "animal_bunny";
    case ItemColor::VIOLET: return "animal_bear";
    case ItemColor::YELLOW: return "animal_dog";
    case ItemColor::ORANGE: return "animal_chick";
    default: return {};
  }
}

std::array<engine::Vec2, 2> CubFallPositions(float orthographicSize) {
  if (orthographicSize < 6) return {engine::Vec2{0.9f, -2.1f}, engine::Vec2{3.08f, -2.7f}};
  if (orthographicSize < 8) return {engine::Vec2{0.9f, -3.5f}, engine::Vec2{3.08f, -2.7f}};
  return {engine::Vec2{0.9f, -4.2f}, engine::Vec2{3.08f, -4.8f}};
}

void RegisterPetTemplates(engine::Engine& engine) {
  if (!engine.HasTemplate(kPetBubbleTemplate)) engine.RegisterTemplate(std::string(kPetBubbleTemplate), BuildPetBubble);
}

void cub_in_bubble::Start() { StartRoutine(Loop()); }

engine::Routine cub_in_bubble::Loop() {
  engine::Ref<cub_in_bubble> self = this;
  while (cub_in_bubble* bubble = self.get()) {
    bubble->wait_ = PetRandom().Range(0, kWaitsBelow);
    co_await engine::Seconds(static_cast<float>(bubble->wait_));
    bubble = self.get();
    if (!bubble) co_return;
    if (auto* animator = bubble->gameObject().GetComponentInChildren<engine::SpriteAnimator>()) {
      animator->Play(kIdleState);
    }
    ++bubble->idles_;
  }
}

void Cub::MakeShadow() {
  engine::GameObject* shadow = engine().CreateObject("Shadow", &gameObject());
  auto* picture = shadow->AddComponent<engine::SpriteRenderer>();
  if (auto* renderer = engine().GetSystem<engine::Renderer>()) picture->sprite = renderer->GetSprite("particle_dot");
  picture->color = engine::Color::Black().WithAlpha(kShadowAlpha);
  picture->sortingOrder = kAnimalOrder - 1;
  shadow_ = shadow;
}

void Cub::PlaceShadow(float groundY, float near) {
  engine::GameObject* shadow = shadow_.get();
  if (!shadow) return;
  const engine::Vec3 at = transform().position();
  shadow->transform().SetPosition({at.x, groundY - kFeetBelow, at.z});
  // Kept flat on the ground while the animal sways under its parachute.
  shadow->transform().SetLocalRotation(-transform().localRotation());
  const float size = 0.5f + 0.5f * near;
  shadow->transform().SetLocalScale({kShadowWidth * size, kShadowHeight * size, 1});
  if (auto* picture = shadow->GetComponent<engine::SpriteRenderer>()) {
    picture->color = engine::Color::Black().WithAlpha(kShadowAlpha * (0.35f + 0.65f * near));
  }
}

void Cub::Start() {
  MakeShadow();
  PlayBoardSound("character");
  PlayBoardSound("baby_1");
  float size = 5;
  if (auto* renderer = engine().GetSystem<engine::Renderer>(); renderer && renderer->mainCamera()) {
    size = renderer->mainCamera()->orthographicSize;
  }
  const std::array<engine::Vec2, 2> places = CubFallPositions(size);
  StartRoutine(Fall(places[0], places[1]));
}

engine::Routine Cub::Fall(engine::Vec2 first, engine::Vec2 second) {
  engine::Ref<Cub> self = this;
  const engine::Vec3 start = transform().position();
  const double begin = engine().time().time;
  // Down under the parachute, swaying, then a short walk to the side.
  while (Cub* cub = self.get()) {
    const float t = static_cast<float>(cub->engine().time().time - begin);
    engine::Transform& tr = cub->transform();
    if (t < kFallSeconds) {
      const float u = t / kFallSeconds;
      tr.SetPosition({start.x + (first.x - start.x) * u, start.y + (first.y - start.y) * u, start.z});
      tr.SetLocalRotation(kFallTiltDegrees * std::sin(u * 6.2832f * 2));
      cub->PlaceShadow(first.y, u);
    } else if (t < kFallSeconds + kWalkSeconds) {
      const float u = (t - kFallSeconds) / kWalkSeconds;
      tr.SetPosition({first.x + (second.x - first.x) * u, first.y + (second.y - first.y) * u, start.z});
      tr.SetLocalRotation(0);
      cub->PlaceShadow(tr.position().y, 1);
    } else {
      tr.SetPosition({second.x, second.y, start.z});
      tr.SetLocalRotation(0);
      cub->PlaceShadow(second.y, 1);
      cub->Landing();
      co_return;
    }
    co_await engine::NextFrame();
  }
}

void Cub::Landing() {
  landed_ = true;
  engine::SpriteAnimator* animator = GetComponent<engine::SpriteAnimator>();
  if (!animator) animator = gameObject().AddComponent<engine::SpriteAnimator>();
  if (!animator->HasClip("idle")) animator->AddClip("idle", LandedIdleClip());
  animator->Play("idle");
}

engine::GameObject* SpawnFreedAnimal(engine::Engine& engine, ItemColor colour, engine::Vec3 at) {
  const std::string_view sprite = AnimalSprite(colour);
  if (sprite.empty()) return nullptr;
  engine::GameObject* object = engine.CreateObject(std::string(sprite));
  object->transform().SetPosition(at);
  auto* picture = object->AddComponent<engine::SpriteRenderer>();
  if (auto* renderer = engine.GetSystem<engine::Renderer>()) picture->sprite = renderer->GetSprite(sprite);
  picture->sortingOrder = kAnimalOrder;
  Cub* cub = object->AddComponent<Cub>();
  cub->colour = colour;
  return object;
}

engine::Routine Ball::PetIdle() {
  // The pet's row names the bubble; it is there before the row's decoration is added.
  RegisterPetTemplates(engine());
  engine::Ref<Ball> self = this;
  while (Ball* b = self.get()) {
    if (!b->itemKind() || b->itemKind()->itemType != ItemTypes::Cub || b->Destroyed()) {
      b->petIdle_ = {};
      co_return;
    }
    engine::GameObject& picture = b->pictureObject();
    engine::SpriteAnimator* animator = picture.GetComponent<engine::SpriteAnimator>();
    if (!animator) animator = picture.AddComponent<engine::SpriteAnimator>();
    if (!animator->HasClip("animal_idle")) animator->AddClip("animal_idle", IdleClip());
    animator->Play("animal_idle");
    co_await engine::Seconds(static_cast<float>(PetRandom().Range(0, kIdleWaitsBelow)));
  }
}
