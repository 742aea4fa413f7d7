// Language choice, text lookups, localized loading, the text components and the shipped text tables.

#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "ClientTestSupport.h"
#include "game/client/LResources.h"
#include "game/client/Localization.h"
#include "game/client/LocalizedDict.h"
#include "game/client/LocalizedText.h"
#include "game/client/LocalizedUtil.h"

namespace GameClient::Testing {
namespace {

using namespace ZynPlugin::Localization;
using engine::DeviceLanguage;

// These tests follow a language choice to the text it puts on screen: a stored or device language
// is chosen, Localization::Init makes it current, the LString loaders read that language's folder,
// and LocalizedUtil and the text components look keys up in the result. The current language and
// the dictionary behind LocalizedDict::Ins() are shared state, so a test calls Init before it
// loads a table. The last test skips that path and compares the JSON tables of the source tree
// with each other.
TEST(LanguageChoiceTest, StoredChoiceElseSystemLanguageAndOnlyThreeLanguages) {
  struct Case {
    std::optional<std::string> stored;
    LanguageEnum system;
    LanguageEnum expected;
  };
  // The choice has two steps: parse the stored text, then narrow the result to zh, zht or en, with
  // en for other languages. " En " is trimmed and matched without regard to case. "fr" parses, so
  // the system's zh is not consulted and the narrowing gives en. "0" counts as no choice, so there
  // the system's zh wins.
  const Case cases[] = {
      {"zh", LanguageEnum::en, LanguageEnum::zh},
      {"ZHT", LanguageEnum::en, LanguageEnum::zht},
      {" En ", LanguageEnum::zh, LanguageEnum::en},
      {"1001", LanguageEnum::en, LanguageEnum::zht},
      {"fr", LanguageEnum::zh, LanguageEnum::en},  // a language, but not one of ours
      {"5", LanguageEnum::zh, LanguageEnum::en},   // a number without a name still parses
      {std::nullopt, LanguageEnum::zht, LanguageEnum::zht},
      {"", LanguageEnum::zh, LanguageEnum::zh},
      {"klingon", LanguageEnum::zht, LanguageEnum::zht},  // unparsable: the system decides
      {"0", LanguageEnum::zh, LanguageEnum::zh},
      {"unkonwn", LanguageEnum::de, LanguageEnum::en},
      {std::nullopt, LanguageEnum::unkonwn, LanguageEnum::en},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored.value_or("(none)"));
    EXPECT_EQ(GameClient::ChooseLanguage(c.stored, [&] { return c.system; }), c.expected);
  }
}

// The second argument of ParseLanguage says whether case is ignored: "ZHT" fails with false and
// gives zht with true.
TEST(LanguageChoiceTest, NamesNumbersAndFolders) {
  EXPECT_EQ(ParseLanguage("zht", false), LanguageEnum::zht);
  EXPECT_EQ(ParseLanguage("ZHT", false), std::nullopt);
  EXPECT_EQ(ParseLanguage("ZHT", true), LanguageEnum::zht);
  // Surrounding white space, line breaks included, is dropped, so text read from a file parses
  // without trimming by the caller.
  EXPECT_EQ(ParseLanguage(" 2000\n", false), LanguageEnum::en);
  // A list of names is no single language and is refused, even though each part would parse alone.
  EXPECT_EQ(ParseLanguage("zh,en", true), std::nullopt);
  EXPECT_EQ(LanguageName(LanguageEnum::zht), "zht");
  // A value without an enumerator prints as its number, so every enum value in use here still
  // yields a readable name.
  EXPECT_EQ(LanguageName(static_cast<LanguageEnum>(5)), "5");

  struct Case {
    LanguageEnum language;
    // The folder prefix ends in a slash because it is put directly before the asset path.
    const char* path;
    const char* culture;
    const char* code;
  };
  // The unkonwn row shows the fallback: no folder prefix at all, but the English culture and code.
  // The vi row shows that the code need not carry a region although the culture does.
  const Case cases[] = {
      {LanguageEnum::zh, "zh/", "zh-CN", "zh_CN"},   {LanguageEnum::zht, "zht/", "zh-TW", "zh_TW"},
      {LanguageEnum::en, "en/", "en-US", "en_US"},   {LanguageEnum::vi, "vi/", "vi-VN", "vi"},
      {LanguageEnum::unkonwn, "", "en-US", "en_US"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(LanguageName(c.language));
    Localization::Init(c.language);
    EXPECT_EQ(Localization::CurrentPath(), c.path);
    EXPECT_EQ(Localization::CultureName(), c.culture);
    EXPECT_EQ(Localization::LanguageStr(), c.code);
  }
  // The loop ends on unkonwn, whose prefix is empty, so English must be made current again before
  // a prefixed path can be expected.
  Localization::Init(LanguageEnum::en);
  EXPECT_EQ(Localization::ConvertAssetPath("UI/Menu/MainBoard"), "en/UI/Menu/MainBoard");
}

// Gives each test directories of its own, whose resources it can fill, and a bound engine that
// reads them. A test writes its files first, then calls Init and the loaders.
class LocalizationTest : public ClientTest {
 protected:
  // The members are built in the order of their declaration: host_ needs own_, and scope_ needs
  // the engine of host_. Destruction runs the other way, so the scope ends while its engine still
  // exists. Reordering the fields would break both.
  LocalizationTest() : own_(true), host_(own_), scope_(host_.engine()) {}
  void WriteResource(const std::string& name, std::string_view text) { WriteFile(own_.resources() / name, text); }

  TestDirs own_;
  // Declared before host_, so that it already exists while the engine is being built.
  engine::LogCapture log_;
  PlatformEngine host_;
  ClientEngine::Scope scope_;
};

// SystemLang looks for a language.txt in the resources first and maps the device language only
// when that file gives no usable name. The first half runs without the file, the second half with
// it.
TEST_F(LocalizationTest, TheDeviceLanguageMapsToOursUnlessThePackageNamesOne) {
  struct Case {
    DeviceLanguage device;
    LanguageEnum expected;
  };
  // German, Japanese, Korean and Vietnamese keep their own values here. Narrowing to the three
  // offered languages is left to ChooseLanguage, as the German check after the loop shows.
  const Case cases[] = {
      {DeviceLanguage::ChineseSimplified, LanguageEnum::zh}, {DeviceLanguage::ChineseTraditional, LanguageEnum::zht},
      {DeviceLanguage::English, LanguageEnum::en},           {DeviceLanguage::German, LanguageEnum::de},
      {DeviceLanguage::Japanese, LanguageEnum::jp},          {DeviceLanguage::Korean, LanguageEnum::kr},
      {DeviceLanguage::Vietnamese, LanguageEnum::vi},        {DeviceLanguage::Unknown, LanguageEnum::unkonwn},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(engine::DeviceLanguageName(c.device));
    EXPECT_EQ(Localization::SystemLang(c.device), c.expected);
  }
  // A German device starts in English.
  EXPECT_EQ(GameClient::ChooseLanguage(std::nullopt, [] { return Localization::SystemLang(DeviceLanguage::German); }),
            LanguageEnum::en);

  // The line break at the end of the file must not spoil the name: zht is taken although the
  // device says English.
  WriteResource("language.txt", "zht\n");
  EXPECT_EQ(Localization::SystemLang(DeviceLanguage::English), LanguageEnum::zht);
  EXPECT_TRUE(log_.Contains("使用StreamingAsset中的语言:zht => zht"));
  WriteResource("language.txt", "ZHT");  // names are exact here
  EXPECT_EQ(Localization::SystemLang(DeviceLanguage::English), LanguageEnum::en);
  // An unusable name is reported as an error and then treated like a missing file, so the device's
  // English decides and the next message says so.
  EXPECT_TRUE(log_.Contains(engine::LogLevel::Error, "language.txt does not name a language"));
  EXPECT_TRUE(log_.Contains("没有找到StreamingAsset中的语言,使用系统语言:English => en"));
}

// Each key of the table below stands for one rule of the lookup: line breaks, argument order,
// escaped braces, a wrong index, empty text and a key present in two tables.
TEST_F(LocalizationTest, LookupsFillPlaceholdersAndRestoreLineBreaks) {
  WriteResource("en/ScriptText.json", R"({
    "lines": "x$$$y",
    "gems": "{0} gems",
    "pair": "{1} after {0}",
    "braces": "{{0}} is {0}",
    "bad": "only {2}",
    "empty": "",
    "shared": "from ScriptText"
  })");
  WriteResource("en/UIPrefabText.json", R"({"shared": "from UIPrefabText"})");
  Localization::Init(LanguageEnum::en);
  LString::Load_ScriptText();
  // The order of the two loads matters: a key that is already known is replaced and logged, so
  // "shared" ends with the text of the table loaded last.
  LString::Load_UIPrefabText();

  struct Case {
    const char* key;
    std::vector<LocalizedArg> args;
    const char* expected;
  };
  // Without arguments the text is not formatted, so "{0} gems" stays as it is. With arguments,
  // "{{0}} is {0}" and 7 give "{0} is 7". An index beyond the arguments, such as {2} with one
  // argument, returns the raw text instead of failing. A missing key and an empty text both return
  // the key itself.
  const Case cases[] = {
      {"lines", {}, "x\r\ny"},      {"gems", {5}, "5 gems"},       {"gems", {}, "{0} gems"},
      {"gems", {0.5f}, "0.5 gems"}, {"gems", {true}, "True gems"}, {"pair", {"a", std::string("b")}, "b after a"},
      {"braces", {7}, "{0} is 7"},  {"bad", {1}, "only {2}"},      {"shared", {}, "from UIPrefabText"},
      {"missing", {}, "missing"},   {"empty", {}, "empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(LocalizedUtil::t(c.key, c.args), c.expected);
  }
  // T and ToLocalized take the arguments directly where t takes a list; all of them must format
  // alike.
  EXPECT_EQ(LocalizedUtil::T("gems", 3), "3 gems");
  EXPECT_EQ(LocalizedUtil::ToLocalized("pair", 1, 2), "2 after 1");
  EXPECT_EQ(LocalizedDict::Ins().Localized("gems", {9}), "9 gems");
  EXPECT_TRUE(log_.Contains(engine::LogLevel::Error, "发现重复的keyshared,将替换该key对应的值"));
  EXPECT_TRUE(log_.Contains(engine::LogLevel::Error, "没有找到相应的本地化字符串:missing"));
  // An empty text is logged just like an absent key, so a table cannot use "" to show nothing.
  EXPECT_TRUE(log_.Contains(engine::LogLevel::Error, "没有找到相应的本地化字符串:empty"));
}

// The current language's folder is put before each path, and no other folder is tried: with
// English current, the board that exists only under zh gives no value.
TEST_F(LocalizationTest, TablesComeFromTheActiveLanguageFolderOnly) {
  WriteResource("zh/UI/Menu/MainBoard.json", "zh board");
  Localization::Init(LanguageEnum::en);
  EXPECT_EQ(LResources::Load("UI/Menu/MainBoard"), std::nullopt);
  WriteResource("en/UI/Menu/MainBoard.json", "en board");
  EXPECT_EQ(LResources::Load("UI/Menu/MainBoard"), "en board");
  std::optional<std::string> async;
  // The next check reads the result without stepping the engine, so the callback must have run
  // before LoadAsync returns.
  LResources::LoadAsync("UI/Menu/MainBoard", [&](std::optional<std::string> text) { async = std::move(text); });
  EXPECT_EQ(async, "en board");
  // A downloaded patch comes first.
  ResourceLoader::SetPatchSource([](std::string_view path) -> std::optional<std::string> {
    // The patch source is asked with the language folder included and without the .json ending.
    // Returning nullopt passes the request on to the resource files, which the ScriptText loads
    // further down depend on.
    if (path == "en/UI/Menu/MainBoard") return "patched board";
    return std::nullopt;
  });
  EXPECT_EQ(LResources::Load("UI/Menu/MainBoard"), "patched board");
  // A path with parent steps is answered as if nothing were there.
  EXPECT_EQ(LResources::Load("../../etc/passwd"), std::nullopt);

  // Only the difference is compared, because the dictionary is shared and may already hold texts
  // from earlier loads.
  std::size_t before = LocalizedDict::Ins().Count();
  LString::Load_LumoText();
  EXPECT_EQ(LocalizedDict::Ins().Count(), before);
  EXPECT_TRUE(log_.Contains(engine::LogLevel::Error, "没有找到当前语言对应的资源LumoText"));
  // The closing brace is missing, so the file as a whole is refused with an error.
  WriteResource("en/ScriptText.json", R"({"a": 1, "b": "text")");
  LString::Load_ScriptText();
  EXPECT_TRUE(log_.Contains(engine::LogLevel::Error, "is not valid JSON"));
  // With the brace in place, a single unsuitable member costs only itself: the number under "a" is
  // logged and "b" still loads.
  WriteResource("en/ScriptText.json", R"({"a": 1, "b": "text"})");
  LString::Load_ScriptText();
  EXPECT_EQ(LocalizedUtil::t("b"), "text");
  EXPECT_TRUE(log_.Contains(engine::LogLevel::Error, "the text of \"a\" is not a string"));
}

TEST(LocalizedUtilTest, LineBreaksAndScripts) {
  // Marks are matched from the left: of the four signs before "c", the first three become a line
  // break and the fourth stays.
  EXPECT_EQ(LocalizedUtil::RecoverNewLine("a$$$b$$$$c"), "a\r\nb\r\n$c");
  // CR LF counts as one break, and a lone CR or LF as one each. Restoring always writes CR LF, so
  // "c\nd" does not come back unchanged after both conversions.
  EXPECT_EQ(LocalizedUtil::ReplaceNewLine("a\r\nb\rc\nd"), "a$$$b$$$c$$$d");
  struct Case {
    const char* text;
    bool chinese;
    bool chineseOrEnglish;
  };
  // Japanese hiragana is not counted as Chinese, and bytes that are no valid UTF-8 give false for
  // both questions instead of failing. The character in the last row is U+9FA5, which checks the
  // upper end of the common ideograph range.
  const Case cases[] = {
      {"泡泡", true, true},       {"abc", false, true},       {"123 !", false, false},
      {"ひらがな", false, false}, {"\xff\xfe", false, false}, {"x龥", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(LocalizedUtil::ContainChinese(c.text), c.chinese);
    EXPECT_EQ(LocalizedUtil::ContainChineseOrEnglish(c.text), c.chineseOrEnglish);
  }
}

// The toolkit's text widget, as the text components see it.
class FakeText : public LocalizedTextTarget {
 public:
  void SetLocalizedText(const std::string& value) override { text = value; }
  std::string text;
};

// Components are added first and get their fields afterwards; nothing is expected of them until
// the engine has made a step.
TEST_F(LocalizationTest, TextComponentsSetTheirTextAndShowByLanguage) {
  // In this raw literal the JSON holds two backslashes and an n, which parse to one backslash and
  // an n. The component must turn those two characters into a real line break, as the check of the
  // first label expects.
  WriteResource("zh/ScriptText.json", R"({"Title": "第一行\\n第二行", "Plain": "纯文本"})");
  Localization::Init(LanguageEnum::zh);
  LString::Load_ScriptText();
  engine::Engine& engine = host_.engine();

  engine::GameObject* labelled = engine.CreateObject("Label");
  auto* text = labelled->AddComponent<FakeText>();
  labelled->AddComponent<TextLocalizedHelper>()->Key = "Title";
  engine::GameObject* helped = engine.CreateObject("Helped");
  auto* helpedText = helped->AddComponent<FakeText>();
  helped->AddComponent<ZynLocalization::TextHelper>()->Key = "Plain";
  // With no text target on its object, the helper can only log an error; the other labels must
  // still be filled.
  engine.CreateObject("NoText")->AddComponent<TextLocalizedHelper>()->Key = "Title";

  struct Case {
    const char* name;
    std::vector<LanguageEnum> langs;
    bool show;
    bool active;
  };
  // When show is true, a target is active exactly if the current language, zh, is in the list.
  // When show is false, the result is reversed, so an unlisted language leaves the target active.
  const Case cases[] = {
      {"listed, shown", {LanguageEnum::zh, LanguageEnum::zht}, true, true},
      {"listed, hidden", {LanguageEnum::zh}, false, false},
      {"not listed, shown", {LanguageEnum::en}, true, false},
      {"not listed, hidden", {LanguageEnum::en}, false, true},
  };
  std::vector<engine::GameObject*> targets;
  for (const Case& c : cases) {
    engine::GameObject* holder = engine.CreateObject(c.name);
    // The target is a separate object from the holder, so the checks see the effect on Targets and
    // not on the rule's own object.
    engine::GameObject* target = engine.CreateObject(std::string(c.name) + " target");
    auto* rule = holder->AddComponent<ShowByLang>();
    rule->langs = c.langs;
    rule->show = c.show;
    rule->Targets = {target};
    targets.push_back(target);
  }
  // Without Targets the rule applies to its own object. The list names only English and show keeps
  // its default, so under zh the object must become inactive.
  engine::GameObject* self = engine.CreateObject("Self");
  self->AddComponent<ShowByLang>()->langs = {LanguageEnum::en};

  // One frame lets the components act; they may read Key, langs and Targets no earlier, since
  // those were assigned after AddComponent.
  engine.Step(1.0f / 60);
  EXPECT_EQ(text->text, "第一行\n第二行");
  EXPECT_EQ(helpedText->text, "纯文本");
  EXPECT_TRUE(log_.Contains(engine::LogLevel::Error, "没有找到Text组件"));
  for (std::size_t i = 0; i < targets.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(targets[i]->activeSelf(), cases[i].active);
  }
  EXPECT_FALSE(self->activeSelf());
}

// Every text key the game's code and screens use, in every shipped language.
const std::set<std::string> kCodeKeys{" Extra_balls",
                                      "AD_block_Failed",
                                      "AD_block_Success",
                                      "AdRewardDialog_Des",
                                      "BoostShop_Image_Tip_1",
                                      "BoostShop_Image_Tip_2",
                                      "BoostShop_Image_Tip_3",
                                      "FULL",
                                      "GAMECLIENT_KITEPASSLOGIN_REQUESTCALLBACK",
                                      "GAMECLIENT_KITEPASSLOGIN_REQUESTCALLBACK_1",
                                      "GameBoard_Score",
                                      "Level",
                                      "Level_is_Lock",
                                      "NotificationModule_1",
                                      "NotificationModule_2",
                                      "NotificationModule_3",
                                      "NotificationModule_4",
                                      "NotificationModule_5",
                                      "NotificationModule_6",
                                      "PayToUnlocked_Level",
                                      "Purchase_Failed",
                                      "Purchase_Success",
                                      "Purchased_Image_Label_1",
                                      "Purchased_Image_Label_2",
                                      "Purchased_Image_Label_3",
                                      "RePurChase_Failed",
                                      "RePurChase_Success",
                                      "The_Life_is_Full",
                                      "UI_DAILYSIGNDIALOG_BTNSIGN",
                                      "UI_KITEPASSUI_DOLOGIN",
                                      "UI_KITEPASSUI_DOLOGIN_1",
                                      "UI_KITEPASSUI_DOREGISTER",
                                      "UI_KITEPASSUI_DOREGISTER_1",
                                      "UI_KITEPASSUI_DOREGISTER_2",
                                      "UI_KITEPASSUI_DOREGISTER_3",
                                      "UI_LUCKYTURNITEM_BTNADS",
                                      "UI_LUCKYTURNITEM_GETREWARD",
                                      "UI_LUCKYTURNITEM_GETREWARD_1",
                                      "UI_LUCKYTURNITEM_REFRESHINFO",
                                      "UI_LUCKYTURNUPGRADEDIALOG_BTNOK",
                                      "UI_LUCKYTURNUPGRADEDIALOG_BTNOK_1",
                                      "UI_LUCKYTURNUPGRADEDIALOG_BTNOK_2",
                                      "UI_REDEEMCODEDIALOG_BTNOK",
                                      "UI_REDEEMCODEDIALOG_GETREDEEMREWARD",
                                      "Unlocked_Level",
                                      "Unlocked_successfully",
                                      "Video_ad_is_not_ready"};

// The placeholders of a text, as a sorted list ("{0}", "{1}").
std::multiset<std::string> Placeholders(const std::string& text) {
  // A multiset keeps repeats, so a translation that drops one of two "{0}" differs. It ignores
  // position, so a translation may reorder its placeholders.
  std::multiset<std::string> found;
  static const std::regex placeholder(R"(\{\d+\})");
  // A default-built iterator marks the end of the matches.
  for (auto it = std::sregex_iterator(text.begin(), text.end(), placeholder); it != std::sregex_iterator(); ++it) {
    found.insert(it->str());
  }
  return found;
}

// Reads a table straight from the source tree, without the loaders and their dictionary. A file
// that does not parse gives an empty table, which then fails the checks on its keys.
std::map<std::string, std::string> Table(const char* language, const char* name) {
  std::map<std::string, std::string> table;
  JObjectPtr object = JObject::Parse(ReadFile(SourceDir() / "assets" / language / (std::string(name) + ".json")));
  if (!object) return table;
  for (const auto& [key, value] : *object) table[key] = value->AsString();
  return table;
}

// English is the reference. Index 0 holds ScriptText and index 1 UIPrefabText, in this test's
// loops as well.
TEST(ShippedTextTest, EveryLanguageHasEveryKeyWithTheSamePlaceholders) {
  const char* languages[] = {"zh", "zht", "en"};
  std::map<std::string, std::string> english[2];
  for (int t = 0; t < 2; ++t) english[t] = Table("en", t == 0 ? "ScriptText" : "UIPrefabText");
  for (const std::string& key : kCodeKeys) EXPECT_EQ(english[0].count(key), 1u) << key;
  // Both tables load into one dictionary, where a repeated key would replace the earlier text, so
  // they must not share keys.
  for (const auto& [key, text] : english[0]) EXPECT_EQ(english[1].count(key), 0u) << "in both tables: " << key;

  for (int t = 0; t < 2; ++t) {
    for (const char* language : languages) {
      SCOPED_TRACE(std::string(language) + (t == 0 ? " ScriptText" : " UIPrefabText"));
      std::map<std::string, std::string> table = Table(language, t == 0 ? "ScriptText" : "UIPrefabText");
      // Equal sizes, together with every English key being found below, prove that the key sets
      // match and that a translation has no extra keys.
      EXPECT_EQ(table.size(), english[t].size());
      for (const auto& [key, text] : english[t]) {
        auto it = table.find(key);
        // This has to be an ASSERT: the lines below dereference the iterator, so the test stops at
        // the first missing key.
        ASSERT_NE(it, table.end()) << key;
        EXPECT_FALSE(it->second.empty()) << key;
        EXPECT_EQ(Placeholders(it->second), Placeholders(text)) << key;
        // A zh or zht text without a single Chinese character is taken as left untranslated.
        if (std::string(language) != "en") {
          EXPECT_TRUE(LocalizedUtil::ContainChinese(it->second)) << key;
        }
      }
    }
  }
  // A fixed example shows that the pattern finds placeholders at all; if it matched nothing, the
  // comparisons above would pass on empty lists.
  EXPECT_EQ(Placeholders(english[0][" Extra_balls"]), (std::multiset<std::string>{"{0}", "{1}"}));
}

}  // namespace
}  // namespace GameClient::Testing
