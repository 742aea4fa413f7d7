#pragma once
// World drawables: sprites and text placed in the world, drawn through the main camera.
//
// Order: by sorting layer (in the order the Renderer declares them), then order in layer, then
// distance from the camera (larger z is farther, drawn first); later-drawn is on top.

#include <cstddef>
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/render/Sprite.h"

namespace engine {

class Renderer;

enum class TextAlign { Left, Center, Right };
enum class TextVAlign { Top, Middle, Bottom };

struct TextStyle {
  float size = 32;  // pixels
  Color color = Color::White();
  TextAlign align = TextAlign::Left;
  TextVAlign valign = TextVAlign::Top;
  bool wrap = false;
  bool bold = false;
  float outline = 0;  // pixels
  Color outlineColor = Color::Black();
  float lineSpacing = 1;
};

// Base of everything the Renderer draws in the world.
class Drawable : public Component {
 public:
  std::string sortingLayer = "Default";
  int sortingOrder = 0;

  virtual void DrawWorld(Renderer& renderer) = 0;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class Renderer;
  static constexpr std::size_t kNoSlot = static_cast<std::size_t>(-1);
  // Its place in the Renderer's list while registered, so enabling and disabling cost O(1).
  std::size_t renderSlot_ = kNoSlot;
};

class SpriteRenderer : public Drawable {
 public:
  std::shared_ptr<Sprite> sprite;
  Color color = Color::White();
  bool flipX = false;
  bool flipY = false;

  void DrawWorld(Renderer& renderer) override;
  // World-space bounds of the drawn sprite (axis-aligned, ignoring rotation).
  Rect bounds() const;
};

// Text in the world, e.g. floating scores; size is in world units of line height.
class WorldText : public Drawable {
 public:
  std::string text;
  float worldSize = 0.5f;
  TextStyle style;

  void DrawWorld(Renderer& renderer) override;
};

}  // namespace engine
