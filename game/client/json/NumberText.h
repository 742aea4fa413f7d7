#pragma once
// The rule that tells a float literal from a double literal, shared by the reader and the writer so that
// every number they exchange keeps both its class and its value.
//
// A number with a fraction or an exponent is a float when its digits carry no more than a float's
// precision (kFloatDigits significant digits, trailing zeros included) and its value fits a float;
// otherwise it is a double. The writer keeps floats within kFloatDigits digits, and writes a double
// whose shortest text would pass for a float with zeros added to its digits ("0.1000000000").

#include <optional>
#include <string>
#include <string_view>

namespace ZynPlugin::Data::Json {

// Enough decimal digits to tell every float apart; no float needs more.
inline constexpr int kFloatDigits = 9;

// Significant digits of a well-formed JSON number: the digits before any exponent without the leading
// zeros; for a zero, the digits after its point ("0.000" has 3).
int SignificantDigits(std::string_view literal);

// The float a well-formed fractional literal stands for, or nullopt when it is a double literal.
std::optional<float> FloatLiteral(std::string_view literal);

// Adds zeros to the digits of a number's text (before any "E") until it has more than kFloatDigits
// significant digits; the value it denotes does not change.
std::string WithDoubleDigits(std::string_view text);

}  // namespace ZynPlugin::Data::Json
