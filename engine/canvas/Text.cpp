/*
 * Lays out, measures and draws a canvas text, with optional size fitting and a caret. Sizes are
 * kept in canvas units and multiplied by the transform's vertical screen scale before they reach
 * the renderer, which works in pixels; measured sizes are divided by it again on the way out.
 * Measuring and drawing share one style builder and one font size choice, so both agree on the
 * layout. The fitted size is cached between calls.
 */
#include "engine/canvas/Text.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/render/Renderer.h"

namespace engine {

namespace {

TextAlign Horizontal(TextAnchor a) {
  switch (a) {
    case TextAnchor::UpperCenter:
    case TextAnchor::MiddleCenter:
    case TextAnchor::LowerCenter: return TextAlign::Center;
    case TextAnchor::UpperRight:
    case TextAnchor::MiddleRight:
    case TextAnchor::LowerRight: return TextAlign::Right;
    default: return TextAlign::Left;
  }
}

TextVAlign Vertical(TextAnchor a) {
  switch (a) {
    case TextAnchor::MiddleLeft:
    case TextAnchor::MiddleCenter:
    case TextAnchor::MiddleRight: return TextVAlign::Middle;
    case TextAnchor::LowerLeft:
    case TextAnchor::LowerCenter:
    case TextAnchor::LowerRight: return TextVAlign::Bottom;
    default: return TextVAlign::Top;
  }
}

}  // namespace

Renderer* Text::renderer() const { return engine().GetSystem<Renderer>(); }

// Falls back to 1 without a transform or with a scale that isn't positive, so PreferredSize can
// divide by the result.
float Text::PixelsPerUnit() const {
  RectTransform* rt = rectTransform();
  float s = rt ? rt->LocalToScreen().Scale().y : 1;
  return s > 0 ? s : 1;
}

// Takes the size in pixels, already scaled by the caller. Measuring passes a null context, which
// leaves the colour and the alpha fading out.
TextStyle Text::StyleFor(float pixelSize, const UIDrawContext* context) const {
  TextStyle style;
  style.size = pixelSize;
  style.align = Horizontal(alignment);
  style.valign = Vertical(alignment);
  style.wrap = wrap;
  style.bold = bold;
  style.lineSpacing = lineSpacing;
  if (outline > 0) {
    // At least one pixel wide: an outline of 0.3 units at scale 2 gives 0.6 and is raised to 1.
    style.outline = std::max(1.0f, outline * PixelsPerUnit());
    style.outlineColor = outlineColor;
  }
  if (context) {
    Color c = FinalColor(*context);
    if (grey) {
      float l = 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
      // Squeezes the luminance into a middle band: black becomes 0.35 and white 0.65.
      float g = 0.35f + 0.3f * l;
      c = {g, g, g, c.a};
    }
    style.color = c;
    style.outlineColor.a *= context->alpha;
  }
  return style;
}

float Text::EffectiveFontSize() const {
  if (!bestFit) return fontSize;
  Renderer* r = renderer();
  RectTransform* rt = rectTransform();
  if (!r || !rt || text.empty()) return fontSize;
  Vec2 box = rt->size();
  float ppu = PixelsPerUnit();
  // The search below measures the text several times, so its result is reused while these inputs
  // stay equal.
  if (fitText_ == text && fitBox_ == box && fitMin_ == minSize && fitMax_ == maxSize && fitScale_ == ppu) return fitResult_;

  auto fits = [&](int size) {
    TextStyle style = StyleFor(static_cast<float>(size) * ppu, nullptr);
    Vec2 m = r->MeasureText(text, style, wrap ? box.x * ppu : 0);
    // Half a pixel of slack absorbs rounding in the measured size.
    return m.x <= box.x * ppu + 0.5f && m.y <= box.y * ppu + 0.5f;
  };
  // Whole sizes inside the bounds, given in either order: 10.5 and 20.5 search 11 to 20.
  int lo = static_cast<int>(std::ceil(std::min(minSize, maxSize)));
  int hi = static_cast<int>(std::floor(std::max(minSize, maxSize)));
  int best = std::max(lo, 1);
  if (fits(hi)) {
    best = hi;
  } else {
    // Largest size that fits; the smallest one when none does.
    while (lo < hi) {
      // Rounds up so that the loop ends: with lo 10 and hi 11, rounding down would try 10 forever
      // once it fits.
      int mid = (lo + hi + 1) / 2;
      if (fits(mid)) {
        lo = mid;
      } else {
        hi = mid - 1;
      }
    }
    best = std::max(lo, 1);
  }
  fitText_ = text;
  fitBox_ = box;
  fitMin_ = minSize;
  fitMax_ = maxSize;
  fitScale_ = ppu;
  fitResult_ = static_cast<float>(best);
  return fitResult_;
}

Vec2 Text::PreferredSize(float maxWidth) const {
  Renderer* r = renderer();
  if (!r) return {};
  float ppu = PixelsPerUnit();
  TextStyle style = StyleFor(EffectiveFontSize() * ppu, nullptr);
  // A maxWidth of 0 or less measures the text unwrapped.
  style.wrap = wrap && maxWidth > 0;
  Vec2 m = r->MeasureText(text, style, style.wrap ? maxWidth * ppu : 0);
  return m / ppu;
}

void Text::SetCaret(bool visible, Color caretColor, float widthUnits) {
  caretVisible_ = visible;
  caretColor_ = caretColor;
  caretWidth_ = widthUnits;
}

void Text::DrawUI(Renderer& r, const UIDrawContext& context) {
  RectTransform* rt = rectTransform();
  if (!rt) return;
  Rect px = ScreenToPixelRect(rt->ScreenRect(), context.screenHeight);
  float ppu = PixelsPerUnit();
  TextStyle style = StyleFor(EffectiveFontSize() * ppu, &context);
  if (!text.empty() && style.color.a > 0) r.DrawText(text, px, style);
  if (!caretVisible_) return;

  // Input fields are one line: the caret goes right after the drawn line.
  TextStyle line = style;
  line.wrap = false;
  float w = text.empty() ? 0 : r.MeasureText(text, line).x;
  // Empty text is measured as a space, so the caret still has a height.
  float lineH = r.MeasureText(text.empty() ? " " : text, line).y;
  float x = px.x;
  // Finds the drawn line's left edge: a 200 pixel box with an 80 pixel line starts it 60 in.
  if (style.align == TextAlign::Center) x = px.x + (px.w - w) / 2;
  if (style.align == TextAlign::Right) x = px.x + px.w - w;
  float y = px.y;
  if (style.valign == TextVAlign::Middle) y = px.y + (px.h - lineH) / 2;
  if (style.valign == TextVAlign::Bottom) y = px.y + px.h - lineH;
  Color c = caretColor_;
  c.a *= context.alpha;
  // Leaves 12% of the line height free above and below the caret: a 50 pixel line gets a 38 pixel
  // caret, 6 down.
  r.FillRect({x + w + std::max(2.0f, style.size * 0.06f), y + lineH * 0.12f, std::max(1.0f, caretWidth_ * ppu), lineH * 0.76f}, c);
}

}  // namespace engine
