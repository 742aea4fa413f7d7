/*
 * Drives the canvas interface through a UIHost: builds elements on a 540 x 960 screen, changes
 * their fields, then checks geometry, pointer routing, layout and drawn pixels. Input tests move
 * or tap a pointer and step the host, then read click counters or recorded events. Layout and
 * rectangle tests read the results directly, and drawing tests render a frame before reading
 * pixels. Nearly all tests make their own host, so no state passes between them; most aim at (270,
 * 480), the centre of the screen.
 */
#include <gtest/gtest.h>

#include "CanvasTestKit.h"
#include "engine/canvas/Layout.h"
#include "engine/canvas/Text.h"

namespace engine {
namespace {

using testkit::UIHost;

// The tolerance of a hundredth of a pixel absorbs float rounding from the unit-to-pixel scaling
// but still catches a misplaced edge.
void ExpectRect(Rect actual, Rect expected) {
  EXPECT_NEAR(actual.x, expected.x, 0.01f);
  EXPECT_NEAR(actual.y, expected.y, 0.01f);
  EXPECT_NEAR(actual.w, expected.w, 0.01f);
  EXPECT_NEAR(actual.h, expected.h, 0.01f);
}

TEST(RectTransformTest, AnchorsPivotPositionAndSizeGiveScreenRects) {
  // The canvas is 1080 x 1920 units on a 540 x 960 screen: half a pixel per unit, origin bottom-left.
  struct Case {
    const char* what;
    Vec2 anchorMin, anchorMax, pivot, pos, size;
    Rect screen;
  };
  // With split anchors the size is added to the anchored span. The title bar spans 1080 units,
  // less 80 gives 1000, or 500 px. Its pivot is the top edge, 50 units below the canvas top at
  // 1920, so it runs from 1870 down to 1760 units: bottom at 880 px, height 55 px.
  const Case cases[] = {
      {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}, {220, 455, 100, 50}},
      {"stretched with insets", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-100, -200}, {25, 50, 490, 860}},
      {"top-left corner", {0, 1}, {0, 1}, {0, 1}, {20, -40}, {300, 100}, {10, 890, 150, 50}},
      {"bottom-right corner", {1, 0}, {1, 0}, {1, 0}, {-10, 10}, {100, 100}, {485, 5, 50, 50}},
      {"title bar", {0, 1}, {1, 1}, {0.5f, 1}, {0, -50}, {-80, 110}, {20, 880, 500, 55}},
  };
  UIHost h;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameObject* o = CreateUIObject(h.engine(), c.what, h.canvas);
    auto* rt = o->GetComponent<RectTransform>();
    rt->anchorMin = c.anchorMin;
    rt->anchorMax = c.anchorMax;
    rt->pivot = c.pivot;
    rt->sizeDelta = c.size;
    // The position is set last, once anchors, pivot and size are in place, since it is measured
    // from the anchors to the pivot.
    rt->SetAnchoredPosition(c.pos);
    ExpectRect(rt->ScreenRect(), c.screen);
    EXPECT_TRUE(rt->ContainsScreenPoint(c.screen.center()));
    // One pixel out past the bottom-left corner on both axes, so a hit area that is larger than
    // the rectangle fails here.
    EXPECT_FALSE(rt->ContainsScreenPoint({c.screen.x - 1, c.screen.y - 1}));
  }
}

TEST(RectTransformTest, ScaleAndRotationOfParentsCarryToChildren) {
  UIHost h;
  GameObject* parent = h.Box("Parent", h.canvas, {0, 0}, {200, 200});
  parent->transform().SetLocalScale(Vec3{2, 2, 1});
  GameObject* child = h.Box("Child", parent, {50, 0}, {20, 20});
  // 50 units right of the parent's centre, doubled, at half a pixel per unit: 50 px right of centre.
  ExpectRect(child->GetComponent<RectTransform>()->ScreenRect(), {270 + 50 - 10, 480 - 10, 20, 20});
  // A quarter turn counter-clockwise carries the child from 50 px right of the parent's centre to
  // 50 px above it: (320, 480) becomes (270, 530). The scale set earlier still applies.
  parent->transform().SetLocalRotation(90);
  Vec2 c = child->GetComponent<RectTransform>()->ScreenRect().center();
  EXPECT_NEAR(c.x, 270, 0.01f);
  EXPECT_NEAR(c.y, 530, 0.01f);
  EXPECT_TRUE(child->GetComponent<RectTransform>()->ContainsScreenPoint({270, 530}));
}

TEST(RectTransformTest, TransformMovesFeedTheAnchoredPositionAndParentResizesKeepIt) {
  UIHost h;
  GameObject* parent = h.Box("Parent", h.canvas, {0, 0}, {400, 400});
  GameObject* o = CreateUIObject(h.engine(), "Corner", parent);
  auto* rt = o->GetComponent<RectTransform>();
  // Both anchors sit on the parent's top-right corner, which is (200, 200) from the centre of a
  // 400 x 400 parent. The offset (-10, -20) therefore puts the local position at (190, 180).
  rt->anchorMin = rt->anchorMax = {1, 1};
  rt->SetAnchoredPosition({-10, -20});
  EXPECT_EQ(o->transform().localPosition(), (Vec3{190, 180, 0}));
  // A tween moving the Transform moves the element.
  o->transform().SetLocalPosition({195, 180, 0});
  // The new local x of 195 is 5 short of the corner at 200, so the anchored x is read back as -5
  // while y stays at -20.
  EXPECT_EQ(rt->anchoredPosition(), (Vec2{-5, -20}));
  // Widening the parent to 600 moves its right edge from 200 to 300. The anchored offset is what
  // is kept, so the local x must follow to 300 - 5 = 295.
  parent->GetComponent<RectTransform>()->sizeDelta = {600, 400};
  EXPECT_EQ(rt->anchoredPosition(), (Vec2{-5, -20}));
  EXPECT_EQ(o->transform().localPosition(), (Vec3{295, 180, 0}));
}

TEST(CanvasScalerTest, ScaleFactorFollowsTheMatchMode) {
  using Mode = CanvasScaler::ScreenMatchMode;
  struct Case {
    Vec2 screen;
    Mode mode;
    float match;
    float expected;
  };
  // The design size is 1080 x 1920. A 1080 x 1080 screen gives a width ratio of 1 and a height
  // ratio of 0.5625; match 0 takes the first, match 1 the second. Halfway is the geometric mean,
  // sqrt(1 * 0.5625) = 0.75, not the plain average 0.78125. Expand takes the smaller ratio and
  // Shrink the larger. An empty screen falls back to 1 rather than a zero scale.
  const Case cases[] = {
      {{540, 960}, Mode::MatchWidthOrHeight, 0, 0.5f},   {{1080, 1080}, Mode::MatchWidthOrHeight, 0, 1.0f},
      {{1080, 1080}, Mode::MatchWidthOrHeight, 1, 0.5625f}, {{1080, 1080}, Mode::MatchWidthOrHeight, 0.5f, 0.75f},
      {{1080, 1080}, Mode::Expand, 0, 0.5625f},          {{1080, 1080}, Mode::Shrink, 0, 1.0f},
      {{0, 0}, Mode::MatchWidthOrHeight, 0, 1.0f},
  };
  // The scaler stands alone, without a canvas or host, because the screen size is passed in and
  // the result depends only on its own fields.
  CanvasScaler scaler;
  for (const Case& c : cases) {
    scaler.screenMatchMode = c.mode;
    scaler.matchWidthOrHeight = c.match;
    EXPECT_NEAR(scaler.ScaleFactorFor(c.screen), c.expected, 1e-5f) << c.screen.x << "x" << c.screen.y;
  }
}

TEST(EventSystemTest, TopmostElementGetsTheClickAndBlockersStopIt) {
  UIHost h;
  int below = 0;
  int above = 0;
  h.ButtonAt("Below", h.canvas, {0, 0}, {300, 300}, &below);
  // Both buttons cover the same area on the same canvas, so only their order decides: the one
  // created later lies on top.
  Button* top = h.ButtonAt("Above", h.canvas, {0, 0}, {300, 300}, &above);
  h.Tap(Vec2{270, 480});
  EXPECT_EQ(above, 1);
  EXPECT_EQ(below, 0);

  // A plain picture over a button takes the pointer; with raycastTarget off it lets it through.
  top->gameObject().SetActive(false);
  // The cover has no click handler, yet it is the topmost hit, so the tap ends there and does not
  // fall through to the button underneath.
  GameObject* cover = h.Box("Cover", h.canvas, {0, 0}, {100, 100});
  auto* image = cover->AddComponent<Image>();
  h.Tap(Vec2{270, 480});
  EXPECT_EQ(below, 0);
  image->raycastTarget = false;
  h.Tap(Vec2{270, 480});
  EXPECT_EQ(below, 1);
}

TEST(EventSystemTest, PointerOverInterfaceIsTrueOnAPanelAndFalseOnTheField) {
  UIHost h;
  GameObject* bar = CreateUIObject(h.engine(), "TopBar", h.canvas);
  auto* rt = bar->GetComponent<RectTransform>();
  // Anchored along the whole top edge with the pivot on it, the bar is 200 units high, or 100 px:
  // it fills y from 860 to 960. The point (270, 300) is well clear of it.
  rt->anchorMin = {0, 1};
  rt->anchorMax = {1, 1};
  rt->pivot = {0.5f, 1};
  rt->sizeDelta = {0, 200};
  bar->AddComponent<Image>();
  h.host.PointerMove(UIHost::Center(bar));
  h.host.Step();
  EXPECT_TRUE(h.ui->IsPointerOverUI());
  h.host.PointerMove({270, 300});
  h.host.Step();
  EXPECT_FALSE(h.ui->IsPointerOverUI());
  // Raycast takes a screen point and needs no pointer there: the pointer has already left the bar,
  // and the bar is still found. Where nothing is hit the answer is null.
  EXPECT_EQ(h.ui->Raycast(UIHost::Center(bar)), bar);
  EXPECT_EQ(h.ui->Raycast({270, 300}), nullptr);
}

TEST(EventSystemTest, TouchesClickAndAnswerOverInterfaceUntilTheFrameAfterTheyEnd) {
  UIHost h;
  h.host.input().SetMouseAsTouch(false);
  int clicks = 0;
  h.ButtonAt("Button", h.canvas, {0, 0}, {300, 300}, &clicks);
  // A bar over the bottom-left corner, where an unused mouse sits.
  GameObject* bar = CreateUIObject(h.engine(), "BottomBar", h.canvas);
  auto* rt = bar->GetComponent<RectTransform>();
  rt->anchorMin = {0, 0};
  rt->anchorMax = {1, 0};
  rt->pivot = {0.5f, 0};
  rt->sizeDelta = {0, 100};
  bar->AddComponent<Image>();
  h.host.Step();
  // The mouse has not been used, so its resting place under the bar must not count as being over
  // the interface.
  EXPECT_FALSE(h.ui->IsPointerOverUI());

  // 7 is the finger's id. The later phases and the IsPointerOverUI query must use the same id to
  // refer to this touch.
  h.host.input().PushTouch(7, TouchPhase::Began, {270, 480});
  h.host.Step();
  EXPECT_TRUE(h.ui->IsPointerOverUI(7));
  h.host.input().PushTouch(7, TouchPhase::Ended, {270, 480});
  h.host.Step();
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(h.ui->IsPointerOverUI(7));  // the game reads it while handling the release
  h.host.Step();
  // One more step and the ended touch is forgotten, so its id no longer answers as over the
  // interface.
  EXPECT_FALSE(h.ui->IsPointerOverUI(7));
  EXPECT_FALSE(h.ui->IsPointerOverUI());

  // A cancelled touch gives no click.
  h.host.input().PushTouch(8, TouchPhase::Began, {270, 480});
  h.host.Step();
  h.host.input().PushTouch(8, TouchPhase::Canceled, {270, 480});
  h.host.Step();
  // The count is still 1 from the first touch: the cancelled one went down on the button but must
  // not add a click.
  EXPECT_EQ(clicks, 1);
}

TEST(EventSystemTest, CanvasSortOrderDecidesWhichCanvasGetsTheClick) {
  UIHost h;
  int low = 0;
  int high = 0;
  // Order 5 lifts this canvas above the host's own, so its button wins although both cover the
  // centre. Setting the order to -1 below reverses that without rebuilding anything.
  GameObject* other = h.NewCanvas("Other", 5);
  h.ButtonAt("Low", h.canvas, {0, 0}, {400, 400}, &low);
  h.ButtonAt("High", other, {0, 0}, {400, 400}, &high);
  h.Tap(Vec2{270, 480});
  EXPECT_EQ(high, 1);
  EXPECT_EQ(low, 0);
  other->GetComponent<Canvas>()->sortingOrder = -1;
  h.Tap(Vec2{270, 480});
  EXPECT_EQ(low, 1);

  // A nested canvas with its own order rises above a canvas that sorts higher than its parent.
  GameObject* nested = h.Box("Nested", other, {0, 0}, {200, 200});
  auto* nc = nested->AddComponent<Canvas>();
  // Without the override the nested canvas would sort with its parent, now at -1, and the tap
  // would reach "Low". With it, order 10 counts on its own.
  nc->overrideSorting = true;
  nc->sortingOrder = 10;
  int nestedClicks = 0;
  h.ButtonAt("InNested", nested, {0, 0}, {200, 200}, &nestedClicks);
  h.Tap(Vec2{270, 480});
  EXPECT_EQ(nestedClicks, 1);
  EXPECT_EQ(low, 1);
}

TEST(EventSystemTest, CanvasGroupAlphaHidesAndBlocksRaycastsLetsThrough) {
  UIHost h;
  int below = 0;
  int grouped = 0;
  // Blue lies below and red above, so the pixel at the centre tells which of the two buttons is
  // being seen.
  h.ButtonAt("Below", h.canvas, {0, 0}, {400, 400}, &below)->GetComponent<Image>()->color = Color::Hex(0x0000FF);
  GameObject* panel = h.Box("Panel", h.canvas, {0, 0}, {400, 400});
  auto* group = panel->AddComponent<CanvasGroup>();
  h.ButtonAt("Grouped", panel, {0, 0}, {400, 400}, &grouped)->GetComponent<Image>()->color = Color::Hex(0xFF0000);

  h.host.renderer().RenderFrame();
  // ReadPixel counts y downwards, but 480 is half of the screen's 960, so the same numbers name
  // the centre for both the renderer and the pointer.
  EXPECT_GT(h.host.renderer().ReadPixel(270, 480)->r, 0.9f);
  group->alpha = 0;
  h.host.renderer().RenderFrame();
  Color seen = *h.host.renderer().ReadPixel(270, 480);
  EXPECT_LT(seen.r, 0.1f);
  EXPECT_GT(seen.b, 0.9f);
  // Invisible but still blocking, as long as it blocks raycasts.
  h.Tap(Vec2{270, 480});
  EXPECT_EQ(grouped, 1);
  EXPECT_EQ(below, 0);
  // The panel's elements drop out of hit testing together, so the tap now reaches the blue button
  // and only its counter moves.
  group->blocksRaycasts = false;
  h.Tap(Vec2{270, 480});
  EXPECT_EQ(grouped, 1);
  EXPECT_EQ(below, 1);
  // Not interactable: the press is taken, but nothing happens.
  group->blocksRaycasts = true;
  group->interactable = false;
  h.Tap(Vec2{270, 480});
  EXPECT_EQ(grouped, 1);
  EXPECT_EQ(below, 1);
}

TEST(EventSystemTest, RectMaskClipsThePointer) {
  UIHost h;
  GameObject* viewport = h.Box("Viewport", h.canvas, {0, 0}, {200, 200});
  viewport->AddComponent<RectMask>();
  int clicks = 0;
  // The button is 300 px wide, from x = 120 to 420, but the mask leaves only 220 to 320. The
  // second tap, at x = 390, is on the button's rectangle and still must miss.
  h.ButtonAt("Wide", viewport, {0, 0}, {600, 100}, &clicks);
  h.Tap(Vec2{270, 480});
  EXPECT_EQ(clicks, 1);
  h.Tap(Vec2{270 + 120, 480});  // on the button, outside the mask
  EXPECT_EQ(clicks, 1);
}

TEST(EventSystemTest, InactiveAndDisabledElementsAreNotHit) {
  UIHost h;
  int clicks = 0;
  Button* b = h.ButtonAt("B", h.canvas, {0, 0}, {200, 200}, &clicks);
  // The button is hit through its Image, so disabling that component alone is enough to make the
  // raycast find nothing.
  b->GetComponent<Image>()->SetEnabled(false);
  EXPECT_EQ(h.ui->Raycast({270, 480}), nullptr);
  b->GetComponent<Image>()->SetEnabled(true);
  b->interactable = false;
  h.Tap(Vec2{270, 480});
  EXPECT_EQ(clicks, 0);
  // Each obstacle is undone before the next is tried, so one cause at a time is tested. The last
  // tap shows that the button works again once all are lifted.
  b->interactable = true;
  b->gameObject().SetActive(false);
  h.Tap(Vec2{270, 480});
  EXPECT_EQ(clicks, 0);
  b->gameObject().SetActive(true);
  h.Tap(Vec2{270, 480});
  EXPECT_EQ(clicks, 1);
}

// Enter, exit, down and up reach a handler through the element under the pointer.
struct Recorder : Component, IPointerEnterHandler, IPointerExitHandler, IPointerDownHandler, IPointerUpHandler {
  // One list for all four events, so the test can check their order as well as their number.
  std::vector<std::string> events;
  void OnPointerEnter(PointerEventData&) override { events.push_back("enter"); }
  void OnPointerExit(PointerEventData&) override { events.push_back("exit"); }
  void OnPointerDown(PointerEventData&) override { events.push_back("down"); }
  void OnPointerUp(PointerEventData&) override { events.push_back("up"); }
};

TEST(EventSystemTest, HoverAndPressEventsBubbleToTheHandler) {
  UIHost h;
  GameObject* panel = h.Box("Panel", h.canvas, {0, 0}, {300, 300});
  auto* rec = panel->AddComponent<Recorder>();
  // Only the icon has an Image to be hit; the panel with the recorder has none. Events reach the
  // recorder by climbing from the icon to its parent.
  h.Box("Icon", panel, {0, 0}, {100, 100})->AddComponent<Image>();
  h.host.PointerMove({270, 480});
  h.host.Step();
  h.Tap(Vec2{270, 480});
  h.host.PointerMove({20, 20});
  h.host.Step();
  // The tap lands where the pointer already rests, so it must not add a second "enter". Leaving
  // for (20, 20) gives the single "exit".
  EXPECT_EQ(rec->events, (std::vector<std::string>{"enter", "down", "up", "exit"}));
}

TEST(BackKeyTest, LatestListenerGetsTheKeyFirstAndMayConsumeIt) {
  UIHost h;
  std::vector<std::string> calls;
  GameObject* owner = h.Box("Dialog", h.canvas, {0, 0}, {10, 10});
  // The Image is here just to be the component that owns the listener, tying the listener to the
  // dialog's active state.
  auto* ownerComponent = owner->AddComponent<Image>();
  h.ui->AddBackListener([&] { calls.push_back("base"); return true; });
  // Returning false passes the key on to the listener added before; returning true stops it. The
  // returned id is what RemoveBackListener takes.
  int middle = h.ui->AddBackListener([&] { calls.push_back("middle"); return false; });
  h.ui->AddBackListener([&] { calls.push_back("dialog"); return true; }, ownerComponent);

  h.host.PressKey(Key::Escape);
  EXPECT_EQ(calls, (std::vector<std::string>{"dialog"}));
  calls.clear();
  owner->SetActive(false);  // an inactive owner does not hear the key
  h.host.Step();
  h.host.PressKey(Key::Escape);
  // With the dialog skipped, "middle" hears the key first and declines it, so "base" gets it too.
  EXPECT_EQ(calls, (std::vector<std::string>{"middle", "base"}));
  calls.clear();
  h.ui->RemoveBackListener(middle);
  h.host.Step();
  h.host.PressKey(Key::Escape);
  EXPECT_EQ(calls, (std::vector<std::string>{"base"}));
}

TEST(TextTest, BestFitShrinksUntilTheTextFits) {
  UIHost h;
  GameObject* o = h.Box("Label", h.canvas, {0, 0}, {400, 120});
  auto* text = o->AddComponent<Text>();
  text->text = "A rather long line of text that cannot fit at the largest size";
  text->bestFit = true;
  text->minSize = 10;
  text->maxSize = 80;
  float size = text->EffectiveFontSize();
  EXPECT_LT(size, 80);
  EXPECT_GE(size, 10);
  // The size needed at the chosen font size, wrapped to the box's 400 units. The limits below
  // allow one unit over the 400 x 120 box for rounding.
  Vec2 need = text->PreferredSize(400);
  EXPECT_LE(need.x, 401);
  EXPECT_LE(need.y, 121);
  text->text = "OK";
  // Short text must come out at the maximum exactly: the fit is worked out again for the new text
  // and does not stay at the earlier, smaller size.
  EXPECT_EQ(text->EffectiveFontSize(), 80);
}

TEST(LayoutTest, VerticalGroupStacksChildrenAndFitterSizesTheContent) {
  UIHost h;
  GameObject* content = h.Box("Content", h.canvas, {0, 0}, {500, 10});
  auto* group = content->AddComponent<VerticalLayoutGroup>();
  // The order is left, right, top, bottom, as the sums below show: rows are 500 - 10 - 10 = 480
  // wide, the first starts 20 below the top, and 30 is left at the bottom.
  group->padding = {10, 10, 20, 30};
  group->spacing = 5;
  group->childControlWidth = true;
  // Rows keep their own heights of 40, 60 and 80 instead of sharing out spare space.
  group->childForceExpandHeight = false;
  content->AddComponent<ContentSizeFitter>()->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
  std::vector<GameObject*> rows;
  for (float height : {40.0f, 60.0f, 80.0f}) rows.push_back(h.Box("Row", content, {0, 0}, {100, height}));
  // At 1000 units high, this row would plainly upset the total if inactive children were counted.
  GameObject* hidden = h.Box("Hidden", content, {0, 0}, {100, 1000});
  hidden->SetActive(false);
  h.ui->UpdateLayout();

  auto* crt = content->GetComponent<RectTransform>();
  // The fitter replaces the starting height of 10 with 240: the padding, three rows and two gaps.
  // There is no gap after the last row.
  EXPECT_FLOAT_EQ(crt->size().y, 20 + 40 + 5 + 60 + 5 + 80 + 30);
  Rect c = crt->rect();
  // Walks down from the inner top edge, as y grows upwards here. A row's rect is relative to its
  // pivot, so adding its local position gives its edges in the content's space. Each turn moves
  // down by the row's height and the gap of 5.
  float top = c.y + c.h - 20;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    auto* rt = rows[i]->GetComponent<RectTransform>();
    Rect r = rt->rect();
    Vec3 p = rows[i]->transform().localPosition();
    EXPECT_FLOAT_EQ(r.w, 480);
    EXPECT_FLOAT_EQ(p.y + r.y + r.h, top);
    EXPECT_FLOAT_EQ(p.x + r.x, c.x + 10);
    top -= r.h + 5;
  }
}

TEST(ImageTest, DrawsItsColourInsideItsRectangle) {
  UIHost h;
  GameObject* o = h.Box("Red", h.canvas, {0, 0}, {200, 100});
  o->AddComponent<Image>()->color = Color::Hex(0xFF0000);
  h.host.renderer().RenderFrame();
  // 200 x 100 units = 100 x 50 px around the centre (270, 480); the renderer's y runs down.
  EXPECT_GT(h.host.renderer().ReadPixel(270, 480)->r, 0.9f);
  // Close to the top-left corner of the rectangle, which spans x 220 to 320 and y 455 to 505, so
  // an image drawn too small is noticed.
  EXPECT_GT(h.host.renderer().ReadPixel(225, 460)->r, 0.9f);
  // This point is 35 px above the rectangle and the next 10 px to its right. The loose limit of
  // 0.6 leaves room for a background that is not black.
  EXPECT_LT(h.host.renderer().ReadPixel(270, 420)->r, 0.6f);
  EXPECT_LT(h.host.renderer().ReadPixel(330, 480)->r, 0.6f);
}

TEST(ImageTest, RawImageDrawsItsRunTimeTexture) {
  UIHost h;
  // A single opaque green pixel in RGBA bytes. Stretched over the element, it must colour the
  // centre of the 100 x 100 px square.
  const std::uint8_t green[4] = {0, 255, 0, 255};
  GameObject* o = h.Box("Qr", h.canvas, {0, 0}, {200, 200});
  o->AddComponent<RawImage>()->texture = h.host.renderer().CreateTexture(1, 1, green);
  h.host.renderer().RenderFrame();
  Color c = *h.host.renderer().ReadPixel(270, 480);
  EXPECT_GT(c.g, 0.9f);
  EXPECT_LT(c.r, 0.1f);
}

TEST(UIEventTest, ListenersAreRemovedByIdAndMayRemoveThemselves) {
  UIEvent<int> event;
  std::vector<int> seen;
  // Declared before the listener is added because the lambda captures it by reference and reads
  // the id only when it is invoked, after the assignment.
  int second = 0;
  event.AddListener([&](int v) { seen.push_back(v); });
  second = event.AddListener([&](int v) {
    seen.push_back(v * 10);
    event.RemoveListener(second);
  });
  int third = event.AddListener([&](int) { throw std::runtime_error("listener fault"); });
  LogCapture log;
  event.Invoke(1);
  event.Invoke(2);
  // The first call gives 1 and 10, and the second listener then removes itself, so the second call
  // gives 2 but no 20. The throwing listener is logged and its exception does not leave Invoke.
  EXPECT_EQ(seen, (std::vector<int>{1, 10, 2}));
  EXPECT_TRUE(log.Contains(LogLevel::Exception, "listener fault"));
  // Throwing did not unregister the listener, so the first removal finds it. Removing the same id
  // again reports false, and only the first listener is left.
  EXPECT_TRUE(event.RemoveListener(third));
  EXPECT_FALSE(event.RemoveListener(third));
  EXPECT_EQ(event.listenerCount(), 1u);
}

}  // namespace
}  // namespace engine
