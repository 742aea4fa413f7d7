/*
 * Draws images and raw textures by turning their local rectangles into renderer rectangles. Each
 * DrawUI combines the tints and group alpha, stops early if nothing would be visible, then maps
 * its rectangle through LocalToScreen and PixelBox. Screen coordinates grow upwards and renderer
 * coordinates downwards, so positions and rotations are flipped on the way. Without a sprite or
 * texture, the screen rectangle is filled with the tint instead.
 */
#include "engine/canvas/Graphic.h"

#include "engine/core/Engine.h"
#include "engine/render/Renderer.h"

namespace engine {

namespace {

// The renderer rectangle centred where the local rectangle's centre lands, sized by the map's scale.
Rect PixelBox(const Affine2& m, Rect local, float screenHeight) {
  Vec2 center = m.Apply(local.center());
  Vec2 scale = m.Scale();
  float w = local.w * scale.x;
  float h = local.h * scale.y;
  // The renderer wants the top edge: with a 1000-pixel screen, a centre at y = 300 and h = 100, y
  // becomes 1000 - 300 - 50 = 650. Rotation is not part of the box; callers pass it separately.
  return {center.x - w / 2, screenHeight - center.y - h / 2, w, h};
}

// Largest rectangle of the sprite's aspect inside box, centred.
Rect FitAspect(Rect box, const Sprite& sprite) {
  if (sprite.w <= 0 || sprite.h <= 0 || box.w <= 0 || box.h <= 0) return box;
  float aspect = static_cast<float>(sprite.w) / static_cast<float>(sprite.h);
  Rect out = box;
  // A box wider than the sprite keeps its height: a square sprite in a 200x100 box becomes
  // 100x100, moved right by 50.
  if (box.w / box.h > aspect) {
    out.w = box.h * aspect;
    out.x = box.x + (box.w - out.w) / 2;
  } else {
    out.h = box.w / aspect;
    out.y = box.y + (box.h - out.h) / 2;
  }
  return out;
}

}  // namespace

Rect ScreenToPixelRect(Rect screen, float screenHeight) { return {screen.x, screenHeight - screen.y - screen.h, screen.w, screen.h}; }


RectTransform* Graphic::rectTransform() const { return gameObject().GetComponent<RectTransform>(); }

void Graphic::Awake() {
  if (!rectTransform()) gameObject().AddComponent<RectTransform>();
}

bool Graphic::HitTest(Vec2 screen) const {
  RectTransform* rt = rectTransform();
  return rt && rt->ContainsScreenPoint(screen);
}

Color Graphic::FinalColor(const UIDrawContext& context) const {
  Color c = color * transitionTint_;
  c.a *= context.alpha;
  return c;
}


void Image::SetNativeSize() {
  const auto& s = activeSprite();
  RectTransform* rt = rectTransform();
  if (!s || !rt) return;
  rt->anchorMax = rt->anchorMin;
  rt->sizeDelta = {static_cast<float>(s->w), static_cast<float>(s->h)};
}

void Image::DrawUI(Renderer& renderer, const UIDrawContext& context) {
  RectTransform* rt = rectTransform();
  if (!rt) return;
  Color tint = FinalColor(context);
  if (tint.a <= 0) return;
  const Sprite* s = activeSprite().get();
  if (grey && s) {
    // The name is built and looked up again when the sprite pointer differs from the last one. A
    // missing variant is remembered as null, which selects the darker tint.
    if (greyFor_ != s) {
      greyFor_ = s;
      std::string name = s->name + "_grey";
      greySprite_ = !s->name.empty() && renderer.HasSprite(name) ? renderer.GetSprite(name) : nullptr;
    }
    if (greySprite_) {
      s = greySprite_.get();
    } else {
      // A tint cannot desaturate; darkening reads as "not available" well enough.
      tint = tint * Color{0.55f, 0.55f, 0.55f, 1};
    }
  } else if (grey) {
    tint = tint * Color{0.55f, 0.55f, 0.55f, 1};
  }

  Affine2 m = rt->LocalToScreen();
  Rect local = rt->rect();
  if (!s || !s->texture) {
    renderer.FillRect(ScreenToPixelRect(rt->ScreenRect(), context.screenHeight), tint);
    return;
  }
  // Sliced sprites are left out because their middle is meant to stretch over the whole rectangle.
  if (preserveAspect && type != Type::Sliced) local = FitAspect(local, *s);
  Rect px = PixelBox(m, local, context.screenHeight);
  switch (type) {
    case Type::Simple:
      // The angle is negated because the y axis is flipped, and the pivot is the box centre, the
      // point PixelBox placed.
      renderer.DrawSprite(*s, px, tint, -m.Rotation(), {px.w / 2, px.h / 2});
      break;
    case Type::Sliced:
      renderer.DrawSliced(*s, px, tint, m.Scale().y * pixelsPerUnitMultiplier);
      break;
    case Type::Filled:
      renderer.DrawFilled(*s, px, tint, fillAmount, fillMethod == FillMethod::Horizontal);
      break;
  }
}


void RawImage::DrawUI(Renderer& renderer, const UIDrawContext& context) {
  RectTransform* rt = rectTransform();
  if (!rt) return;
  Color tint = FinalColor(context);
  if (tint.a <= 0) return;
  if (!texture) {
    renderer.FillRect(ScreenToPixelRect(rt->ScreenRect(), context.screenHeight), tint);
    return;
  }
  Affine2 m = rt->LocalToScreen();
  Rect px = PixelBox(m, rt->rect(), context.screenHeight);
  float tw = static_cast<float>(texture->width());
  float th = static_cast<float>(texture->height());
  // Fractions become texels: on a 256-wide texture, x = 0.25 and w = 0.5 select 128 texels
  // starting at 64.
  Rect src{uvRect.x * tw, uvRect.y * th, uvRect.w * tw, uvRect.h * th};
  renderer.DrawTexture(*texture, src, px, tint, -m.Rotation(), {px.w / 2, px.h / 2});
}

}  // namespace engine
