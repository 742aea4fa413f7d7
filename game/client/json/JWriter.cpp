/*
 * Serialises a token tree by recursive descent into one string buffer. Write sets up a fresh
 * writer per call, WriteToken appends scalars directly and recurses into containers, and the local
 * helpers format numbers and escapes. Number output follows the digit rule of NumberText, so the
 * text itself tells a float from a double.
 */
#include "game/client/json/JWriter.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <system_error>

#include "game/client/json/JArray.h"
#include "game/client/json/JObject.h"
#include "game/client/json/JValue.h"
#include "game/client/json/NumberText.h"
#include "game/client/json/Utf8.h"

namespace ZynPlugin::Data::Json {
namespace {

// Takes a single UTF-16 unit; bits above the low 16 would be dropped. The shifts 12, 8, 4, 0 emit
// the highest digit first, so 0x1F gives 001F.
void AppendEscape(std::string& out, char32_t unit) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out.push_back(kHex[(unit >> shift) & 0xFu]);
}

bool IsPlain(unsigned char c) { return c >= 0x20 && c < 0x7F && c != '"' && c != '\\'; }

// Without a format, to_chars picks the shorter of fixed and scientific notation.
template <class Float>
std::string ShortestTextOf(Float value, std::optional<std::chars_format> format = std::nullopt) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  // The longest shortest-form double, such as -2.2250738585072014e-308, takes 24 characters.
  char buffer[64];
  const auto result = format ? std::to_chars(buffer, buffer + sizeof buffer, value, *format)
                             : std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string text(buffer, result.ptr);
  // Must run before WithPoint, which looks for the upper-case letter: a text left as "1e+20" would
  // become "1e+20.0".
  for (char& c : text) {
    if (c == 'e') c = 'E';
  }
  return text;
}

// Keeps the class on the way back: "2.0" reads as a float, "2" would read as an int.
std::string WithPoint(std::string text) {
  if (text.find_first_of(".E") == std::string::npos) text += ".0";
  return text;
}

void AppendNumber(std::string& out, float value) {
  // Tested first because the text "NaN" would leave WithPoint as "NaN.0".
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  // The added zero counts as a digit: 16777216 becomes "16777216.0", exactly nine, and stays in
  // fixed form.
  std::string text = WithPoint(ShortestTextOf(value));
  // A large whole float written out in full ("123456790.0") has more digits than a float literal may;
  // its exponent form has only the float's own.
  if (SignificantDigits(text) > kFloatDigits) text = ShortestTextOf(value, std::chars_format::scientific);
  out += text;
}

void AppendNumber(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  // A double outside the float range needs no padding: "1E+300" has one digit, but FloatLiteral
  // rejects it.
  std::string text = WithPoint(ShortestTextOf(value));
  // Short enough to pass for a float, it would come back with a float's precision.
  if (FloatLiteral(text)) text = WithDoubleDigits(text);
  out += text;
}

template <class Integer>
void AppendInteger(std::string& out, Integer value) {
  // The longest value, -9223372036854775808, takes 20 characters. to_chars adds no terminator, so
  // result.ptr marks the end.
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

}  // namespace

std::string JWriter::ShortestText(float value) { return ShortestTextOf(value); }
std::string JWriter::ShortestText(double value) { return ShortestTextOf(value); }

std::string JWriter::Write(const JToken& token, bool indented) {
  JWriter writer;
  writer.indented_ = indented;
  writer.WriteToken(token, 0);
  // out_ is a member, so a plain return would copy the whole text.
  return std::move(writer.out_);
}

void JWriter::AppendString(std::string& out, std::string_view text) {
  out.push_back('"');
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (IsPlain(c)) {
      const std::size_t start = i;
      while (i < text.size() && IsPlain(static_cast<unsigned char>(text[i]))) ++i;
      out.append(text.substr(start, i - start));
      continue;
    }
    // From here one byte is consumed, whichever branch follows; the decoder therefore starts at i
    // - 1.
    ++i;
    // Each continue applies to the while loop, so what passes the switch is a byte without a short
    // escape.
    switch (c) {
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case '\b': out += "\\b"; continue;
      case '\t': out += "\\t"; continue;
      case '\n': out += "\\n"; continue;
      case '\f': out += "\\f"; continue;
      case '\r': out += "\\r"; continue;
      default: break;
    }
    if (c < 0x80) {
      AppendEscape(out, c);
      continue;
    }
    char32_t codePoint = 0;
    const std::size_t length = DecodeUtf8(text, i - 1, codePoint);
    // Skips just the bad byte, so the bytes after it are decoded afresh: a cut-off E2 82 gives two
    // replacement characters.
    if (length == 0) {
      AppendEscape(out, 0xFFFD);
      continue;
    }
    i += length - 1;
    if (codePoint >= 0x10000) {
      // U+1F600 leaves the offset 0xF600, whose upper bits 0x3D give D83D and whose low ten bits
      // 0x200 give DE00.
      const char32_t offset = codePoint - 0x10000;
      AppendEscape(out, 0xD800 + (offset >> 10));
      AppendEscape(out, 0xDC00 + (offset & 0x3FF));
    } else {
      AppendEscape(out, codePoint);
    }
  }
  out.push_back('"');
}

void JWriter::NewLine(int depth) {
  out_.push_back('\n');
  out_.append(static_cast<std::size_t>(depth), '\t');
}

void JWriter::WriteToken(const JToken& token, int depth) {
  using Kind = JToken::Kind;
  switch (token.GetKind()) {
    case Kind::None:
    case Kind::Null: out_ += "null"; return;
    case Kind::Bool: out_ += static_cast<const JBool&>(token).value_ ? "true" : "false"; return;
    case Kind::Int: AppendInteger(out_, static_cast<const JInt&>(token).value_); return;
    case Kind::Long: AppendInteger(out_, static_cast<const JLong&>(token).value_); return;
    case Kind::Float: AppendNumber(out_, static_cast<const JFloat&>(token).value_); return;
    case Kind::Double: AppendNumber(out_, static_cast<const JDouble&>(token).value_); return;
    case Kind::String: AppendString(out_, static_cast<const JString&>(token).value_); return;
    case Kind::Object:
    case Kind::Array: break;
  }
  // The root has depth 0, so 512 nested containers pass and the 513th throws. Scalars have
  // returned above and do not count as a level.
  if (depth >= kMaxDepth) {
    throw JsonException("Nesting deeper than " + std::to_string(kMaxDepth) + " levels in JSON value");
  }
  const bool isObject = token.GetKind() == Kind::Object;
  out_.push_back(isObject ? '{' : '[');
  bool first = true;
  // Puts the comma before an item rather than after it, so none trails. Once the loops end, first
  // still being true means the container was empty.
  const auto beginItem = [&] {
    if (!first) out_.push_back(',');
    first = false;
    if (indented_) NewLine(depth + 1);
  };
  if (isObject) {
    for (const auto& [key, value] : static_cast<const JObject&>(token)) {
      beginItem();
      AppendString(out_, key);
      out_ += indented_ ? ": " : ":";
      // The dereference relies on containers holding no null pointers, as JTokenArg promises.
      WriteToken(*value, depth + 1);
    }
  } else {
    for (const auto& item : static_cast<const JArray&>(token)) {
      beginItem();
      WriteToken(*item, depth + 1);
    }
  }
  if (indented_ && !first) NewLine(depth);
  out_.push_back(isObject ? '}' : ']');
}

}  // namespace ZynPlugin::Data::Json
