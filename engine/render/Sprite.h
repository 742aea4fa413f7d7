#pragma once
// Textures and sprites. A Sprite is a rectangle of a texture with a pivot and a pixels-per-unit
// scale; sprites are shared assets (std::shared_ptr), not game objects.

#include <array>
#include <memory>
#include <string>

#include "engine/core/Math.h"

namespace engine {

// A picture on the drawing back end. Created by the Renderer; freed with the last reference.
class Texture {
 public:
  Texture(void* native, int width, int height) : native_(native), width_(width), height_(height) {}
  ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }
  void* native() const { return native_; }

 private:
  void* native_;
  int width_;
  int height_;
};

struct Sprite {
  std::string name;
  std::shared_ptr<Texture> texture;
  // Pixel rectangle in the texture, origin at the texture's top-left.
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  // Normalised pivot, from the bottom-left.
  Vec2 pivot{0.5f, 0.5f};
  float pixelsPerUnit = 100;
  // Nine-slice border in pixels: left, bottom, right, top.
  std::array<float, 4> border{0, 0, 0, 0};

  Vec2 worldSize() const { return {w / pixelsPerUnit, h / pixelsPerUnit}; }
  bool sliced() const { return border[0] > 0 || border[1] > 0 || border[2] > 0 || border[3] > 0; }
};

}  // namespace engine
