/*
 * Builds URL-encoded text in layers: FormEscape encodes one string, EncodeForm joins escaped
 * pairs, and AppendQuery fits the result into a URL. The functions share no state.
 */
#include "engine/net/FormEncoding.h"

namespace engine {

namespace {

bool KeptAsIs(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '*' || c == '-' ||
         c == '.' || c == '_';
}

}  // namespace

std::string FormEscape(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() + text.size() / 2);
  for (char ch : text) {
    // Unsigned, so that bytes from 0x80 up give table indexes of 0 to 15 below: 0xC3 becomes
    // "%C3".
    const auto c = static_cast<unsigned char>(ch);
    if (KeptAsIs(c)) {
      out.push_back(ch);
    } else if (c == ' ') {
      out.push_back('+');
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0x0F]);
    }
  }
  return out;
}

std::string EncodeForm(const FormFields& fields) {
  std::string out;
  for (const auto& [name, value] : fields) {
    // Even a field with an empty name and value adds "=", so an empty out means the first field.
    if (!out.empty()) out.push_back('&');
    out += FormEscape(name);
    out.push_back('=');
    out += FormEscape(value);
  }
  return out;
}

std::string AppendQuery(std::string_view url, const FormFields& fields) {
  if (fields.empty()) return std::string(url);
  std::string_view fragment;
  // The fragment is cut off first, so a "?" inside it does not count as a query. With a=b,
  // "/p?x=1#top" becomes "/p?x=1&a=b#top".
  if (auto hash = url.find('#'); hash != std::string_view::npos) {
    fragment = url.substr(hash);
    url = url.substr(0, hash);
  }
  std::string out(url);
  if (out.find('?') == std::string::npos) {
    out.push_back('?');
  } else if (out.back() != '?' && out.back() != '&') {
    out.push_back('&');
  }
  out += EncodeForm(fields);
  out += fragment;
  return out;
}

}  // namespace engine
