/*
 * Fills a lamp as balls of its colour are destroyed and, once it is full, spends it on the ball
 * about to be launched. Destroyed balls arrive through a listener held between OnEnable and
 * OnDisable; OnBallDestroyed counts them and ShowFill brings fill, glow and clip in line with the
 * count. A tap ends in OnClick, which shows the bolt, starts the spark's flight, hands the power
 * to the session and empties the lamp. Bolt and spark live in the world while the lamp sits on the
 * canvas, so its position is converted through the main camera. Start builds the parts that have
 * not been linked.
 */
#include "game/play/Lamp.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "engine/canvas/Canvas.h"
#include "engine/canvas/Graphic.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/Selectable.h"
#include "engine/canvas/Template.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/effects/ParticleBurst.h"
#include "engine/effects/SpriteAnimator.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteRenderer.h"
#include "game/board/Ball.h"
#include "game/board/BoardSound.h"
#include "game/play/GameEvent.h"
#include "game/play/LightContainerLamp.h"
#include "game/play/mainscript.h"

namespace {

// The same length as the loop in FullClip; change both together or the glow and the pulse drift
// apart.
constexpr float kGlowPeriod = 0.9f;
constexpr float kTwoPi = 6.2831853f;
// Far enough above the lightning that the trail, drawn one step below the star, is above it too.
constexpr int kSparkOrder = LightContainerLamp::kSortingOrder + 10;

// The ball colours, for the lightning's halo.
engine::Color BaseColour(ItemColor colour) {
  switch (colour) {
    case ItemColor::BLUE: return engine::Color::Hex(0x2FA8FF);
    case ItemColor::GREEN: return engine::Color::Hex(0x35C94A);
    case ItemColor::RED: return engine::Color::Hex(0xFF3D6E);
    case ItemColor::VIOLET: return engine::Color::Hex(0xB04BD6);
    case ItemColor::YELLOW: return engine::Color::Hex(0xFFCC2E);
    case ItemColor::ORANGE: return engine::Color::Hex(0xFF7A1A);
    default: return engine::Color::Hex(0xFFCC2E);
  }
}

// The ball colours' light tints, for the spark and its trail.
engine::Color SparkColour(ItemColor colour) {
  switch (colour) {
    case ItemColor::BLUE: return engine::Color::Hex(0x9FD8FF);
    case ItemColor::GREEN: return engine::Color::Hex(0xA6EFA0);
    case ItemColor::RED: return engine::Color::Hex(0xFFA3B8);
    case ItemColor::VIOLET: return engine::Color::Hex(0xE2B3F2);
    case ItemColor::YELLOW: return engine::Color::Hex(0xFFF0A6);
    case ItemColor::ORANGE: return engine::Color::Hex(0xFFC08A);
    default: return engine::Color::White();
  }
}

// A child image stretched over the lamp's rectangle.
engine::Image* AddPart(engine::GameObject& lamp, const std::string& name, const std::string& sprite) {
  engine::GameObject* part = lamp.engine().CreateObject(name, &lamp);
  auto* image = part->AddComponent<engine::Image>();
  // Each part covers the whole lamp, so it is kept out of raycasts and leaves taps to the lamp
  // itself.
  image->raycastTarget = false;
  if (auto* renderer = lamp.engine().GetSystem<engine::Renderer>()) image->sprite = renderer->GetSprite(sprite);
  if (engine::RectTransform* rect = image->rectTransform()) {
    rect->anchorMin = {0, 0};
    rect->anchorMax = {1, 1};
    rect->sizeDelta = {0, 0};
  }
  return image;
}

// The full lamp breathes and rocks a little; the still clip puts it back.
std::shared_ptr<const engine::AnimationClip> FullClip() {
  static const std::shared_ptr<const engine::AnimationClip> clip = [] {
    engine::AnimationClip c;
    // The scale peaks once, at 0.45 s, while the angle swings to 4 and then to -4 degrees. First
    // and last keys agree, so the loop has no jump.
    c.scale = {{0, {1, 1, 1}}, {0.45f, {1.1f, 1.1f, 1}}, {0.9f, {1, 1, 1}}};
    c.rotation = {{0, 0}, {0.225f, 4}, {0.675f, -4}, {0.9f, 0}};
    c.loop = true;
    return engine::MakeClip(std::move(c));
  }();
  return clip;
}

std::shared_ptr<const engine::AnimationClip> StillClip() {
  static const std::shared_ptr<const engine::AnimationClip> clip = [] {
    engine::AnimationClip c;
    c.scale = {{0, {1, 1, 1}}};
    c.rotation = {{0, 0}};
    return engine::MakeClip(std::move(c));
  }();
  return clip;
}

engine::GameObject* MakeSpark(engine::Engine& e, ItemColor colour, engine::Vec3 at) {
  engine::GameObject* spark = e.CreateObject("LampSpark");
  spark->transform().SetPosition(at);
  spark->transform().SetLocalScale(1.6f);
  auto* picture = spark->AddComponent<engine::SpriteRenderer>();
  if (auto* renderer = e.GetSystem<engine::Renderer>()) picture->sprite = renderer->GetSprite("particle_star");
  picture->sortingOrder = kSparkOrder;
  auto* trail = spark->AddComponent<engine::ParticleBurst>();
  // No opening burst, only the steady emission: at 60 a second and 0.2 to 0.3 s of life, about 12
  // to 18 dots are alive at a time.
  trail->def.count = 0;
  trail->def.emissionRate = 60;
  trail->def.emissionDuration = -1;
  trail->def.lifetimeMin = 0.2f;
  trail->def.lifetimeMax = 0.3f;
  trail->def.speedMin = 0.2f;
  trail->def.speedMax = 0.8f;
  trail->def.startColor = SparkColour(colour);
  trail->def.endColor = SparkColour(colour).WithAlpha(0);
  trail->def.startSize = 0.14f;
  trail->def.endSize = 0.03f;
  trail->def.spriteName = "particle_dot";
  // The trail sits on the spark's own object, whose end is decided by Flight or OnDisable, not by
  // the particles.
  trail->def.destroyWhenDone = false;
  trail->sortingOrder = kSparkOrder - 1;
  return spark;
}

void BurstAt(engine::Engine& e, ItemColor colour, engine::Vec3 at) {
  // An object of its own, because Flight destroys the spark in the same step.
  engine::GameObject* holder = e.CreateObject("LampSparkBurst");
  holder->transform().SetPosition(at);
  auto* burst = holder->AddComponent<engine::ParticleBurst>();
  burst->def.count = 10;
  burst->def.spriteName = "particle_star";
  burst->def.startColor = engine::Color::White();
  burst->def.endColor = SparkColour(colour).WithAlpha(0);
  burst->def.startSize = 0.2f;
  burst->def.endSize = 0.06f;
  burst->sortingOrder = kSparkOrder;
}

engine::Vec3 ScreenToWorld(const engine::Engine& e, engine::Vec2 screen) {
  const auto* renderer = e.GetSystem<engine::Renderer>();
  const engine::Camera* camera = renderer ? renderer->mainCamera() : nullptr;
  // Without a main camera the answer is the world origin. Otherwise z is flattened to 0, the plane
  // in which StrikePath lays its points.
  if (!camera) return {};
  const engine::Vec3 world = camera->ScreenToWorldPoint(screen);
  return {world.x, world.y, 0};
}

}  // namespace

void Lamp::Awake() { fill_ = 0; }

void Lamp::Start() {
  if (colorLamp == ItemColor::NONE) engine::Log::Error("lamp's color not defined");
  BuildParts();
  BuildAnimator();
  // The id check keeps a button from getting a second handler. The handler holds a Ref, so a click
  // that comes after the lamp is gone does nothing.
  if (auto* button = GetComponent<engine::Button>(); button && clickListener_ == 0) {
    engine::Ref<Lamp> self = this;
    clickListener_ = button->onClick.AddListener([self] {
      if (Lamp* lamp = self.get()) lamp->OnClick();
    });
  }
  ShowFill();
}

void Lamp::BuildParts() {
  // Fill and Frame are made together: a lamp whose fillRect is already linked gets no frame here.
  // The sprite follows from the lower-cased colour name, so colorLamp must be set before Start; a
  // later change does not alter the picture.
  if (!fillRect) {
    std::string colour(ToString(colorLamp));
    // Taken as unsigned char because tolower is undefined for negative values.
    std::transform(colour.begin(), colour.end(), colour.begin(), [](unsigned char c) { return std::tolower(c); });
    engine::Image* fill = AddPart(gameObject(), "Fill", "lamp_fill_" + colour);
    fill->type = engine::Image::Type::Filled;
    fill->fillMethod = engine::Image::FillMethod::Vertical;
    fillRect = fill;
    AddPart(gameObject(), "Frame", "lamp_frame");
  }
  if (!light) light = &AddPart(gameObject(), "Light", "lamp_light")->gameObject();
}

void Lamp::BuildAnimator() {
  if (!anim) {
    engine::SpriteAnimator* animator = GetComponent<engine::SpriteAnimator>();
    anim = animator ? animator : gameObject().AddComponent<engine::SpriteAnimator>();
  }
  engine::SpriteAnimator* animator = anim.get();
  // Clips already present under these names are kept, so an animator can bring its own versions.
  if (!animator->HasClip(kFullClip)) animator->AddClip(std::string(kFullClip), FullClip());
  if (!animator->HasClip(kStillClip)) animator->AddClip(std::string(kStillClip), StillClip());
}

void Lamp::ShowFill() {
  if (engine::Image* fill = fillRect.get()) fill->fillAmount = fill_;
  if (engine::GameObject* glow = light.get()) glow->SetActive(lit());
  if (engine::SpriteAnimator* animator = anim.get()) {
    // This runs after every counted ball, so a clip is started only when it is not yet the one
    // wanted. The still clip is compared by name, since it does not loop and may already have
    // stopped playing.
    if (lit() && !animator->isPlaying(kFullClip)) {
      animator->Play(kFullClip);
    } else if (!lit() && animator->currentClip() != kStillClip) {
      animator->Play(kStillClip);
    }
  }
}

void Lamp::Update() {
  // Faint while its colour is off the board: the player sees at once which lamps can still fill.
  bool inPlay = true;
  // A lit lamp is never dimmed, since it can be used whatever the board holds. With no session or
  // an empty colour list there is nothing to judge by, and the lamp stays bright.
  if (mainscript::Instance && !mainscript::colorsDict.empty() && !lit()) {
    inPlay = std::any_of(mainscript::colorsDict.begin(), mainscript::colorsDict.end(),
                         [this](const auto& entry) { return entry.second == colorLamp; });
  }
  // The alpha is written only when the answer changes, or when the lamp has no CanvasGroup yet, as
  // on a first update.
  if (inPlay != inPlay_ || !GetComponent<engine::CanvasGroup>()) {
    inPlay_ = inPlay;
    engine::CanvasGroup* group = GetComponent<engine::CanvasGroup>();
    if (!group) group = gameObject().AddComponent<engine::CanvasGroup>();
    group->alpha = inPlay_ ? 1.0f : kAbsentAlpha;
  }
  // The glow of a full lamp swells and fades in time with the pulse.
  if (engine::GameObject* glow = light.get(); glow && lit()) {
    // The wave runs from -1 to 1, which gives an alpha of 0.6 to 1.0 and a scale of 0.92 to 1.08.
    // It follows engine time, not the moment of filling, so lit lamps glow in step.
    const float wave = std::sin(static_cast<float>(engine().time().time) * kTwoPi / kGlowPeriod);
    if (auto* image = glow->GetComponent<engine::Image>()) {
      image->color = engine::Color::White().WithAlpha(0.8f + 0.2f * wave);
    }
    glow->transform().SetLocalScale({1 + 0.08f * wave, 1 + 0.08f * wave, 1});
  }
}

void Lamp::OnEnable() {
  if (listener_ != 0) return;
  // The callback holds a bare this, so OnDisable has to remove it before the lamp goes. The id
  // check above keeps a repeated enable from counting each ball twice.
  listener_ = Ball::AddDestroyListener([this](ItemColor color) { OnBallDestroyed(color); });
}

void Lamp::OnDisable() {
  if (listener_ != 0) Ball::RemoveDestroyListener(listener_);
  listener_ = 0;
  // The flight stops with the lamp; its spark must not stay behind in the world.
  if (engine::GameObject* s = spark_.get()) engine().Destroy(s);
}

void Lamp::OnBallDestroyed(ItemColor color) {
  const GameState status = GameEvent::Status();
  if (color != colorLamp || filled_ >= kBallsToFill) return;
  // Balls destroyed in other statuses add nothing, for example those that fall while the status is
  // WinProccess.
  if (status != GameState::BlockedGame && status != GameState::Playing) return;
  // Counted in whole balls so fifteen additions of 1/15 land exactly on full.
  ++filled_;
  fill_ = static_cast<float>(filled_) / kBallsToFill;
  // Heard once per filling, because further balls return early when the count is full.
  if (filled_ == kBallsToFill) PlayBoardSound("powerup_fill");
  ShowFill();
}

engine::Vec3 Lamp::WorldPosition() const {
  const auto* rect = GetComponent<engine::RectTransform>();
  return rect ? ScreenToWorld(engine(), rect->ScreenRect().center()) : engine::Vec3{};
}

engine::Vec3 Lamp::WorldTop() const {
  const auto* rect = GetComponent<engine::RectTransform>();
  if (!rect) return {};
  // Corners 1 and 2 serve as the ends of the top edge. Their midpoint stays on that edge even when
  // the lamp is tilted.
  const std::array<engine::Vec2, 4> corners = rect->ScreenCorners();
  return ScreenToWorld(engine(), {(corners[1].x + corners[2].x) / 2, (corners[1].y + corners[2].y) / 2});
}

// Lamp top, a point straight above the target, then the target, so the last leg drops vertically.
// With the lamp top at y = -4 and the ball at y = -3, the middle point lies at -3 + kStrikeHeight.
// The bolt and the spark both use this path and so start out along the same line.
std::array<engine::Vec3, 3> Lamp::StrikePath(engine::Vec3 to) const {
  const engine::Vec3 from = WorldTop();
  const engine::Vec3 over{to.x, std::max(from.y, to.y) + kStrikeHeight, 0};
  return {from, over, engine::Vec3{to.x, to.y, 0}};
}

bool Lamp::OnClick() {
  mainscript* s = mainscript::Instance.get();
  // Stored before the checks, so a refused tap replaces ball and clickedLampColor too, while the
  // fill is kept.
  ball = s ? s->lauchingBall.get() : nullptr;
  clickedLampColor = colorLamp;
  Ball* target = ball.get();
  if (!target || !lit() || GameEvent::Status() != GameState::Playing || target->PowerUp() != Powerups::NONE ||
      target->colorBoost) {
    return false;
  }
  if (engine::GameObject* glow = light.get()) glow->SetActive(false);
  // Back at rest before the bolt leaves it, so the bolt starts on the lamp's still top.
  if (engine::SpriteAnimator* animator = anim.get()) animator->Play(kStillClip);
  PlayBoardSound(engine().random().Range(0, 2) == 0 ? "powerup_click_1" : "powerup_click_2");
  ShowLightning();
  StartRoutine(Flight(ball));
  // The session cannot be null here: the target comes only from a live session, and a null target
  // has already returned.
  s->SetPower(powerup);
  // Both values are reset together. If filled_ stayed at full, OnBallDestroyed would turn away
  // every later ball and the lamp could not fill again.
  fill_ = 0;
  filled_ = 0;
  ShowFill();
  return true;
}

void Lamp::ShowLightning() {
  // Made at the first strike and used again while it exists; only glow and path are set anew each
  // time.
  if (!lightningEffect) lightningEffect = CreateLightContainerLamp(engine());
  Ball* target = ball.get();
  if (LightContainerLamp* effect = lightningEffect.get(); effect && target) {
    effect->glow = BaseColour(colorLamp);
    const std::array<engine::Vec3, 3> path = StrikePath(target->transform().position());
    effect->Show({path[0], path[1], path[2]});
  }
}

engine::Routine Lamp::Flight(engine::Ref<Ball> target) {
  Ball* b = target.get();
  if (!b) co_return;
  std::array<engine::Vec3, 3> path = StrikePath(b->transform().position());
  // The member lets OnDisable find the spark. The local Ref ties this flight to its own spark,
  // even after a later tap has put another into spark_.
  spark_ = MakeSpark(engine(), colorLamp, path[0]);
  engine::Ref<engine::GameObject> spark = spark_;
  const ItemColor colour = colorLamp;
  engine::Engine& e = engine();
  const double begin = e.time().time;
  while (engine::GameObject* s = spark.get()) {
    // The end point follows the ball while it exists; if the ball goes, the spark flies on to its
    // last known place. The middle point stays where it was at the start.
    if (Ball* now = target.get()) path[2] = {now->transform().position().x, now->transform().position().y, 0};
    const float u = std::min(1.0f, static_cast<float>(e.time().time - begin) / kFlightSeconds);
    // Eased, at an even speed along the two legs of the path.
    const float k = u * u * (3 - 2 * u);
    const float first = engine::Vec2::Distance(path[0].xy(), path[1].xy());
    const float second = engine::Vec2::Distance(path[1].xy(), path[2].xy());
    // With legs of 3 and 1, u = 0.5 gives k = 0.5 and a distance of 2, two thirds along the first
    // leg. At u = 0.75, k is about 0.84 and the distance 3.375, so the spark is 0.375 along the
    // second.
    const float at = k * (first + second);
    // Remains the answer when the second leg has no length and the checks below avoid a division
    // by zero.
    engine::Vec3 p = path[2];
    if (at < first && first > 0) {
      p = engine::Vec3::Lerp(path[0], path[1], at / first);
    } else if (second > 0) {
      p = engine::Vec3::Lerp(path[1], path[2], std::min(1.0f, (at - first) / second));
    }
    s->transform().SetPosition(p);
    s->transform().SetLocalRotation(u * 360);
    // u is capped at 1, so even a very long frame ends exactly on the target.
    if (u >= 1) {
      BurstAt(e, colour, path[2]);
      e.Destroy(s);
      co_return;
    }
    co_await engine::NextFrame();
  }
}

void RegisterLampComponents(engine::TemplateRegistry& registry) {
  registry.RegisterComponent<Lamp>("GameUI.Lamp", [](Lamp& lamp, engine::TemplateProps& p) {
    if (p.Has("colorLamp")) {
      const std::optional<ItemColor> colour = ItemColorFromName(p.String("colorLamp"));
      // A name that is unknown or not a ball colour only gives a warning, and colorLamp keeps the
      // value it had.
      if (colour && IsBallColor(*colour)) {
        lamp.colorLamp = *colour;
      } else {
        p.Warn("property \"colorLamp\" must name a ball colour");
      }
    }
    if (p.Has("powerup")) {
      const std::optional<Powerups> power = PowerupsFromName(p.String("powerup"));
      if (power) {
        lamp.powerup = *power;
      } else {
        p.Warn("property \"powerup\" must name a power");
      }
    }
    p.Reference("fillRect", [&lamp](engine::GameObject& o) {
      auto* image = o.GetComponent<engine::Image>();
      lamp.fillRect = image;
      // An object without an Image is reported as unfit and leaves fillRect empty; BuildParts
      // makes its own fill when it finds none.
      return image != nullptr;
    });
    p.Reference("light", [&lamp](engine::GameObject& o) {
      lamp.light = &o;
      return true;
    });
  });
}
