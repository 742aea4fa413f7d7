/*
 * Turns sprites and text placed in the world into pixel-space draw calls on the Renderer. A
 * drawable joins the Renderer's list when enabled and leaves it when disabled. Its DrawWorld
 * scales the content by the transform and the renderer's pixels per world unit, places it with
 * WorldToPixel and hands over a box measured from its top-left corner.
 */
#include "engine/render/SpriteRenderer.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/render/Renderer.h"

namespace engine {

void Drawable::OnEnable() {
  if (Renderer* r = engine().GetSystem<Renderer>()) r->AddDrawable(this);
}

void Drawable::OnDisable() {
  if (Renderer* r = engine().GetSystem<Renderer>()) r->RemoveDrawable(this);
}

void SpriteRenderer::DrawWorld(Renderer& renderer) {
  if (!sprite || color.a <= 0) return;
  const Transform& t = transform();
  Vec3 scale = t.lossyScale();
  float ppu = renderer.pixelsPerWorldUnit();
  Vec2 size = sprite->worldSize();
  // The size takes the magnitude only; a negative scale becomes a flip below. A 2-unit sprite at
  // scale -1.5 and 50 pixels per unit is 150 pixels wide.
  float wpx = std::abs(size.x * scale.x) * ppu;
  float hpx = std::abs(size.y * scale.y) * ppu;
  Vec2 at = renderer.WorldToPixel(t.position());
  // Pivot from the bottom-left in the sprite, in top-left pixel space of the drawn box.
  Vec2 pivotPx{sprite->pivot.x * wpx, (1 - sprite->pivot.y) * hpx};
  Rect dst{at.x - pivotPx.x, at.y - pivotPx.y, wpx, hpx};
  // A mirroring scale and flipX cancel out when both are set.
  bool fx = flipX != (scale.x < 0);
  bool fy = flipY != (scale.y < 0);
  // Screen y grows downward, so a counter-clockwise world turn is clockwise on screen.
  renderer.DrawSprite(*sprite, dst, color, -t.rotation(), pivotPx, fx, fy);
}

// World y grows upward, so the pivot is used as it stands, without the 1 - y of DrawWorld.
Rect SpriteRenderer::bounds() const {
  if (!sprite) return {};
  Vec3 scale = transform().lossyScale();
  Vec2 size = sprite->worldSize();
  float w = std::abs(size.x * scale.x);
  float h = std::abs(size.y * scale.y);
  Vec3 p = transform().position();
  return {p.x - sprite->pivot.x * w, p.y - sprite->pivot.y * h, w, h};
}

void WorldText::DrawWorld(Renderer& renderer) {
  if (text.empty()) return;
  float ppu = renderer.pixelsPerWorldUnit();
  TextStyle s = style;
  s.size = worldSize * ppu * transform().lossyScale().y;
  // Also skips text whose y scale is zero or negative.
  if (s.size < 1) return;
  Vec2 measured = renderer.MeasureText(text, s);
  Vec2 at = renderer.WorldToPixel(transform().position());
  float x = at.x;
  if (s.align == TextAlign::Center) x -= measured.x / 2;
  if (s.align == TextAlign::Right) x -= measured.x;
  Rect box{x, at.y - measured.y / 2, measured.x + 1, measured.y};
  // The alignment is already in x, so the copy is reset; otherwise it would count twice.
  s.valign = TextVAlign::Top;
  s.align = TextAlign::Left;
  renderer.DrawText(text, box, s);
}

}  // namespace engine
