#include "game/play/Lamp.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "engine/canvas/Graphic.h"
#include "engine/canvas/RectTransform.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/Renderer.h"
#include "game/board/Ball.h"
#include "game/board/BoardSound.h"
#include "game/play/GameEvent.h"
#include "game/play/mainscript.h"

namespace {

// A child image stretched over the lamp's rectangle.
engine::Image* AddPart(engine::GameObject& lamp, const std::string& name, const std::string& sprite) {
  engine::GameObject* part = lamp.engine().CreateObject(name, &lamp);
  auto* image = part->AddComponent<engine::Image>();
  image->raycastTarget = false;
  if (auto* renderer = lamp.engine().GetSystem<engine::Renderer>()) image->sprite = renderer->GetSprite(sprite);
  if (engine::RectTransform* rect = image->rectTransform()) {
    rect->anchorMin = {0, 0};
    rect->anchorMax = {1, 1};
    rect->sizeDelta = {0, 0};
  }
  return image;
}

}  // namespace

void Lamp::Awake() { fill_ = 0; }

void Lamp::Start() {
  if (colorLamp == ItemColor::NONE) engine::Log::Error("lamp's color not defined");
  BuildParts();
  ShowFill();
}

void Lamp::BuildParts() {
  if (!fillRect) {
    std::string colour(ToString(colorLamp));
    std::transform(colour.begin(), colour.end(), colour.begin(), [](unsigned char c) { return std::tolower(c); });
    engine::Image* fill = AddPart(gameObject(), "Fill", "lamp_fill_" + colour);
    fill->type = engine::Image::Type::Filled;
    fill->fillMethod = engine::Image::FillMethod::Vertical;
    fillRect = fill;
    AddPart(gameObject(), "Frame", "lamp_frame");
  }
  if (!light) light = &AddPart(gameObject(), "Light", "lamp_light")->gameObject();
}

void Lamp::ShowFill() {
  if (engine::Image* fill = fillRect.get()) fill->fillAmount = fill_;
  if (engine::GameObject* glow = light.get()) glow->SetActive(lit());
}

void Lamp::OnEnable() {
  if (listener_ != 0) return;
  listener_ = Ball::AddDestroyListener([this](ItemColor color) { OnBallDestroyed(color); });
}

void Lamp::OnDisable() {
  if (listener_ != 0) Ball::RemoveDestroyListener(listener_);
  listener_ = 0;
}

void Lamp::OnBallDestroyed(ItemColor color) {
  const GameState status = GameEvent::Status();
  if (color != colorLamp || filled_ >= kBallsToFill) return;
  if (status != GameState::BlockedGame && status != GameState::Playing) return;
  // Counted in whole balls so fifteen additions of 1/15 land exactly on full.
  ++filled_;
  fill_ = static_cast<float>(filled_) / kBallsToFill;
  if (filled_ == kBallsToFill) PlayBoardSound("powerup_fill");
  ShowFill();
}

bool Lamp::OnClick() {
  mainscript* s = mainscript::Instance.get();
  Ball* ball = s ? s->lauchingBall.get() : nullptr;
  if (!ball || !lit() || GameEvent::Status() != GameState::Playing || ball->PowerUp() != Powerups::NONE ||
      ball->colorBoost) {
    return false;
  }
  PlayBoardSound(engine().random().Range(0, 2) == 0 ? "powerup_click_1" : "powerup_click_2");
  s->SetPower(powerup);
  fill_ = 0;
  filled_ = 0;
  ShowFill();
  return true;
}
