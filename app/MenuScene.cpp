#include "app/MenuScene.h"

#include <vector>

#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteRenderer.h"
#include "game/client/Boot.h"

namespace app {
namespace {

using engine::Color;

// A vertical sky gradient made at run time, so the title needs no art file.
std::shared_ptr<engine::Sprite> SkySprite(engine::Renderer& renderer) {
  constexpr int kW = 4;
  constexpr int kH = 256;
  std::vector<std::uint8_t> pixels(kW * kH * 4);
  Color top = Color::Hex(0x7FD3FF);
  Color bottom = Color::Hex(0xD8F3FF);
  for (int y = 0; y < kH; ++y) {
    Color c = Color::Lerp(top, bottom, static_cast<float>(y) / (kH - 1));
    for (int x = 0; x < kW; ++x) {
      std::uint8_t* p = &pixels[(y * kW + x) * 4];
      p[0] = static_cast<std::uint8_t>(c.r * 255);
      p[1] = static_cast<std::uint8_t>(c.g * 255);
      p[2] = static_cast<std::uint8_t>(c.b * 255);
      p[3] = 255;
    }
  }
  auto sprite = std::make_shared<engine::Sprite>();
  sprite->name = "sky";
  sprite->texture = renderer.CreateTexture(kW, kH, pixels.data());
  sprite->w = kW;
  sprite->h = kH;
  sprite->pixelsPerUnit = kH / 10.0f;
  return sprite;
}

engine::WorldText* AddText(engine::Engine& engine, const char* name, const char* text, engine::Vec3 at, float size,
                           Color color, Color outline) {
  engine::GameObject* obj = engine.CreateObject(name);
  obj->transform().SetPosition(at);
  auto* t = obj->AddComponent<engine::WorldText>();
  t->text = text;
  t->worldSize = size;
  t->sortingOrder = 10;
  t->style.align = engine::TextAlign::Center;
  t->style.color = color;
  t->style.bold = true;
  t->style.outline = 3;
  t->style.outlineColor = outline;
  return t;
}

}  // namespace

void BuildMenuScene(engine::Engine& engine) {
  engine::GameObject* cam = engine.CreateObject("Main Camera");
  cam->SetTag("MainCamera");
  cam->transform().SetPosition({0, 0, -10});
  auto* camera = cam->AddComponent<engine::Camera>();
  camera->orthographicSize = 5;
  camera->backgroundColor = Color::Hex(0x7FD3FF);

  if (auto* renderer = engine.GetSystem<engine::Renderer>()) {
    engine::GameObject* sky = engine.CreateObject("Sky");
    auto* sr = sky->AddComponent<engine::SpriteRenderer>();
    sr->sprite = SkySprite(*renderer);
    sr->sortingOrder = -100;
    // Wide enough for any window shape.
    sky->transform().SetLocalScale({200, 1.05f, 1});
  }

  // The client's boot sequence runs from the title scene (language, text tables, client, modules).
  GameClient::AddBoot(engine);

  AddText(engine, "Title", "FizzBlast", {0, 1.6f, 0}, 1.1f, Color::White(), Color::Hex(0x1465B8));
  AddText(engine, "Subtitle", "泡泡萌宠大救援", {0, 0.5f, 0}, 0.6f, Color::Hex(0xFFCC2E), Color::Hex(0xB8470A));
  AddText(engine, "Subtitle2", "泡泡萌寵大救援 · Bubble Pet Rescue", {0, -0.3f, 0}, 0.32f, Color::Hex(0x7A4A1E),
          Color::Hex(0xFFF6E8));
}

}  // namespace app
