/*
 * Turns a text key into display text and scans UTF-8 for Chinese or English characters. t finds
 * the stored text through LocalizedDict, fills placeholders with Format when there are arguments,
 * and ends with RecoverNewLine. The two Contain functions walk the text with NextCodePoint, which
 * moves `pos` forward on every path, so their loops end on malformed input too.
 */
#include "game/client/LocalizedUtil.h"

#include <charconv>
#include <cstdint>

#include "engine/core/Log.h"
#include "game/client/LocalizedDict.h"
#include "game/client/json/JWriter.h"

namespace ZynPlugin::Localization {
namespace {

// The next code point of UTF-8 text, or 0xFFFD for a byte that starts no well-formed sequence.
char32_t NextCodePoint(std::string_view text, std::size_t& pos) {
  auto lead = static_cast<unsigned char>(text[pos]);
  int extra = 0;
  if (lead < 0x80) {
    ++pos;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    extra = 1;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
  } else {
    ++pos;
    return 0xFFFD;
  }
  // pos + extra is the last byte the sequence needs; a text cut short gives 0xFFFD instead of a
  // read past the end.
  if (pos + extra >= text.size()) {
    ++pos;
    return 0xFFFD;
  }
  // Keeps the payload bits of the lead byte: the mask is 0x1F, 0x0F or 0x07 for 1, 2 or 3 extra
  // bytes. E4 B8 AD gives 0x4, then 0x138, then 0x4E2D.
  char32_t cp = lead & (0x3F >> extra);
  for (int i = 1; i <= extra; ++i) {
    auto next = static_cast<unsigned char>(text[pos + i]);
    if ((next & 0xC0) != 0x80) {
      // Steps over the lead byte alone, so the byte that broke the sequence is read again as a
      // possible start: in E4 41 42 the letter 41 is still found.
      ++pos;
      return 0xFFFD;
    }
    cp = (cp << 6) | (next & 0x3F);
  }
  pos += extra + 1;
  return cp;
}

bool IsChinese(char32_t cp) { return cp >= 0x4E00 && cp <= 0x9FA5; }
bool IsAsciiLetter(char32_t cp) { return (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z'); }

}  // namespace

LocalizedArg::LocalizedArg(bool value) : text_(value ? "True" : "False") {}
LocalizedArg::LocalizedArg(float value) : text_(Data::Json::JWriter::ShortestText(value)) {}
LocalizedArg::LocalizedArg(double value) : text_(Data::Json::JWriter::ShortestText(value)) {}

std::string LocalizedUtil::t(std::string_view key, const std::vector<LocalizedArg>& args) {
  std::string result;
  if (const std::string* text = LocalizedDict::Ins().Find(key)) {
    result = *text;
    // Without arguments Format is skipped, so "{0}" and "{{" stay as stored. When it fails,
    // `result` still holds the raw text.
    if (!args.empty() && !Format(*text, args, result)) {
      engine::Log::Error("本地化字符串的格式与参数不符:" + std::string(key));
    }
  }
  // A key stored with an empty text ends up here like a missing one and shows its key.
  if (!result.empty()) return RecoverNewLine(result);
  engine::Log::Error("没有找到相应的本地化字符串:" + std::string(key));
  return std::string(key);
}

bool LocalizedUtil::Format(std::string_view format, const std::vector<LocalizedArg>& args, std::string& out) {
  std::string result;
  result.reserve(format.size());
  for (std::size_t i = 0; i < format.size(); ++i) {
    char c = format[i];
    if (c == '}') {
      if (i + 1 < format.size() && format[i + 1] == '}') {
        result += '}';
        ++i;
        continue;
      }
      return false;
    }
    if (c != '{') {
      result += c;
      continue;
    }
    if (i + 1 < format.size() && format[i + 1] == '{') {
      result += '{';
      ++i;
      continue;
    }
    std::size_t close = format.find('}', i + 1);
    if (close == std::string_view::npos) return false;
    std::string_view number = format.substr(i + 1, close - i - 1);
    std::size_t index = 0;
    auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), index);
    // The whole text between the braces must be a decimal index, so "{}", "{0:N2}" and "{-1}"
    // fail, as does "{2}" with two arguments.
    if (number.empty() || error != std::errc() || end != number.data() + number.size() || index >= args.size()) {
      return false;
    }
    result += args[index].text();
    i = close;
  }
  out = std::move(result);
  return true;
}

std::string LocalizedUtil::RecoverNewLine(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Near the end compare sees fewer than three characters and does not match. "$$$$" becomes a
    // line break and one "$".
    if (text.compare(i, 3, "$$$") == 0) {
      out += "\r\n";
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string LocalizedUtil::ReplaceNewLine(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out += "$$$";
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (text[i] == '\n') {
      out += "$$$";
    } else {
      out += text[i];
    }
  }
  return out;
}

bool LocalizedUtil::ContainChinese(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    if (IsChinese(NextCodePoint(text, pos))) return true;
  }
  return false;
}

bool LocalizedUtil::ContainChineseOrEnglish(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    char32_t cp = NextCodePoint(text, pos);
    if (IsChinese(cp) || IsAsciiLetter(cp)) return true;
  }
  return false;
}

}  // namespace ZynPlugin::Localization
