// Pets: they idle in their balls and their bubbles glint now and then; freed, the animal of their
// colour floats down beside the pots over its shadow while the ball flies to the target icon, and a pet
// freed after the target is met does not count again.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>

#include "engine/effects/SpriteAnimator.h"
#include "engine/render/SpriteRenderer.h"
#include "game/board/BallPet.h"
#include "tests/game/play/PlayKit.h"

namespace {

using playtest::PlayBoard;

// Level 11, row 0: blue pet . . . red red . . . . red pet.

TEST_F(PlayBoard, PetsIdleInTheirBallsAndPlainBallsDoNot) {
  OpenReady(11);
  auto* petAnimator = At(0, 0)->gameObject().GetComponentInChildren<engine::SpriteAnimator>();
  ASSERT_NE(petAnimator, nullptr);
  EXPECT_EQ(petAnimator->currentClip(), "animal_idle");
  EXPECT_EQ(At(0, 4)->gameObject().GetComponentInChildren<engine::SpriteAnimator>(), nullptr);
}

// The aim line and the flight decide where a shot rests from the target ball's box; a pet that turned
// with its wobble would move that box between the aim and the touch. Only the picture turns.
TEST_F(PlayBoard, APetsWobbleTurnsItsPictureNeverItsBallOrCollider) {
  OpenReady(11);
  Ball* pet = At(0, 0);
  ASSERT_NE(pet, nullptr);
  engine::SpriteAnimator* wobble = nullptr;
  for (auto* animator : pet->gameObject().GetComponentsInChildren<engine::SpriteAnimator>(true)) {
    if (animator->HasClip("animal_idle")) wobble = animator;
  }
  ASSERT_NE(wobble, nullptr);
  EXPECT_EQ(wobble->gameObject().GetComponent<engine::SpriteRenderer>(), pet->sprite()) << "it turns the picture";
  const engine::Rect still = pet->boxCollider()->bounds();
  EXPECT_NEAR(still.w, Ball::kBoardBox, 1e-4f);
  creatorBall* builder = board().builder();
  // A shot from below and to the right that grazes the pet's lower right corner.
  const engine::Vec2 centre = pet->transform().position().xy();
  const engine::Vec2 from = centre + engine::Vec2{1.2f, -3};
  const engine::Vec2 dir = (centre + engine::Vec2{0.5f, -0.1f} - from).Normalized();
  const std::optional<engine::Vec2> touch = builder->ContactPoint(*pet, from, dir, 5);
  ASSERT_TRUE(touch.has_value());
  Square* landing = builder->LandingSquare(*pet, *touch);

  wobble->Play("animal_idle");
  float turned = 0;
  for (int frame = 0; frame < 40; ++frame) {
    board().host().Step();
    SCOPED_TRACE(frame);
    turned = std::max(turned, std::abs(wobble->transform().localRotation()));
    EXPECT_EQ(pet->transform().rotation(), 0.0f);
    const engine::Rect now = pet->boxCollider()->bounds();
    EXPECT_NEAR(now.x, still.x, 1e-5f);
    EXPECT_NEAR(now.y, still.y, 1e-5f);
    EXPECT_NEAR(now.w, still.w, 1e-5f);
    EXPECT_NEAR(now.h, still.h, 1e-5f);
    const std::optional<engine::Vec2> again = builder->ContactPoint(*pet, from, dir, 5);
    ASSERT_TRUE(again.has_value());
    EXPECT_NEAR(again->x, touch->x, 1e-5f);
    EXPECT_NEAR(again->y, touch->y, 1e-5f);
    EXPECT_EQ(builder->LandingSquare(*pet, *again), landing);
  }
  // The wobble still shows.
  EXPECT_GT(turned, 4.0f);
}

TEST_F(PlayBoard, APetsBubbleGlintsAfterEachWaitOfUpToNineteenSeconds) {
  OpenReady(11);
  Ball* pet = At(0, 0);
  ASSERT_EQ(pet->prefabList.size(), 1u);
  engine::GameObject* bubble = pet->prefabList[0].get();
  ASSERT_NE(bubble, nullptr);
  EXPECT_EQ(bubble->name(), kPetBubbleTemplate);
  auto* idle = bubble->GetComponent<cub_in_bubble>();
  ASSERT_NE(idle, nullptr);
  // The glint is drawn over the pet, invisible between two idles.
  auto* glint = bubble->GetComponentInChildren<engine::SpriteRenderer>();
  ASSERT_NE(glint, nullptr);
  ASSERT_NE(glint->sprite, nullptr);
  EXPECT_EQ(glint->sprite->name, "particle_star");
  EXPECT_GT(glint->sortingOrder, pet->sprite()->sortingOrder);
  EXPECT_EQ(glint->color.a, 0.0f);
  EXPECT_EQ(At(0, 4)->prefabList.size(), 0u);

  // Game time runs fast here: three waits of up to 19 s each.
  engine::Time& time = board().engine().time();
  struct NormalSpeedAfter {
    engine::Time& time;
    ~NormalSpeedAfter() { time.timeScale = 1; }
  } normalSpeedAfter{time};
  time.timeScale = 40;
  const double begin = time.time;
  for (int n = 1; n <= 3; ++n) {
    const int wait = idle->currentWait();
    EXPECT_GE(wait, 0);
    EXPECT_LT(wait, cub_in_bubble::kWaitsBelow);
    const double from = time.time;
    // The first glint is watched at normal speed.
    if (n == 1) {
      time.timeScale = 1;
      if (wait >= 1) {
        time.timeScale = 40;
        ASSERT_TRUE(board().host().RunUntil([&] { return time.time >= from + wait - 1; }, 25));
        time.timeScale = 1;
      }
    }
    ASSERT_TRUE(board().host().RunUntil([idle, n] { return idle->idles() == n; }, 25));
    EXPECT_LE(time.time - from, wait + 0.5) << n;
    auto* animator = glint->GetComponent<engine::SpriteAnimator>();
    EXPECT_EQ(animator->currentClip(), cub_in_bubble::kIdleState);
    if (n == 1) {
      board().host().RunFor(0.15f);
      EXPECT_GT(glint->color.a, 0.5f);
      const std::filesystem::path dir(FIZZ_SCREEN_DIR);
      std::filesystem::create_directories(dir);
      ASSERT_TRUE(board().host().Screenshot((dir / "pet_bubble_glint.png").string()));
      time.timeScale = 40;
    }
  }
  EXPECT_LT(time.time - begin, 3 * cub_in_bubble::kWaitsBelow);
}

TEST_F(PlayBoard, AFreedAnimalHasItsShadowOnTheGroundUnderIt) {
  OpenReady(11);
  At(0, 0)->destroy();
  engine::GameObject* cat = board().engine().Find("animal_cat");
  ASSERT_NE(cat, nullptr);
  Cub* cub = cat->GetComponent<Cub>();
  board().host().Step(10);
  engine::GameObject* shadow = cub->shadow();
  ASSERT_NE(shadow, nullptr);
  auto* picture = shadow->GetComponent<engine::SpriteRenderer>();
  ASSERT_NE(picture, nullptr);
  ASSERT_NE(picture->sprite, nullptr);
  EXPECT_EQ(picture->sprite->name, "particle_dot");
  EXPECT_LT(picture->sortingOrder, cat->GetComponent<engine::SpriteRenderer>()->sortingOrder);
  EXPECT_EQ(picture->color.r + picture->color.g + picture->color.b, 0.0f);
  // A flat ellipse, on the ground where the parachute comes down, under the animal.
  const auto places = CubFallPositions(board().camera().orthographicSize);
  EXPECT_GT(shadow->transform().localScale().x, 2 * shadow->transform().localScale().y);
  EXPECT_NEAR(shadow->transform().position().x, cat->transform().position().x, 1e-4f);
  EXPECT_NEAR(shadow->transform().position().y, places[0].y - Cub::kFeetBelow, 1e-4f);
  EXPECT_GT(cat->transform().position().y, shadow->transform().position().y + 0.5f);
  const float farAlpha = picture->color.a;
  const float farWidth = shadow->transform().localScale().x;
  EXPECT_GT(farAlpha, 0.0f);
  board().host().Step(30);
  const std::filesystem::path dir(FIZZ_SCREEN_DIR);
  std::filesystem::create_directories(dir);
  ASSERT_TRUE(board().host().Screenshot((dir / "freed_animal_shadow.png").string()));

  ASSERT_TRUE(board().host().RunUntil([cub] { return cub->landed(); }, Cub::kFallSeconds + Cub::kWalkSeconds + 1));
  // The landed animal breathes; its shadow stays at its feet, within the squash.
  EXPECT_NEAR(shadow->transform().position().x, places[1].x, 1e-4f);
  EXPECT_NEAR(shadow->transform().position().y, places[1].y - Cub::kFeetBelow, 0.02f);
  EXPECT_GT(picture->color.a, farAlpha);
  EXPECT_GT(shadow->transform().localScale().x, farWidth);
  board().host().RunFor(0.5f);
  EXPECT_TRUE(shadow->activeInHierarchy());
  EXPECT_NEAR(shadow->transform().position().y, places[1].y - Cub::kFeetBelow, 0.02f);
}

TEST_F(PlayBoard, AFreedPetLetsTheAnimalOfItsColourOutAndItLands) {
  OpenReady(11);
  engine::Ref<Ball> blue = At(0, 0);
  engine::Ref<Ball> red = At(0, 10);
  blue->destroy();
  red->destroy();
  engine::GameObject* cat = board().engine().Find("animal_cat");
  engine::GameObject* bunny = board().engine().Find("animal_bunny");
  ASSERT_NE(cat, nullptr);
  ASSERT_NE(bunny, nullptr);
  Cub* cub = cat->GetComponent<Cub>();
  ASSERT_NE(cub, nullptr);
  EXPECT_EQ(cub->colour, ItemColor::BLUE);
  const auto* picture = cat->GetComponent<engine::SpriteRenderer>();
  ASSERT_NE(picture, nullptr);
  ASSERT_NE(picture->sprite, nullptr);
  EXPECT_EQ(picture->sprite->name, "animal_cat");
  EXPECT_FALSE(cub->landed());
  ASSERT_TRUE(board().host().RunUntil([cub] { return cub->landed(); }, Cub::kFallSeconds + Cub::kWalkSeconds + 1));
  // The balls themselves reached the target icon and are gone.
  EXPECT_FALSE(blue);
  EXPECT_FALSE(red);
  const engine::Vec2 rest = CubFallPositions(board().camera().orthographicSize)[1];
  EXPECT_NEAR(cat->transform().position().x, rest.x, 1e-4f);
  EXPECT_NEAR(cat->transform().position().y, rest.y, 1e-4f);
  auto* idle = cat->GetComponent<engine::SpriteAnimator>();
  ASSERT_NE(idle, nullptr);
  EXPECT_TRUE(idle->isPlaying("idle"));
}

struct FallCase {
  float size;
  engine::Vec2 first;
  engine::Vec2 second;
};

class CubFall : public ::testing::TestWithParam<FallCase> {};

TEST_P(CubFall, PlacesFollowTheCameraSize) {
  const auto places = CubFallPositions(GetParam().size);
  EXPECT_FLOAT_EQ(places[0].x, GetParam().first.x);
  EXPECT_FLOAT_EQ(places[0].y, GetParam().first.y);
  EXPECT_FLOAT_EQ(places[1].x, GetParam().second.x);
  EXPECT_FLOAT_EQ(places[1].y, GetParam().second.y);
}

INSTANTIATE_TEST_SUITE_P(Sizes, CubFall,
                         ::testing::Values(FallCase{5.99f, {0.9f, -2.1f}, {3.08f, -2.7f}},
                                           FallCase{6.0f, {0.9f, -3.5f}, {3.08f, -2.7f}},
                                           FallCase{7.99f, {0.9f, -3.5f}, {3.08f, -2.7f}},
                                           FallCase{8.0f, {0.9f, -4.2f}, {3.08f, -4.8f}}));

TEST_F(PlayBoard, APetFreedAfterTheTargetIsCompleteDoesNotCountAgain) {
  OpenReady(11);
  ASSERT_EQ(LevelData::GetTotalTargetCount(), 2);
  ASSERT_EQ(LevelData::GetTargetCount(), 0);
  // The target counts as met only with a star.
  board().session().SetStarCount(1);
  At(0, 0)->destroy();
  EXPECT_EQ(LevelData::GetTargetCount(), 1);
  At(0, 10)->destroy();
  EXPECT_EQ(LevelData::GetTargetCount(), 2);
  EXPECT_TRUE(LevelData::CheckTargetComplete());
  // One more target freed once the target is met.
  Ball* late = At(0, 4);
  late->isTarget = true;
  late->destroy();
  EXPECT_EQ(LevelData::GetTargetCount(), 2);
  EXPECT_EQ(mainscript::Score, 0);
}

}  // namespace
