/*
 * Draws the frame's sprites by converting world sizes to pixels with the renderer's current scale.
 */
#include "game/board/BoardDecor.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Renderer.h"

void SlicedSprite::DrawWorld(engine::Renderer& renderer) {
  if (!sprite || color.a <= 0) return;
  const engine::Vec3 scale = transform().lossyScale();
  const float ppu = renderer.pixelsPerWorldUnit();
  // The absolute value keeps the width positive when the object is mirrored by a negative scale.
  const float w = std::abs(size.x * scale.x) * ppu;
  const float h = std::abs(size.y * scale.y) * ppu;
  const engine::Vec2 at = renderer.WorldToPixel(transform().position());
  // The source art is drawn for board scale; keep its border at that scale on screen.
  const float borderScale = ppu / sprite->pixelsPerUnit;
  renderer.DrawSliced(*sprite, {at.x - w / 2, at.y - h / 2, w, h}, color, borderScale);
}

void TiledSprite::DrawWorld(engine::Renderer& renderer) {
  if (!sprite || color.a <= 0 || width <= 0) return;
  const float ppu = renderer.pixelsPerWorldUnit();
  const engine::Vec2 tile = sprite->worldSize();
  // A tile without width would never advance the loop below.
  if (tile.x <= 0) return;
  const engine::Vec3 origin = transform().position();
  const float hpx = tile.y * ppu;
  const engine::Vec2 left = renderer.WorldToPixel(origin);
  // Pixel y grows downwards while the pivot is measured from the bottom, so a pivot of 0.25 puts
  // three quarters of the height above the position.
  const float top = left.y - (1 - sprite->pivot.y) * hpx;
  for (float x = 0; x < width; x += tile.x) {
    // The last tile is cropped, not squeezed: for width 2.5 and tile 1 the third has part 0.5 and
    // shows half the source.
    const float part = std::min(tile.x, width - x) / tile.x;
    engine::Rect src{static_cast<float>(sprite->x), static_cast<float>(sprite->y), sprite->w * part,
                     static_cast<float>(sprite->h)};
    engine::Rect dst{left.x + x * ppu, top, tile.x * part * ppu, hpx};
    renderer.DrawTexture(*sprite->texture, src, dst, color);
  }
}
