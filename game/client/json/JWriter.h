#pragma once
// Turns tokens into JSON text.
//
// Strings: '"' and '\' are escaped with a backslash; backspace, tab, line feed, form feed and carriage
// return as \b \t \n \f \r; every other code point below 0x20 or from 0x7F up as \uXXXX (upper-case
// hex, a UTF-16 surrogate pair above U+FFFF), so the output is pure ASCII. A byte that does not start a
// well-formed UTF-8 sequence is written as \uFFFD (one per byte) rather than failing.
// Numbers: integers in decimal; floats and doubles as the shortest text that reads back to the same
// value, exponents as "E" with a sign and at least two digits ("1E+20", "1E-05"), and ".0" appended when
// there is neither "." nor "E". So that the reader gives back the same class and bits (NumberText.h), a
// float never takes more than 9 significant digits (123456792 is "1.2345679E+08", not "123456790.0"),
// and a double whose shortest text would read as a float carries zeros up to ten ("0.1000000000",
// "2.000000000"). NaN and infinities, which JSON cannot hold, are written as null so a document stays
// readable.

#include <string>
#include <string_view>

#include "game/client/json/JToken.h"

namespace ZynPlugin::Data::Json {

class JWriter {
 public:
  // The JSON text of token. Indented output puts each member and element on its own line, indents by
  // one tab per level and writes ": " after names; empty containers stay "{}" and "[]". Throws
  // JsonException when nesting exceeds kMaxDepth (also what a container stored inside itself gives).
  static std::string Write(const JToken& token, bool indented);

  // Appends text as a quoted, escaped JSON string.
  static void AppendString(std::string& out, std::string_view text);

  // The shortest round-trip text of a float / double without the ".0" suffix or any added zeros ("1",
  // "1.5", "1E+20"); "NaN", "Infinity" or "-Infinity" for non-finite values. Also the plain text form of
  // JFloat/JDouble.
  static std::string ShortestText(float value);
  static std::string ShortestText(double value);

 private:
  void WriteToken(const JToken& token, int depth);
  void NewLine(int depth);

  std::string out_;
  bool indented_ = false;
};

}  // namespace ZynPlugin::Data::Json
