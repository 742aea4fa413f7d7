// The --template preview: a screen is found by the path the screen stack uses, in the language folder
// of the run, and its texts are the language's texts, as on the real screen.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/TemplatePreview.h"
#include "engine/canvas/Text.h"
#include "engine/testing/TestHost.h"
#include "game/client/ClientEngine.h"
#include "game/client/LocalizedDict.h"
#include "game/client/json/Json.h"
#include "tests/app/ProgramRun.h"

namespace {

using ZynPlugin::Localization::LanguageEnum;
using ZynPlugin::Localization::Localization;

// The text of key in the shipped table of a language folder, read apart from the game's loaders.
std::string ShippedText(const std::string& folder, const std::string& key) {
  const char* resources = std::getenv("FIZZ_RESOURCES");  // set by CTest
  if (!resources) return {};
  std::ifstream in(std::filesystem::path(resources) / folder / "UIPrefabText.json");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ZynPlugin::Data::Json::JObjectPtr table = ZynPlugin::Data::Json::JObject::Parse(text);
  return table ? (*table)[key]->OptString() : std::string();
}

// The texts of the previewed screen, inactive ones too, by their key.
std::map<std::string, std::string> TextsByKey(engine::Engine& engine) {
  std::map<std::string, std::string> texts;
  engine::GameObject* canvas = engine.Find("PreviewCanvas");
  if (!canvas) return texts;
  for (engine::Text* t : canvas->GetComponentsInChildren<engine::Text>(true)) {
    if (!t->textKey.empty()) texts[t->textKey] = t->text;
  }
  return texts;
}

struct LanguageCase {
  LanguageEnum language;
  const char* folder;
};

class TemplatePreview : public ::testing::TestWithParam<LanguageCase> {
 protected:
  void TearDown() override {
    ZynPlugin::Localization::LocalizedDict::Ins().UnLoad();
    Localization::Init(LanguageEnum::unkonwn);
  }
};

TEST_P(TemplatePreview, TheTitleScreenByItsPlainPathShowsTheLanguagesTexts) {
  const LanguageCase c = GetParam();
  engine::TestHost host;
  GameClient::ClientEngine::Scope bound(host.engine());
  ASSERT_TRUE(app::PreviewScreen(host.engine(), "UI/Menu/MainBoard", c.language));
  host.Step();
  const std::map<std::string, std::string> texts = TextsByKey(host.engine());
  for (const char* key : {"UI_MAINBOARD_TITLE", "UI_MAINBOARD_BTNPLAY"}) {
    const std::string shipped = ShippedText(c.folder, key);
    ASSERT_FALSE(shipped.empty()) << c.folder << " " << key;
    ASSERT_TRUE(texts.contains(key)) << key;
    EXPECT_EQ(texts.at(key), shipped) << c.folder << " " << key;
  }
  EXPECT_FALSE(host.log().Contains(engine::LogLevel::Error, "")) << "the preview reported an error";
}

INSTANTIATE_TEST_SUITE_P(Languages, TemplatePreview,
                         ::testing::Values(LanguageCase{LanguageEnum::zh, "zh"}, LanguageCase{LanguageEnum::zht, "zht"},
                                           LanguageCase{LanguageEnum::en, "en"}),
                         [](const auto& info) { return std::string(info.param.folder); });

// The languages do differ on these keys, so the cases above tell them apart.
TEST(TemplatePreviewTexts, TheLanguagesDiffer) {
  EXPECT_NE(ShippedText("zh", "UI_MAINBOARD_BTNPLAY"), ShippedText("en", "UI_MAINBOARD_BTNPLAY"));
  EXPECT_NE(ShippedText("zht", "UI_MAINBOARD_BTNPLAY"), ShippedText("zh", "UI_MAINBOARD_BTNPLAY"));
}

// The program, as the README shows it: the plain path works in every language the locale picks, and
// a path with no template is refused.
TEST(TemplatePreviewProgram, ThePlainPathIsShownAndAMissingOneRefused) {
  const std::filesystem::path out = std::filesystem::temp_directory_path() / "fizz_template_preview.png";
  const std::string data = "--data-dir " + (std::filesystem::temp_directory_path() / "fizz_template_data").string();
  std::filesystem::remove_all(std::filesystem::temp_directory_path() / "fizz_template_data");
  struct Case {
    const char* locale;
    const char* language;
  };
  for (const Case& c : {Case{"zh_CN.UTF-8", "zh"}, Case{"en_US.UTF-8", "en"}}) {
    std::filesystem::remove(out);
    const apptest::ProgramRun run = apptest::RunProgram(
        "--headless --template UI/Menu/MainBoard --screenshot " + out.string() + " --after 0.1 " + data,
        std::string("LC_ALL=") + c.locale);
    EXPECT_EQ(run.exitCode, 0) << c.locale << "\n" << run.err;
    EXPECT_TRUE(std::filesystem::exists(out)) << c.locale;
    // The boot's own log line for the language it set.
    EXPECT_NE(run.err.find(std::string("设置语言:") + c.language + "\n"), std::string::npos) << c.locale << "\n"
                                                                                             << run.err;
  }
  const apptest::ProgramRun missing = apptest::RunProgram("--headless --template UI/Menu/NoSuchScreen " + data);
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_NE(missing.err.find("no template at \"UI/Menu/NoSuchScreen\""), std::string::npos) << missing.err;
  std::filesystem::remove(out);
  std::filesystem::remove_all(std::filesystem::temp_directory_path() / "fizz_template_data");
}

}  // namespace
