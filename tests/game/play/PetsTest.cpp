// Pets: they idle in their balls; freed, the animal of their colour floats down beside the pots while
// the ball flies to the target icon, and a pet freed after the target is met does not count again.

#include <gtest/gtest.h>

#include "engine/effects/SpriteAnimator.h"
#include "engine/render/SpriteRenderer.h"
#include "game/board/BallPet.h"
#include "tests/game/play/PlayKit.h"

namespace {

using playtest::PlayBoard;

// Level 11, row 0: blue pet . . . red red . . . . red pet.

TEST_F(PlayBoard, PetsIdleInTheirBallsAndPlainBallsDoNot) {
  OpenReady(11);
  auto* petAnimator = At(0, 0)->GetComponent<engine::SpriteAnimator>();
  ASSERT_NE(petAnimator, nullptr);
  EXPECT_EQ(petAnimator->currentClip(), "animal_idle");
  EXPECT_EQ(At(0, 4)->GetComponent<engine::SpriteAnimator>(), nullptr);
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
