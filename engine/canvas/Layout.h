#pragma once
// Automatic layout: a vertical (or horizontal) list of children, element size hints, and a fitter
// that sizes an element (a scroll view's content) to what its children need.
//
// The UISystem runs layout each frame before the pointer events and again before drawing: fitters
// and groups are applied parents first. Call UISystem::UpdateLayout() to run it at once.

#include "engine/canvas/Text.h"
#include "engine/core/Component.h"

namespace engine {

// Size hints for the layout group that holds this element; negative values mean "not set".
class LayoutElement : public Component {
 public:
  float minWidth = -1;
  float minHeight = -1;
  float preferredWidth = -1;
  float preferredHeight = -1;
  // Share of the space left over (along the group's axis).
  float flexibleWidth = -1;
  float flexibleHeight = -1;
  // Leave this element where it is.
  bool ignoreLayout = false;
};

struct Padding {
  float left = 0;
  float right = 0;
  float top = 0;
  float bottom = 0;
};

// Places the active children one after another, from the top (vertical) or the left (horizontal).
class LayoutGroup : public Component {
 public:
  Padding padding;
  float spacing = 0;
  // Where the children sit when they do not fill the group.
  TextAnchor childAlignment = TextAnchor::UpperLeft;
  // Set the children's sizes (else they keep their own).
  bool childControlWidth = false;
  bool childControlHeight = false;
  // Share the left-over space among the children (sizes when controlled, else the gaps).
  bool childForceExpandWidth = true;
  bool childForceExpandHeight = true;

  virtual bool vertical() const = 0;
  // The size the group needs: padding plus the children's preferred sizes and spacing.
  Vec2 PreferredSize() const;
  // Sizes and places the children inside the current rectangle.
  void Arrange();
};

class VerticalLayoutGroup : public LayoutGroup {
 public:
  bool vertical() const override { return true; }
};

class HorizontalLayoutGroup : public LayoutGroup {
 public:
  bool vertical() const override { return false; }
};

// Sizes its own RectTransform to its content's preferred (or minimum) size.
class ContentSizeFitter : public Component {
 public:
  enum class FitMode { Unconstrained, MinSize, PreferredSize };
  FitMode horizontalFit = FitMode::Unconstrained;
  FitMode verticalFit = FitMode::Unconstrained;

  void Fit();
};

// The preferred size of an element in canvas units: its LayoutElement's hints, else its layout
// group's needs, else its text's size, else its current size.
Vec2 PreferredSizeOf(const GameObject& element);
Vec2 MinSizeOf(const GameObject& element);

}  // namespace engine
