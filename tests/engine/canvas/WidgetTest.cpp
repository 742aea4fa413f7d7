/*
 * Drives the widgets through simulated pointer, key and text input and checks the values, visual
 * states and events that come out. The input field and the scrolling list are taken from the
 * loaded sample dialog; the other widgets are assembled by hand on a bare canvas. Input is queued
 * on the host and takes effect when a frame is stepped, so a Step stands between an action and its
 * check. Pointer positions are screen pixels while sizes and anchored positions are canvas units,
 * two to a pixel.
 */
#include <gtest/gtest.h>

#include "SampleDialogKit.h"
#include "engine/canvas/Layout.h"

namespace engine {
namespace {

using testkit::SampleDialog;
using testkit::SampleDialogHost;
using testkit::UIHost;

struct SampleFixture : ::testing::Test {
  SampleDialogHost h;
  GameObject* root = nullptr;
  SampleDialog* dialog = nullptr;
  void SetUp() override {
    root = h.LoadDialog();
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use root and
    // dialog without checking them.
    ASSERT_NE(root, nullptr);
    dialog = root->GetComponent<SampleDialog>();
    h.host.Step();
  }
};

// Follows one edit from focus to Return and keeps the three views of the text apart: the committed
// text, the displayed text and the reported changes.
TEST_F(SampleFixture, InputFieldTakesTextCompositionAndBackspaceByCharacter) {
  InputField* field = dialog->inpName.get();
  std::vector<std::string> changes;
  // Captures the local vector by reference, so it is good for this test's input only.
  field->onValueChanged.AddListener([&](const std::string& t) { changes.push_back(t); });
  EXPECT_TRUE(root->FindChild("Panel/Name/Placeholder")->GetComponent<Text>()->enabled());
  h.Tap(root->FindChild("Panel/Name"));
  ASSERT_TRUE(field->isFocused());

  h.host.input().PushText("ab");
  h.host.Step();
  h.host.input().PushComposition("ni");
  h.host.Step();
  // Text still being composed is shown but not committed, and the list of changes further down has
  // no entry for it.
  EXPECT_EQ(field->text(), "ab");
  EXPECT_EQ(field->DisplayText(), "abni");
  // An input method ends a composition by clearing it and then delivering the final text; the "ni"
  // must vanish and not stay in front of the result.
  h.host.input().PushComposition("");
  h.host.input().PushText("你好");
  h.host.Step();
  EXPECT_EQ(field->text(), "ab你好");
  EXPECT_EQ(dialog->inpName->textComponent->text, "ab你好");
  EXPECT_FALSE(root->FindChild("Panel/Name/Placeholder")->GetComponent<Text>()->enabled());

  h.host.PressKey(Key::Backspace);
  h.host.Step();
  // The removed character takes three bytes in UTF-8. Deleting a single byte would leave a broken
  // sequence behind.
  EXPECT_EQ(field->text(), "ab你");
  EXPECT_EQ(changes, (std::vector<std::string>{"ab", "ab你好", "ab你"}));

  // Return ends the edit and reports the final text.
  h.host.PressKey(Key::Return);
  h.host.Step();
  EXPECT_FALSE(field->isFocused());
  EXPECT_EQ(dialog->namesEntered, std::vector<std::string>{"ab你"});
  // The field has lost focus, so this text must not reach it.
  h.host.input().PushText("zz");
  h.host.Step();
  EXPECT_EQ(field->text(), "ab你");
}

TEST_F(SampleFixture, InputFieldMasksPasswordsAndKeepsTheLimit) {
  struct Case {
    InputField::ContentType type;
    int limit;
    const char* typed;
    const char* text;
    const char* shown;
  };
  // Lengths count characters, not bytes: the password has 4 characters in 8 bytes and shows 4
  // stars. A minus sign is kept only at the front of an integer. In the last case the filter works
  // before the limit: "AB-12 cd" becomes "AB12cd" and is then cut to 5, whereas cutting first
  // would give just "AB12".
  const Case cases[] = {
      {InputField::ContentType::Password, 0, "密码ab", "密码ab", "****"},
      {InputField::ContentType::Standard, 4, "泡泡龙大作战", "泡泡龙大", "泡泡龙大"},
      {InputField::ContentType::IntegerNumber, 0, "-1a2-3", "-123", "-123"},
      {InputField::ContentType::Alphanumeric, 5, "AB-12 cd", "AB12c", "AB12c"},
  };
  InputField* field = dialog->inpName.get();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // The cases share one field, so the old text goes before the new type and limit are set, and
    // without an event.
    field->SetTextWithoutNotify("");
    field->contentType = c.type;
    field->characterLimit = c.limit;
    h.Tap(root->FindChild("Panel/Name"));
    h.host.input().PushText(c.typed);
    h.host.Step();
    EXPECT_EQ(field->text(), c.text);
    EXPECT_EQ(field->DisplayText(), c.shown);
    h.Tap(Vec2{10, 10});  // pressing elsewhere ends the edit
    EXPECT_FALSE(field->isFocused());
  }
}

// Flicks the list beyond its end, pulls it beyond its start and finally places it from code,
// checking after each where it rests.
TEST_F(SampleFixture, ScrollListDragsThenSettlesInsideItsLimitsAfterInertia) {
  ScrollRect* list = dialog->scrList.get();
  RectTransform* content = list->content.get();
  h.ui->UpdateLayout();
  // 6 rows of 96 with 12 between and around them: 660 units in a 500-unit viewport.
  ASSERT_FLOAT_EQ(content->size().y, 660);
  // The part that does not fit, 660 - 500, which is also the content's position when the last row
  // is in view.
  const float hidden = 160;
  EXPECT_FLOAT_EQ(content->anchoredPosition().y, 0);
  EXPECT_NEAR(list->verticalNormalizedPosition(), 1, 1e-4f);

  Vec2 start = UIHost::Center(&list->gameObject());
  // A quick flick upwards of 30 px per frame.
  h.host.PointerDown(start);
  h.host.Step();
  for (int i = 1; i <= 3; ++i) {
    h.host.PointerMove(start + Vec2{0, 30.0f * static_cast<float>(i)});
    h.host.Step();
  }
  float atRelease = content->anchoredPosition().y;
  // The pointer moved 90 px, or 180 units. The bound of 100 leaves room for the part that the drag
  // threshold takes.
  EXPECT_GT(atRelease, 100);
  h.host.PointerUp(start + Vec2{0, 90});
  h.host.Step();
  EXPECT_GT(list->velocity().y, 0);
  h.host.Step(5);
  EXPECT_GT(content->anchoredPosition().y, atRelease);  // inertia carried it on
  // Compares with exactly zero, so the list has to bring its velocity to a full stop and not
  // merely let it fade.
  auto settled = [&] { return list->velocity() == Vec2{0, 0}; };
  ASSERT_TRUE(h.host.RunUntil(settled, 3));
  EXPECT_NEAR(content->anchoredPosition().y, hidden, 0.5f);  // sprang back to the last row
  EXPECT_NEAR(list->verticalNormalizedPosition(), 0, 1e-3f);

  // Pulled down past the top, it comes back to the top.
  h.Drag(start, start - Vec2{0, 200}, 4);
  // The pull of 200 px is 400 units, far more than the 160 there were to scroll back, so the
  // content has to return from beyond the top.
  ASSERT_TRUE(h.host.RunUntil(settled, 3));
  EXPECT_NEAR(content->anchoredPosition().y, 0, 0.5f);

  // Programmatic scroll.
  list->SetVerticalNormalizedPosition(0.5f);
  // Half of 160 is 80, and it holds at once, without a frame in between.
  EXPECT_NEAR(content->anchoredPosition().y, hidden / 2, 0.01f);
}

// The button lies inside the scrolled content, so both want the same press: a tap must stay a
// click, and a drag must scroll without one.
TEST(ScrollTest, DragOverAButtonInTheListTakesThePressAwayFromIt) {
  UIHost h;
  GameObject* view = h.Box("View", h.canvas, {0, 0}, {400, 400});
  view->AddComponent<Image>();
  view->AddComponent<RectMask>();
  auto* scroll = view->AddComponent<ScrollRect>();
  // Clamped stops at the limits, where the sample dialog's list overshoots and springs back.
  scroll->movementType = ScrollRect::MovementType::Clamped;
  GameObject* content = h.Box("Content", view, {0, 0}, {400, 1200});
  scroll->content = content->GetComponent<RectTransform>();
  int clicks = 0;
  Button* row = h.ButtonAt("Row", content, {0, 0}, {400, 200}, &clicks);

  // Shows first that the button can be clicked at all; otherwise the unchanged count after the
  // drag would prove nothing.
  h.Tap(UIHost::Center(&row->gameObject()));
  EXPECT_EQ(clicks, 1);
  // 40 px in four steps of 10, starting on the row.
  h.Drag({270, 480}, {270, 520}, 4);
  EXPECT_EQ(clicks, 1);
  // The first 10 px only pass the drag threshold; the other 30 px (60 units) move the content, and
  // the frame after the release adds some inertia.
  EXPECT_GE(content->GetComponent<RectTransform>()->anchoredPosition().y, 59.5f);
  EXPECT_NE(row->state(), Selectable::State::Pressed);
  h.host.RunUntil([&] { return scroll->velocity() == Vec2{0, 0}; }, 2);
  // Clamped: it never passes the content's end (1200 - 400 hidden, centred content).
  float y = content->GetComponent<RectTransform>()->anchoredPosition().y;
  // The content is centred, so the 800 hidden units split into 400 on either side.
  EXPECT_GE(y, -400);
  EXPECT_LE(y, 400);
}

TEST(ToggleTest, GroupKeepsOneOnAndReportsChanges) {
  UIHost h;
  GameObject* groupObject = h.Box("Tabs", h.canvas, {0, 0}, {600, 100});
  auto* group = groupObject->AddComponent<ToggleGroup>();
  std::vector<Toggle*> toggles;
  std::vector<std::string> log;
  for (int i = 0; i < 3; ++i) {
    GameObject* o = h.Box("Tab" + std::to_string(i), groupObject, {-200.0f + 200.0f * static_cast<float>(i), 0}, {180, 100});
    o->AddComponent<Image>();
    GameObject* mark = h.Box("On", o, {0, 0}, {50, 50});
    auto* t = o->AddComponent<Toggle>();
    t->graphic = mark->AddComponent<Image>();
    // The first tab is switched on silently and before the listener is added, so set-up leaves the
    // log empty.
    t->SetIsOnWithoutNotify(i == 0);
    t->SetGroup(group);
    // i is copied because the loop variable is gone when the event fires; log is referenced so
    // that the entries of the three toggles share one order.
    t->onValueChanged.AddListener([&log, i](bool on) { log.push_back(std::to_string(i) + (on ? "+" : "-")); });
    toggles.push_back(t);
  }
  h.host.Step();
  EXPECT_FALSE(toggles[1]->graphic->enabled());
  h.Tap(&toggles[1]->gameObject());
  EXPECT_TRUE(toggles[1]->isOn());
  EXPECT_FALSE(toggles[0]->isOn());
  EXPECT_TRUE(toggles[1]->graphic->enabled());
  EXPECT_FALSE(toggles[0]->graphic->enabled());
  // The old toggle reports off before the new one reports on, so listeners do not see two tabs on
  // at once.
  EXPECT_EQ(log, (std::vector<std::string>{"0-", "1+"}));
  // Clicking the one that is on leaves it on.
  h.Tap(&toggles[1]->gameObject());
  EXPECT_TRUE(toggles[1]->isOn());
  EXPECT_EQ(group->ActiveToggle(), toggles[1]);
  // Lifts the rule that one must stay on, so the same tap now switches the last one off.
  group->allowSwitchOff = true;
  h.Tap(&toggles[1]->gameObject());
  EXPECT_FALSE(group->AnyTogglesOn());
}

// The slider moves its parts through their anchors, so the fill and the handle's area are
// stretched over the whole track.
TEST(SliderTest, PressAndDragSetTheValueAndMoveFillAndHandle) {
  UIHost h;
  GameObject* o = h.Box("Slider", h.canvas, {0, 0}, {800, 60});
  o->AddComponent<Image>();
  GameObject* fill = CreateUIObject(h.engine(), "Fill", o);
  fill->GetComponent<RectTransform>()->Stretch();
  fill->AddComponent<Image>();
  GameObject* area = CreateUIObject(h.engine(), "HandleArea", o);
  area->GetComponent<RectTransform>()->Stretch();
  GameObject* handle = h.Box("Handle", area, {0, 0}, {60, 80});
  handle->AddComponent<Image>();
  auto* slider = o->AddComponent<Slider>();
  slider->fillRect = fill->GetComponent<RectTransform>();
  slider->handleRect = handle->GetComponent<RectTransform>();
  slider->minValue = 0;
  slider->maxValue = 100;
  slider->wholeNumbers = true;
  std::vector<float> values;
  slider->onValueChanged.AddListener([&](float v) { values.push_back(v); });

  Rect r = o->GetComponent<RectTransform>()->ScreenRect();
  // The track is 800 units or 400 px wide and starts at x = 70, so the tap lands at 370: 300 of
  // 400 px, which is 75 on the scale of 0 to 100.
  h.Tap(Vec2{r.x + r.w * 0.75f, r.y + r.h / 2});
  EXPECT_EQ(slider->value(), 75);
  EXPECT_FLOAT_EQ(fill->GetComponent<RectTransform>()->anchorMax.x, 0.75f);
  EXPECT_NEAR(UIHost::Center(handle).x, r.x + r.w * 0.75f, 0.01f);
  // A drag follows the pointer at once, past the ends too (clamped).
  h.Drag({r.x + r.w * 0.5f, r.y + r.h / 2}, {r.x - 50, r.y + r.h / 2}, 3);
  EXPECT_EQ(slider->value(), 0);
  EXPECT_EQ(values.front(), 75);
  EXPECT_EQ(values.back(), 0);
  slider->SetValueWithoutNotify(250);
  EXPECT_EQ(slider->value(), 100);
  // 250 is clamped to 100 on the silent path too, and the last reported value is still the 0 from
  // the drag.
  EXPECT_EQ(values.back(), 0);
}

TEST(ButtonTest, ColourTintShowsPressedAndDisabledStates) {
  UIHost h;
  int clicks = 0;
  Button* b = h.ButtonAt("B", h.canvas, {0, 0}, {300, 100}, &clicks);
  b->pressedColor = Color::Hex(0x808080);
  b->disabledColor = Color{0.5f, 0.5f, 0.5f, 0.5f};
  auto* image = b->GetComponent<Image>();
  // The middle of the 540 x 960 screen, where the button's centre lies.
  h.host.PointerDown({270, 480});
  h.host.Step();
  EXPECT_EQ(b->state(), Selectable::State::Pressed);
  EXPECT_EQ(image->transitionTint(), b->pressedColor);
  h.host.PointerUp({270, 480});
  h.host.Step();
  EXPECT_EQ(clicks, 1);
  // The pointer still rests on the button after the release, so it goes back to highlighted, not
  // to its normal state.
  EXPECT_EQ(b->state(), Selectable::State::Highlighted);
  b->interactable = false;
  // interactable is a plain field, so the new tint is checked after a frame has passed.
  h.host.Step();
  EXPECT_EQ(image->transitionTint(), b->disabledColor);
  // Released away from the button: no click.
  b->interactable = true;
  h.host.PointerDown({270, 480});
  h.host.Step();
  // The button covers 150 x 50 px around the centre, so this point is well outside it.
  h.host.PointerMove({20, 20});
  h.host.Step();
  h.host.PointerUp({20, 20});
  h.host.Step();
  EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace engine
