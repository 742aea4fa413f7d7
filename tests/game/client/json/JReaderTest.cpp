/*
 * Feeds literal texts to the parser and compares the resulting tokens, or the thrown message, with
 * tables. Three outcomes are kept apart: text with a value gives a token, text without one gives
 * null, and malformed text throws. The typed Parse calls also give null for a value of another
 * kind, and OptParse turns these failures into the caller's default or an empty container. Several
 * checks write the parsed token back out, so they depend on the writer as well.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>

#include "game/client/json/Json.h"
#include "tests/game/client/json/JsonTestUtil.h"

namespace ZynPlugin::Data::Json {
namespace {

using Testing::ClassOf;
using Testing::ErrorOf;

struct LiteralCase {
  std::string text;
  std::string className;
  std::string written;  // compact text of the parsed value inside an array
};

TEST(JReaderTest, NumberLiteralsPickTheirClassFromTheirForm) {
  // Without fraction or exponent the class goes by range: int, then long, then double. Otherwise
  // the digits decide: 1.50000000 has nine and stays a float, 1.500000000 has ten and becomes a
  // double. A float's range counts too, so 1e39 and 1e-50 become doubles although they have few
  // digits.
  const LiteralCase cases[] = {
      {"1", "JInt", "1"},
      {"-0", "JInt", "0"},
      {"-2147483648", "JInt", "-2147483648"},
      {"2147483648", "JLong", "2147483648"},
      {"-9223372036854775808", "JLong", "-9223372036854775808"},
      {"9223372036854775808", "JDouble", "9223372036854775808.0"},
      {"1.0", "JFloat", "1.0"},
      {"2.50", "JFloat", "2.5"},
      {"1e3", "JFloat", "1000.0"},
      {"1E+20", "JFloat", "1E+20"},
      {"0.1", "JFloat", "0.1"},
      {"3.14159265", "JFloat", "3.1415927"},
      {"1.50000000", "JFloat", "1.5"},
      // More digits than a float carries: a double.
      {"3.14159265358979", "JDouble", "3.14159265358979"},
      {"1.500000000", "JDouble", "1.500000000"},
      {"0.0000000000", "JDouble", "0.0000000000"},
      {"-0.0", "JFloat", "-0.0"},
      {"1e39", "JDouble", "1E+39"},
      {"1e-50", "JDouble", "1E-50"},
      {"true", "JBool", "true"},
      {"false", "JBool", "false"},
      {"null", "JNull", "null"},
  };
  for (const auto& [text, className, written] : cases) {
    SCOPED_TRACE(text);
    const JTokenPtr token = JToken::Parse(text);
    EXPECT_EQ(ClassOf(token), className);
    // The value is wrapped in an array because ToString on a bare scalar gives plain text, such as
    // True for a bool, and not its JSON form.
    EXPECT_EQ(JArray::Parse("[" + text + "]")->ToString(), "[" + written + "]");
  }
}

struct StringCase {
  std::string text;
  std::string value;
};

TEST(JReaderTest, StringEscapesDecodeIntoUtf8) {
  // An escaped surrogate pair joins into one code point: D83D and DE00 give 10000 + (3D shifted
  // left by 10 bits) + 200 = 1F600 in hex. Either kind of quote can be escaped in either kind of
  // string, and the other kind needs no escape. The zero character needs the length constructor,
  // since a plain literal would end at it.
  const StringCase cases[] = {
      {R"("")", ""},
      {R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
      {R"("\u0041\u00e9\u00E9")", "A\u00E9\u00E9"},
      {R"("\u4E2D\u6587")", "\u4E2D\u6587"},
      {R"("\uD83D\uDE00!")", "\U0001F600!"},
      {R"("\u0000")", std::string(1, '\0')},
      {"\"\u4E2D raw \U0001F600\"", "\u4E2D raw \U0001F600"},
      {R"('single "quoted"')", "single \"quoted\""},
      {R"('it\'s')", "it's"},
      {R"("it\'s")", "it's"},
  };
  for (const auto& [text, value] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(JToken::Parse(text)->AsString(), value);
  }
}

TEST(JReaderTest, AcceptsCommentsSingleQuotesAndAByteOrderMark) {
  // The byte order mark has to come first. Comments then appear before, between and after values,
  // including between a key and its colon.
  const std::string text =
      "\xEF\xBB\xBF// save written by hand\n"
      "{ /* block\n comment */ 'Game' : {'lv': 3, // trailing\n"
      "  \"name\": 'Bob'}, 'list': [1 /* one */, 2]\n"
      "} // end";
  const auto document = JObject::Parse(text);
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(document->ToString(), R"({"Game":{"lv":3,"name":"Bob"},"list":[1,2]})");
}

TEST(JReaderTest, TextWithoutAValueParsesToNull) {
  for (const std::string text : {"", " \t\r\n", "// nothing\n", "/* nothing */", "\xEF\xBB\xBF"}) {
    SCOPED_TRACE(text);
    // Blank or comment-only text is not an error, so Parse gives null here where an unclosed
    // comment would throw.
    EXPECT_EQ(JToken::Parse(text), nullptr);
    EXPECT_EQ(JObject::Parse(text), nullptr);
    EXPECT_EQ(JObject::OptParse(text)->Count(), 0);
  }
}

// A text that must be refused, with the complete message expected for it.
struct MalformedCase {
  std::string text;
  std::string message;
};

TEST(JReaderTest, MalformedTextThrowsAndOptParseFallsBack) {
  const std::string eof = "Unexpected end of input string";
  const MalformedCase cases[] = {
      {"[1,2", eof},
      {R"({"a":1)", eof},
      {R"({"a":)", eof},
      {R"("abc)", eof},
      {R"("abc\)", eof},
      {R"("\u12)", eof},
      {"/* open", eof},
      {"[1] x", "Invalid token 'x' in input string"},
      {"[1] 2", "Invalid token '2' in input string"},
      {"[1 /* c */ 2]", "Invalid token '2' in input string"},
      {"[1]]", "Invalid character ']' in input string"},
      {"{} {}", "Invalid character '{' in input string"},
      {"[1,]", "Invalid character ']' in input string"},
      {R"({"a":1,})", "Invalid character '}' in input string"},
      {R"({"a" 1})", "Invalid token '1' in input string"},
      {R"({"a"=1})", "Invalid character '=' in input string"},
      {"{a:1}", "Invalid token 'a' in input string"},
      {"[1;2]", "Invalid character ';' in input string"},
      {"@", "Invalid character '@' in input string"},
      {"\u4E2D", "Invalid character '\u4E2D' in input string"},
      {"\x01", R"(Invalid character '\u0001' in input string)"},
      {"tru", "Invalid token 'tru' in input string"},
      {"True", "Invalid token 'True' in input string"},
      {"01", "Invalid token '01' in input string"},
      {"1.", "Invalid token '1.' in input string"},
      {".5", "Invalid token '.5' in input string"},
      {"-", "Invalid token '-' in input string"},
      {"+1", "Invalid token '+1' in input string"},
      {"1e", "Invalid token '1e' in input string"},
      {"1.2.3", "Invalid token '1.2.3' in input string"},
      {"NaN", "Invalid token 'NaN' in input string"},
      {"1e400", "Invalid token '1e400' in input string"},
      {R"("a\x")", R"(Invalid token '\x' in input string)"},
      {R"("\u12G4")", R"(Invalid token '\u12G' in input string)"},
      {R"("\uD83D")", R"(Invalid token '\uD83D' in input string)"},
      {R"("\uD83Dx")", R"(Invalid token '\uD83D' in input string)"},
      {R"("\uD83D\u0041")", R"(Invalid token '\uD83D' in input string)"},
      {R"("\uDE00")", R"(Invalid token '\uDE00' in input string)"},
      {"\"line\nbreak\"", R"(Invalid character '\u000A' in input string)"},
      {std::string(100000, '['), "Nesting deeper than 512 levels in input string"},
  };
  // One shared object, so the checks below prove that the caller's own default comes back and not
  // a copy.
  const auto fallback = JObject::New();
  for (const auto& [text, message] : cases) {
    // Cut to 40 characters so that the case of 100000 brackets does not flood a failure report.
    SCOPED_TRACE(text.substr(0, 40));
    EXPECT_EQ(ErrorOf([&] { JToken::Parse(text); }), message);
    EXPECT_EQ(JToken::OptParse(text, fallback), fallback);
    EXPECT_EQ(JObject::OptParse(text, fallback), fallback);
    EXPECT_EQ(JObject::OptParse(text)->Count(), 0);
    EXPECT_EQ(JArray::OptParse(text)->Count(), 0);
  }
}

TEST(JReaderTest, NestingUpToTheLimitIsRead) {
  const std::string deepest = std::string(kMaxDepth, '[') + std::string(kMaxDepth, ']');
  EXPECT_EQ(JToken::Parse(deepest)->ToString(), deepest);
  const std::string tooDeep = "[" + deepest + "]";
  EXPECT_EQ(ErrorOf([&] { JToken::Parse(tooDeep); }), "Nesting deeper than 512 levels in input string");
  // One level fewer of arrays leaves room for the object, which counts towards the same limit: 511
  // + 1 = 512.
  const std::string deepObject = std::string(kMaxDepth - 1, '[') + R"({"a":1})" + std::string(kMaxDepth - 1, ']');
  EXPECT_NE(JToken::Parse(deepObject), nullptr);
}

TEST(JReaderTest, TypedParsesAnswerOnlyTheirKind) {
  // Well-formed text of the wrong kind gives null, while broken text still throws from the same
  // call, as the "{" case below shows.
  EXPECT_EQ(JObject::Parse("[1,2]"), nullptr);
  EXPECT_EQ(JObject::OptParse("[1,2]")->ToString(), "{}");
  EXPECT_EQ(JObject::OptParse("not json at all")->ToString(), "{}");
  EXPECT_EQ(JObject::Parse("5"), nullptr);
  EXPECT_EQ(JObject::Parse(R"({"a":[]})")->ToString(), R"({"a":[]})");
  EXPECT_EQ(ErrorOf([] { JObject::Parse("{"); }), "Unexpected end of input string");

  EXPECT_EQ(JArray::Parse("{}"), nullptr);
  EXPECT_EQ(JArray::Parse("[1]")->Count(), 1);
  EXPECT_EQ(JArray::OptParse("{}")->ToString(), "[]");
  const auto def = JArray::New();
  EXPECT_EQ(JArray::OptParse("\"s\"", def), def);

  const auto value = JToken::OptParse(R"({"k":1})", nullptr);
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->ToString(), R"({"k":1})");
  // No value at all also takes the default: a caller that passes one never gets a null pointer.
  EXPECT_EQ(JToken::OptParse("  ", def), def);
}

// The parser follows the same rule as Set: the second "a" replaces the value in place and does not
// add a member, so the count stays at two.
TEST(JReaderTest, RepeatedKeysKeepTheirFirstPositionAndTakeTheLastValue) {
  const auto object = JObject::Parse(R"({"a":1,"b":2,"a":3})");
  EXPECT_EQ(object->ToString(), R"({"a":3,"b":2})");
  EXPECT_EQ(object->Count(), 2);
  EXPECT_EQ((*object)["a"]->Name(), "a");
}

}  // namespace
}  // namespace ZynPlugin::Data::Json
