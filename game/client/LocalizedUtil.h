#pragma once
// Text lookups used by all code: the active language's text of a key, with composite-format
// placeholders {0}, {1}, ... filled and "$$$" turned back into line breaks. A missing key logs
// "没有找到相应的本地化字符串:" and returns the key itself, so a missing text shows its key.

#include <concepts>
#include <string>
#include <string_view>
#include <vector>

namespace ZynPlugin::Localization {

// One format argument, in its plain text form: integers in decimal, floats in their shortest form
// ("0.5", "1E+20"), flags "True"/"False", texts as they are.
class LocalizedArg {
 public:
  LocalizedArg(bool value);
  template <std::integral T>
  requires(!std::same_as<T, bool> && !std::same_as<T, char>) LocalizedArg(T value) : text_(std::to_string(value)) {}
  LocalizedArg(float value);
  LocalizedArg(double value);
  LocalizedArg(std::string value) : text_(std::move(value)) {}
  LocalizedArg(std::string_view value) : text_(value) {}
  LocalizedArg(const char* value) : text_(value ? value : "") {}

  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

class LocalizedUtil {
 public:
  // The lookup: the text of `key`; formatted when `args` is not empty; "$$$" -> "\r\n". A text whose
  // placeholders do not fit the arguments is logged and returned unformatted.
  static std::string t(std::string_view key, const std::vector<LocalizedArg>& args = {});
  template <class... A>
  requires(sizeof...(A) > 0) static std::string t(std::string_view key, const A&... args) {
    return t(key, std::vector<LocalizedArg>{LocalizedArg(args)...});
  }
  template <class... A>
  static std::string T(std::string_view key, const A&... args) {
    return t(key, args...);
  }
  template <class... A>
  static std::string ToLocalized(std::string_view key, const A&... args) {
    return t(key, args...);
  }

  // Fills {0}, {1}, ... ("{{" and "}}" stand for braces); false (and `out` untouched) when a placeholder
  // is malformed or names a missing argument.
  static bool Format(std::string_view format, const std::vector<LocalizedArg>& args, std::string& out);
  // "$$$" -> carriage return and line feed.
  static std::string RecoverNewLine(std::string_view text);
  // Carriage return and line feed, a lone carriage return or a lone line feed -> "$$$".
  static std::string ReplaceNewLine(std::string_view text);
  // Holds a character of U+4E00..U+9FA5.
  static bool ContainChinese(std::string_view text);
  // Holds such a character or an ASCII letter.
  static bool ContainChineseOrEnglish(std::string_view text);
};

}  // namespace ZynPlugin::Localization
