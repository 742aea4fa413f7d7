#pragma once
// The language the device is set to, read from the locale. The engine only reports it; the game decides
// which of its languages that means.

#include <string_view>

#include "engine/platform/Environment.h"

namespace engine {

enum class DeviceLanguage {
  Unknown,
  ChineseSimplified,
  ChineseTraditional,
  English,
  French,
  German,
  Italian,
  Japanese,
  Korean,
  Dutch,
  Portuguese,
  Russian,
  Spanish,
  Vietnamese,
};

// The enumerator's name ("ChineseSimplified", "Unknown", ...), for logs.
std::string_view DeviceLanguageName(DeviceLanguage language);

// The language of one locale name such as "zh_TW.UTF-8", "fr_FR@euro", "de" or "zh-Hant-HK" (letter case
// does not matter). Chinese is Traditional for Taiwan, Hong Kong and Macau or the Hant script, Simplified
// otherwise (including a bare "zh"). "C", "POSIX", an empty name and languages not listed give Unknown.
DeviceLanguage LanguageFromLocale(std::string_view locale);

// The device language: the first of LC_ALL, LC_MESSAGES and LANG that is set and not empty decides (as it
// does for the C library); only when none is, the first entry of the colon-separated LANGUAGE list.
DeviceLanguage SystemLanguage(const EnvLookup& env);

// The same over this process's real environment.
DeviceLanguage SystemLanguage();

}  // namespace engine
