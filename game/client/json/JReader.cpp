/*
 * Builds a token tree from JSON text by recursive descent over one cursor, pos_. Read drops a
 * leading byte-order mark, then ReadValue looks at a single character and hands over to the
 * object, array, string or word reader; the two container readers call ReadValue again for what
 * they hold. Those four readers expect the cursor on the first character of their construct and
 * leave it just past the last. Malformed input throws JsonException, so a partly built tree never
 * reaches the caller.
 */
#include "game/client/json/JReader.h"

#include <charconv>
#include <cstdint>
#include <system_error>

#include "game/client/json/JArray.h"
#include "game/client/json/JObject.h"
#include "game/client/json/JValue.h"
#include "game/client/json/NumberText.h"
#include "game/client/json/Utf8.h"

namespace ZynPlugin::Data::Json {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Characters of literals and numbers; a run of them is read (and reported) as one word.
bool IsWordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
         c == '.' || c == '_';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The -1 for a character that is no hex digit is what ReadHex4 tests for.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Checks the RFC 8259 number grammar; isFractional tells whether it has a fraction or an exponent.
bool IsJsonNumber(std::string_view word, bool& isFractional) {
  std::size_t i = 0;
  const std::size_t n = word.size();
  if (i < n && word[i] == '-') ++i;
  // Stops an empty word or a bare "-" before word[i] is read past the end.
  if (i == n) return false;
  // A leading zero must be the whole integer part: for "012" the index stays at 1, neither a
  // fraction nor an exponent follows, and the final length test refuses the word.
  if (word[i] == '0') {
    ++i;
  } else if (IsDigit(word[i])) {
    while (i < n && IsDigit(word[i])) ++i;
  } else {
    return false;
  }
  isFractional = false;
  if (i < n && word[i] == '.') {
    isFractional = true;
    ++i;
    // A dot needs a digit after it, so "1." is refused; the exponent below has the same rule, so
    // "1e+" is too.
    if (i == n || !IsDigit(word[i])) return false;
    while (i < n && IsDigit(word[i])) ++i;
  }
  if (i < n && (word[i] == 'e' || word[i] == 'E')) {
    isFractional = true;
    ++i;
    if (i < n && (word[i] == '+' || word[i] == '-')) ++i;
    if (i == n || !IsDigit(word[i])) return false;
    while (i < n && IsDigit(word[i])) ++i;
  }
  return i == n;
}

// from_chars stops at the first character it cannot use, so the end pointer must also be checked.
// A value out of range fails through ec, which lets ReadWord go on to a wider type.
template <class Number>
bool ParseWhole(std::string_view text, Number& value) {
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  return result.ec == std::errc{} && result.ptr == text.data() + text.size();
}

[[noreturn]] void ThrowInvalidToken(std::string_view token) {
  throw JsonException("Invalid token '" + std::string(token) + "' in input string");
}

[[noreturn]] void ThrowEndOfInput() { throw JsonException("Unexpected end of input string"); }

// Shows printable ASCII and well-formed UTF-8 as they are, anything else as a \u escape, so an error
// message never carries raw control or broken bytes.
std::string ShownCharacter(std::string_view text, std::size_t pos) {
  const auto c = static_cast<unsigned char>(text[pos]);
  char32_t codePoint = 0;
  const std::size_t length = DecodeUtf8(text, pos, codePoint);
  if ((c >= 0x20 && c < 0x7F) || (c >= 0x80 && length > 0)) return std::string(text.substr(pos, length));
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string shown = "\\u00";
  shown.push_back(kHex[c >> 4]);
  shown.push_back(kHex[c & 0xF]);
  return shown;
}

[[noreturn]] void ThrowInvalidCharacter(std::string_view text, std::size_t pos) {
  throw JsonException("Invalid character '" + ShownCharacter(text, pos) + "' in input string");
}

}  // namespace

JTokenPtr JReader::Read(std::string_view text) {
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  JReader reader(text);
  reader.SkipSpace();
  // Text with nothing but whitespace and comments yields nullptr here; ReadValue would throw for
  // it.
  if (reader.AtEnd()) return nullptr;
  JTokenPtr value = reader.ReadValue(0);
  reader.SkipSpace();
  // Only one value is allowed: for "1 2" the cursor stands on the 2 and the error names that
  // token.
  if (!reader.AtEnd()) reader.ThrowUnexpected();
  return value;
}

void JReader::SkipSpace() {
  while (pos_ < text_.size()) {
    const char c = text_[pos_];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      ++pos_;
    } else if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '/') {
      // A line comment without a newline runs to the end of the text, which is no error, unlike an
      // unclosed block comment.
      const std::size_t end = text_.find('\n', pos_ + 2);
      pos_ = end == std::string_view::npos ? text_.size() : end + 1;
    } else if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '*') {
      const std::size_t end = text_.find("*/", pos_ + 2);
      if (end == std::string_view::npos) ThrowEndOfInput();
      pos_ = end + 2;
    } else {
      return;
    }
  }
}

void JReader::ThrowUnexpected() const {
  // This test has to come first, since the lines below read text_[pos_].
  if (AtEnd()) ThrowEndOfInput();
  if (IsWordChar(text_[pos_])) {
    std::size_t end = pos_;
    while (end < text_.size() && IsWordChar(text_[end])) ++end;
    ThrowInvalidToken(text_.substr(pos_, end - pos_));
  }
  ThrowInvalidCharacter(text_, pos_);
}

// depth counts the containers already open around this value. The outermost container gets 1, and
// its items are read with that same number.
JTokenPtr JReader::ReadValue(int depth) {
  SkipSpace();
  if (AtEnd()) ThrowEndOfInput();
  const char c = text_[pos_];
  if (c == '{') return ReadObject(depth + 1);
  if (c == '[') return ReadArray(depth + 1);
  if (c == '"' || c == '\'') return JString::New(ReadString());
  // Signs, dots, underscores and letters all go to ReadWord, so "+1" is reported as one invalid
  // token and not as a stray character.
  if (IsWordChar(c)) return ReadWord();
  ThrowInvalidCharacter(text_, pos_);
}

JTokenPtr JReader::ReadObject(int depth) {
  // Bounds the recursion, and with it the call stack; a container at exactly kMaxDepth is still
  // accepted.
  if (depth > kMaxDepth) {
    throw JsonException("Nesting deeper than " + std::to_string(kMaxDepth) + " levels in input string");
  }
  auto object = JObject::New();
  ++pos_;
  SkipSpace();
  // The empty object is settled before the loop, because inside it a key is required. A trailing
  // comma as in {"a":1,} therefore throws on the closing brace.
  if (!AtEnd() && text_[pos_] == '}') {
    ++pos_;
    return object;
  }
  while (true) {
    SkipSpace();
    if (AtEnd() || (text_[pos_] != '"' && text_[pos_] != '\'')) ThrowUnexpected();
    std::string key = ReadString();
    SkipSpace();
    if (AtEnd() || text_[pos_] != ':') ThrowUnexpected();
    ++pos_;
    object->Set(key, ReadValue(depth));
    SkipSpace();
    if (AtEnd()) ThrowEndOfInput();
    if (text_[pos_] == ',') {
      ++pos_;
    } else if (text_[pos_] == '}') {
      ++pos_;
      return object;
    } else {
      ThrowUnexpected();
    }
  }
}

JTokenPtr JReader::ReadArray(int depth) {
  if (depth > kMaxDepth) {
    throw JsonException("Nesting deeper than " + std::to_string(kMaxDepth) + " levels in input string");
  }
  auto array = JArray::New();
  ++pos_;
  SkipSpace();
  if (!AtEnd() && text_[pos_] == ']') {
    ++pos_;
    return array;
  }
  while (true) {
    // After a comma a value must follow: in [1,] ReadValue meets the bracket and throws.
    array->Add(ReadValue(depth));
    SkipSpace();
    if (AtEnd()) ThrowEndOfInput();
    if (text_[pos_] == ',') {
      ++pos_;
    } else if (text_[pos_] == ']') {
      ++pos_;
      return array;
    } else {
      ThrowUnexpected();
    }
  }
}

JTokenPtr JReader::ReadWord() {
  const std::size_t start = pos_;
  while (pos_ < text_.size() && IsWordChar(text_[pos_])) ++pos_;
  const std::string_view word = text_.substr(start, pos_ - start);
  // The literals match by exact case; "True" falls through to the number check and is refused.
  if (word == "true") return JBool::New(true);
  if (word == "false") return JBool::New(false);
  if (word == "null") return JNull::New();
  bool isFractional = false;
  if (!IsJsonNumber(word, isFractional)) ThrowInvalidToken(word);
  if (isFractional) {
    if (const std::optional<float> f = FloatLiteral(word)) return JFloat::New(*f);
  } else {
    // Tries the narrowest type first: 2147483648 misses 32 bits and becomes a JLong,
    // 9223372036854775808 misses 64 bits and becomes a JDouble below.
    if (std::int32_t i = 0; ParseWhole(word, i)) return JInt::New(i);
    if (std::int64_t l = 0; ParseWhole(word, l)) return JLong::New(l);
  }
  // Also takes the fractional words FloatLiteral declined. A number beyond the range of a double,
  // such as 1e999, fails here and is reported as an invalid token.
  if (double d = 0; ParseWhole(word, d)) return JDouble::New(d);
  ThrowInvalidToken(word);
}

std::string JReader::ReadString() {
  const char quote = text_[pos_];
  ++pos_;
  std::string out;
  while (true) {
    const std::size_t start = pos_;
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      // The cast keeps bytes from 0x80 up from counting as negative, and so as control characters,
      // where char is signed. The other kind of quote is ordinary text.
      if (c == quote || c == '\\' || static_cast<unsigned char>(c) < 0x20) break;
      ++pos_;
    }
    out.append(text_.substr(start, pos_ - start));
    if (AtEnd()) ThrowEndOfInput();
    const char c = text_[pos_];
    if (c == quote) {
      ++pos_;
      return out;
    }
    // What is left here is a raw control character, such as an unescaped newline.
    if (c != '\\') ThrowInvalidCharacter(text_, pos_);
    ReadEscape(out);
  }
}

void JReader::ReadEscape(std::string& out) {
  // Marks the backslash, so that errors can quote the escape from its start.
  const std::size_t escapeStart = pos_;
  ++pos_;
  if (AtEnd()) ThrowEndOfInput();
  const char c = text_[pos_++];
  switch (c) {
    case '"': out.push_back('"'); return;
    case '\'': out.push_back('\''); return;
    case '\\': out.push_back('\\'); return;
    case '/': out.push_back('/'); return;
    case 'b': out.push_back('\b'); return;
    case 'f': out.push_back('\f'); return;
    case 'n': out.push_back('\n'); return;
    case 'r': out.push_back('\r'); return;
    case 't': out.push_back('\t'); return;
    case 'u': break;
    default: ThrowInvalidToken("\\" + ShownCharacter(text_, pos_ - 1));
  }
  char32_t unit = ReadHex4(escapeStart);
  // Six characters cover the backslash, the u and four digits. A low surrogate with no high one
  // before it is refused.
  if (unit >= 0xDC00 && unit <= 0xDFFF) ThrowInvalidToken(text_.substr(escapeStart, 6));
  if (unit >= 0xD800 && unit <= 0xDBFF) {
    // UTF-8 cannot hold half a pair: the low surrogate must follow at once.
    const std::size_t lowStart = pos_;
    // At the end of the text substr gives an empty view and does not throw, so a high surrogate
    // cut off there is an invalid token too.
    if (text_.substr(lowStart, 2) != "\\u") ThrowInvalidToken(text_.substr(escapeStart, 6));
    pos_ += 2;
    const char32_t low = ReadHex4(lowStart);
    if (low < 0xDC00 || low > 0xDFFF) ThrowInvalidToken(text_.substr(escapeStart, 6));
    // Each half carries ten bits: for D83D DE00 that is 0x10000 + 0xF400 + 0x200 = 0x1F600.
    unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
  }
  AppendUtf8(out, unit);
}

char32_t JReader::ReadHex4(std::size_t escapeStart) {
  char32_t value = 0;
  for (int i = 0; i < 4; ++i) {
    if (AtEnd()) ThrowEndOfInput();
    const int digit = HexValue(text_[pos_]);
    if (digit < 0) {
      ThrowInvalidToken(std::string(text_.substr(escapeStart, pos_ - escapeStart)) + ShownCharacter(text_, pos_));
    }
    value = (value << 4) | static_cast<char32_t>(digit);
    ++pos_;
  }
  return value;
}

}  // namespace ZynPlugin::Data::Json
