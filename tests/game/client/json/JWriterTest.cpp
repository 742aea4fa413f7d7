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

struct NumberCase {
  JTokenPtr token;
  std::string text;
};

TEST(JWriterTest, NumbersAreShortestRoundTripTextWithTheirClassKept) {
  constexpr auto kInt64Min = std::numeric_limits<std::int64_t>::min();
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
      {JDouble::New(2.0), "2.0"},
      {JDouble::New(0.1), "0.1"},
      {JDouble::New(123456789.125), "123456789.125"},
      {JDouble::New(1e300), "1E+300"},
      {JDouble::New(5e-324), "5E-324"},
  };
  for (const auto& [token, text] : cases) {
    SCOPED_TRACE(text);
    auto array = JArray::New();
    array->Add(token);
    EXPECT_EQ(array->ToString(), "[" + text + "]");

    // Floats come back bit for bit; doubles within float range come back as a float (fractions are
    // held with float precision), outside it bit for bit.
    const JTokenPtr back = JToken::Parse(text);
    if (ClassOf(token) == "JFloat") {
      EXPECT_EQ(ClassOf(back), "JFloat");
      EXPECT_EQ(std::bit_cast<std::uint32_t>(back->AsFloat()), std::bit_cast<std::uint32_t>(token->AsFloat()));
    } else if (ClassOf(token) == "JDouble") {
      const bool fitsFloat = std::abs(token->AsDouble()) <= std::numeric_limits<float>::max() &&
                             std::abs(token->AsDouble()) >= std::numeric_limits<float>::denorm_min();
      EXPECT_EQ(ClassOf(back), fitsFloat ? "JFloat" : "JDouble");
      EXPECT_EQ(back->AsFloat(), token->AsFloat());
      if (!fitsFloat) {
        EXPECT_EQ(back->AsDouble(), token->AsDouble());
      }
    } else {
      EXPECT_EQ(back->AsLong(), token->AsLong());
    }
  }
}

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
  bool roundTrips;
};

TEST(JWriterTest, StringsEscapeQuotesControlsAndEverythingFrom0x7FUp) {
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
      EXPECT_NE(back.find("\uFFFD"), std::string::npos);
    }
  }
}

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
  EXPECT_EQ(JObject::Parse(document->ToFormatString())->ToString(), document->ToString());
}

TEST(JWriterTest, ScalarsAloneAndKeysAreWrittenAsJson) {
  EXPECT_EQ(JNone::New("x")->ToString(), "null");
  EXPECT_EQ(JNull::New()->ToString(), "null");
  EXPECT_EQ(JToken::Create(true)->ToFormatString(), "true");
  EXPECT_EQ(JToken::Create(false)->ToFormatString(), "false");
  auto object = JObject::New();
  object->Set("\u540D\"", 1);
  object->Set("none", JNone::New());
  EXPECT_EQ(object->ToString(), R"({"\u540D\"":1,"none":null})");
}

TEST(JWriterTest, NestingBeyondTheReadersLimitIsRefusedIncludingCycles) {
  JTokenPtr deepest = JArray::New();
  for (int depth = 1; depth < kMaxDepth; ++depth) {
    auto outer = JArray::New();
    outer->Add(deepest);
    deepest = outer;
  }
  const std::string text = deepest->ToString();
  EXPECT_EQ(text.size(), 2u * kMaxDepth);
  EXPECT_NE(JToken::Parse(text), nullptr);

  auto tooDeep = JArray::New();
  tooDeep->Add(deepest);
  EXPECT_EQ(ErrorOf([&] { tooDeep->ToString(); }), "Nesting deeper than 512 levels in JSON value");

  auto cycle = JArray::New();
  cycle->Add(cycle);
  EXPECT_EQ(ErrorOf([&] { cycle->ToFormatString(); }), "Nesting deeper than 512 levels in JSON value");
  cycle->Clear();  // breaks the reference cycle so the array is freed
}

}  // namespace
}  // namespace ZynPlugin::Data::Json
