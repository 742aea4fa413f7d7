#pragma once
// Textures and sprites. A Sprite is a rectangle of a texture with a pivot and a pixels-per-unit
// scale; sprites are shared assets (std::shared_ptr), not game objects.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Math.h"

namespace engine {

// A picture on the drawing back end. Created by the Renderer; freed with the last reference.
class Texture {
 public:
  Texture(void* native, int width, int height) : native_(native), width_(width), height_(height), serial_(NextSerial()) {}
  // A picture of a known size that is made on its first use (decoding every atlas at start-up is
  // most of the start time); make returns nullptr, after logging why, when it cannot.
  Texture(std::function<void*()> make, int width, int height)
      : native_(nullptr), make_(std::move(make)), width_(width), height_(height), serial_(NextSerial()) {}
  ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }
  // The back end's picture, made now if it was deferred; nullptr when it could not be made.
  void* native() const {
    if (make_) {
      native_ = make_();
      make_ = nullptr;
    }
    return native_;
  }
  // False while a deferred picture has not been made yet.
  bool ready() const { return !make_; }
  // Unique for the program's life (an address can be reused by a later texture), so a frame's
  // drawing can be compared with the last one's.
  std::uint64_t serial() const { return serial_; }

 private:
  static std::uint64_t NextSerial() {
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
  }

  mutable void* native_;
  mutable std::function<void*()> make_;
  int width_;
  int height_;
  std::uint64_t serial_;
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
