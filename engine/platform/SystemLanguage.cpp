/*
 * Works out the device language from locale names held in environment variables. SystemLanguage
 * picks the one variable that decides and hands its text to LanguageFromLocale, which lower-cases
 * it, cuts off the language code and looks that up in a table. Chinese takes a detour through
 * Chinese, because its script depends on the sub-tags after the code. Nothing is cached, so each
 * call reads the environment lookup again.
 */
#include "engine/platform/SystemLanguage.h"

#include <optional>
#include <string>

namespace engine {
namespace {

// Changes A to Z only, so the result does not depend on the process locale and bytes above 0x7f
// pass through.
std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// The first sub-tag that names a script or a listed region decides, so "-hans-hk" is Simplified
// although "hk" alone means Traditional.
DeviceLanguage Chinese(std::string_view rest) {
  // rest is what follows the language code, e.g. "_tw.big5", "-hant-hk", "_cn.utf-8" (already lower case).
  // Only the sub-tags before the codeset or modifier matter.
  rest = rest.substr(0, rest.find_first_of(".@"));
  std::size_t start = 0;
  while (start < rest.size()) {
    while (start < rest.size() && (rest[start] == '_' || rest[start] == '-')) ++start;
    const std::size_t end = rest.find_first_of("_-", start);
    const std::string_view tag = rest.substr(start, end == std::string_view::npos ? rest.npos : end - start);
    if (tag == "hant" || tag == "tw" || tag == "hk" || tag == "mo") return DeviceLanguage::ChineseTraditional;
    if (tag == "hans") return DeviceLanguage::ChineseSimplified;
    if (end == std::string_view::npos) break;
    // Start again at the separator; the inner loop skips it, together with any that follow it.
    start = end;
  }
  return DeviceLanguage::ChineseSimplified;
}

}  // namespace

std::string_view DeviceLanguageName(DeviceLanguage language) {
  switch (language) {
    case DeviceLanguage::Unknown: return "Unknown";
    case DeviceLanguage::ChineseSimplified: return "ChineseSimplified";
    case DeviceLanguage::ChineseTraditional: return "ChineseTraditional";
    case DeviceLanguage::English: return "English";
    case DeviceLanguage::French: return "French";
    case DeviceLanguage::German: return "German";
    case DeviceLanguage::Italian: return "Italian";
    case DeviceLanguage::Japanese: return "Japanese";
    case DeviceLanguage::Korean: return "Korean";
    case DeviceLanguage::Dutch: return "Dutch";
    case DeviceLanguage::Portuguese: return "Portuguese";
    case DeviceLanguage::Russian: return "Russian";
    case DeviceLanguage::Spanish: return "Spanish";
    case DeviceLanguage::Vietnamese: return "Vietnamese";
  }
  return "Unknown";
}

// "fr_FR@euro" becomes "fr_fr@euro", and the code ends at the "_", giving "fr". The views point
// into the lower-cased copy, which has to outlive them.
DeviceLanguage LanguageFromLocale(std::string_view locale) {
  const std::string lower = Lower(locale);
  const std::size_t codeEnd = lower.find_first_of("_-.@");
  const std::string_view code = std::string_view(lower).substr(0, codeEnd);
  const std::string_view rest =
      codeEnd == std::string::npos ? std::string_view() : std::string_view(lower).substr(codeEnd);

  struct Entry {
    std::string_view code;
    DeviceLanguage language;
  };
  static constexpr Entry kCodes[] = {
      {"en", DeviceLanguage::English},  {"fr", DeviceLanguage::French},   {"de", DeviceLanguage::German},
      {"it", DeviceLanguage::Italian},  {"ja", DeviceLanguage::Japanese}, {"ko", DeviceLanguage::Korean},
      {"nl", DeviceLanguage::Dutch},    {"pt", DeviceLanguage::Portuguese},
      {"ru", DeviceLanguage::Russian},  {"es", DeviceLanguage::Spanish},  {"vi", DeviceLanguage::Vietnamese},
  };
  if (code == "zh") return Chinese(rest);
  for (const Entry& entry : kCodes) {
    if (code == entry.code) return entry.language;
  }
  return DeviceLanguage::Unknown;
}

// A variable that is set decides even when its language is not listed: LC_ALL=C with LANG=fr_FR
// gives Unknown.
DeviceLanguage SystemLanguage(const EnvLookup& env) {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    std::optional<std::string> value = env(name);
    if (value && !value->empty()) return LanguageFromLocale(*value);
  }
  if (std::optional<std::string> list = env("LANGUAGE")) {
    std::string_view entries(*list);
    while (!entries.empty()) {
      const std::size_t colon = entries.find(':');
      const std::string_view first = entries.substr(0, colon);
      // Empty entries are passed over, so ":de" gives German. The first non-empty one is final,
      // listed or not.
      if (!first.empty()) return LanguageFromLocale(first);
      if (colon == std::string_view::npos) break;
      entries.remove_prefix(colon + 1);
    }
  }
  return DeviceLanguage::Unknown;
}

DeviceLanguage SystemLanguage() { return SystemLanguage(ProcessEnvironment()); }

}  // namespace engine
