// The screen stack: pools, pages and groups, cover, overlay, back, sorting orders, callbacks, arguments,
// and templates read through the localized loader.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/canvas/Canvas.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/UISystem.h"
#include "engine/runtime/Platform.h"
#include "engine/testing/TestHost.h"
#include "game/client/ClientEngine.h"
#include "game/client/Localization.h"
#include "game/ui/stack/UIMod.h"

namespace ZynUI {
namespace {

using engine::GameObject;

// Drives the screen stack with tiny screens built in code and compares the exact order of their
// callbacks. Each Probe appends to one process-wide journal; a test opens and closes groups, then
// takes the journal and compares it with the expected list. StackTest works on a bare stack with
// in-memory templates, while ModuleTest reads JSON templates from a temporary folder for each
// language. The journal outlives a test, so the StackTest constructor has to empty it.
std::vector<std::string>& Journal() {
  static std::vector<std::string> journal;
  return journal;
}

// Writes every callback as "<screen>:<callback>".
class Probe : public UIBehaviour {
 public:
  std::string label;

  void OnUISpawned() override { Note("spawned"); }
  void OnUIDespawn() override { Note("despawn"); }
  // Records the number of arguments, so show0 means that the screen was opened without any.
  void OnUIShow(const UIArgs& args) override { Note("show" + std::to_string(args.size())); }
  void OnUIClose() override { Note("close"); }
  // The flag tells the two reasons for a pause apart: a new page covering this one, or a group
  // laid over it on the same page.
  void OnUIPause(bool cover) override { Note(cover ? "pause(cover)" : "pause(overlay)"); }
  void OnUIResume(bool fromCover) override { Note(fromCover ? "resume(cover)" : "resume(overlay)"); }

 private:
  void Note(const std::string& what) { Journal().push_back(label + ":" + what); }
};

class LevelDialog : public SingleUiBehaviour<LevelDialog>, public UIShowArgs<LevelDialog, int, std::string> {
 public:
  // Runs only when the number and the types of the given arguments match the list in the base
  // class. After a mismatch the fields keep their earlier values.
  void OnUIShowArgs(int level, const std::string& from) {
    shownLevel = level;
    shownFrom = from;
  }
  int shownLevel = 0;
  std::string shownFrom;
};

// Counts the group hook, so a test can see how many groups were really created.
class TestStack : public UIStack {
 public:
  int groupsCreated = 0;

 protected:
  void OnUIGroupCreated(UIGroup& /*group*/) override { ++groupsCreated; }
};

class StackTest : public ::testing::Test {
 protected:
  StackTest() {
    Journal().clear();
    GameObject* root = engine::CreateUIObject(engine(), "Root", nullptr);
    root->AddComponent<engine::Canvas>();
    root->AddComponent<engine::CanvasScaler>();
    GameObject* stackObject = engine::CreateUIObject(engine(), "Menu", root);
    auto* canvas = stackObject->AddComponent<engine::Canvas>();
    // The stack's own canvas sorts at 100, and the orders of the screens are counted up from
    // there.
    canvas->overrideSorting = true;
    canvas->sortingOrder = 100;
    canvas->sortingLayerName = "Default";
    stack_ = stackObject->AddComponent<TestStack>();
  }

  engine::Engine& engine() { return host_.engine(); }

  // A template whose instances carry a Probe named label (and count how often they were built).
  UITemplatePtr Screen(const std::string& label) {
    // The label is captured by value because the template keeps the builder after this function
    // has returned.
    return UITemplate::FromBuilder(label, [this, label](engine::Engine& e, GameObject* parent) {
      // Only a real build raises the count; an instance taken back from the pool leaves it
      // unchanged.
      ++built_[label];
      GameObject* o = engine::CreateUIObject(e, label, parent);
      // The label is set inside the builder, before the stack sends its first callback, so that
      // "spawned" is already written with the right name.
      o->AddComponent<Probe>()->label = label;
      return o;
    });
  }

  // Returns a plain pointer that owns nothing; it must not be used after the instance is
  // destroyed. An index outside the group throws.
  GameObject* InstanceOf(const UIGroupPtr& group, std::size_t index = 0) {
    return group->Items.at(index).Instance.get();
  }

  // Hands over the entries and leaves the journal empty, so each check sees only what happened
  // since the last one.
  std::vector<std::string> TakeJournal() { return std::exchange(Journal(), {}); }

  engine::TestHost host_;
  TestStack* stack_ = nullptr;
  std::map<std::string, int> built_;
};

TEST_F(StackTest, OverlayOnAnEmptyStackMakesAPageThatBackRemovesWithoutError) {
  UIGroupPtr group = stack_->Overlay({Screen("A")});
  ASSERT_TRUE(group);
  EXPECT_EQ(stack_->Pages.size(), 1u);
  EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"A:spawned", "A:show0"}));
  // This is the last group, so nothing below is resumed and the page goes away with it.
  stack_->Back(false);
  EXPECT_TRUE(stack_->Pages.empty());
  EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"A:close", "A:despawn"}));
  EXPECT_EQ(host_.log().Count(engine::LogLevel::Error), 0u);
}

TEST_F(StackTest, BackThroughTwoOverlaysResumesEachGroupBelow) {
  stack_->Cover({Screen("A")});
  stack_->Overlay({Screen("B")});
  stack_->Overlay({Screen("C")});
  // Overlays join the page that is already there: one page with three groups.
  EXPECT_EQ(stack_->Pages.size(), 1u);
  EXPECT_EQ(stack_->Pages.back().Groups.size(), 3u);
  TakeJournal();

  // Back closes the top group alone, and only the group directly beneath hears the resume, so A
  // stays silent until B is closed.
  stack_->Back(true);
  EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"C:close", "C:despawn", "B:resume(overlay)"}));
  stack_->Back(true);
  EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"B:close", "B:despawn", "A:resume(overlay)"}));
  EXPECT_EQ(stack_->Pages.back().Groups.size(), 1u);
}

TEST_F(StackTest, CoverHidesThePageBelowAndBackBringsItBack) {
  UIGroupPtr a = stack_->Cover({Screen("A")});
  GameObject* aObject = InstanceOf(a);
  stack_->Overlay({Screen("A2")});
  TakeJournal();

  stack_->Cover({Screen("B")});
  // Every group of the covered page is paused, from the bottom up, before the new screen is
  // spawned. Going back closes the new screen first and then resumes the groups in the same order.
  EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"A:pause(cover)", "A2:pause(cover)", "B:spawned", "B:show0"}));
  EXPECT_FALSE(aObject->activeSelf());
  EXPECT_EQ(stack_->Pages.size(), 2u);

  stack_->Back(true);
  EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"B:close", "B:despawn", "A:resume(cover)", "A2:resume(cover)"}));
  EXPECT_TRUE(aObject->activeSelf());
  EXPECT_EQ(stack_->Pages.size(), 1u);
}

TEST_F(StackTest, BackWithoutDestroyPoolsTheInstanceForTheNextOpen) {
  UITemplatePtr dialog = Screen("Dialog");
  stack_->Cover({Screen("Map")});

  GameObject* first = InstanceOf(stack_->Overlay({dialog}));
  // Without destroy, the instance is switched off and kept under the stack object. The next open
  // of the same template takes it back, so the build count stays at 1.
  stack_->Back(false);
  EXPECT_FALSE(first->activeSelf());
  EXPECT_EQ(first->parent(), &stack_->gameObject());
  EXPECT_EQ(stack_->DespawnedCount(dialog), 1u);

  GameObject* second = InstanceOf(stack_->Overlay({dialog}));
  EXPECT_EQ(second, first);
  EXPECT_TRUE(second->activeSelf());
  EXPECT_EQ(built_["Dialog"], 1);

  // With destroy, nothing is pooled and the template must be built again. The build count proves
  // this; a comparison of addresses could not, as freed memory may be used again.
  stack_->Back(true);
  host_.Step();
  GameObject* third = InstanceOf(stack_->Overlay({dialog}));
  EXPECT_EQ(built_["Dialog"], 2);
  EXPECT_NE(third, nullptr);
  EXPECT_EQ(stack_->DespawnedCount(dialog), 0u);
}

TEST_F(StackTest, VisibleInstancesSortTwentyOrdersApartAboveTheStackCanvas) {
  UIGroupPtr covered = stack_->Cover({Screen("Below")});
  UIGroupPtr a = stack_->Cover({Screen("Backdrop"), Screen("Dialog")});
  UIGroupPtr b = stack_->Overlay({Screen("Bar")});
  std::vector<int> orders;
  for (const UIGroupPtr& g : {a, b}) {
    for (const UIItem& item : g->Items) {
      ASSERT_TRUE(item.InstanceCanvas);
      EXPECT_TRUE(item.InstanceCanvas->overrideSorting);
      orders.push_back(item.InstanceCanvas->sortingOrder);
    }
  }
  // Orders start at the stack's 100 and rise by 20 per visible instance, across groups: Backdrop
  // 100, Dialog 120, Bar 140. The covered page takes no place, or Backdrop would begin at 120.
  EXPECT_EQ(orders, (std::vector<int>{100, 120, 140}));
  // Each group's instances sit under their own container, stretched over the stack.
  GameObject* container = a->Container.get();
  ASSERT_NE(container, nullptr);
  EXPECT_EQ(container->name(), "Group");
  EXPECT_EQ(InstanceOf(a, 1)->parent(), container);
  auto* rt = container->GetComponent<engine::RectTransform>();
  EXPECT_EQ(rt->anchorMin, (engine::Vec2{0, 0}));
  EXPECT_EQ(rt->anchorMax, (engine::Vec2{1, 1}));
  EXPECT_EQ(stack_->groupsCreated, 3);
  (void)covered;
}

TEST_F(StackTest, EmptyStackOperationsLogTheirErrorsAndChangeNothing) {
  stack_->Back(true);
  EXPECT_TRUE(host_.log().Contains(engine::LogLevel::Error, "没有任何界面可以回退"));
  // A null group is refused with an error in the log and leaves the stack as it was.
  stack_->BackTo(nullptr, true);
  EXPECT_TRUE(host_.log().Contains(engine::LogLevel::Error, "fail"));
  EXPECT_TRUE(stack_->Pages.empty());
}

TEST_F(StackTest, APooledInstanceDestroyedFromOutsideIsSkippedAndReplaced) {
  UITemplatePtr dialog = Screen("Dialog");
  GameObject* first = InstanceOf(stack_->Overlay({dialog}));
  stack_->Back(false);
  engine().Destroy(first);
  // Lets a frame finish the destruction, so the pool holds a dead entry when the dialog is opened
  // again. The stack then logs the entry, skips it and builds a second instance.
  host_.Step();

  GameObject* next = InstanceOf(stack_->Overlay({dialog}));
  EXPECT_NE(next, nullptr);
  EXPECT_EQ(built_["Dialog"], 2);
  EXPECT_TRUE(host_.log().Contains(engine::LogLevel::Error,
                                   "生成物体:Dialog时出错，回收池中的一个实例为空，你是否手动的销毁了该物体"));
}

TEST_F(StackTest, TypedShowArgumentsReachTheScreenAndAMismatchIsRefused) {
  auto dialog = UITemplate::FromBuilder("Level", [](engine::Engine& e, GameObject* parent) {
    GameObject* o = engine::CreateUIObject(e, "Level", parent);
    o->AddComponent<LevelDialog>();
    return o;
  });
  // std::any keeps the exact type, so the text must be wrapped as a std::string; a bare literal
  // would be held as a const char pointer and not match.
  UIGroupPtr group = stack_->Overlay({dialog}, {std::any(7), std::any(std::string("map"))});
  auto* screen = InstanceOf(group)->GetComponent<LevelDialog>();
  EXPECT_EQ(screen->shownLevel, 7);
  EXPECT_EQ(screen->shownFrom, "map");
  EXPECT_EQ(LevelDialog::Ins, screen);

  // Closing clears Ins even though the instance lives on in the pool, and reopening sets it again.
  stack_->Back(false);
  EXPECT_EQ(LevelDialog::Ins, nullptr);

  struct Case {
    UIArgs args;
    const char* error;
  };
  // One case gives too few arguments, the other a double where an int is expected. In both the
  // dialog still opens, but OnUIShowArgs is not called, so the pooled instance keeps the level 7
  // of its first open.
  for (const Case& c : {Case{{std::any(7)}, "takes 2 arguments, given 1"},
                        Case{{std::any(7.5), std::any(std::string("map"))}, "wrong type"}}) {
    // Clears the log, so that each case must produce its own error.
    host_.log().Clear();
    group = stack_->Overlay({dialog}, c.args);
    screen = InstanceOf(group)->GetComponent<LevelDialog>();
    EXPECT_EQ(screen->shownLevel, 7) << c.error;  // untouched since the first open
    EXPECT_TRUE(host_.log().Contains(engine::LogLevel::Error, c.error));
    EXPECT_EQ(LevelDialog::Ins, screen);
    stack_->Back(false);
  }
}

TEST_F(StackTest, BackToClosesEverythingAboveAGroupAcrossPages) {
  UIGroupPtr a = stack_->Cover({Screen("A")});
  stack_->Overlay({Screen("B")});
  stack_->Cover({Screen("C")});
  stack_->Overlay({Screen("D")});
  TakeJournal();

  stack_->BackTo(a, true);
  // Closing runs from the top down across both pages. B is closed without being resumed first, and
  // A hears a single resume, as a page that was covered.
  EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"D:close", "D:despawn", "C:close", "C:despawn", "B:close",
                                                     "B:despawn", "A:resume(cover)"}));
  EXPECT_EQ(stack_->TopGroup(), a);
  EXPECT_TRUE(InstanceOf(a)->activeSelf());

  // A group that is not on the stack must close nothing.
  UIGroupPtr stray = std::make_shared<UIGroup>();
  stack_->BackTo(stray, true);
  EXPECT_EQ(stack_->TopGroup(), a);
}

TEST_F(StackTest, MissingTemplatesAreSkippedAndAnEmptyGroupChangesNothing) {
  UIGroupPtr a = stack_->Cover({Screen("A")});
  EXPECT_EQ(stack_->Overlay(std::vector<UITemplatePtr>{nullptr}), nullptr);
  // With no usable template the call gives up before it touches the page below, so A stays on top.
  EXPECT_EQ(stack_->Cover(std::vector<UITemplatePtr>{nullptr}), nullptr);
  EXPECT_EQ(stack_->TopGroup(), a);
  // A missing template drops out alone; the group opens with the rest.
  UIGroupPtr mixed = stack_->Overlay({nullptr, Screen("B")});
  ASSERT_TRUE(mixed);
  EXPECT_EQ(mixed->Items.size(), 1u);
}

// A module reads its templates from the active language's folder.
class ModuleTest : public ::testing::Test {
 protected:
  ModuleTest() : scope_(host_.engine()) {
    // The process id keeps test programs that run at the same time out of each other's folder.
    root_ = std::filesystem::temp_directory_path() / ("fizz-ui-stack-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root_ / "en/UI/Test");
    std::ofstream(root_ / "en/UI/Test/Hello.json") << R"({"name": "Hello", "children": [{"name": "Label"}]})";
    std::filesystem::create_directories(root_ / "zh/UI/Test");
    // The two languages give the same path different names, so the name of an instance shows which
    // folder it was read from.
    std::ofstream(root_ / "zh/UI/Test/Hello.json") << R"({"name": "HelloZh"})";
    std::ofstream(root_ / "en/UI/Test/Broken.json") << R"({"name": )";
    // The platform paths and the template loader each hold their own root, so both are pointed at
    // the temporary folder.
    host_.engine().GetSystem<engine::Platform>()->paths().SetResourcesDir(root_);
    host_.engine().GetSystem<engine::UISystem>()->templates().SetResourceRoot(root_.string());
    GameObject* canvas = engine::CreateUIObject(host_.engine(), "Root", nullptr);
    canvas->AddComponent<engine::Canvas>();
    module_ = engine::CreateUIObject(host_.engine(), "Menu", canvas)->AddComponent<TestModule>();
  }
  ~ModuleTest() override {
    // The language is process-wide, so it is set back here or it would reach the tests that
    // follow.
    ZynPlugin::Localization::Localization::Init(ZynPlugin::Localization::LanguageEnum::unkonwn);
    std::filesystem::remove_all(root_);
  }

  class TestModule : public UIMod<TestModule> {};

  engine::TestHost host_;
  // Declared after host_ because it is built from the host's engine, and so it is also destroyed
  // before it.
  GameClient::ClientEngine::Scope scope_;
  std::filesystem::path root_;
  TestModule* module_ = nullptr;
};

TEST_F(ModuleTest, TemplatesComeFromTheLanguageFolderAndAreSharedPerPath) {
  using ZynPlugin::Localization::LanguageEnum;
  ZynPlugin::Localization::Localization::Init(LanguageEnum::en);
  EXPECT_EQ(UIMod<TestModule>::Ins, module_);
  UITemplatePtr hello = module_->GetPrefab("UI/Test/Hello");
  ASSERT_TRUE(hello);
  // Asking again for the same path gives the same template object, not a second reading of the
  // file.
  EXPECT_EQ(module_->GetPrefab("UI/Test/Hello"), hello);
  UIGroupPtr group = module_->Cover(std::vector<std::string>{"UI/Test/Hello"});
  ASSERT_TRUE(group);
  EXPECT_EQ(group->Items[0].Instance->name(), "Hello");
  EXPECT_NE(group->Items[0].Instance->FindChild("Label"), nullptr);

  // A spawned instance hangs directly under the module and belongs to no group, so the number of
  // pages stays at one.
  GameObject* toast = module_->Spawn("UI/Test/Hello");
  ASSERT_NE(toast, nullptr);
  EXPECT_EQ(toast->parent(), &module_->gameObject());
  EXPECT_EQ(module_->Pages.size(), 1u);

  // The kept templates came from the English folder, so they are dropped before the language
  // changes; the same path then gives HelloZh.
  module_->ClearPrefabs();
  ZynPlugin::Localization::Localization::Init(LanguageEnum::zh);
  group = module_->Overlay(std::vector<std::string>{"UI/Test/Hello"});
  EXPECT_EQ(group->Items[0].Instance->name(), "HelloZh");
}

TEST_F(ModuleTest, AMissingOrBrokenTemplateIsLoggedAndOpensNothing) {
  ZynPlugin::Localization::Localization::Init(ZynPlugin::Localization::LanguageEnum::en);
  EXPECT_EQ(module_->GetPrefab("UI/Test/Nowhere"), nullptr);
  // The logged path names the language folder, which shows where the loader looked.
  EXPECT_TRUE(host_.log().Contains(engine::LogLevel::Error, "en/UI/Test/Nowhere"));
  // This file exists but its JSON breaks off after the name key; it gives nullptr, just as a
  // missing file does.
  EXPECT_EQ(module_->GetPrefab("UI/Test/Broken"), nullptr);
  EXPECT_EQ(module_->Overlay(std::vector<std::string>{"UI/Test/Nowhere"}), nullptr);
  EXPECT_TRUE(module_->Pages.empty());
}

}  // namespace
}  // namespace ZynUI
