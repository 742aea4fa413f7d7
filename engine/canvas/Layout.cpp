/*
 * Measures interface elements and places a group's children, with the same code for rows and
 * columns: axis 0 is x, axis 1 is y, and a group's main axis is the one its children follow.
 * Measuring recurses through nested groups and writes nothing, while Arrange sizes and moves
 * direct children only. A parent therefore has to be arranged before its child groups, which read
 * the size it gave them. Fit uses the same measurements to resize the element itself.
 */
#include "engine/canvas/Layout.h"

#include <algorithm>

#include "engine/canvas/RectTransform.h"
#include "engine/core/GameObject.h"

namespace engine {

namespace {

float& Axis(Vec2& v, int axis) { return axis == 0 ? v.x : v.y; }

// Alignment as fractions of the free space: x from the left, y from the top.
Vec2 AlignFraction(TextAnchor a) {
  // The arithmetic relies on the anchors being numbered row by row, three to a row, from the top
  // left. Value 5 is column 2 of row 1 and gives {1, 0.5}: right edge, half way down.
  int i = static_cast<int>(a);
  return {static_cast<float>(i % 3) * 0.5f, static_cast<float>(i / 3) * 0.5f};
}

// A disabled LayoutElement counts as absent, so its hints and its ignoreLayout flag have no
// effect.
LayoutElement* ElementOf(const GameObject& o) {
  LayoutElement* e = o.GetComponent<LayoutElement>();
  return e && e->enabled() ? e : nullptr;
}

// widthHint: the width the element will get (for wrapping texts); 0 uses its current width, a
// negative hint measures without wrapping.
Vec2 Preferred(const GameObject& o, float widthHint) {
  RectTransform* rt = o.GetComponent<RectTransform>();
  Vec2 out = rt ? rt->size() : Vec2{};
  // An enabled group takes precedence over a text on the same object. The width hint is not passed
  // on to it, because a group measures from its own current width.
  if (LayoutGroup* g = o.GetComponent<LayoutGroup>(); g && g->enabled()) {
    out = g->PreferredSize();
  } else if (Text* t = o.GetComponent<Text>(); t && t->enabled()) {
    // A hint of 300 wraps at 300, a hint of 0 wraps at the current width, and a negative hint
    // becomes 0, the value also passed for texts that do not wrap.
    float w = widthHint > 0 ? widthHint : widthHint < 0 ? 0 : out.x;
    out = t->PreferredSize(t->wrap ? w : 0);
  }
  // Hints come last so that they override measured sizes, and each axis is treated separately. The
  // minimum is applied after the preferred size: preferred 80 with minimum 100 gives 100.
  if (LayoutElement* e = ElementOf(o)) {
    if (e->preferredWidth >= 0) out.x = e->preferredWidth;
    if (e->preferredHeight >= 0) out.y = e->preferredHeight;
    if (e->minWidth >= 0) out.x = std::max(out.x, e->minWidth);
    if (e->minHeight >= 0) out.y = std::max(out.y, e->minHeight);
  }
  return out;
}

// Measuring and placing both take their children from here, in child order, so that they agree on
// which elements use up space and gaps.
std::vector<GameObject*> LayoutChildren(const GameObject& o) {
  std::vector<GameObject*> out;
  for (GameObject* child : o.children()) {
    if (!child->activeSelf() || child->isDestroying() || !child->GetComponent<RectTransform>()) continue;
    if (LayoutElement* e = ElementOf(*child); e && e->ignoreLayout) continue;
    out.push_back(child);
  }
  return out;
}

}  // namespace

Vec2 PreferredSizeOf(const GameObject& element) { return Preferred(element, 0); }

// Only LayoutElement minimums add to the result; a text or plain element without one counts as
// zero. Two children of minimum height 20 and 30 in a column with spacing 5 and padding 10 above
// and below give 20 + 30 + 5 + 20 = 75.
Vec2 MinSizeOf(const GameObject& element) {
  Vec2 out{};
  if (LayoutGroup* g = element.GetComponent<LayoutGroup>(); g && g->enabled()) {
    int main = g->vertical() ? 1 : 0;
    int cross = 1 - main;
    auto kids = LayoutChildren(element);
    for (GameObject* child : kids) {
      Vec2 m = MinSizeOf(*child);
      Axis(out, main) += Axis(m, main);
      Axis(out, cross) = std::max(Axis(out, cross), Axis(m, cross));
    }
    // The count is unsigned, so without the empty check subtracting 1 would wrap to a huge number
    // of gaps.
    if (!kids.empty()) Axis(out, main) += g->spacing * static_cast<float>(kids.size() - 1);
    out.x += g->padding.left + g->padding.right;
    out.y += g->padding.top + g->padding.bottom;
  }
  // An explicit minimum replaces the group's sum, even when it is smaller.
  if (LayoutElement* e = ElementOf(element)) {
    if (e->minWidth >= 0) out.x = e->minWidth;
    if (e->minHeight >= 0) out.y = e->minHeight;
  }
  return out;
}

Vec2 LayoutGroup::PreferredSize() const {
  int main = vertical() ? 1 : 0;
  int cross = 1 - main;
  bool controlMain = main == 0 ? childControlWidth : childControlHeight;
  bool controlCross = cross == 0 ? childControlWidth : childControlHeight;
  RectTransform* rt = gameObject().GetComponent<RectTransform>();
  // This is the group's width as it stands now, so wrapped heights are right only once the width
  // has been set.
  float innerWidth = (rt ? rt->size().x : 0) - padding.left - padding.right;
  auto kids = LayoutChildren(gameObject());
  Vec2 out{};
  for (GameObject* child : kids) {
    Vec2 current = child->GetComponent<RectTransform>()->size();
    // A column that controls and expands widths will give its children the full inner width, so
    // texts are measured at that width. Otherwise the child's current width is the hint.
    float hint = childControlWidth && childForceExpandWidth && vertical() ? innerWidth : current.x;
    Vec2 pref = Preferred(*child, hint);
    // A child whose size is not controlled counts with the size it has, since Arrange will leave
    // that size alone.
    float m = controlMain ? Axis(pref, main) : Axis(current, main);
    float c = controlCross ? Axis(pref, cross) : Axis(current, cross);
    Axis(out, main) += m;
    Axis(out, cross) = std::max(Axis(out, cross), c);
  }
  if (!kids.empty()) Axis(out, main) += spacing * static_cast<float>(kids.size() - 1);
  out.x += padding.left + padding.right;
  out.y += padding.top + padding.bottom;
  return out;
}

void LayoutGroup::Arrange() {
  RectTransform* rt = gameObject().GetComponent<RectTransform>();
  if (!rt) return;
  int main = vertical() ? 1 : 0;
  int cross = 1 - main;
  bool controlMain = main == 0 ? childControlWidth : childControlHeight;
  bool controlCross = cross == 0 ? childControlWidth : childControlHeight;
  bool expandMain = main == 0 ? childForceExpandWidth : childForceExpandHeight;
  bool expandCross = cross == 0 ? childForceExpandWidth : childForceExpandHeight;
  Vec2 size = rt->size();
  // Inner box, with y measured down from the top.
  Vec2 start{padding.left, padding.top};
  Vec2 avail{size.x - padding.left - padding.right, size.y - padding.top - padding.bottom};
  Vec2 align = AlignFraction(childAlignment);

  auto kids = LayoutChildren(gameObject());
  if (kids.empty()) return;
  std::vector<Vec2> sizes;
  std::vector<float> weights;
  float total = 0;
  float weightSum = 0;
  for (GameObject* child : kids) {
    Vec2 current = child->GetComponent<RectTransform>()->size();
    // The same choice of hint as in PreferredSize. If the two differed, a wrapped text could be
    // given another height than the group reserved for it.
    float hint = controlCross && expandCross && vertical() ? avail.x : current.x;
    Vec2 pref = Preferred(*child, hint);
    Vec2 s = current;
    // Across the list a child is held to the inner box, but along the list it gets its full
    // preferred size and may run past the end.
    if (controlCross) Axis(s, cross) = expandCross ? Axis(avail, cross) : std::min(Axis(pref, cross), Axis(avail, cross));
    if (controlMain) Axis(s, main) = Axis(pref, main);
    float w = 0;
    if (controlMain) {
      LayoutElement* e = ElementOf(*child);
      float flexible = e ? (main == 0 ? e->flexibleWidth : e->flexibleHeight) : -1;
      // A flexible share of zero or less counts as unset, and the child then gets weight 1 if the
      // group expands, else 0. Weights stay 0 when the group does not control this axis.
      w = flexible > 0 ? flexible : (expandMain ? 1.0f : 0.0f);
    }
    sizes.push_back(s);
    weights.push_back(w);
    total += Axis(s, main);
    weightSum += w;
  }
  total += spacing * static_cast<float>(kids.size() - 1);
  float extra = Axis(avail, main) - total;
  float slotExtra = 0;
  float lead = 0;
  // Only spare space is handed out. When the children need more than there is, none of them
  // shrinks.
  if (extra > 0) {
    if (weightSum > 0) {
      // With 90 units spare and weights 1 and 2, the children grow by 30 and 60.
      for (std::size_t i = 0; i < sizes.size(); ++i) Axis(sizes[i], main) += extra * weights[i] / weightSum;
    } else if (expandMain) {
      // Reached when the sizes are not controlled: each child gets an equal slot of extra room and
      // is aligned inside it.
      slotExtra = extra / static_cast<float>(kids.size());
    } else {
      lead = extra * Axis(align, main);
    }
  }

  float at = Axis(start, main) + lead;
  for (std::size_t i = 0; i < kids.size(); ++i) {
    RectTransform* child = kids[i]->GetComponent<RectTransform>();
    Vec2 s = sizes[i];
    Vec2 topLeft;
    Axis(topLeft, main) = at + slotExtra * Axis(align, main);
    Axis(topLeft, cross) = Axis(start, cross) + (Axis(avail, cross) - Axis(s, cross)) * Axis(align, cross);
    // Both anchors go to the parent's top left corner, which makes sizeDelta the plain size. They
    // must be set before SetAnchoredPosition, which uses them to compute the local position.
    child->anchorMin = {0, 1};
    child->anchorMax = {0, 1};
    child->sizeDelta = s;
    // Converts a top left corner measured downwards into a pivot position with y up. Corner {10,
    // 20}, size {100, 40} and a centred pivot give {60, -40}.
    child->SetAnchoredPosition({topLeft.x + child->pivot.x * s.x, -(topLeft.y + (1 - child->pivot.y) * s.y)});
    at += Axis(s, main) + slotExtra + spacing;
  }
}

void ContentSizeFitter::Fit() {
  RectTransform* rt = gameObject().GetComponent<RectTransform>();
  if (!rt) return;
  Vec2 current = rt->size();
  // If the width is being fitted, the current width must not limit it, so a text is measured
  // unwrapped. If it is left alone, the height is measured for wrapping at that width.
  Vec2 pref = Preferred(gameObject(), horizontalFit == FitMode::Unconstrained ? current.x : -1);
  Vec2 min = MinSizeOf(gameObject());
  Vec2 want = current;
  if (horizontalFit == FitMode::PreferredSize) want.x = pref.x;
  if (horizontalFit == FitMode::MinSize) want.x = min.x;
  if (verticalFit == FitMode::PreferredSize) want.y = pref.y;
  if (verticalFit == FitMode::MinSize) want.y = min.y;
  if (want != current) rt->SetSize(want);
}

}  // namespace engine
