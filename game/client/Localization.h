#pragma once
// The active language of the run and what follows from it: the resource folder prefix, the culture
// name, the language code sent to the game centre. Chosen once at boot (see Boot.h).

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/platform/SystemLanguage.h"

namespace ZynPlugin::Localization {

// The names are also the resource folder names. Only zh, zht and en can become active.
enum class LanguageEnum : int {
  unkonwn = 0,
  zh = 1000,
  zht = 1001,
  en = 2000,
  fr = 3000,
  vi = 4000,
  jp = 5000,
  kr = 6000,
  de = 7000,
  ru = 8000,
  pt = 9000,
  es = 10000,
  it = 20000,
  nl = 30000,
};

// "zh", "zht", ... ; the decimal number for a value without a name.
std::string LanguageName(LanguageEnum language);
// A language name or a decimal number (any value, named or not), surrounding whitespace allowed; names
// compared exactly or ignoring letter case. nullopt for anything else.
std::optional<LanguageEnum> ParseLanguage(std::string_view text, bool ignoreCase);

class Localization {
 public:
  // Sets the language (as SetLanguage).
  static void Init(LanguageEnum language);
  static LanguageEnum Language();
  // Logs "设置语言:" and the name, keeps the language and its culture, and calls OnLanguageChanged.
  static void SetLanguage(LanguageEnum language);
  // Called with (old, new) on every SetLanguage; nothing in the game listens.
  static std::function<void(LanguageEnum, LanguageEnum)> OnLanguageChanged;

  // The folder prefix of a language ("zh/", "zht/", "en/", ...; "" for unkonwn or an unnamed value).
  static std::string LanguagePath(LanguageEnum language);
  // The culture of a language ("en-US", "zh-CN", "zh-TW", ...); "" when it has none.
  static std::string_view CultureInfo(LanguageEnum language);
  // The culture in use: the active language's, or "en-US" when it has none.
  static std::string_view CultureName();

  static std::string CurrentPath() { return LanguagePath(Language()); }
  static std::string ConvertAssetPath(std::string_view path) { return CurrentPath() + std::string(path); }
  // The code sent with redeem-code requests: "zh_CN", "zh_TW", "vi", else "en_US".
  static std::string_view LanguageStr();

  // The language of the package or the device: the streaming asset "language.txt" when it holds a
  // language name (exact letter case) or number, else the device language mapped by
  // FromDeviceLanguage. A "language.txt" that holds anything else is logged and skipped.
  static LanguageEnum SystemLang();
  static LanguageEnum SystemLang(engine::DeviceLanguage device);
  // Chinese and Simplified Chinese: zh; Traditional: zht; the other listed languages by name; else unkonwn.
  static LanguageEnum FromDeviceLanguage(engine::DeviceLanguage device);
};

}  // namespace ZynPlugin::Localization
