/*
 * Builds a scene with a camera and one component that lays the renderer's sprites out in a grid,
 * each with its name below. The component keeps an overlay on the renderer while it is enabled.
 * The overlay callback works out the layout afresh on each call from the current names and picture
 * size, so no grid state is kept between frames.
 */
#include "app/ArtSheetScene.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"

namespace app {
namespace {

class ArtSheet : public engine::Component {
 protected:
  void OnEnable() override {
    auto* renderer = engine().GetSystem<engine::Renderer>();
    if (!renderer) return;
    // The callback holds this, so OnDisable has to take the overlay off by the id kept here.
    overlay_ = renderer->AddOverlay(0, [this](engine::Renderer& r) { Draw(r); });
  }
  void OnDisable() override {
    if (auto* renderer = engine().GetSystem<engine::Renderer>()) renderer->RemoveOverlay(overlay_);
  }

 private:
  void Draw(engine::Renderer& r) {
    std::vector<std::string> names = r.SpriteNames();
    std::erase_if(names, [](const std::string& n) { return n.rfind("bg_", 0) == 0; });
    if (names.empty()) return;
    float w = static_cast<float>(r.width());
    float h = static_cast<float>(r.height());
    // Columns follow the picture's shape: 40 names at 540x960 give sqrt(22.5) = 4.7, so 5 columns,
    // 8 rows and a cell of min(108, 120) = 108.
    int cols = std::max(1, static_cast<int>(std::ceil(std::sqrt(names.size() * w / h))));
    int rows = static_cast<int>((names.size() + cols - 1) / cols);
    float cell = std::min(w / cols, h / rows);
    engine::TextStyle label;
    label.size = std::max(8.0f, cell * 0.11f);
    label.color = engine::Color::Hex(0x7A4A1E);
    label.align = engine::TextAlign::Center;
    for (std::size_t i = 0; i < names.size(); ++i) {
      auto sprite = r.GetSprite(names[i]);
      if (!sprite) continue;
      float x = static_cast<float>(i % cols) * cell;
      float y = static_cast<float>(i / cols) * cell;
      float box = cell * 0.72f;
      // The smaller ratio fits the whole sprite without stretching it; the box ends at 0.76 of the
      // cell, above the name at 0.8.
      float scale = std::min(box / sprite->w, box / sprite->h);
      float sw = sprite->w * scale;
      float sh = sprite->h * scale;
      r.DrawSprite(*sprite, {x + (cell - sw) / 2, y + (box - sh) / 2 + cell * 0.04f, sw, sh}, engine::Color::White());
      r.DrawText(names[i], {x, y + cell * 0.8f, cell, cell * 0.2f}, label);
    }
  }
  int overlay_ = 0;
};

}  // namespace

void BuildArtSheetScene(engine::Engine& engine) {
  engine::GameObject* cam = engine.CreateObject("Main Camera");
  cam->SetTag("MainCamera");
  cam->AddComponent<engine::Camera>()->backgroundColor = engine::Color::Hex(0xFFF6E8);
  engine.CreateObject("ArtSheet")->AddComponent<ArtSheet>();
}

}  // namespace app
