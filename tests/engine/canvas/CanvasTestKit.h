#pragma once
// Shared set-up of the canvas tests: a headless host (540 x 960) with a UISystem, a camera, a root
// canvas scaled from 1080 x 1920 (half a pixel per unit), sprites made at run time, and pointer
// helpers that aim at an element's real screen rectangle.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/canvas/Canvas.h"
#include "engine/canvas/Graphic.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/Selectable.h"
#include "engine/canvas/UISystem.h"
#include "engine/render/Camera.h"
#include "engine/testing/TestHost.h"

namespace engine::testkit {

// A sprite drawn at run time: a rounded rectangle with a border and an optional darker bottom edge,
// sliced so that its corners keep their shape.
inline std::shared_ptr<Sprite> RoundedSprite(Renderer& r, int w, int h, float radius, Color fill, Color border = Color::Clear(),
                                             float borderWidth = 0, float bottomEdge = 0) {
  std::vector<std::uint8_t> px(static_cast<std::size_t>(w * h * 4));
  Color edge = fill * Color{0.78f, 0.78f, 0.78f, 1};
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      float qx = std::fabs(static_cast<float>(x) + 0.5f - w / 2.0f) - (w / 2.0f - radius);
      float qy = std::fabs(static_cast<float>(y) + 0.5f - h / 2.0f) - (h / 2.0f - radius);
      float outside = std::sqrt(std::max(qx, 0.0f) * std::max(qx, 0.0f) + std::max(qy, 0.0f) * std::max(qy, 0.0f));
      float d = outside + std::min(std::max(qx, qy), 0.0f) - radius;
      float coverage = std::clamp(0.5f - d, 0.0f, 1.0f);
      Color c = static_cast<float>(y) >= static_cast<float>(h) - bottomEdge ? edge : fill;
      if (borderWidth > 0 && d > -borderWidth) c = border;
      std::size_t i = static_cast<std::size_t>((y * w + x) * 4);
      px[i] = static_cast<std::uint8_t>(c.r * 255);
      px[i + 1] = static_cast<std::uint8_t>(c.g * 255);
      px[i + 2] = static_cast<std::uint8_t>(c.b * 255);
      px[i + 3] = static_cast<std::uint8_t>(c.a * coverage * 255);
    }
  }
  auto s = std::make_shared<Sprite>();
  s->texture = r.CreateTexture(w, h, px.data());
  s->w = w;
  s->h = h;
  float b = radius + borderWidth;
  s->border = {b, b + bottomEdge, b, b};
  return s;
}

struct UIHost {
  TestHost host;
  UISystem* ui = nullptr;
  GameObject* canvas = nullptr;

  explicit UIHost(TestHostDef def = {}) : host(def) {
    ui = &host.engine().AddSystem<UISystem>();
    // Pixels are read from frames drawn on purpose (RenderFrame, Screenshot).
    host.renderer().SetRenderMode(RenderMode::OnDemand);
    GameObject* cam = host.engine().CreateObject("Main Camera");
    cam->SetTag("MainCamera");
    cam->AddComponent<Camera>()->backgroundColor = Color::Hex(0x7FD3FF);
    canvas = NewCanvas("Canvas", 0);
  }

  Engine& engine() { return host.engine(); }

  GameObject* NewCanvas(const std::string& name, int order) {
    GameObject* c = CreateUIObject(engine(), name, nullptr);
    c->AddComponent<Canvas>()->sortingOrder = order;
    c->AddComponent<CanvasScaler>();
    return c;
  }

  // An element with anchors at its parent's centre, placed by its centre.
  GameObject* Box(const std::string& name, GameObject* parent, Vec2 pos, Vec2 size) {
    GameObject* o = CreateUIObject(engine(), name, parent);
    auto* rt = o->GetComponent<RectTransform>();
    rt->sizeDelta = size;
    rt->SetAnchoredPosition(pos);
    return o;
  }

  Button* ButtonAt(const std::string& name, GameObject* parent, Vec2 pos, Vec2 size, int* clicks) {
    GameObject* o = Box(name, parent, pos, size);
    o->AddComponent<Image>();
    auto* b = o->AddComponent<Button>();
    if (clicks) b->onClick.AddListener([clicks] { ++*clicks; });
    return b;
  }

  static Vec2 Center(GameObject* o) { return o->GetComponent<RectTransform>()->ScreenRect().center(); }

  void Tap(Vec2 screen) {
    host.Tap(screen);
    host.Step(2);
  }
  void Tap(GameObject* o) { Tap(Center(o)); }

  // Press at from, move in steps (one frame each) to to, release there.
  void Drag(Vec2 from, Vec2 to, int steps) {
    host.PointerDown(from);
    host.Step();
    for (int i = 1; i <= steps; ++i) {
      host.PointerMove(Vec2::Lerp(from, to, static_cast<float>(i) / static_cast<float>(steps)));
      host.Step();
    }
    host.PointerUp(to);
    host.Step();
  }
};

}  // namespace engine::testkit
