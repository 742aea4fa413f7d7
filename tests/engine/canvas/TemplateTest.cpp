/*
 * Exercises the template registry from JSON text to live objects: binding and handlers, keyed
 * texts, path rules, error reporting and the preview. Good templates come from the fixture folder,
 * broken ones from a scratch folder, and small variants from inline strings. The tests separate
 * two outcomes: a structural mistake gives null and an error, while an unknown name or a wrong
 * value inside a usable template gives a warning and the rest is still built. The log is the
 * shared evidence, so it is cleared wherever one host serves several cases.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "SampleDialogKit.h"
#include "engine/canvas/Preview.h"

namespace engine {
namespace {

using testkit::SampleDialog;
using testkit::SampleDialogHost;

// A scratch resource root with the given files.
struct TempRoot {
  std::filesystem::path dir;
  // Anything left under the same name by an interrupted run is removed first, so a test sees just
  // the files it writes. Two roots with the same name would share one folder.
  explicit TempRoot(const std::string& name) {
    dir = std::filesystem::path(::testing::TempDir()) / ("fizz-canvas-" + name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  ~TempRoot() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(dir, ec);
  }
  void Write(const std::string& relative, const std::string& text) const {
    std::filesystem::create_directories((dir / relative).parent_path());
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // caller loads the file.
    std::ofstream(dir / relative) << text;
  }
};

// Goes the whole way from the file to a handler: load, check the bound fields, then tap by screen
// position.
TEST(TemplateTest, SampleDialogBindsFieldsBeforeAwakeAndClicksReachHandlers) {
  SampleDialogHost h;
  GameObject* root = h.LoadDialog();
  ASSERT_NE(root, nullptr);
  auto* dialog = root->GetComponent<SampleDialog>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->boundBeforeAwake);
  EXPECT_EQ(dialog->txtTitle->text, "Daily Reward");
  // The key stays on the component beside the resolved text, which is what makes a later language
  // refresh possible.
  EXPECT_EQ(dialog->txtTitle->textKey, "Dialog_Title");
  ASSERT_EQ(dialog->rows.size(), 6u);
  EXPECT_EQ(dialog->rows[2]->name(), "Row3");
  // Start runs in the first frame, so one passes before any input is sent.
  h.host.Step();

  // Click by the object's name, at its real screen rectangle.
  h.Tap(root->FindChild("Panel/BtnOk"));
  EXPECT_EQ(dialog->okClicks, 1);
  EXPECT_EQ(dialog->cancelClicks, 0);
  // The label inside the button is what lies under the pointer; the click bubbles to the button.
  h.Tap(root->FindChild("Panel/BtnCancel/Label"));
  EXPECT_EQ(dialog->cancelClicks, 1);

  h.Tap(root->FindChild("Panel/Music"));
  // One tap reports false, so the toggle starts out on in the fixture.
  EXPECT_EQ(dialog->musicChanges, std::vector<bool>{false});
  // Switching off disables the check mark's Image component, which is what enabled() tells; the
  // object itself need not be inactive.
  EXPECT_FALSE(root->FindChild("Panel/Music/Box/Check")->GetComponent<Image>()->enabled());
}

TEST(TemplateTest, LanguageChangeRefreshesKeyedTexts) {
  SampleDialogHost h("zh");
  GameObject* root = h.LoadDialog();
  ASSERT_NE(root, nullptr);
  auto* dialog = root->GetComponent<SampleDialog>();
  EXPECT_EQ(dialog->txtTitle->text, "每日奖励");
  h.language = "zht";
  // Assigning language touches no component, so the refresh has to look every keyed text up again.
  h.ui->templates().RefreshAllTexts(h.engine());
  EXPECT_EQ(dialog->txtTitle->text, "每日獎勵");
  EXPECT_EQ(root->FindChild("Panel/BtnOk/Label")->GetComponent<Text>()->text, "領取");
}

// Each case breaks a different stage, from parsing to binding, and expects a message that leads to
// the place in the file.
TEST(TemplateTest, BrokenTemplatesGiveNullAndOneErrorNamingFileAndPlace) {
  struct Case {
    const char* file;
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"Bad/Syntax.json", "{\n  \"name\": \"X\",\n  \"children\": [ {\"name\" \"Y\"} ]\n}", "template \"Bad/Syntax.json\": line 3"},
      {"Bad/Children.json", R"({"name": "X", "children": {"name": "Y"}})", "node \"X\": \"children\" must be a list"},
      {"Bad/NoName.json", R"({"name": "X", "children": [{"active": true}]})", "needs a \"name\""},
      {"Bad/Behaviour.json", R"({"name": "X", "behaviour": "NoSuchScreen"})", "unknown behaviour \"NoSuchScreen\""},
      {"Bad/Bind.json", R"({"name": "X", "behaviour": "SampleDialog", "bind": {"txtTitle": "Panel/Title"}})",
       "bind \"txtTitle\": no node at \"Panel/Title\""},
      {"Bad/Component.json", R"({"name": "X", "components": [{"sprite": "a"}]})", "each component needs a \"type\""},
  };
  SampleDialogHost h;
  TempRoot root("broken");
  // Replaces the fixture root set by the host, so the registered behaviour and sprites stay but
  // files now come from the scratch folder.
  h.ui->templates().SetResourceRoot(root.dir.string());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    root.Write(c.file, c.text);
    // Without this, errors of earlier cases would break the count of exactly one.
    h.host.log().Clear();
    std::size_t before = h.engine().objectCount();
    EXPECT_EQ(h.ui->templates().Load(h.engine(), c.file, h.canvas), nullptr);
    // No frame runs between the two counts, so a failed load must take back its half-built objects
    // by itself and cannot leave them to a sweep at the end of a frame.
    EXPECT_EQ(h.engine().objectCount(), before);
    EXPECT_EQ(h.host.log().Count(LogLevel::Error), 1u);
    EXPECT_TRUE(h.host.log().Contains(LogLevel::Error, c.expected)) << h.host.log().entries().back().message;
  }
  h.host.log().Clear();
  EXPECT_EQ(h.ui->templates().Load(h.engine(), "Bad/Missing", h.canvas), nullptr);
  EXPECT_TRUE(h.host.log().Contains(LogLevel::Error, "cannot read"));
}

// Covers parent and current-folder segments, absolute paths, empty segments, backslashes and a
// drive letter.
TEST(TemplateTest, UnsafePathsAreRefused) {
  const char* refused[] = {"../SampleDialog", "UI/../../etc/passwd", "/etc/passwd", "UI//Menu", "./SampleDialog",
                           "UI\\Menu",        "C:/Windows",          "",            "UI/Menu/"};
  SampleDialogHost h;
  for (const char* path : refused) {
    SCOPED_TRACE(path);
    // The rule is checked on its own and again through Load, where "refused" shows that the path
    // was turned down for its form and not because no file was there.
    EXPECT_FALSE(TemplateRegistry::IsSafePath(path));
    h.host.log().Clear();
    EXPECT_EQ(h.ui->templates().Load(h.engine(), path, h.canvas), nullptr);
    EXPECT_TRUE(h.host.log().Contains(LogLevel::Error, "refused"));
  }
  EXPECT_TRUE(TemplateRegistry::IsSafePath("UI/Menu/MenuPause"));
  // Dots within a segment are fine, and so is an explicit extension. The next check shows that
  // .json is appended when the path has none.
  EXPECT_TRUE(TemplateRegistry::IsSafePath("UI/Menu/Menu.Pause.json"));
  EXPECT_EQ(h.ui->templates().ResolvePath("UI/Menu/MenuPause").value(), std::string(FIZZ_CANVAS_FIXTURES) + "/UI/Menu/MenuPause.json");
}

// One document carries six mistakes, and a single load must report them all without giving up: one
// bad mistake must not hide the next.
TEST(TemplateTest, UnknownTypesPropertiesAndHandlersWarnAndAreSkipped) {
  SampleDialogHost h;
  const char* text = R"({
    "name": "X", "behaviour": "SampleDialog", "bind": {"btnOk": "Ok", "noSuchField": "Ok"},
    "rect": {"size": [10, 10], "wobble": [1, 2]},
    "components": [{"type": "Sparkles"}, {"type": "Image", "colr": "#FF0000", "fillAmount": "lots"}],
    "children": [{"name": "Ok", "components": [{"type": "Image"}, {"type": "Button", "onClick": "NoSuchHandler"}]}]
  })";
  GameObject* root = h.ui->templates().Instantiate(h.engine(), std::string_view(text), "Inline.json", {h.canvas});
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(h.host.log().Count(LogLevel::Error), 0u);
  for (const char* w : {"unknown component type \"Sparkles\"", "unknown property \"colr\"", "\"fillAmount\" must be a number",
                        "unknown rect key \"wobble\"", "no bindable field \"noSuchField\"", "handler \"NoSuchHandler\""}) {
    EXPECT_TRUE(h.host.log().Contains(LogLevel::Warning, w)) << w;
  }
  // The good "btnOk" entry is still bound although its neighbour names no field, and the Image
  // below exists in spite of its two bad properties.
  EXPECT_TRUE(root->GetComponent<SampleDialog>()->btnOk);
  EXPECT_NE(root->GetComponent<Image>(), nullptr);
}

// OnMusic is registered with BoolHandler, but a button's click carries no value to pass on. The
// name is found and the connection is still rejected.
TEST(TemplateTest, HandlerOfTheWrongKindIsNotConnected) {
  SampleDialogHost h;
  const char* text = R"({"name": "X", "behaviour": "SampleDialog",
    "children": [{"name": "B", "components": [{"type": "Image"}, {"type": "Button", "onClick": "OnMusic"}]}]})";
  GameObject* root = h.ui->templates().Instantiate(h.engine(), std::string_view(text), "Inline.json", {h.canvas});
  ASSERT_NE(root, nullptr);
  EXPECT_TRUE(h.host.log().Contains(LogLevel::Warning, "takes a value this event does not give"));
  EXPECT_EQ(root->FindChild("B")->GetComponent<Button>()->onClick.listenerCount(), 0u);
}

TEST(TemplateTest, InactiveNodesStayInactiveAndRootActiveFlagIsKept) {
  SampleDialogHost h;
  const char* text = R"({"name": "X", "active": false, "children": [{"name": "Hidden", "active": false}, {"name": "Shown"}]})";
  GameObject* root = h.ui->templates().Instantiate(h.engine(), std::string_view(text), "Inline.json", {h.canvas});
  ASSERT_NE(root, nullptr);
  EXPECT_FALSE(root->activeSelf());
  EXPECT_FALSE(root->FindChild("Hidden")->activeSelf());
  // activeSelf is the node's own flag, so "Shown" reports true even under an inactive root.
  EXPECT_TRUE(root->FindChild("Shown")->activeSelf());
}

// Uses the plain UIHost on purpose: with SampleDialogHost the behaviour would be registered and
// the warning would not appear.
TEST(TemplateTest, PreviewBuildsCameraCanvasAndInstance) {
  testkit::UIHost h;
  h.ui->templates().SetResourceRoot(FIZZ_CANVAS_FIXTURES);
  // The sample's behaviour is not registered here: the preview still shows the screen.
  ASSERT_TRUE(PreviewTemplate(h.engine(), "SampleDialog"));
  // A preview tolerates the unregistered behaviour that makes an ordinary Load fail with an error.
  EXPECT_TRUE(h.host.log().Contains(LogLevel::Warning, "behaviour \"SampleDialog\" is not registered"));
  EXPECT_NE(h.engine().Find("PreviewCanvas/SampleDialog/Panel/BtnOk"), nullptr);
  EXPECT_FALSE(PreviewTemplate(h.engine(), "NoSuchTemplate"));
}

// Screenshots of the sample dialog for a person to look at, one per language.
TEST(TemplateTest, SampleDialogScreenshotsInThreeLanguages) {
  std::filesystem::create_directories("/tmp/fizz-canvas");
  for (const char* lang : {"zh", "zht", "en"}) {
    SCOPED_TRACE(lang);
    SampleDialogHost h(lang);
    GameObject* root = h.LoadDialog();
    ASSERT_NE(root, nullptr);
    auto* dialog = root->GetComponent<SampleDialog>();
    if (std::string(lang) == "zht") {
      // The tap focuses the field first, because typed text goes to a focused field. This one
      // picture shows entered text in place of the placeholder.
      h.Tap(root->FindChild("Panel/Name"));
      h.host.input().PushText("小泡泡");
      h.host.Step();
    }
    // 1 is the top of the list, so the pictures start at the first row.
    dialog->scrList->SetVerticalNormalizedPosition(1);
    h.host.Step();
    std::string path = std::string("/tmp/fizz-canvas/SampleDialog-") + lang + ".png";
    ASSERT_TRUE(h.host.Screenshot(path));
    // A blank picture of this size would compress to far less, so the limit catches a screenshot
    // on which nothing was drawn.
    EXPECT_TRUE(std::filesystem::file_size(path) > 10000);
  }
}

}  // namespace
}  // namespace engine
