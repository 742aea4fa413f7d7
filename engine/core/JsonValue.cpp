/*
 * Reads JSON text into a tree of JsonValue and answers lookups on it. Parse hands the text to a
 * JsonParser, a recursive descent parser that makes one pass from left to right; its methods share
 * the read position, line number and error, and a false return unwinds them all. Besides plain
 * JSON it accepts // comments between tokens. Lookups that miss return references to shared empty
 * objects, so chained reads need no checks in between.
 */
#include "engine/core/JsonValue.h"

#include <charconv>
#include <cstdint>

namespace engine {

namespace {
// Built on first use and shared by all misses, so a reference to it stays valid after the call.
const JsonValue& NullValue() {
  static const JsonValue null;
  return null;
}
const std::string& EmptyString() {
  static const std::string empty;
  return empty;
}
const std::vector<JsonValue>& EmptyItems() {
  static const std::vector<JsonValue> empty;
  return empty;
}
const std::vector<std::pair<std::string, JsonValue>>& EmptyMembers() {
  static const std::vector<std::pair<std::string, JsonValue>> empty;
  return empty;
}
// Encodes one code point in one to four bytes: 0x20AC takes the three-byte branch and becomes E2
// 82 AC.
void AppendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}
}  // namespace

// Each parse method starts with pos_ on the first character of its construct and, on success,
// leaves it just past the last. Values to fill must be freshly constructed, since some branches
// rely on the defaults. The text is only viewed and must outlive the parser.
class JsonParser {
 public:
  explicit JsonParser(std::string_view text) : s_(text) {}

  bool Run(JsonValue& out) {
    SkipSpace();
    if (!ParseValue(out, 0)) return false;
    SkipSpace();
    if (pos_ != s_.size()) return Fail("unexpected text after the value");
    return true;
  }
  // Names the line where parsing stopped, counted from 1.
  std::string error() const { return "line " + std::to_string(line_) + ": " + error_; }

 private:
  bool Fail(const std::string& what) {
    // The first message wins. Returning false lets callers write "return Fail(...)".
    if (error_.empty()) error_ = what;
    return false;
  }
  // The only place that counts lines. A comment stops before its line break, which the next turn
  // of the loop then counts.
  void SkipSpace() {
    while (pos_ < s_.size()) {
      char c = s_[pos_];
      if (c == '\n') {
        ++line_;
        ++pos_;
      } else if (c == ' ' || c == '\t' || c == '\r') {
        ++pos_;
      } else if (c == '/' && pos_ + 1 < s_.size() && s_[pos_ + 1] == '/') {
        while (pos_ < s_.size() && s_[pos_] != '\n') ++pos_;
      } else {
        break;
      }
    }
  }
  bool ParseValue(JsonValue& v, int depth) {
    // Bounds the recursion, and so the stack, on deeply nested input. The outermost value has
    // depth 0.
    if (depth > 256) return Fail("nested too deeply");
    if (pos_ >= s_.size()) return Fail("unexpected end of text");
    char c = s_[pos_];
    if (c == '{') return ParseObject(v, depth);
    if (c == '[') return ParseArray(v, depth);
    if (c == '"') {
      v.type_ = JsonValue::Type::String;
      return ParseString(v.string_);
    }
    if (Literal("true")) {
      v.type_ = JsonValue::Type::Bool;
      v.bool_ = true;
      return true;
    }
    if (Literal("false")) {
      v.type_ = JsonValue::Type::Bool;
      // bool_ is already false in a fresh value; likewise null below needs no assignment.
      return true;
    }
    if (Literal("null")) return true;
    return ParseNumber(v);
  }
  // Moves on only when the word matches. It doesn't look at what follows: in "truex" the "x" is
  // left for the caller to reject.
  bool Literal(std::string_view word) {
    if (s_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }
  bool ParseNumber(JsonValue& v) {
    std::size_t start = pos_;
    while (pos_ < s_.size() && std::string_view("+-0123456789.eE").find(s_[pos_]) != std::string_view::npos) ++pos_;
    if (start == pos_) return Fail(std::string("unexpected character '") + s_[start] + "'");
    double d = 0;
    auto [ptr, ec] = std::from_chars(s_.data() + start, s_.data() + pos_, d);
    // The loop above gathers number characters in any order; this check demands that the
    // conversion use them all. "1-2" stops after the 1 and fails, as do a leading plus and a value
    // out of range such as 1e999.
    if (ec != std::errc() || ptr != s_.data() + pos_) return Fail("bad number");
    v.type_ = JsonValue::Type::Number;
    v.number_ = d;
    return true;
  }
  // Reads exactly four hex digits, highest first: "0041" gives 0x41.
  bool Hex4(std::uint32_t& out) {
    if (pos_ + 4 > s_.size()) return Fail("bad \\u escape");
    out = 0;
    for (int i = 0; i < 4; ++i) {
      char c = s_[pos_++];
      out <<= 4;
      if (c >= '0' && c <= '9') out |= static_cast<std::uint32_t>(c - '0');
      else if (c >= 'a' && c <= 'f') out |= static_cast<std::uint32_t>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') out |= static_cast<std::uint32_t>(c - 'A' + 10);
      else return Fail("bad \\u escape");
    }
    return true;
  }
  bool ParseString(std::string& out) {
    ++pos_;
    while (pos_ < s_.size()) {
      char c = s_[pos_++];
      if (c == '"') return true;
      // Raw line breaks are refused, so line_ stays right without counting here.
      if (c == '\n') return Fail("line break inside a string");
      if (c != '\\') {
        // Other bytes are copied unchanged, so UTF-8 passes through without being checked.
        out += c;
        continue;
      }
      if (pos_ >= s_.size()) break;
      char e = s_[pos_++];
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          std::uint32_t cp = 0;
          if (!Hex4(cp)) return false;
          // Code points above 0xFFFF come as two escapes, each half carrying ten bits: D83D and
          // DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600. A half on its own is an error.
          if (cp >= 0xD800 && cp < 0xDC00 && s_.substr(pos_, 2) == "\\u") {
            pos_ += 2;
            std::uint32_t low = 0;
            if (!Hex4(low)) return false;
            if (low < 0xDC00 || low > 0xDFFF) return Fail("bad surrogate pair");
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            return Fail("lone surrogate");
          }
          AppendUtf8(out, cp);
          break;
        }
        default:
          return Fail("bad escape");
      }
    }
    return Fail("unterminated string");
  }
  bool ParseArray(JsonValue& v, int depth) {
    v.type_ = JsonValue::Type::Array;
    ++pos_;
    SkipSpace();
    // The empty array is handled here because the loop demands a value each time, which also makes
    // "[1,]" fail.
    if (pos_ < s_.size() && s_[pos_] == ']') {
      ++pos_;
      return true;
    }
    for (;;) {
      JsonValue item;
      SkipSpace();
      if (!ParseValue(item, depth + 1)) return false;
      v.items_.push_back(std::move(item));
      SkipSpace();
      if (pos_ >= s_.size()) return Fail("unterminated array");
      char c = s_[pos_++];
      if (c == ']') return true;
      if (c != ',') return Fail("expected ',' or ']'");
    }
  }
  bool ParseObject(JsonValue& v, int depth) {
    v.type_ = JsonValue::Type::Object;
    ++pos_;
    SkipSpace();
    if (pos_ < s_.size() && s_[pos_] == '}') {
      ++pos_;
      return true;
    }
    for (;;) {
      SkipSpace();
      // Also rejects a comma before the closing brace, as a name must follow it.
      if (pos_ >= s_.size() || s_[pos_] != '"') return Fail("expected a member name");
      std::string key;
      if (!ParseString(key)) return false;
      SkipSpace();
      if (pos_ >= s_.size() || s_[pos_] != ':') return Fail("expected ':'");
      ++pos_;
      SkipSpace();
      JsonValue item;
      if (!ParseValue(item, depth + 1)) return false;
      // Repeated keys are all kept, in text order; lookups by key return the first.
      v.members_.emplace_back(std::move(key), std::move(item));
      SkipSpace();
      if (pos_ >= s_.size()) return Fail("unterminated object");
      char c = s_[pos_++];
      if (c == '}') return true;
      if (c != ',') return Fail("expected ',' or '}'");
    }
  }

  std::string_view s_;
  std::size_t pos_ = 0;
  int line_ = 1;
  std::string error_;
};

std::optional<JsonValue> JsonValue::Parse(std::string_view text, std::string* error) {
  JsonValue v;
  JsonParser parser(text);
  // On failure the partly filled value is dropped. On success the error string is left untouched.
  if (!parser.Run(v)) {
    if (error) *error = parser.error();
    return std::nullopt;
  }
  return v;
}

const std::string& JsonValue::String() const { return type_ == Type::String ? string_ : EmptyString(); }

// Linear search. A missing key and a member that is null look the same here; Has tells them apart.
const JsonValue& JsonValue::operator[](std::string_view key) const {
  if (type_ != Type::Object) return NullValue();
  for (const auto& [k, v] : members_) {
    if (k == key) return v;
  }
  return NullValue();
}

const JsonValue& JsonValue::operator[](std::size_t index) const {
  return type_ == Type::Array && index < items_.size() ? items_[index] : NullValue();
}

bool JsonValue::Has(std::string_view key) const {
  if (type_ != Type::Object) return false;
  for (const auto& m : members_) {
    if (m.first == key) return true;
  }
  return false;
}

// Counts elements or members; other kinds, strings included, give 0.
std::size_t JsonValue::size() const {
  if (type_ == Type::Array) return items_.size();
  if (type_ == Type::Object) return members_.size();
  return 0;
}

// Any other kind gives an empty list, so callers can loop without testing the type.
const std::vector<JsonValue>& JsonValue::items() const { return type_ == Type::Array ? items_ : EmptyItems(); }

const std::vector<std::pair<std::string, JsonValue>>& JsonValue::members() const {
  return type_ == Type::Object ? members_ : EmptyMembers();
}

}  // namespace engine
