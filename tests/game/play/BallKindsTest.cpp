// Kinds that change the board: shells open into their replacement rows, lamps fill with fifteen balls
// of their colour and hand their power to the launcher.

#include <gtest/gtest.h>

#include "engine/canvas/Graphic.h"
#include "engine/effects/SpriteAnimator.h"
#include "engine/render/Renderer.h"
#include "game/play/Lamp.h"
#include "tests/game/play/PlayKit.h"

namespace {

using playtest::PlayBoard;

TEST_F(PlayBoard, ShellsOpenIntoTheirReplacementRows) {
  OpenReady(8);
  Load(ItemColor::RED);
  // Under the two shells: the landed ball opens both.
  engine::Ref<Ball> shot = board().Shoot(CellPos(0, 4) + engine::Vec2{0.1f, 0});
  ASSERT_TRUE(Settle());
  ASSERT_TRUE(shot);
  Square* landed = board().CellUnder(*shot);
  ASSERT_NE(landed, nullptr);
  EXPECT_EQ(landed->row, 1);
  EXPECT_EQ(landed->col, 4);
  Ball* blue = At(0, 4);
  ASSERT_NE(blue, nullptr);
  EXPECT_EQ(blue->itemKind()->itemType, ItemTypes::Simple);
  EXPECT_EQ(blue->itemKind()->color, ItemColor::BLUE);
  Ball* cracked = At(0, 5);
  ASSERT_NE(cracked, nullptr);
  EXPECT_EQ(cracked->itemKind()->itemType, ItemTypes::Breakable);
  EXPECT_EQ(cracked->itemKind()->sprite, "shell_1");
  EXPECT_EQ(mainscript::Score, 0);

  // The one-hit shell over a random ball opens into a colour of the level.
  Load(ItemColor::RED);
  board().Shoot(CellPos(0, 5));
  ASSERT_TRUE(Settle());
  Ball* opened = At(0, 5);
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(opened->itemKind()->itemType, ItemTypes::Simple);
  EXPECT_TRUE(IsBallColor(opened->itemKind()->color));
}

TEST_F(PlayBoard, ALampFillsAfterFifteenBallsOfItsColourAndGivesItsPower) {
  OpenReady(9);
  engine::GameObject* holder = board().engine().CreateObject("LampBlue");
  Lamp* lamp = holder->AddComponent<Lamp>();
  lamp->colorLamp = ItemColor::BLUE;
  lamp->powerup = Powerups::FIRE;
  // A red ball does not count.
  At(0, 10)->destroy(true);
  int destroyed = 0;
  for (int r = 0; r < 2 && destroyed < 15; ++r) {
    for (int c = 0; c < 10 && destroyed < 15; ++c) {
      EXPECT_FALSE(lamp->lit()) << destroyed;
      EXPECT_FALSE(lamp->OnClick());
      At(r, c)->destroy();
      ++destroyed;
    }
  }
  EXPECT_TRUE(lamp->lit());
  EXPECT_FLOAT_EQ(lamp->fill(), 1.0f);
  ASSERT_TRUE(lamp->OnClick());
  EXPECT_EQ(board().catapultBall()->PowerUp(), Powerups::FIRE);
  EXPECT_FLOAT_EQ(lamp->fill(), 0.0f);
  board().engine().Destroy(holder);
}

TEST_F(PlayBoard, TheLampsFillGrowsWithTheCountAndItGlowsWhenFull) {
  OpenReady(9);
  // The lamp pictures live in the interface atlas, which the board alone does not load.
  auto* renderer = board().engine().GetSystem<engine::Renderer>();
  if (!renderer->HasSprite("lamp_frame")) {
    ASSERT_TRUE(renderer->LoadAtlas((boardtest::ResourcesDir() / "art" / "ui.json").string()));
  }
  engine::GameObject* holder = board().engine().CreateObject("LampBlue");
  Lamp* lamp = holder->AddComponent<Lamp>();
  lamp->colorLamp = ItemColor::BLUE;
  lamp->powerup = Powerups::WATER;
  board().host().Step();
  engine::Image* fill = lamp->fillRect.get();
  ASSERT_NE(fill, nullptr);
  ASSERT_TRUE(lamp->light);
  ASSERT_NE(fill->sprite, nullptr);
  EXPECT_EQ(fill->sprite->name, "lamp_fill_blue");
  EXPECT_EQ(fill->type, engine::Image::Type::Filled);
  EXPECT_NE(holder->transform().Find("Frame"), nullptr);
  EXPECT_FLOAT_EQ(fill->fillAmount, 0.0f);
  EXPECT_FALSE(lamp->light->activeSelf());
  for (int destroyed = 1; destroyed <= Lamp::kBallsToFill; ++destroyed) {
    At(destroyed / 10, destroyed % 10)->destroy();
    EXPECT_FLOAT_EQ(fill->fillAmount, static_cast<float>(destroyed) / Lamp::kBallsToFill) << destroyed;
    EXPECT_EQ(lamp->light->activeSelf(), destroyed == Lamp::kBallsToFill) << destroyed;
    EXPECT_EQ(lamp->anim->isPlaying(Lamp::kFullClip), destroyed == Lamp::kBallsToFill) << destroyed;
  }
  // The full lamp pulses: its scale swings while the clip runs.
  board().host().RunFor(0.3f);
  EXPECT_GT(holder->transform().localScale().x, 1.02f);
  ASSERT_TRUE(lamp->OnClick());
  EXPECT_FLOAT_EQ(fill->fillAmount, 0.0f);
  EXPECT_FALSE(lamp->light->activeSelf());
  EXPECT_EQ(lamp->anim->currentClip(), Lamp::kStillClip);
  board().host().Step();
  EXPECT_FLOAT_EQ(holder->transform().localScale().x, 1.0f);
  board().engine().Destroy(holder);
}

}  // namespace
