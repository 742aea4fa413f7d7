/*
 * Checks the text the JSON model writes and that reading this text back gives the values that went
 * in. Tokens are built in code or parsed from literals, written with ToString or ToFormatString,
 * and in most cases parsed again, so a failure here can come from the reader as well as from the
 * writer. Numbers are compared through SameNumber, which looks at class and bits and not at
 * printed digits. The rest covers string escapes, the compact and the indented layout, lone
 * scalars and keys, and the nesting limit. No state is shared, so the tests can run in any order.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "game/client/json/Json.h"
#include "tests/game/client/json/JsonTestUtil.h"

namespace ZynPlugin::Data::Json {
namespace {

using Testing::ClassOf;
using Testing::ErrorOf;

// The text does two jobs: it is the expected output, and it is parsed alone as a document, so it
// has to be valid JSON without the brackets.
struct NumberCase {
  JTokenPtr token;
  std::string text;
};

// Same class and same bits: what Equals compares, and what a stored value must keep.
::testing::AssertionResult SameNumber(const JTokenPtr& a, const JTokenPtr& b) {
  // The class is settled first because it picks the accessor below; a float and a double of equal
  // value already count as different here.
  if (ClassOf(a) != ClassOf(b)) return ::testing::AssertionFailure() << ClassOf(a) << " came back as " << ClassOf(b);
  bool same = false;
  if (ClassOf(a) == "JFloat") {
    // Bits are compared and not values, since == calls 0.0 and -0.0 equal and would let a lost
    // sign through.
    same = std::bit_cast<std::uint32_t>(a->AsFloat()) == std::bit_cast<std::uint32_t>(b->AsFloat());
  } else if (ClassOf(a) == "JDouble") {
    same = std::bit_cast<std::uint64_t>(a->AsDouble()) == std::bit_cast<std::uint64_t>(b->AsDouble());
  } else {
    // Whatever is neither JFloat nor JDouble is read as an integer, so the helper is meant for
    // number tokens.
    same = a->AsLong() == b->AsLong();
  }
  if (same) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << a->ToString() << " came back as " << b->ToString();
}

// JSON text has no type suffix, so the digits themselves must tell the reader whether a fraction
// was a float or a double. That is why 0.1f is written as 0.1 and the double 0.1 as 0.1000000000.
TEST(JWriterTest, NumbersAreShortestRoundTripTextWithTheirClassKept) {
  constexpr auto kInt64Min = std::numeric_limits<std::int64_t>::min();
  // The dividing line is ten digits. 16777216.0 has nine and stays a float, while 123456792.0
  // would have ten, so that float takes the exponent form with eight. The double 1e20 is padded to
  // 1.000000000E+20, but 1E+300 needs no zeros because a float cannot reach it. The smallest int
  // is spelled -2147483647 - 1 because 2147483648 alone does not fit an int.
  const NumberCase cases[] = {
      {JInt::New(1), "1"},
      {JInt::New(-2147483647 - 1), "-2147483648"},
      {JLong::New(1), "1"},
      {JLong::New(9007199254740993), "9007199254740993"},
      {JLong::New(kInt64Min), "-9223372036854775808"},
      {JFloat::New(1.0f), "1.0"},
      {JFloat::New(1.5f), "1.5"},
      {JFloat::New(0.1f), "0.1"},
      {JFloat::New(-0.0f), "-0.0"},
      {JFloat::New(1e20f), "1E+20"},
      {JFloat::New(1e-5f), "1E-05"},
      {JFloat::New(16777216.0f), "16777216.0"},
      {JFloat::New(std::numeric_limits<float>::max()), "3.4028235E+38"},
      {JFloat::New(123456792.0f), "1.2345679E+08"},  // written out in full it would pass for a double
      // A double whose shortest text would pass for a float carries zeros up to ten digits.
      {JDouble::New(2.0), "2.000000000"},
      {JDouble::New(0.1), "0.1000000000"},
      {JDouble::New(1e20), "1.000000000E+20"},
      {JDouble::New(123456789.125), "123456789.125"},
      {JDouble::New(1e300), "1E+300"},
      {JDouble::New(5e-324), "5E-324"},
  };
  for (const auto& [token, text] : cases) {
    SCOPED_TRACE(text);
    auto array = JArray::New();
    array->Add(token);
    EXPECT_EQ(array->ToString(), "[" + text + "]");

    // Fractional classes come back bit for bit; integers by value (their text carries no class).
    const JTokenPtr back = JToken::Parse(text);
    // JLong 1 and JInt 1 are both written as 1, so SameNumber would fail for the long on its class
    // check.
    if (ClassOf(token) == "JInt" || ClassOf(token) == "JLong") {
      EXPECT_EQ(back->AsLong(), token->AsLong());
    } else {
      EXPECT_TRUE(SameNumber(token, back));
    }
  }
}

// Covers both directions: text that is read, written and read again, and values that start in
// code. The literals sit around the edges where a class could change, such as 16777217.0, which is
// 2^24 + 1 and has no exact float, or 3.4028236E+38, which rounds past the largest float.
TEST(JWriterTest, ParsePrintParseIsExactForEveryNumberTheModelHolds) {
  // Literals: what the reader makes of them must survive being written and read again.
  const char* const literals[] = {
      "9223372036854775807",
      "-9223372036854775808",
      "-2147483648",
      "4294967296",
      "1234567890123456789",              // 19 digits, still a long
      "9999999999999999999",              // 19 digits, beyond a long
      "12345678901234567890",             // 20 digits
      "18446744073709551615",             // the largest uint64
      "18446744073709551616",             // and one above
      "-123123123123123123123123123123",  // 30 digits
      "100000000000000000000",            // a round 1e20 written out
      "0.1",
      "-0.0",
      "0.0",
      "1.5",
      "3.14159265358979",
      "0.30000000000000004",
      "1e308",
      "1.7976931348623157E+308",
      "5e-324",
      "2.2250738585072014E-308",
      "1e-40",
      "1E-45",
      "3.4028235E+38",
      "3.4028236E+38",
      "16777217.0",
      "123456789.125",
      "1e39",
  };
  for (const char* literal : literals) {
    SCOPED_TRACE(literal);
    // The table does not say which class a literal gets. The first parse is the reference, and the
    // value read after one write has to match it.
    const JTokenPtr first = JToken::Parse(literal);
    const std::string text = JArray::Parse(std::string("[") + literal + "]")->ToString();
    const JTokenPtr second = (*JArray::Parse(text))[0];
    EXPECT_TRUE(SameNumber(first, second)) << text;
    // Writing is stable: a reread document gives the same characters again, so repeated saving
    // does not make a number drift.
    EXPECT_EQ(JArray::Parse(text)->ToString(), text);
  }

  // Values built in code: written and read back, they are the same value of the same class.
  constexpr auto kInt64Min = std::numeric_limits<std::int64_t>::min();
  constexpr auto kInt64Max = std::numeric_limits<std::int64_t>::max();
  // Some entries are doubles that a float could also hold, such as 2.0 or the widened 0.1f. They
  // must still come back as JDouble. The two longs are the 64-bit limits because a small long
  // would return as JInt and fail the class check.
  const JTokenPtr values[] = {
      JInt::New(std::numeric_limits<std::int32_t>::min()),
      JInt::New(std::numeric_limits<std::int32_t>::max()),
      JLong::New(kInt64Min),
      JLong::New(kInt64Max),
      JDouble::New(0.1),
      JDouble::New(2.0),
      JDouble::New(0.0),
      JDouble::New(-0.0),
      JDouble::New(1e308),
      JDouble::New(5e-324),
      JDouble::New(1e20),
      JDouble::New(1e-40),
      JDouble::New(-1.2312312312312312E+29),
      JDouble::New(std::numeric_limits<double>::max()),
      JDouble::New(std::numeric_limits<double>::min()),
      JDouble::New(static_cast<double>(0.1f)),
      JDouble::New(9223372036854775808.0),
      JDouble::New(1.8446744073709552E+19),
      JDouble::New(123456789.0),
      JDouble::New(-3.4028235E+38),
      JFloat::New(0.1f),
      JFloat::New(-0.0f),
      JFloat::New(0.0f),
      JFloat::New(16777216.0f),
      JFloat::New(123456792.0f),
      JFloat::New(1.2345679e9f),
      JFloat::New(std::numeric_limits<float>::max()),
      JFloat::New(std::numeric_limits<float>::min()),
      JFloat::New(std::numeric_limits<float>::denorm_min()),
      JFloat::New(1e-5f),
      JFloat::New(9.2233720e18f),
  };
  for (const JTokenPtr& value : values) {
    auto array = JArray::New();
    array->Add(value);
    const std::string text = array->ToString();
    SCOPED_TRACE(text);
    const JTokenPtr back = (*JArray::Parse(text))[0];
    EXPECT_TRUE(SameNumber(value, back));
    EXPECT_EQ(JArray::Parse(text)->ToString(), text);
  }
  // Integer text carries no class: a long that fits 32 bits comes back as an int of the same value.
  auto one = JArray::New();
  one->Add(JLong::New(1));
  EXPECT_EQ(one->ToString(), "[1]");
  EXPECT_EQ(ClassOf((*JArray::Parse(one->ToString()))[0]), "JInt");
}

// JSON has no spelling for NaN or infinity. Writing null gives up the value but keeps the document
// parseable, for floats and doubles alike.
TEST(JWriterTest, NonFiniteNumbersAreWrittenAsNullSoTheDocumentStaysReadable) {
  auto object = JObject::New();
  object->Set("nan", std::numeric_limits<float>::quiet_NaN());
  object->Set("inf", std::numeric_limits<double>::infinity());
  object->Set("minusInf", -std::numeric_limits<float>::infinity());
  EXPECT_EQ(object->ToString(), R"({"nan":null,"inf":null,"minusInf":null})");
  EXPECT_NE(JObject::Parse(object->ToString()), nullptr);
}

struct EscapeCase {
  std::string text;
  std::string written;  // without the surrounding quotes
  // False for broken UTF-8, whose bytes are replaced on writing and cannot be recovered by
  // reading.
  bool roundTrips;
};

// Characters above U+FFFF are written as a surrogate pair. For U+1F600, subtracting 0x10000 leaves
// 0xF600; its upper ten bits 0x3D give D83D and its lower ten bits 0x200 give DE00.
TEST(JWriterTest, StringsEscapeQuotesControlsAndEverythingFrom0x7FUp) {
  // The string with a zero byte is built with an explicit length, as a plain literal would end at
  // the zero. The broken inputs include an overlong slash (C0 AF), an encoded surrogate (ED A0 80)
  // and a code point past U+10FFFF (F4 90 80 80). In E4 B8 x the two stray bytes are replaced and
  // the x survives.
  const EscapeCase cases[] = {
      {"plain text / slash", "plain text / slash", true},
      {"say \"hi\"", R"(say \"hi\")", true},
      {"back\\slash", R"(back\\slash)", true},
      {"\b\t\n\f\r", R"(\b\t\n\f\r)", true},
      {std::string("a\0b", 3), R"(a\u0000b)", true},
      {"\x01\x1F", R"(\u0001\u001F)", true},
      {"\x7F", R"(\u007F)", true},
      {"\u00E9", R"(\u00E9)", true},
      {"\u4E2D\u6587\u5173\u5361", R"(\u4E2D\u6587\u5173\u5361)", true},
      {"\uFFFF", R"(\uFFFF)", true},
      {"\U0001F600", R"(\uD83D\uDE00)", true},
      {"\U0010FFFF", R"(\uDBFF\uDFFF)", true},
      // Broken UTF-8 never fails the write: each offending byte becomes U+FFFD.
      {"\xFF", R"(\uFFFD)", false},
      {"a\xC3", R"(a\uFFFD)", false},
      {"\xC0\xAF", R"(\uFFFD\uFFFD)", false},
      {"\xED\xA0\x80", R"(\uFFFD\uFFFD\uFFFD)", false},
      {"\xF4\x90\x80\x80", R"(\uFFFD\uFFFD\uFFFD\uFFFD)", false},
      {"\xE4\xB8x", R"(\uFFFD\uFFFDx)", false},
  };
  for (const auto& [text, written, roundTrips] : cases) {
    SCOPED_TRACE(written);
    const auto token = JToken::Create(text);
    const std::string json = token->ToFormatString();
    EXPECT_EQ(json, "\"" + written + "\"");
    const std::string back = JToken::Parse(json)->AsString();
    if (roundTrips) {
      EXPECT_EQ(back, text);
    } else {
      // Looks for one replacement character at least; their exact number is already fixed by the
      // comparison of the written text.
      EXPECT_NE(back.find("\uFFFD"), std::string::npos);
    }
  }
}

// One document in both layouts. Members keep the order they were read in, indentation is one tab
// per level, and empty objects and arrays stay on one line.
TEST(JWriterTest, CompactAndIndentedLayouts) {
  const auto document = JObject::Parse(R"({"name":"x","list":[1,{"a":true}],"empty":{},"none":[],"n":null})");
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(document->ToString(), R"({"name":"x","list":[1,{"a":true}],"empty":{},"none":[],"n":null})");
  EXPECT_EQ(document->ToFormatString(),
            "{\n"
            "\t\"name\": \"x\",\n"
            "\t\"list\": [\n"
            "\t\t1,\n"
            "\t\t{\n"
            "\t\t\t\"a\": true\n"
            "\t\t}\n"
            "\t],\n"
            "\t\"empty\": {},\n"
            "\t\"none\": [],\n"
            "\t\"n\": null\n"
            "}");
  // Going back to the compact form shows that the layouts differ in whitespace alone.
  EXPECT_EQ(JObject::Parse(document->ToFormatString())->ToString(), document->ToString());
}

TEST(JWriterTest, ScalarsAloneAndKeysAreWrittenAsJson) {
  // The argument given to JNone leaves no trace in the text.
  EXPECT_EQ(JNone::New("x")->ToString(), "null");
  EXPECT_EQ(JNull::New()->ToString(), "null");
  EXPECT_EQ(JToken::Create(true)->ToFormatString(), "true");
  EXPECT_EQ(JToken::Create(false)->ToFormatString(), "false");
  auto object = JObject::New();
  // Keys go through the same escaping as string values, for the quote as well as for the non-ASCII
  // character.
  object->Set("\u540D\"", 1);
  object->Set("none", JNone::New());
  EXPECT_EQ(object->ToString(), R"({"\u540D\"":1,"none":null})");
}

TEST(JWriterTest, NestingBeyondTheReadersLimitIsRefusedIncludingCycles) {
  JTokenPtr deepest = JArray::New();
  // Starts at 1 because the innermost array is already one level, so the loop ends with exactly
  // kMaxDepth nested arrays.
  for (int depth = 1; depth < kMaxDepth; ++depth) {
    auto outer = JArray::New();
    outer->Add(deepest);
    deepest = outer;
  }
  const std::string text = deepest->ToString();
  // Each level adds one opening and one closing bracket, which makes 1024 characters for 512
  // levels.
  EXPECT_EQ(text.size(), 2u * kMaxDepth);
  EXPECT_NE(JToken::Parse(text), nullptr);

  // One more level is enough to be refused, so the limit itself is still allowed for writer and
  // reader.
  auto tooDeep = JArray::New();
  tooDeep->Add(deepest);
  EXPECT_EQ(ErrorOf([&] { tooDeep->ToString(); }), "Nesting deeper than 512 levels in JSON value");

  // An array that contains itself has no deepest level. The depth check is what ends the
  // recursion, with the same message as for a plain tree that is too deep.
  auto cycle = JArray::New();
  cycle->Add(cycle);
  EXPECT_EQ(ErrorOf([&] { cycle->ToFormatString(); }), "Nesting deeper than 512 levels in JSON value");
  cycle->Clear();  // breaks the reference cycle so the array is freed
}

}  // namespace
}  // namespace ZynPlugin::Data::Json
