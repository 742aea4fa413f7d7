#pragma once
// Turns JSON text (RFC 8259) into tokens.
//
// Besides the standard grammar it accepts // and /* */ comments wherever whitespace may stand,
// single-quoted strings, the escape \' and a leading UTF-8 byte-order mark. Numbers with ".", "e" or
// "E" become a JFloat when they have at most 9 significant digits and fit a float, else a JDouble (see
// NumberText.h: what the writer writes comes back with its class and value); other numbers a JInt when
// they fit 32 bits, else a JLong, else a JDouble. String bytes
// are kept as they are; \u escapes (surrogate pairs included) are decoded into UTF-8. Errors:
//   "Invalid character '{c}' in input string"  a symbol where it does not belong;
//   "Invalid token '{t}' in input string"      a malformed or misplaced word, number or escape
//                                              (lone surrogates included);
//   "Unexpected end of input string"           text that stops inside a value;
//   "Nesting deeper than 512 levels in input string".

#include <cstddef>
#include <string>
#include <string_view>

#include "game/client/json/JToken.h"

namespace ZynPlugin::Data::Json {

class JReader {
 public:
  // The one value of text; nullptr when it holds none. Throws JsonException when malformed.
  static JTokenPtr Read(std::string_view text);

 private:
  explicit JReader(std::string_view text) : text_(text) {}

  JTokenPtr ReadValue(int depth);
  JTokenPtr ReadObject(int depth);
  JTokenPtr ReadArray(int depth);
  JTokenPtr ReadWord();
  std::string ReadString();
  void ReadEscape(std::string& out);
  char32_t ReadHex4(std::size_t escapeStart);
  void SkipSpace();
  bool AtEnd() const { return pos_ >= text_.size(); }
  // Throws the error that fits whatever stands at the current position.
  [[noreturn]] void ThrowUnexpected() const;

  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace ZynPlugin::Data::Json
