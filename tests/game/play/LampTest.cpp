// The colour lamps on the real in-level display over a real board: they fill from balls popped by
// shots, a full one pulses, and a tap on it through the interface gives the catapult ball its power
// with the lightning running from the lamp to the catapult. Pictures go to the build's screens/play.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine/canvas/Canvas.h"
#include "engine/canvas/Graphic.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/Template.h"
#include "engine/canvas/UISystem.h"
#include "engine/effects/SpriteAnimator.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteRenderer.h"
#include "game/play/BoostVariables.h"
#include "game/play/Lamp.h"
#include "game/play/LightContainerLamp.h"
#include "tests/game/play/PlayKit.h"

namespace {

std::filesystem::path ScreenDir() {
  std::filesystem::path dir(FIZZ_SCREEN_DIR);
  std::filesystem::create_directories(dir);
  return dir;
}

bool Overlap(const engine::Rect& a, const engine::Rect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// A square of half-size r around a world point, in screen pixels.
engine::Rect ScreenBox(boardtest::GameBoard& board, engine::Vec3 world, float r) {
  const engine::Vec2 lo = board.Screen({world.x - r, world.y - r});
  const engine::Vec2 hi = board.Screen({world.x + r, world.y + r});
  return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

// The board with the game's in-level display over it (the display's own behaviour is not part of the
// play library; its lamps are).
class LampScreen : public playtest::PlayBoard {
 protected:
  void SetUp() override {
    PlayBoard::SetUp();
    engine::Renderer& renderer = board().host().renderer();
    auto frame = renderer.HasSprite("lamp_frame") ? renderer.GetSprite("lamp_frame") : nullptr;
    if (!frame || !frame->texture) {
      ASSERT_TRUE(renderer.LoadAtlas((boardtest::ResourcesDir() / "art" / "ui.json").string()));
    }
  }
  void TearDown() override {
    if (engine::GameObject* root = canvas_.get()) board().engine().Destroy(root);
    board().host().Step();
    PlayBoard::TearDown();
  }

  // Opens the level (a fixture, or a shipped one) and lays the display over it.
  void OpenScreen(int level, bool shipped = false) {
    if (shipped) {
      ASSERT_TRUE(board().Open(level));
      ASSERT_TRUE(board().Ready());
    } else {
      OpenReady(level);
    }
    engine::Engine& e = board().engine();
    auto* ui = e.GetSystem<engine::UISystem>();
    ASSERT_NE(ui, nullptr);
    ui->templates().SetResourceRoot((boardtest::SourceDir() / "assets").string());
    RegisterLampComponents(ui->templates());
    engine::GameObject* root = engine::CreateUIObject(e, "UI", nullptr);
    root->AddComponent<engine::Canvas>();
    auto* scaler = root->AddComponent<engine::CanvasScaler>();
    scaler->referenceResolution = {1080, 1920};
    scaler->screenMatchMode = engine::CanvasScaler::ScreenMatchMode::Expand;
    canvas_ = root;
    engine::TemplateDef def;
    def.parent = root;
    def.strictBehaviours = false;
    screen_ = ui->templates().Load(e, "ui/Menu/GameBoard", def);
    ASSERT_NE(screen_.get(), nullptr);
    // The display's behaviour keeps the praise banner hidden until a praise.
    if (engine::GameObject* banner = screen_->FindChild("Effect")) banner->SetActive(false);
    board().host().Step();
    ui->UpdateLayout();
  }

  std::vector<Lamp*> Lamps() { return screen_->GetComponentsInChildren<Lamp>(); }
  Lamp* LampOf(ItemColor colour) {
    for (Lamp* lamp : Lamps()) {
      if (lamp->colorLamp == colour) return lamp;
    }
    ADD_FAILURE() << "no lamp of " << ToString(colour);
    return nullptr;
  }
  engine::Rect RectOf(engine::GameObject& o) { return o.GetComponent<engine::RectTransform>()->ScreenRect(); }
  // A tap through the interface on the lamp's centre.
  void Tap(Lamp& lamp) {
    board().host().Tap(RectOf(lamp.gameObject()).center());
    board().host().Step(3);
  }
  // Destroys n board balls of the colour directly (a status the lamps count in).
  void DestroyBalls(ItemColor colour, int n) {
    for (int r = 0; r < 10 && n > 0; ++r) {
      for (int c = 0; c < 11 && n > 0; ++c) {
        Ball* b = At(r, c);
        if (b && !b->Destroyed() && b->itemKind()->itemType == ItemTypes::Simple && b->itemKind()->color == colour) {
          b->destroy();
          --n;
        }
      }
    }
    ASSERT_EQ(n, 0);
    ASSERT_TRUE(board().host().RunUntil(
        [this] { return GameEvent::Status() == GameState::Playing && board().session().destroyingBalls.empty(); }, 3))
        << static_cast<int>(GameEvent::Status());
  }

  engine::Ref<engine::GameObject> canvas_;
  engine::Ref<engine::GameObject> screen_;
};

// Level 9, rows 0 and 1: ten blue balls each, a red pet and a red ball on the right.

TEST_F(LampScreen, TheDisplayShowsOneLampPerBallColourBelowTheBoardAndClearOfTheLauncher) {
  OpenScreen(9);
  std::set<ItemColor> colours;
  const engine::Rect top = RectOf(*screen_->FindChild("Top"));
  std::vector<engine::Rect> keepClear{top};
  for (const char* boost : {"Boosts/BoostExtra", "Boosts/BoostRainbow", "Boosts/BoostAim"}) {
    keepClear.push_back(RectOf(*screen_->FindChild(boost)));
  }
  // The launcher's three slots and the swap arrows, as wide as a ball, and the pots.
  for (const char* slot : {"boxCatapult", "boxSecond", "boxFirst", "Change"}) {
    keepClear.push_back(ScreenBox(board(), board().engine().Find(slot)->transform().position(), 0.4f));
  }
  for (const char* pot : {"Pot0", "Pot1", "Pot2", "Pot3", "Pot4"}) {
    keepClear.push_back(ScreenBox(board(), board().engine().Find(pot)->transform().position(), 0.5f));
  }
  // Nothing of the board reaches below the game-over line (less a ball's radius).
  const float boardBottom = board().Screen({0, board().session().gameOverBorder - 0.31f}).y;
  for (Lamp* lamp : Lamps()) {
    colours.insert(lamp->colorLamp);
    EXPECT_NE(lamp->powerup, Powerups::NONE) << ToString(lamp->colorLamp);
    const engine::Rect r = RectOf(lamp->gameObject());
    EXPECT_GE(r.x, 0);
    EXPECT_LE(r.x + r.w, 540);
    EXPECT_LE(r.y + r.h, boardBottom) << ToString(lamp->colorLamp);
    for (const engine::Rect& clear : keepClear) EXPECT_FALSE(Overlap(r, clear)) << ToString(lamp->colorLamp);
    EXPECT_FLOAT_EQ(lamp->fill(), 0.0f);
    ASSERT_TRUE(lamp->light);
    EXPECT_FALSE(lamp->light->activeSelf());
  }
  EXPECT_EQ(colours, (std::set<ItemColor>{ItemColor::BLUE, ItemColor::GREEN, ItemColor::RED, ItemColor::VIOLET,
                                          ItemColor::YELLOW, ItemColor::ORANGE}));
  // Colours that are not on this board are drawn faint.
  EXPECT_TRUE(LampOf(ItemColor::BLUE)->colourInPlay());
  EXPECT_TRUE(LampOf(ItemColor::RED)->colourInPlay());
  EXPECT_FALSE(LampOf(ItemColor::GREEN)->colourInPlay());
  EXPECT_FLOAT_EQ(LampOf(ItemColor::GREEN)->GetComponent<engine::CanvasGroup>()->alpha, Lamp::kAbsentAlpha);
}

TEST_F(LampScreen, ALampFilledByRealShotsGivesItsPowerAndTheLightningOnATap) {
  OpenScreen(9);
  Lamp* blue = LampOf(ItemColor::BLUE);
  Lamp* red = LampOf(ItemColor::RED);
  ASSERT_NE(blue, nullptr);
  ASSERT_NE(red, nullptr);
  int blueDestroyed = 0;
  const int listener = Ball::AddDestroyListener([&blueDestroyed](ItemColor c) {
    const GameState st = GameEvent::Status();
    if (c == ItemColor::BLUE && (st == GameState::Playing || st == GameState::BlockedGame)) ++blueDestroyed;
  });
  Load(ItemColor::BLUE);
  ShootAt(2, 4);
  ASSERT_TRUE(Settle());
  Ball::RemoveDestroyListener(listener);
  ASSERT_GE(blueDestroyed, Lamp::kBallsToFill);
  EXPECT_TRUE(blue->lit());
  EXPECT_FLOAT_EQ(blue->fill(), 1.0f);
  EXPECT_FLOAT_EQ(blue->fillRect->fillAmount, 1.0f);
  EXPECT_TRUE(blue->light->activeSelf());
  EXPECT_TRUE(blue->anim->isPlaying(Lamp::kFullClip));
  EXPECT_FLOAT_EQ(red->fill(), 0.0f);
  EXPECT_FALSE(red->anim->isPlaying(Lamp::kFullClip));

  Ball* catapult = board().catapultBall();
  ASSERT_NE(catapult, nullptr);
  ASSERT_EQ(catapult->PowerUp(), Powerups::NONE);
  Tap(*blue);
  EXPECT_EQ(catapult->PowerUp(), Powerups::WATER);
  EXPECT_FALSE(catapult->launched) << "the tap on the lamp must not shoot";
  EXPECT_EQ(blue->ball.get(), catapult);
  EXPECT_EQ(blue->clickedLampColor, ItemColor::BLUE);
  EXPECT_FLOAT_EQ(blue->fill(), 0.0f);
  EXPECT_FLOAT_EQ(blue->fillRect->fillAmount, 0.0f);
  EXPECT_FALSE(blue->light->activeSelf());
  EXPECT_FALSE(blue->anim->isPlaying(Lamp::kFullClip));
  EXPECT_NE(board().engine().Find("LampSpark"), nullptr);

  // The bolt runs from the lamp's top, over the lamps beside it, down onto the catapult ball.
  LightContainerLamp* lightning = blue->lightningEffect.get();
  ASSERT_NE(lightning, nullptr);
  EXPECT_TRUE(lightning->playing());
  ASSERT_EQ(lightning->segmentCount(), 2);
  engine::Vec2 end = blue->WorldTop().xy();
  for (int i = 0; i < lightning->segmentCount(); ++i) {
    const engine::Transform& seg = lightning->segment(i)->transform();
    ASSERT_TRUE(lightning->bolt(i)->gameObject().activeInHierarchy());
    EXPECT_NEAR(seg.position().x, end.x, 1e-3f) << i;
    EXPECT_NEAR(seg.position().y, end.y, 1e-3f) << i;
    const float reach = seg.localScale().y * lightning->bolt(i)->sprite->worldSize().y;
    const engine::Vec2 start = seg.position().xy();
    end = start + engine::Rotate({0, reach}, seg.localRotation());
    for (float t = 0.05f; t < 1; t += 0.05f) {
      const engine::Vec2 screen = board().Screen(engine::Vec2::Lerp(start, end, t));
      for (Lamp* other : Lamps()) {
        if (other != blue) {
          EXPECT_FALSE(RectOf(other->gameObject()).Contains(screen)) << ToString(other->colorLamp);
        }
      }
    }
  }
  EXPECT_NEAR(end.x, catapult->transform().position().x, 1e-2f);
  EXPECT_NEAR(end.y, catapult->transform().position().y, 1e-2f);

  int finished = 0;
  lightning->OnFinished.AddListener([&finished] { ++finished; });
  ASSERT_TRUE(board().host().RunUntil([&finished] { return finished > 0; }, LightContainerLamp::kSeconds + 0.5f));
  EXPECT_FALSE(lightning->playing());
  EXPECT_FALSE(lightning->segment(0)->activeInHierarchy());
  EXPECT_FALSE(lightning->segment(1)->activeInHierarchy());
  board().host().RunFor(0.2f);
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(board().engine().Find("LampSpark"), nullptr);
  EXPECT_EQ(board().catapultBall()->PowerUp(), Powerups::WATER);
}

struct RefusedCase {
  const char* name;
  int filled;        // blue balls destroyed before the tap
  GameState status;  // the status at the tap
  Powerups power;    // the catapult ball's power
  bool rainbow;      // the catapult ball is the colour-boost ball
};

class RefusedTap : public LampScreen, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedTap, ChangesNothing) {
  const RefusedCase& c = GetParam();
  OpenScreen(9);
  Lamp* blue = LampOf(ItemColor::BLUE);
  ASSERT_NE(blue, nullptr);
  DestroyBalls(ItemColor::BLUE, c.filled);
  const float fill = blue->fill();
  Ball* catapult = board().catapultBall();
  ASSERT_NE(catapult, nullptr);
  if (c.power != Powerups::NONE) LoadPower(c.power);
  if (c.rainbow) catapult->SetBoost(BoostType::ColorBallBoost);
  GameEvent::SetStatus(c.status);
  Tap(*blue);
  GameEvent::SetStatus(GameState::Playing);
  EXPECT_EQ(catapult->PowerUp(), c.power);
  EXPECT_FALSE(catapult->launched);
  EXPECT_FLOAT_EQ(blue->fill(), fill);
  EXPECT_EQ(blue->light->activeSelf(), blue->lit());
  EXPECT_TRUE(!blue->lightningEffect || !blue->lightningEffect->playing());
  EXPECT_EQ(board().engine().Find("LampSpark"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Lamp, RefusedTap,
    ::testing::Values(RefusedCase{"NotFull", Lamp::kBallsToFill - 1, GameState::Playing, Powerups::NONE, false},
                      RefusedCase{"Resolving", Lamp::kBallsToFill, GameState::BlockedGame, Powerups::NONE, false},
                      RefusedCase{"Paused", Lamp::kBallsToFill, GameState::WaitForPopup, Powerups::NONE, false},
                      RefusedCase{"BallWithPower", Lamp::kBallsToFill, GameState::Playing, Powerups::TRIPLE, false},
                      RefusedCase{"RainbowBall", Lamp::kBallsToFill, GameState::Playing, Powerups::NONE, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LampScreen, PicturesOfTheLampsAndOfTheLightning) {
  // A shipped level: its inner blue cluster pops under one shot, the red lamp is filled by hand.
  OpenScreen(2, true);
  Load(ItemColor::BLUE);
  ShootAt(6, 5);
  ASSERT_TRUE(Settle());
  Lamp* blue = LampOf(ItemColor::BLUE);
  Lamp* red = LampOf(ItemColor::RED);
  ASSERT_GT(blue->fill(), 0.0f);
  ASSERT_LT(blue->fill(), 1.0f);
  DestroyBalls(ItemColor::RED, Lamp::kBallsToFill - static_cast<int>(std::lround(red->fill() * Lamp::kBallsToFill)));
  ASSERT_TRUE(red->lit());
  board().host().RunFor(0.3f);
  ASSERT_TRUE(board().host().Screenshot((ScreenDir() / "lamps.png").string()));

  Tap(*red);
  ASSERT_EQ(board().catapultBall()->PowerUp(), Powerups::FIRE);
  board().host().RunFor(LightContainerLamp::kSeconds / 3);
  ASSERT_TRUE(red->lightningEffect->playing());
  ASSERT_TRUE(board().host().Screenshot((ScreenDir() / "lamp_lightning.png").string()));
}

}  // namespace
