/*
 * Holds the active language of the process and maps it to folder prefixes, culture names and short
 * codes. One table drives parsing, naming and prefixes, so an entry's name has to agree with its
 * resource folder and with the text accepted from language.txt. SystemLang proposes a language,
 * from the file first and the device second, but does not store it; SetLanguage does that and then
 * notifies the subscriber. Until then the language is unkonwn, for which the prefix is empty and
 * CultureName falls back to en-US.
 */
#include "game/client/Localization.h"

#include <array>
#include <cctype>
#include <charconv>
#include <utility>

#include "engine/core/Log.h"
#include "game/client/ResourceLoader.h"

namespace ZynPlugin::Localization {
namespace {

struct LanguageInfo {
  LanguageEnum language;
  std::string_view name;
  std::string_view culture;
};

constexpr std::array<LanguageInfo, 14> kLanguages{{
    {LanguageEnum::unkonwn, "unkonwn", ""},
    {LanguageEnum::zh, "zh", "zh-CN"},
    {LanguageEnum::zht, "zht", "zh-TW"},
    {LanguageEnum::en, "en", "en-US"},
    {LanguageEnum::fr, "fr", "fr-FR"},
    {LanguageEnum::vi, "vi", "vi-VN"},
    {LanguageEnum::jp, "jp", "ja-JP"},
    {LanguageEnum::kr, "kr", "ko-KR"},
    {LanguageEnum::de, "de", "de-DE"},
    {LanguageEnum::ru, "ru", "ru-RU"},
    {LanguageEnum::pt, "pt", "pt-PT"},
    {LanguageEnum::es, "es", "es-ES"},
    {LanguageEnum::it, "it", "it-IT"},
    {LanguageEnum::nl, "nl", "nl-NL"},
}};

// Returns nullptr for values outside the table, which can occur because ParseLanguage accepts any
// number that fits an int; callers have to test the result.
const LanguageInfo* Find(LanguageEnum language) {
  for (const LanguageInfo& info : kLanguages) {
    if (info.language == language) return &info;
  }
  return nullptr;
}

bool SameName(std::string_view a, std::string_view b, bool ignoreCase) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (ignoreCase) {
      // tolower is undefined for negative values other than EOF, hence the cast for bytes above
      // 0x7f.
      x = static_cast<char>(std::tolower(static_cast<unsigned char>(x)));
      y = static_cast<char>(std::tolower(static_cast<unsigned char>(y)));
    }
    if (x != y) return false;
  }
  return true;
}

std::string_view Trim(std::string_view text) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}

// Control characters of outside text must not forge log lines.
std::string Printable(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // Without the unsigned cast, UTF-8 bytes above 0x7f could be negative as char and would be
    // replaced too.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  }
  return out;
}

LanguageEnum gLanguage = LanguageEnum::unkonwn;

}  // namespace

std::function<void(LanguageEnum, LanguageEnum)> Localization::OnLanguageChanged;

std::string LanguageName(LanguageEnum language) {
  if (const LanguageInfo* info = Find(language)) return std::string(info->name);
  return std::to_string(static_cast<int>(language));
}

// Accepts a table name or a decimal number, ignoring surrounding whitespace. A number is cast
// without a look at the table, so one without an entry gives a value that LanguageName prints as
// digits.
std::optional<LanguageEnum> ParseLanguage(std::string_view text, bool ignoreCase) {
  text = Trim(text);
  if (text.empty()) return std::nullopt;
  char first = text.front();
  if (std::isdigit(static_cast<unsigned char>(first)) || first == '-' || first == '+') {
    // from_chars accepts a leading minus but no plus, so the plus is cut off here.
    std::string_view digits = first == '+' ? text.substr(1) : text;
    int value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The whole text has to be consumed, so "3x" is refused, as is a number too large for int.
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return static_cast<LanguageEnum>(value);
  }
  for (const LanguageInfo& info : kLanguages) {
    if (SameName(text, info.name, ignoreCase)) return info.language;
  }
  return std::nullopt;
}

void Localization::Init(LanguageEnum language) { SetLanguage(language); }

LanguageEnum Localization::Language() { return gLanguage; }

void Localization::SetLanguage(LanguageEnum language) {
  engine::Log::Info("设置语言:" + LanguageName(language));
  LanguageEnum old = gLanguage;
  // The new value is stored before the callback runs, so a subscriber reading Language() sees it.
  // The callback also fires when old and new are equal.
  gLanguage = language;
  if (OnLanguageChanged) OnLanguageChanged(old, language);
}

std::string Localization::LanguagePath(LanguageEnum language) {
  const LanguageInfo* info = Find(language);
  // unkonwn is in the table, so it needs its own test, or its name would become a folder; en gives
  // "en/".
  if (!info || language == LanguageEnum::unkonwn) return {};
  return std::string(info->name) + "/";
}

std::string_view Localization::CultureInfo(LanguageEnum language) {
  const LanguageInfo* info = Find(language);
  return info ? info->culture : std::string_view();
}

std::string_view Localization::CultureName() {
  std::string_view culture = CultureInfo(gLanguage);
  // Empty covers both a value outside the table and unkonwn, whose entry has no culture.
  return culture.empty() ? std::string_view("en-US") : culture;
}

std::string_view Localization::LanguageStr() {
  switch (gLanguage) {
    case LanguageEnum::zh:
      return "zh_CN";
    case LanguageEnum::zht:
      return "zh_TW";
    case LanguageEnum::vi:
      return "vi";
    default:
      return "en_US";
  }
}

LanguageEnum Localization::FromDeviceLanguage(engine::DeviceLanguage device) {
  using engine::DeviceLanguage;
  switch (device) {
    case DeviceLanguage::ChineseSimplified:
      return LanguageEnum::zh;
    case DeviceLanguage::ChineseTraditional:
      return LanguageEnum::zht;
    case DeviceLanguage::English:
      return LanguageEnum::en;
    case DeviceLanguage::French:
      return LanguageEnum::fr;
    case DeviceLanguage::German:
      return LanguageEnum::de;
    case DeviceLanguage::Italian:
      return LanguageEnum::it;
    case DeviceLanguage::Japanese:
      return LanguageEnum::jp;
    case DeviceLanguage::Korean:
      return LanguageEnum::kr;
    case DeviceLanguage::Dutch:
      return LanguageEnum::nl;
    case DeviceLanguage::Portuguese:
      return LanguageEnum::pt;
    case DeviceLanguage::Russian:
      return LanguageEnum::ru;
    case DeviceLanguage::Spanish:
      return LanguageEnum::es;
    case DeviceLanguage::Vietnamese:
      return LanguageEnum::vi;
    case DeviceLanguage::Unknown:
      break;
  }
  // Reached for Unknown and for values without a case, since the switch has no default.
  return LanguageEnum::unkonwn;
}

LanguageEnum Localization::SystemLang() { return SystemLang(engine::SystemLanguage()); }

LanguageEnum Localization::SystemLang(engine::DeviceLanguage device) {
  if (std::optional<std::string> text = GameClient::ResourceLoader::LoadStreamingAsset("language.txt")) {
    // Names must match in exact case here, so "EN" is refused and the device decides.
    if (std::optional<LanguageEnum> parsed = ParseLanguage(*text, false)) {
      engine::Log::Info("使用StreamingAsset中的语言:" + Printable(Trim(*text)) + " => " + LanguageName(*parsed));
      return *parsed;
    }
    // Not a language: the device decides rather than the start-up failing.
    engine::Log::Error("language.txt does not name a language: \"" + Printable(Trim(*text)) + "\"");
  }
  LanguageEnum result = FromDeviceLanguage(device);
  engine::Log::Info("没有找到StreamingAsset中的语言,使用系统语言:" + std::string(engine::DeviceLanguageName(device)) +
                    " => " + LanguageName(result));
  return result;
}

}  // namespace ZynPlugin::Localization
