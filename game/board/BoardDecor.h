#pragma once
// World drawables for the board's frame: a nine-slice sprite stretched to a size (the wall rails) and
// a sprite repeated sideways (the ceiling rope).

#include <memory>

#include "engine/core/Math.h"
#include "engine/render/SpriteRenderer.h"

// A nine-slice sprite drawn at a world size, centred on its object (the corners keep their size).
class SlicedSprite : public engine::Drawable {
 public:
  std::shared_ptr<engine::Sprite> sprite;
  engine::Vec2 size{1, 1};
  engine::Color color = engine::Color::White();

  void DrawWorld(engine::Renderer& renderer) override;
};

// A sprite repeated along x over a width, at the sprite's own height, starting at the object's left.
// The object's position is the left end of the strip at the sprite's pivot height.
class TiledSprite : public engine::Drawable {
 public:
  std::shared_ptr<engine::Sprite> sprite;
  float width = 1;
  engine::Color color = engine::Color::White();

  void DrawWorld(engine::Renderer& renderer) override;
};
