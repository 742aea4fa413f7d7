#pragma once
// Graphics: the drawn parts of the interface (images, raw textures, texts). Each sits on an object
// with a RectTransform (added when missing) and draws inside that rectangle, in hierarchy order
// within its canvas: later siblings and children draw on top.

#include <memory>

#include "engine/canvas/RectTransform.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Sprite.h"

namespace engine {

class Renderer;

// What the UISystem hands a graphic when drawing it.
struct UIDrawContext {
  // Product of the CanvasGroup alphas above the graphic.
  float alpha = 1;
  // Screen height in pixels, to turn bottom-left screen coordinates into the renderer's top-left ones.
  float screenHeight = 0;
};

class Graphic : public Component {
 public:
  Color color = Color::White();
  // False lets the pointer pass through this graphic.
  bool raycastTarget = true;

  RectTransform* rectTransform() const;
  // Multiplied into the colour by button transitions (normal, pressed, disabled...).
  void SetTransitionTint(Color tint) { transitionTint_ = tint; }
  Color transitionTint() const { return transitionTint_; }

  virtual void DrawUI(Renderer& renderer, const UIDrawContext& context) = 0;
  // True when the screen point hits this graphic (its rectangle by default).
  virtual bool HitTest(Vec2 screen) const;

 protected:
  void Awake() override;
  // colour x transition tint x group alpha.
  Color FinalColor(const UIDrawContext& context) const;

 private:
  Color transitionTint_ = Color::White();
};

class Image : public Graphic {
 public:
  enum class Type { Simple, Sliced, Filled };
  enum class FillMethod { Horizontal, Vertical };

  // Without a sprite the rectangle is filled with the colour.
  std::shared_ptr<Sprite> sprite;
  // Drawn instead of sprite when set (button sprite swaps).
  std::shared_ptr<Sprite> overrideSprite;
  Type type = Type::Simple;
  // Filled: the part drawn, 0..1; horizontal fills grow from the left, vertical ones from the bottom.
  float fillAmount = 1;
  FillMethod fillMethod = FillMethod::Horizontal;
  // Simple and filled images keep the sprite's aspect, centred in the rectangle.
  bool preserveAspect = false;
  // Sliced: scales the sprite's border (which is in canvas units at 1).
  float pixelsPerUnitMultiplier = 1;
  // The disabled look: drawn with the sprite's "<name>_grey" variant when the renderer has one,
  // else darkened and desaturated through the tint.
  bool grey = false;

  // The sprite that draws: the override, else the sprite.
  const std::shared_ptr<Sprite>& activeSprite() const { return overrideSprite ? overrideSprite : sprite; }
  // Sets sizeDelta to the sprite's pixel size (one canvas unit per sprite pixel).
  void SetNativeSize();

  void DrawUI(Renderer& renderer, const UIDrawContext& context) override;

 private:
  std::shared_ptr<Sprite> greySprite_;
  const Sprite* greyFor_ = nullptr;
};

// A texture made at run time (QR codes, downloaded pictures).
class RawImage : public Graphic {
 public:
  std::shared_ptr<Texture> texture;
  // The part of the texture shown, as fractions (x, y from the top-left, w, h).
  Rect uvRect{0, 0, 1, 1};

  void DrawUI(Renderer& renderer, const UIDrawContext& context) override;
};

// Shared by graphics: a screen rectangle (origin bottom-left) as a renderer rectangle (origin top-left).
Rect ScreenToPixelRect(Rect screen, float screenHeight);

}  // namespace engine
