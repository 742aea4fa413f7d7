/*
 * Checks how the device language is worked out from POSIX locale settings. LanguageFromLocale
 * turns one locale name into a DeviceLanguage, and SystemLanguage decides which environment
 * variable supplies the name. The latter takes its lookup as a function, so the tests hand it a
 * FakeEnvironment and do not depend on the machine's own settings.
 */
#include "engine/platform/SystemLanguage.h"

#include <gtest/gtest.h>

#include "tests/engine/platform/TempDir.h"

namespace engine {
namespace {

using testing::FakeEnvironment;

// For Chinese the script or region picks the writing, and the script outranks the region:
// zh-Hant-SG is Traditional although zh_SG is Simplified. Letter case and the encoding suffix make
// no difference. The language code must match whole, so eng and zhx_CN give Unknown.
TEST(SystemLanguage, MapsLocaleNames) {
  const struct {
    const char* locale;
    DeviceLanguage expected;
  } cases[] = {
      {"zh_CN.UTF-8", DeviceLanguage::ChineseSimplified},
      {"zh_SG", DeviceLanguage::ChineseSimplified},
      {"zh", DeviceLanguage::ChineseSimplified},
      {"zh_CN.GB18030", DeviceLanguage::ChineseSimplified},
      {"zh-Hans", DeviceLanguage::ChineseSimplified},
      {"zh_TW", DeviceLanguage::ChineseTraditional},
      {"zh_HK.Big5", DeviceLanguage::ChineseTraditional},
      {"zh_MO.UTF-8", DeviceLanguage::ChineseTraditional},
      {"zh-Hant", DeviceLanguage::ChineseTraditional},
      {"zh-Hant-SG", DeviceLanguage::ChineseTraditional},
      {"ZH_tw.utf8", DeviceLanguage::ChineseTraditional},
      {"en_US.UTF-8", DeviceLanguage::English},
      {"en", DeviceLanguage::English},
      {"en_GB@euro", DeviceLanguage::English},
      {"fr_FR@euro", DeviceLanguage::French},
      {"de_DE.UTF-8", DeviceLanguage::German},
      {"it_IT", DeviceLanguage::Italian},
      {"ja_JP.eucJP", DeviceLanguage::Japanese},
      {"ko_KR.UTF-8", DeviceLanguage::Korean},
      {"nl_NL", DeviceLanguage::Dutch},
      {"pt_BR.UTF-8", DeviceLanguage::Portuguese},
      {"ru_RU.KOI8-R", DeviceLanguage::Russian},
      {"es_ES", DeviceLanguage::Spanish},
      {"vi_VN", DeviceLanguage::Vietnamese},
      {"C", DeviceLanguage::Unknown},
      {"C.UTF-8", DeviceLanguage::Unknown},
      {"POSIX", DeviceLanguage::Unknown},
      {"", DeviceLanguage::Unknown},
      {"sv_SE", DeviceLanguage::Unknown},
      {"eng", DeviceLanguage::Unknown},
      {"zhx_CN", DeviceLanguage::Unknown},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale);
    EXPECT_EQ(DeviceLanguageName(LanguageFromLocale(c.locale)), DeviceLanguageName(c.expected));
  }
}

// The search stops at the first variable that is not empty, even if it holds C: LANG=C gives
// Unknown without a look at LANGUAGE=fr. LANGUAGE is a list split at colons, so "::ko:en" passes
// over two empty entries and gives Korean.
TEST(SystemLanguage, FirstSetVariableDecides) {
  const struct {
    const char* name;
    std::map<std::string, std::string> env;
    DeviceLanguage expected;
  } cases[] = {
      {"LC_ALL first",
       {{"LC_ALL", "zh_TW.UTF-8"}, {"LC_MESSAGES", "fr_FR"}, {"LANG", "de_DE"}, {"LANGUAGE", "ja"}},
       DeviceLanguage::ChineseTraditional},
      {"then LC_MESSAGES", {{"LC_MESSAGES", "fr_FR"}, {"LANG", "de_DE"}}, DeviceLanguage::French},
      {"empty counts as unset", {{"LC_ALL", ""}, {"LC_MESSAGES", ""}, {"LANG", "de_DE.UTF-8"}},
       DeviceLanguage::German},
      {"LANGUAGE last", {{"LANG", ""}, {"LANGUAGE", "zh_CN:en_US:en"}}, DeviceLanguage::ChineseSimplified},
      {"LANGUAGE skips empty entries", {{"LANGUAGE", "::ko:en"}}, DeviceLanguage::Korean},
      {"a C locale is not overridden by LANGUAGE", {{"LANG", "C"}, {"LANGUAGE", "fr"}}, DeviceLanguage::Unknown},
      {"nothing set", {}, DeviceLanguage::Unknown},
      {"only colons", {{"LANGUAGE", ":::"}}, DeviceLanguage::Unknown},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DeviceLanguageName(SystemLanguage(FakeEnvironment(c.env))), DeviceLanguageName(c.expected));
  }
}

}  // namespace
}  // namespace engine
