#pragma once
// Text: a string laid out in its rectangle (nine alignments, wrapping, line breaks, CJK through the
// renderer's font), with an optional outline and best fit.

#include <string>

#include "engine/canvas/Graphic.h"
#include "engine/render/SpriteRenderer.h"

namespace engine {

enum class TextAnchor {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight,
};

class Text : public Graphic {
 public:
  std::string text;
  // The localisation key it was filled from ("" when none); kept to refresh on a language change.
  std::string textKey;
  // Canvas units.
  float fontSize = 36;
  TextAnchor alignment = TextAnchor::UpperLeft;
  // Break lines at the rectangle's width (and always at '\n').
  bool wrap = true;
  bool bold = false;
  float lineSpacing = 1;
  // Shrink the font (between minSize and maxSize) until the text fits the rectangle.
  bool bestFit = false;
  float minSize = 10;
  float maxSize = 40;
  // Outline width in canvas units (0: none).
  float outline = 0;
  Color outlineColor = Color::Black();
  // The disabled look: drawn in grey.
  bool grey = false;

  // The font size that draws, after best fit (canvas units).
  float EffectiveFontSize() const;
  // Size the text needs in canvas units; maxWidth <= 0 means no wrapping.
  Vec2 PreferredSize(float maxWidth = 0) const;

  // An input field's caret, drawn after the end of a single-line text.
  void SetCaret(bool visible, Color caretColor, float widthUnits);

  void DrawUI(Renderer& renderer, const UIDrawContext& context) override;

 private:
  TextStyle StyleFor(float pixelSize, const UIDrawContext* context) const;
  Renderer* renderer() const;
  float PixelsPerUnit() const;

  bool caretVisible_ = false;
  Color caretColor_ = Color::Black();
  float caretWidth_ = 3;

  // Best-fit cache: the inputs of the last search and its result.
  mutable std::string fitText_;
  mutable Vec2 fitBox_{-1, -1};
  mutable float fitMin_ = 0;
  mutable float fitMax_ = 0;
  mutable float fitScale_ = 0;
  mutable float fitResult_ = 0;
};

}  // namespace engine
