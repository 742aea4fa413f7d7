// The common widgets: screen fit and the safe area, the toast, the back buttons and the back key, the
// fade overlay, tab buttons, setting toggles, show-by-query switches, the title dimmer, button feedback.

#include <gtest/gtest.h>

#include <cmath>

#include "UiTestSupport.h"
#include "engine/canvas/Canvas.h"
#include "engine/canvas/Selectable.h"
#include "engine/input/Input.h"
#include "game/ui/Fade.h"
#include "game/ui/Feedback.h"
#include "game/ui/MenuPlay.h"
#include "game/ui/ScreenFit.h"
#include "game/ui/Switches.h"
#include "game/ui/UIRoot.h"
#include "game/ui/Widgets.h"

namespace GameUI::Testing {
namespace {

using engine::GameObject;
using engine::Rect;
using engine::Vec2;

// A bare layout root with a ScreenFit over a 1080 x 1920 reference.
class ScreenFitTest : public ::testing::Test {
 protected:
  // Builds by hand the tree that a fit works on. The root carries the canvas, the scaler and the
  // ScreenFit, the safe area is a child of the game area, and the four bars hang directly under
  // the root. The nesting matters for the numbers below: a safe area position is measured from the
  // centre of the game area, not of the screen.
  ScreenFitTest() {
    GameObject* root = engine::CreateUIObject(host_.engine(), "Root", nullptr);
    auto* canvas = root->AddComponent<engine::Canvas>();
    // Expand scales by the smaller of the two axis ratios, so the canvas does not drop below the
    // reference on either axis. A 1000 x 2400 screen gives min(1000 / 1080, 2400 / 1920) = 0.926
    // and a canvas of 1080 x 2592.
    root->AddComponent<engine::CanvasScaler>()->screenMatchMode = engine::CanvasScaler::ScreenMatchMode::Expand;
    GameObject* area = engine::CreateUIObject(host_.engine(), "GameArea", root);
    GameObject* safe = engine::CreateUIObject(host_.engine(), "SafeArea", area);
    fit_ = root->AddComponent<::UI::ScreenFit>();
    fit_->Canvas = canvas;
    fit_->GameArea = area->GetComponent<engine::RectTransform>();
    fit_->SafeArea = safe->GetComponent<engine::RectTransform>();
    // Looping over the addresses of the members gives each field its own object. The four objects
    // share one name, so a bar has to be reached through its field and not by a name search.
    for (auto* edge : {&fit_->TopEdge, &fit_->BottomEdge, &fit_->LeftEdge, &fit_->RightEdge}) {
      *edge = engine::CreateUIObject(host_.engine(), "Edge", root)->GetComponent<engine::RectTransform>();
    }
  }
  // PlatformSafeArea is static and outlives the fixture. Without this reset the rectangle
  // installed by one test would still shape the fits of the next.
  ~ScreenFitTest() override { ::UI::ScreenFit::PlatformSafeArea = {}; }

  bool Shown(const engine::Ref<engine::RectTransform>& edge) const { return edge->gameObject().activeSelf(); }

  // The engine in host_ owns the objects, so fit_ is a plain borrowed pointer that is valid only
  // while host_ lives.
  engine::TestHost host_;
  ::UI::ScreenFit* fit_ = nullptr;
};

// Between the 3:4 and the 1125:2436 shape the game area fills the whole canvas. Beyond either
// limit it is clamped and a pair of bars takes the rest. The square screen scales by 1000 / 1920,
// which makes the canvas 1920 x 1920; the area stops at 1440 wide, and the 480 left over is split
// into two bars of 240.
TEST_F(ScreenFitTest, BarsAppearBeyondTheSupportedShapes) {
  struct Case {
    const char* name;
    Vec2 screen;
    bool topBottom;
    bool sides;
    Vec2 area;
    float bar;
  };
  // This is 2338.56 units. The 2592 canvas of the first case leaves 253.44, half of that is
  // 126.72, and the bar is rounded up to 127 so that no sliver stays open between the bar and the
  // game area.
  const float tallHeight = 1080.0f * 2436.0f / 1125.0f;
  const Case cases[] = {
      {"taller than 2436:1125", {1000, 2400}, true, false, {1080, tallHeight}, std::ceil((2592 - tallHeight) * 0.5f)},
      {"the reference shape", {540, 960}, false, false, {1080, 1920}, 0},
      {"a 3:4 portrait screen", {900, 1200}, false, false, {1440, 1920}, 0},
      {"a square screen", {1000, 1000}, false, true, {1440, 1920}, 240},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clearing the remembered size makes each case start like a first fit, independent of the case
    // before it.
    fit_->lastSize = {};
    fit_->Fit(c.screen);
    EXPECT_EQ(Shown(fit_->TopEdge), c.topBottom);
    EXPECT_EQ(Shown(fit_->BottomEdge), c.topBottom);
    EXPECT_EQ(Shown(fit_->LeftEdge), c.sides);
    EXPECT_EQ(Shown(fit_->RightEdge), c.sides);
    EXPECT_NEAR(fit_->GameArea->size().x, c.area.x, 0.01f);
    EXPECT_NEAR(fit_->GameArea->size().y, c.area.y, 0.01f);
    // A thickness is expected only of bars that are showing; the size of a hidden bar is left
    // open.
    if (c.topBottom) {
      EXPECT_FLOAT_EQ(fit_->TopEdge->sizeDelta.y, c.bar);
    }
    if (c.sides) {
      EXPECT_FLOAT_EQ(fit_->LeftEdge->sizeDelta.x, c.bar);
    }
    // The log carries whole pixels, hence the casts: std::to_string on a float would add six
    // decimals and the search would fail.
    EXPECT_TRUE(host_.log().Contains("ScreenFit: " + std::to_string(static_cast<int>(c.screen.x)) + " x " +
                                     std::to_string(static_cast<int>(c.screen.y))));
  }
}

TEST_F(ScreenFitTest, TheSafeAreaKeepsAtLeastTheReferenceSizeAndShrinksToFit) {
  // A notch of 100 pixels at the top of a 1080 x 2280 screen (1080 wide: one unit per pixel).
  ::UI::ScreenFit::PlatformSafeArea = [](Vec2 screen) { return Rect{0, 0, screen.x, screen.y - 100}; };
  fit_->Fit({1080, 2280});
  EXPECT_NEAR(fit_->GameArea->size().y, 2280, 0.01f);
  EXPECT_FLOAT_EQ(fit_->SafeArea->transform().localScale().x, 1);
  EXPECT_NEAR(fit_->SafeArea->size().y, 2180, 0.01f);
  // The rectangle starts at the bottom edge, so the 100 lost units are all at the top and the
  // centre moves down by half of them: 2180 / 2 - 2280 / 2 = -50.
  EXPECT_NEAR(fit_->SafeArea->anchoredPosition().y, -50, 0.01f);

  // A safe area narrower than the reference is laid out at the reference width and scaled down.
  ::UI::ScreenFit::PlatformSafeArea = [](Vec2 screen) { return Rect{54, 0, screen.x - 108, screen.y}; };
  fit_->Fit({1080, 1920});
  // Margins of 54 on both sides leave 972 of 1080 units, hence the scale of 972 / 1080 = 0.9. The
  // height is divided by the same factor, 1920 / 0.9 = 2133.3, so that once scaled down the area
  // still covers the full 1920.
  EXPECT_NEAR(fit_->SafeArea->transform().localScale().x, 0.9f, 1e-4f);
  EXPECT_NEAR(fit_->SafeArea->size().x, 1080, 0.01f);
  EXPECT_NEAR(fit_->SafeArea->size().y, 1920 / 0.9f, 0.1f);
}

TEST_F(ScreenFitTest, WithoutTheBottomMarginTheSafeAreaReachesTheBottom) {
  ::UI::ScreenFit::PlatformSafeArea = [](Vec2 screen) { return Rect{0, 60, screen.x, screen.y - 60}; };
  // The game area with its origin in the centre, so its bottom edge is at -960 and its top edge at
  // 960.
  const Rect g{-540, -960, 1080, 1920};
  Rect kept = fit_->SafeAreaRect({1080, 1920}, 1, g);
  // At a scale of 1 the 60 pixels at the bottom are 60 units: -960 + 60 = -900.
  EXPECT_FLOAT_EQ(kept.y, -900);
  fit_->BottomMargin = false;
  Rect dropped = fit_->SafeAreaRect({1080, 1920}, 1, g);
  EXPECT_FLOAT_EQ(dropped.y, g.y);
  // Dropping the margin must stretch the rectangle and not shift it. The height grows from 1860 to
  // 1920 while the top edge stays at 960.
  EXPECT_FLOAT_EQ(dropped.h, 1920);
  // Outside the game area: the empty rectangle at the origin.
  ::UI::ScreenFit::PlatformSafeArea = [](Vec2) { return Rect{5000, 5000, 10, 10}; };
  EXPECT_EQ(fit_->SafeAreaRect({1080, 1920}, 1, g), Rect{});
}

// Both refusals are read from lastSize: it is still zero afterwards, so Fit returned before
// recording the screen, and a later call does not find it marked as done.
TEST_F(ScreenFitTest, AMissingReferenceOrAFlatTallShapeDoesNothing) {
  // 4:3 is wider than the wide limit, which puts the two limits in the wrong order and leaves no
  // valid range between them.
  fit_->Tall = {4, 3};
  fit_->Fit({1080, 1920});
  EXPECT_TRUE(host_.log().Contains(engine::LogLevel::Error, "ScreenFit: Tall rate < Wide rate!"));
  EXPECT_EQ(fit_->lastSize, Vec2{});
  // The valid limit has to be back first, otherwise the second Fit would stop at the rate check
  // again and say nothing about the missing game area.
  fit_->Tall = {1125, 2436};
  fit_->GameArea.Reset();
  fit_->Fit({1080, 1920});
  EXPECT_EQ(fit_->lastSize, Vec2{});
}

TEST_F(ScreenFitTest, AFullScreenPanelSpansTheGameAreaOrStopsAtTheSafeArea) {
  ::UI::ScreenFit::PlatformSafeArea = [](Vec2 screen) { return Rect{0, 0, screen.x, screen.y - 100}; };
  fit_->Fit({1080, 2280});
  // The panel is a child of the safe area, so reaching the whole game area means growing past its
  // own parent. Only the top edge differs here, because the safe area already touches the bottom.
  GameObject* panel = engine::CreateUIObject(host_.engine(), "Panel", &fit_->SafeArea->gameObject());
  auto* full = panel->AddComponent<::UI::FullScreen>();
  auto* rt = panel->GetComponent<engine::RectTransform>();
  full->Apply();
  EXPECT_NEAR(rt->size().y, 2280, 0.5f);
  EXPECT_NEAR(rt->anchoredPosition().y, 50, 0.5f);  // the safe area sits 50 below the game area's centre
  // Without the extension at the top the panel matches its parent: 2180 high and centred on it.
  full->ExtendToTop = false;
  full->Apply();
  EXPECT_NEAR(rt->size().y, 2180, 0.5f);
  EXPECT_NEAR(rt->anchoredPosition().y, 0, 0.5f);
}

// Adds nothing to UiTest; it only gives the tests below a suite name of their own.
class WidgetTest : public UiTest {};

TEST_F(WidgetTest, TwoToastsHalfASecondApartShowTheSecondForASecondFromItsCall) {
  DataDir data;
  GameRun run({.data = &data});
  ASSERT_TRUE(run.Boot());
  CommonTip::Show("first");
  ASSERT_NE(CommonTip::Ins, nullptr);
  CommonTip* tip = CommonTip::Ins;
  EXPECT_EQ(tip->gameObject().parent(), &ModTip::Ins->gameObject());
  run.host().RunFor(0.5f);
  CommonTip::Show("second");
  EXPECT_EQ(CommonTip::Ins, tip);
  EXPECT_EQ(tip->Content->text, "second");
  run.host().RunFor(0.9f);
  EXPECT_TRUE(tip->gameObject().activeSelf());
  run.host().RunFor(0.2f);
  EXPECT_FALSE(tip->gameObject().activeSelf());
  CommonTip::Show("third");
  EXPECT_EQ(CommonTip::Ins, tip);
  EXPECT_TRUE(tip->gameObject().activeSelf());
}

// Walks one dialog through three states: blocked by the waiting overlay, deaf to the key but open
// to clicks, and answering the key. The order matters, since each part starts from the screen that
// the part before left on top.
TEST_F(WidgetTest, BackButtonsAnswerClicksAndTheBackKeyUnlessTheWaitingOverlayIsUp) {
  DataDir data;
  GameRun run({.data = &data});
  ASSERT_TRUE(run.Boot());
  MenuPlay::show(1);
  MenuPlay* dialog = GameRun::Top<MenuPlay>();
  ASSERT_NE(dialog, nullptr);
  auto* back = dialog->gameObject().FindChild("Panel/Close")->GetComponent<MenuBackBtn>();
  ASSERT_NE(back, nullptr);

  WaitingDialog::Show();
  ASSERT_NE(WaitingDialog::Ins, nullptr);
  // Neither the key nor a direct click may go back while the overlay is up, or the player could
  // leave a screen in the middle of the work being waited for.
  run.host().PressKey(engine::Key::Escape);
  back->Click();
  EXPECT_NE(WaitingDialog::Ins, nullptr);
  ModMenu::Ins->Back(true);  // the overlay's caller closes it
  EXPECT_EQ(WaitingDialog::Ins, nullptr);
  EXPECT_EQ(GameRun::Top<MenuPlay>(), dialog);

  // The setting is read when the button registers, so changing the field alone does not affect a
  // button that is already active.
  back->dontRespondToEscapeKey = true;
  dialog->gameObject().SetActive(false);  // re-registers with the new setting
  dialog->gameObject().SetActive(true);
  run.host().PressKey(engine::Key::Escape);
  run.host().Step();
  EXPECT_EQ(GameRun::Top<MenuPlay>(), dialog);
  back->Click();
  EXPECT_EQ(GameRun::Top<MenuPlay>(), nullptr);

  MenuPlay::show(1);
  run.host().PressKey(engine::Key::Escape);
  run.host().Step();
  EXPECT_EQ(GameRun::Top<MenuPlay>(), nullptr);
  EXPECT_NE(GameRun::Top<MainBoard>(), nullptr);  // one key press closes one screen
}

// The overlay covers the screen, so the directions are easily mixed up: fading in takes its alpha
// from 1 to 0, and fading out takes it from 0 to 1.
TEST_F(WidgetTest, TheFadeOverlayFadesInAndOutAndHidesAfterwards) {
  DataDir data;
  GameRun run({.data = &data});
  ASSERT_TRUE(run.Boot());
  ::UI::Black* black = ::UI::Black::Ins;
  ASSERT_NE(black, nullptr);
  engine::GameObject& overlay = black->CanvasGroup->gameObject();
  EXPECT_FALSE(overlay.activeSelf());

  int faded = 0;
  black->FadeIn(0.5f, [&] { ++faded; });
  EXPECT_TRUE(overlay.activeSelf());
  EXPECT_FLOAT_EQ(black->CanvasGroup->alpha, 1);
  run.host().RunFor(0.25f);
  // Half of the 0.5 s has passed, so alpha should be near 0.5; the tolerance absorbs the frame
  // steps.
  EXPECT_NEAR(black->CanvasGroup->alpha, 0.5f, 0.08f);
  run.host().RunFor(0.35f);
  EXPECT_EQ(faded, 1);
  EXPECT_FALSE(overlay.activeSelf());

  std::vector<std::string> order;
  // The second is split into two halves. After 0.55 s only the middle callback has run, and after
  // 1.15 s both have. The middle callback records the alpha as text to show that the screen is
  // fully covered at that moment, which is when a caller can swap what lies beneath.
  black->FadeOutIn(
      1.0f, [&] { order.push_back("out:" + std::to_string(black->CanvasGroup->alpha)); },
      [&] { order.push_back("in"); });
  EXPECT_FLOAT_EQ(black->CanvasGroup->alpha, 0);
  run.host().RunFor(0.55f);
  ASSERT_EQ(order.size(), 1u);
  EXPECT_EQ(order[0], "out:1.000000");
  run.host().RunFor(0.6f);
  EXPECT_EQ(order.size(), 2u);
  EXPECT_FALSE(overlay.activeSelf());
}

// Uses a bare host of its own instead of a booted game, since these widgets need nothing but
// objects and components.
TEST_F(WidgetTest, TabsRowsTogglesAndQueriesShowWhatTheirStateSays) {
  engine::TestHost host;
  engine::Engine& e = host.engine();
  GameObject* row = engine::CreateUIObject(e, "Row", nullptr);
  std::vector<::UI::TabBtn*> tabs;
  std::vector<GameObject*> pages;
  std::vector<std::pair<bool, std::string>> events;
  for (int i = 0; i < 3; ++i) {
    // The tabs are siblings under one row, and that is the group in which switching one on
    // switches the others off.
    GameObject* tab = engine::CreateUIObject(e, "Tab" + std::to_string(i), row);
    tab->AddComponent<engine::Toggle>();
    auto* t = tab->AddComponent<::UI::TabBtn>();
    t->activeNode = engine::CreateUIObject(e, "On", tab);
    t->disactiveNode = engine::CreateUIObject(e, "Off", tab);
    pages.push_back(engine::CreateUIObject(e, "Page" + std::to_string(i), nullptr));
    // The pages have no parent, so a page can be hidden only through the tab that lists it, not by
    // way of the row.
    t->contents = {pages.back()};
    t->customArg = "tab" + std::to_string(i);
    t->onActiveChange.AddListener([&events](bool on, std::string arg) { events.emplace_back(on, arg); });
    tabs.push_back(t);
  }
  tabs[1]->SetActive(true);
  EXPECT_TRUE(tabs[1]->isActived);
  EXPECT_TRUE(tabs[1]->activeNode->activeSelf());
  EXPECT_FALSE(tabs[1]->disactiveNode->activeSelf());
  // Page 0 was active and its tab had not been switched on before, yet it is hidden: activating
  // one tab also puts its siblings into the off state.
  EXPECT_FALSE(pages[0]->activeSelf());
  EXPECT_TRUE(pages[1]->activeSelf());
  EXPECT_FALSE(tabs[0]->isActived);
  // Only the last event is compared, so the events of tabs going off may come before it.
  EXPECT_EQ(events.back(), (std::pair<bool, std::string>{true, "tab1"}));
  events.clear();
  tabs[1]->OnToggleOn(true);  // already active: nothing
  // A tab goes off when another one is chosen. Were this call to work, the row could end up with
  // no page showing.
  tabs[1]->SetActive(false);  // does nothing
  EXPECT_TRUE(events.empty());
  tabs[2]->SetActive(true);
  EXPECT_FALSE(tabs[1]->isActived);
  EXPECT_FALSE(pages[1]->activeSelf());
  EXPECT_TRUE(pages[2]->activeSelf());

  GameObject* setting = engine::CreateUIObject(e, "Sound", nullptr);
  auto* toggle = setting->AddComponent<engine::Toggle>();
  GameObject* on = engine::CreateUIObject(e, "OnFace", setting);
  GameObject* off = engine::CreateUIObject(e, "OffFace", setting);
  auto* st = setting->AddComponent<::UI::SettingToggle>();
  st->onNode = on;
  st->offNode = off;
  st->Refresh();
  EXPECT_FALSE(on->activeSelf());
  EXPECT_TRUE(off->activeSelf());
  // There is no second Refresh here: the faces must follow the toggle's own change.
  toggle->SetIsOn(true);
  EXPECT_TRUE(on->activeSelf());
  EXPECT_FALSE(off->activeSelf());
}

// A component with queries for the switches.
class Quiz : public engine::Component {
 public:
  bool answer = true;
};

// An object is shown when the answer equals Show. With targets the result goes to them, and
// without targets it goes to the object that carries the component. Queries are found by the pair
// of class name and function name, and the answer arrives as std::any, so its type is checked only
// when it is used.
TEST_F(WidgetTest, ShowByQueryShowsTargetsByTheAnswerAndLogsBadQueries) {
  ::UI::ShowByFunc::RegisterQuery<Quiz>("Quiz", "Answer", [](Quiz& q) { return std::any(q.answer); });
  ::UI::ShowByFunc::RegisterQuery<Quiz>("Quiz", "Count", [](Quiz&) { return std::any(3); });
  engine::TestHost host;
  engine::Engine& e = host.engine();
  auto* quiz = e.CreateObject("Quiz")->AddComponent<Quiz>();
  GameObject* a = e.CreateObject("A");
  GameObject* b = e.CreateObject("B");
  struct Case {
    bool answer;
    bool show;
    bool targets;
    bool shown;
  };
  for (const Case& c : {Case{true, true, true, true}, Case{false, true, true, false}, Case{true, false, true, false},
                        Case{false, false, false, true}}) {
    quiz->answer = c.answer;
    GameObject* self = e.CreateObject("Self");
    // Starts in the opposite state, so that in the case without targets Apply has to change
    // something to pass.
    self->SetActive(!c.shown);
    auto* s = self->AddComponent<::UI::ShowByFunc>();
    s->InvokeTarget = quiz;
    s->FuncName = "Answer";
    s->Show = c.show;
    if (c.targets) s->Targets = {a, b};
    s->Apply();
    GameObject* checked = c.targets ? a : self;
    EXPECT_EQ(checked->activeSelf(), c.shown) << c.answer << c.show << c.targets;
    if (c.targets) {
      EXPECT_EQ(b->activeSelf(), c.shown);
    }
  }
  // One name is not registered and the other answers with the int 3. Both are logged and leave the
  // object as it was, so a bad query does not hide anything.
  for (const char* name : {"Missing", "Count"}) {
    auto* s = e.CreateObject("Bad")->AddComponent<::UI::ShowByFunc>();
    s->InvokeTarget = quiz;
    s->FuncName = name;
    s->Apply();
    EXPECT_TRUE(s->gameObject().activeSelf());
  }
  EXPECT_TRUE(host.log().Contains(engine::LogLevel::Error, "ShowByFunc: Quiz.Missing not found!"));
  EXPECT_TRUE(host.log().Contains(engine::LogLevel::Error, "ShowByFunc: Quiz.Count should return bool!"));
}

TEST_F(WidgetTest, TheTitleDimsWhileCoveredAndButtonsGiveFeedback) {
  DataDir data;
  GameRun run({.data = &data});
  ASSERT_TRUE(run.Boot());
  MainBoard* title = GameRun::Top<MainBoard>();
  auto* dimmer = title->gameObject().GetComponent<::UI::MainBGManager>();
  // The two images are dereferenced below, so a missing one has to end the test here.
  ASSERT_TRUE(dimmer && dimmer->flower && dimmer->word);
  GameObject* play = title->gameObject().FindChild("Play");
  ModMenu::Ins->Cover(std::vector<std::string>{"UI/Menu/AlphaBG"});
  EXPECT_FLOAT_EQ(dimmer->flower->color.a, 0.58f);
  EXPECT_FLOAT_EQ(dimmer->word->color.a, 0.58f);
  EXPECT_FALSE(play->activeSelf());
  ModMenu::Ins->Back(true);
  EXPECT_EQ(dimmer->word->color, engine::Color::White());
  EXPECT_TRUE(play->activeSelf());

  auto* scale = play->GetComponent<GameUI::UIButtonScale>();
  ASSERT_NE(scale, nullptr);
  run.host().Step();
  engine::PointerEventData e;
  scale->OnPointerDown(e);
  run.host().RunFor(0.2f);
  EXPECT_NEAR(play->transform().localScale().x, 0.95f, 1e-3f);
  scale->OnPointerUp(e);
  scale->OnPointerEnter(e);
  run.host().RunFor(0.2f);
  EXPECT_NEAR(play->transform().localScale().x, 1.05f, 1e-3f);
  // Disabling restores the scale at once, with no frame in between. A button disabled while
  // hovered would otherwise keep its enlarged size.
  scale->SetEnabled(false);
  EXPECT_FLOAT_EQ(play->transform().localScale().x, 1.0f);

  auto* offset = play->AddComponent<::UI::UIButtonOffset>();
  run.host().Step(2);
  // Taken after two frames and before the press, as the position from which the shift of (2, -2)
  // is measured and to which disabling must return exactly.
  const engine::Vec3 rest = play->transform().localPosition();
  offset->OnPointerDown(e);
  run.host().RunFor(0.3f);
  EXPECT_NEAR(play->transform().localPosition().x, rest.x + 2, 1e-3f);
  EXPECT_NEAR(play->transform().localPosition().y, rest.y - 2, 1e-3f);
  offset->SetEnabled(false);
  EXPECT_EQ(play->transform().localPosition(), rest);

  auto* rotation = play->AddComponent<::UI::UIButtonRotation>();
  rotation->pressed = {0, 0, 8};
  auto* activate = play->AddComponent<::UI::UIButtonActivate>();
  activate->target = title->gameObject().FindChild("Pets");
  activate->state = false;
  run.host().Step(2);
  rotation->OnPointerDown(e);
  run.host().RunFor(0.3f);
  EXPECT_NEAR(play->transform().localRotation(), 8, 1e-3f);
  rotation->SetEnabled(false);
  EXPECT_FLOAT_EQ(play->transform().localRotation(), 0);
  // Unlike the three eased effects, this one acts within the click: the target takes the
  // configured state without a frame passing.
  activate->OnPointerClick(e);
  EXPECT_FALSE(activate->target->activeSelf());
}

// Covering and overlaying differ for the screen below. A covered screen resumes when it is
// uncovered and fades in, while a screen under an overlay was not suspended and comes back without
// a fade.
TEST_F(WidgetTest, FadeInsFollowTheirScreenAndTheSharedBackButtonAnswersThePress) {
  DataDir data;
  GameRun run({.data = &data});
  ASSERT_TRUE(run.Boot());
  ::UI::Black* black = ::UI::Black::Ins;
  // Builds a throwaway screen with a fade and a back button. The flag is captured by value,
  // because the builder runs after this lambda has returned.
  auto screen = [](bool onlyOnResume) {
    return ZynUI::UITemplate::FromBuilder("Faded", [onlyOnResume](engine::Engine& e, GameObject* parent) {
      GameObject* o = engine::CreateUIObject(e, "Faded", parent);
      o->AddComponent<::UI::UIFadeIn>()->onlyOnResume = onlyOnResume;
      GameObject* close = engine::CreateUIObject(e, "Close", o);
      close->AddComponent<engine::Image>();
      close->AddComponent<engine::Button>();
      close->AddComponent<::UI::MenuBackBtn>();
      return o;
    });
  };
  auto fading = [&] { return black->CanvasGroup->gameObject().activeSelf(); };

  ::UI::ModMenu* shared = ::UI::ModMenu::Ins;
  ASSERT_NE(shared, nullptr);
  shared->Cover({screen(false)});
  EXPECT_TRUE(fading());
  run.host().RunFor(0.6f);
  EXPECT_FALSE(fading());
  shared->Overlay({screen(true)});
  EXPECT_FALSE(fading());
  shared->Back(true);  // revealed after an overlay: no fade
  EXPECT_FALSE(fading());
  // Only the screen being uncovered can fade here: the new one waits for a resume and is removed
  // before it gets one.
  shared->Cover({screen(true)});
  shared->Back(true);  // uncovered: fades in
  EXPECT_TRUE(fading());
  run.host().RunFor(0.6f);

  // The shared screens' back button goes back on their own module at the press of the key.
  ASSERT_EQ(shared->Pages.size(), 1u);
  // Pushes the press without its release, so going back must happen on the press itself. The
  // release follows separately, and the title still being on top shows that the key did not reach
  // the other menu module as well.
  run.engine().GetSystem<engine::Input>()->PushKey(engine::Key::Escape, true);
  run.host().Step();
  EXPECT_TRUE(shared->Empty());
  run.engine().GetSystem<engine::Input>()->PushKey(engine::Key::Escape, false);
  run.host().Step();
  EXPECT_NE(GameRun::Top<MainBoard>(), nullptr);
}

// The root is a singleton: the first one keeps Ins, and a later one logs an error and switches
// itself off, so two sets of modules do not run side by side.
TEST_F(WidgetTest, ASecondInterfaceRootLogsAndStaysInactive) {
  DataDir data;
  GameRun run({.data = &data});
  ASSERT_TRUE(run.Boot());
  // Inside GameUI the plain name UI is the root class, which is why the shared widgets above are
  // written with a leading ::UI.
  UI* first = UI::Ins;
  ASSERT_TRUE(first && first->Inited && first->Menu() && first->Load() && first->Tip() && first->Interface());
  GameObject* second = AddUI(run.engine());
  EXPECT_TRUE(run.host().log().Contains(engine::LogLevel::Error, "Client has been created mutiple times!"));
  EXPECT_FALSE(second->activeSelf());
  EXPECT_EQ(UI::Ins, first);
  // The root survives scene loads.
  run.engine().LoadScene("Empty");
  run.host().Step(2);
  EXPECT_EQ(UI::Ins, first);
  EXPECT_NE(GameRun::Top<MainBoard>(), nullptr);
}

}  // namespace
}  // namespace GameUI::Testing
