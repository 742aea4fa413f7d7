/*
 * Counts the digits of number text, decides whether a literal reads as a float, and pads a double
 * until it fails that test. Both decisions use SignificantDigits with the same limit, so they stay
 * in step.
 */
#include "game/client/json/NumberText.h"

#include <algorithm>
#include <charconv>
#include <system_error>

namespace ZynPlugin::Data::Json {

int SignificantDigits(std::string_view literal) {
  const std::string_view mantissa = literal.substr(0, literal.find_first_of("eE"));
  int digits = 0;
  int fractionDigits = 0;
  bool leading = true;
  bool afterPoint = false;
  for (const char c : mantissa) {
    if (c == '.') {
      afterPoint = true;
      continue;
    }
    if (c < '0' || c > '9') continue;
    if (afterPoint) ++fractionDigits;
    if (leading && c == '0') continue;
    leading = false;
    ++digits;
  }
  // A zero has no leading non-zero digit, so its fraction length stands in; with a count of 0,
  // padding "0.0" in WithDoubleDigits would never end.
  return leading ? fractionDigits : digits;
}

std::optional<float> FloatLiteral(std::string_view literal) {
  if (SignificantDigits(literal) > kFloatDigits) return std::nullopt;
  float value = 0;
  const auto result = std::from_chars(literal.data(), literal.data() + literal.size(), value);
  // "1E+39" has few digits but overflows a float, so it counts as a double.
  if (result.ec != std::errc{} || result.ptr != literal.data() + literal.size()) return std::nullopt;
  return value;
}

std::string WithDoubleDigits(std::string_view text) {
  // Turns npos into the text size, since substr(npos) below would throw.
  const std::size_t exponent = std::min(text.find_first_of("eE"), text.size());
  std::string mantissa(text.substr(0, exponent));
  // Zeros added without a point would change the value; "1E+20" becomes "1.000000000E+20".
  if (mantissa.find('.') == std::string::npos) mantissa += '.';
  while (SignificantDigits(mantissa) <= kFloatDigits) mantissa += '0';
  return mantissa + std::string(text.substr(exponent));
}

}  // namespace ZynPlugin::Data::Json
