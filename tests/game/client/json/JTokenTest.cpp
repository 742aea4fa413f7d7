/*
 * Checks the reads, comparisons and conversions of single tokens, mostly through tables whose
 * cases one loop runs through all related calls. The scalar reads form families over the same
 * conversions: GetInt and its like give an empty result when the kind does not fit, the As forms
 * throw, the Opt forms return the caller's default, and the clamped forms limit numbers that are
 * out of range. String tokens stand apart, as only their Opt and clamped reads parse the text.
 * Error texts are compared whole, so operation, kind and name must match to the letter.
 */
#include <gtest/gtest.h>

#include <any>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "game/client/json/JWriter.h"
#include "game/client/json/Json.h"
#include "tests/game/client/json/JsonTestUtil.h"

// A type the model has no conversion for; named at global scope so the error message is exact.
struct JsonTestOpaque {};

namespace ZynPlugin::Data::Json {
namespace {

using Testing::ClassOf;
using Testing::ErrorOf;

// Builds the whole expected message: AsInt on an absent key "missing" gives Try to do AsInt() on
// None token! (name="missing"). A token without a name is passed as an empty string.
std::string TypeError(std::string_view operation, std::string_view type, std::string_view name) {
  return "Try to do " + std::string(operation) + "() on " + std::string(type) + " token! (name=\"" +
         std::string(name) + "\")";
}

// What the nullable reads of one token give; the strict and defaulted reads are checked against it.
struct ReadCase {
  std::string label;
  JTokenPtr token;
  // The kind as the error texts print it. Int, long, float and double tokens share "Number", so
  // this does not tell their classes apart.
  std::string typeName;
  // An empty optional here and in the fields below means that the kind cannot give this type: the
  // nullable read is empty, the strict read throws and the defaulted read returns its argument.
  std::optional<bool> asBool;
  std::optional<std::int32_t> asInt;
  std::optional<std::int64_t> asLong;
  std::optional<float> asFloat;
  std::optional<double> asDouble;
  std::optional<std::string> asString;
  std::string optString;  // OptString("def")
};

TEST(JTokenTest, TypedReadsAgreeAcrossTheirThreeFlavours) {
  constexpr auto kIntMax = std::numeric_limits<std::int32_t>::max();
  constexpr auto kIntMin = std::numeric_limits<std::int32_t>::min();
  constexpr auto kLongMax = std::numeric_limits<std::int64_t>::max();
  // The value is 2^40 + 5, whose low 32 bits are 5. That is what the int reads of the "long" case
  // expect, because a long is narrowed by dropping its upper bits.
  const std::int64_t big = (std::int64_t{1} << 40) + 5;
  // Fractions are cut towards zero, so -2.75 reads as -2. A double beyond an integer's range stops
  // at the nearest limit, unlike a long, which is narrowed; NaN reads as 0. As a float, -1e300
  // becomes minus infinity. Bools and numbers do not convert into each other, and the string "12"
  // gives no number to the nullable and strict reads.
  const ReadCase cases[] = {
      {"bool", JToken::Create(true), "Bool", true, {}, {}, {}, {}, {}, "True"},
      {"false", JToken::Create(false), "Bool", false, {}, {}, {}, {}, {}, "False"},
      {"int", JToken::Create(7), "Number", {}, 7, 7, 7.0f, 7.0, {}, "7"},
      {"long", JToken::Create(big), "Number", {}, 5, big, static_cast<float>(big), static_cast<double>(big), {},
       std::to_string(big)},
      {"float", JToken::Create(-2.75f), "Number", {}, -2, -2, -2.75f, -2.75, {}, "-2.75"},
      {"float 1", JToken::Create(1.0f), "Number", {}, 1, 1, 1.0f, 1.0, {}, "1"},
      {"double", JToken::Create(1e20), "Number", {}, kIntMax, kLongMax, 1e20f, 1e20, {}, "1E+20"},
      {"-double", JToken::Create(-1e300), "Number", {}, kIntMin, std::numeric_limits<std::int64_t>::min(),
       -std::numeric_limits<float>::infinity(), -1e300, {}, "-1E+300"},
      {"nan", JToken::Create(std::numeric_limits<double>::quiet_NaN()), "Number", {}, 0, 0, {}, {}, {}, "NaN"},
      {"string", JToken::Create("12"), "String", {}, {}, {}, {}, {}, "12", "12"},
      {"none", JNone::New("k"), "None", {}, {}, {}, {}, {}, {}, "def"},
      {"null", JNull::New(), "Null", {}, {}, {}, {}, {}, {}, "def"},
      {"object", JObject::New(), "Object", {}, {}, {}, {}, {}, {}, "def"},
      {"array", JArray::New(), "Array", {}, {}, {}, {}, {}, {}, "def"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const JToken& t = *c.token;
    EXPECT_EQ(JTypeName(t.Type()), c.typeName);
    const std::string name = t.Name().value_or("");
    EXPECT_EQ(t.GetBool(), c.asBool);
    EXPECT_EQ(t.GetInt(), c.asInt);
    EXPECT_EQ(t.GetLong(), c.asLong);
    EXPECT_EQ(t.GetString(), c.asString);
    // NaN is not equal to itself, so comparing it would fail even for a correct read. The empty
    // float and double entries of that case are therefore placeholders and do not mean that the
    // reads give nothing.
    if (c.label != "nan") {
      EXPECT_EQ(t.GetFloat(), c.asFloat);
      EXPECT_EQ(t.GetDouble(), c.asDouble);
    }

    // Checks one strict read against the nullable result from the table: the same value if there
    // is one, otherwise the error naming this operation. The read is passed as a callable so that
    // it runs inside ErrorOf, which can then catch what it throws.
    const auto strict = [&](auto read, const auto& expected, std::string_view operation) {
      if (expected) {
        EXPECT_EQ(read(), *expected);
      } else {
        EXPECT_EQ(ErrorOf(read), TypeError(operation, c.typeName, name));
      }
    };
    strict([&] { return t.AsBool(); }, c.asBool, "AsBool");
    strict([&] { return t.AsInt(); }, c.asInt, "AsInt");
    strict([&] { return t.AsLong(); }, c.asLong, "AsLong");
    strict([&] { return t.AsString(); }, c.asString, "AsString");
    if (c.label != "nan") {
      strict([&] { return t.AsFloat(); }, c.asFloat, "AsFloat");
      strict([&] { return t.AsDouble(); }, c.asDouble, "AsDouble");
    }

    // Strings are left out because their defaulted reads parse the text: OptInt(-9) on "12" gives
    // 12 although the table's int entry is empty. A separate test covers them.
    if (c.typeName != "String") {
      EXPECT_EQ(t.OptBool(true), c.asBool.value_or(true));
      EXPECT_EQ(t.OptInt(-9), c.asInt.value_or(-9));
      EXPECT_EQ(t.OptLong(-9), c.asLong.value_or(-9));
      if (c.label != "nan") {
        EXPECT_EQ(t.OptFloat(-9.5f), c.asFloat.value_or(-9.5f));
        EXPECT_EQ(t.OptDouble(-9.5), c.asDouble.value_or(-9.5));
      }
    }
    EXPECT_EQ(t.OptString("def"), c.optString);
    // Without an argument the default is an empty string. "def" can mark the cases that fell back
    // because no token in the table prints that text.
    EXPECT_EQ(t.OptString(), c.optString == "def" ? "" : c.optString);
  }
}

TEST(JTokenTest, ContainerAndValueReadsReturnTheTokenItself) {
  const JTokenPtr object = JObject::New();
  const JTokenPtr array = JArray::New();
  const JTokenPtr value = JToken::Create(3);
  const JTokenPtr none = JNone::New("x");

  EXPECT_EQ(object->AsObject(), object);
  // Objects and arrays both count as collections, so this read and the one on the array below
  // accept either and hand back the same token.
  EXPECT_EQ(object->AsCollection(), object);
  EXPECT_EQ(array->AsArray(), array);
  EXPECT_EQ(array->GetCollection(), array);
  EXPECT_EQ(value->AsValue(), value);
  // Reading by exact type also proves that the number is held as a 32-bit integer; std::get throws
  // if another alternative is stored.
  EXPECT_EQ(std::get<std::int32_t>(value->AsValue()->Value()), 3);
  EXPECT_EQ(value->GetObject(), nullptr);
  EXPECT_EQ(object->GetArray(), nullptr);
  EXPECT_EQ(object->GetValue(), nullptr);
  EXPECT_EQ(array->GetObject(), nullptr);

  EXPECT_EQ(ErrorOf([&] { none->AsObject(); }), TypeError("AsObject", "None", "x"));
  EXPECT_EQ(ErrorOf([&] { value->AsArray(); }), TypeError("AsArray", "Number", ""));
  EXPECT_EQ(ErrorOf([&] { array->AsValue(); }), TypeError("AsValue", "Array", ""));
  EXPECT_EQ(ErrorOf([&] { value->AsCollection(); }), TypeError("AsCollection", "Number", ""));

  // Defaults: new empty containers when no argument is given, the argument otherwise.
  EXPECT_EQ(value->OptObject()->ToString(), "{}");
  EXPECT_EQ(value->OptArray()->ToString(), "[]");
  // When no default is given for a collection, the new empty container is an array, not an object.
  EXPECT_EQ(ClassOf(value->OptCollection()), "JArray");
  // An explicit null is taken as the caller's default and returned, unlike the call without an
  // argument, which makes a new container.
  EXPECT_EQ(value->OptObject(nullptr), nullptr);
  const auto def = JArray::New();
  EXPECT_EQ(object->OptArray(def), def);
  // An object is already a collection, so the default goes unused here, while OptArray in the line
  // above has to return it.
  EXPECT_EQ(object->OptCollection(def), object);
  EXPECT_EQ(none->OptValue(nullptr), nullptr);
  EXPECT_EQ(value->OptValue(nullptr), value);
}

// A string token's text and the scalars its defaulted reads must find in it. An empty optional
// means that the text does not parse as that type and the default is returned.
struct TextCase {
  std::string text;
  std::optional<bool> asBool;
  std::optional<std::int32_t> asInt;
  std::optional<std::int64_t> asLong;
  std::optional<double> asDouble;
};

TEST(JTokenTest, StringsAnswerDefaultedScalarReadsByParsingTheirText) {
  // Spaces around the text and a single leading plus are accepted. Integer reads need integer text
  // that fits, so "12.5" and "1e3" answer only the floating-point reads, and "99999999999" gives
  // the int default instead of a wrapped number. Digit grouping, hex, two signs, inf, nan and a
  // number beyond a double's range such as "1e999" are refused.
  const TextCase cases[] = {
      {"12", {}, 12, 12, 12.0},
      {" 12 ", {}, 12, 12, 12.0},
      {"+5", {}, 5, 5, 5.0},
      {"-7", {}, -7, -7, -7.0},
      {"12.5", {}, {}, {}, 12.5},
      {"1e3", {}, {}, {}, 1000.0},
      {"99999999999", {}, {}, 99999999999, 99999999999.0},
      {"True", true, {}, {}, {}},
      {" false ", false, {}, {}, {}},
      {"yes", {}, {}, {}, {}},
      {"", {}, {}, {}, {}},
      {"1,000", {}, {}, {}, {}},
      {"0x10", {}, {}, {}, {}},
      {"+-1", {}, {}, {}, {}},
      {"inf", {}, {}, {}, {}},
      {"nan", {}, {}, {}, {}},
      {"1e999", {}, {}, {}, {}},
  };
  for (const auto& [text, asBool, asInt, asLong, asDouble] : cases) {
    SCOPED_TRACE(text);
    const auto token = JToken::Create(text);
    // With true as the default, the row " false " is the one that proves parsing took place, since
    // "True" and a fallback give the same result.
    EXPECT_EQ(token->OptBool(true), asBool.value_or(true));
    EXPECT_EQ(token->OptInt(-1), asInt.value_or(-1));
    EXPECT_EQ(token->OptLong(-1), asLong.value_or(-1));
    EXPECT_EQ(token->OptDouble(-1), asDouble.value_or(-1));
    // The expected float is the table's double narrowed, so the table needs no column of its own
    // for it.
    EXPECT_EQ(token->OptFloat(-1), static_cast<float>(asDouble.value_or(-1)));
    // The nullable reads do not parse, so they stay empty even where the defaulted reads above
    // found a value.
    EXPECT_EQ(token->GetInt(), std::nullopt);
    EXPECT_EQ(token->GetBool(), std::nullopt);
  }
}

TEST(JTokenTest, ClampedReadsSaturateAtTheFieldsRangeInsteadOfWrapping) {
  constexpr auto kIntMax = std::numeric_limits<std::int32_t>::max();
  constexpr auto kIntMin = std::numeric_limits<std::int32_t>::min();
  constexpr auto kLongMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kLongMin = std::numeric_limits<std::int64_t>::min();
  // One token with three expectations, so that the same input is checked against the long range,
  // the int range and a narrow range given by the caller.
  struct Case {
    const char* name;
    JTokenPtr token;
    std::optional<std::int64_t> wide;  // GetClampedLong() over the whole long range
    std::int32_t asInt;                // OptClampedInt(-1)
    std::int32_t inRange;              // OptClampedInt(-1, 0, 100)
  };
  // A value outside the range becomes the nearest limit: 2147483648 gives 2147483647 as an int and
  // 100 within 0 to 100. Strings take part too, and text such as "1e30" or an integer too long for
  // a long saturates here, where the plain defaulted integer reads would fall back. Fractions are
  // cut first, so -7.9 gives -7 and then 0 in the narrow range. NaN has no nearest limit and
  // counts as no number.
  const Case cases[] = {
      {"int", JToken::Parse("77"), 77, 77, 77},
      {"a long just above the int range", JToken::Parse("2147483648"), 2147483648, kIntMax, 100},
      {"a long below it", JToken::Parse("-2147483649"), -2147483649, kIntMin, 0},
      {"the largest long", JToken::Parse("9223372036854775807"), kLongMax, kIntMax, 100},
      {"a float far above", JToken::Parse("1e30"), kLongMax, kIntMax, 100},
      {"a double far below", JToken::Parse("-1e300"), kLongMin, kIntMin, 0},
      {"a 30-digit integer", JToken::Parse("123123123123123123123123123123"), kLongMax, kIntMax, 100},
      {"a fraction truncates", JToken::Parse("-7.9"), -7, -7, 0},
      {"integer text", JToken::Create(" 12 "), 12, 12, 12},
      {"integer text beyond a long", JToken::Create("-99999999999999999999999"), kLongMin, kIntMin, 0},
      {"fractional text", JToken::Create("1e30"), kLongMax, kIntMax, 100},
      {"NaN", JToken::Create(std::numeric_limits<double>::quiet_NaN()), std::nullopt, -1, -1},
      {"not number text", JToken::Create("yes"), std::nullopt, -1, -1},
      {"a bool", JToken::Create(true), std::nullopt, -1, -1},
      {"an object", JObject::New(), std::nullopt, -1, -1},
      {"none", JNone::New("x"), std::nullopt, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.token->GetClampedLong(), c.wide);
    EXPECT_EQ(c.token->OptClampedLong(-1), c.wide.value_or(-1));
    EXPECT_EQ(c.token->OptClampedInt(-1), c.asInt);
    // The default is returned as it is and not clamped: for a token without a number the result is
    // -1, although the range starts at 0.
    EXPECT_EQ(c.token->OptClampedInt(-1, 0, 100), c.inRange);
  }
  // The plain read keeps the low 32 bits, as a narrowing does.
  EXPECT_EQ(JToken::Parse("2147483648")->OptInt(0), kIntMin);
}

TEST(JTokenTest, MissingKeysReadAsNamedNoneAndOnlyStrictReadsThrow) {
  auto object = JObject::New();
  object->Set("lv", "12");
  const JTokenPtr missing = (*object)["missing"];
  EXPECT_EQ(ClassOf(missing), "JNone");
  EXPECT_EQ(missing->Name(), "missing");
  EXPECT_EQ(missing->OptInt(7), 7);
  EXPECT_EQ(ErrorOf([&] { missing->AsInt(); }), TypeError("AsInt", "None", "missing"));
  // Reading the absent key above did not insert it: the JNone is only an answer and does not
  // become a member, so the count stays at one.
  EXPECT_FALSE(object->ContainsKey("missing"));
  EXPECT_EQ(object->Count(), 1);

  EXPECT_EQ((*object)["lv"]->OptInt(0), 12);
  // Set named the string after its key, which is why the error can say "lv" although the read is
  // made on the token alone.
  EXPECT_EQ(ErrorOf([&] { (*object)["lv"]->AsInt(); }), TypeError("AsInt", "String", "lv"));
  EXPECT_EQ(object->Get("lv")->OptInt(1), 12);
}

TEST(JTokenTest, IndexingTheWrongKindThrowsTheTypeError) {
  const JTokenPtr value = JToken::Create(1);
  const JTokenPtr text = JToken::Create("s");
  const JTokenPtr none = JNone::New("gone");
  const JTokenPtr array = JArray::New();
  EXPECT_EQ(ErrorOf([&] { (*value)["k"]; }), TypeError("Get[string]", "Number", ""));
  EXPECT_EQ(ErrorOf([&] { value->Set("k", 1); }), TypeError("Set[string]", "Number", ""));
  EXPECT_EQ(ErrorOf([&] { (*text)[0]; }), TypeError("Get[int]", "String", ""));
  EXPECT_EQ(ErrorOf([&] { text->Set(0, 1); }), TypeError("Set[int]", "String", ""));
  EXPECT_EQ(ErrorOf([&] { none->Count(); }), TypeError("Count", "None", "gone"));
  EXPECT_EQ(ErrorOf([&] { JNull::New()->Count(); }), TypeError("Count", "Null", ""));
  // An array takes a string index only if it is a number, as in token["0"] of the array tests.
  // Other text is reported as the wrong kind of access, not as an index out of range.
  EXPECT_EQ(ErrorOf([&] { (*array)["first"]; }), TypeError("Get[string]", "Array", ""));
  EXPECT_EQ(ErrorOf([&] { array->Set("first", 1); }), TypeError("Set[string]", "Array", ""));
  // Get does not throw on a scalar. The token it returns is named after the whole path, whereas a
  // failed descent from an object uses just the last segment.
  EXPECT_EQ(value->Get("a.b")->Name(), "a.b");
}

// Two tokens and whether they must count as equal; the second may be a null pointer.
struct EqualityCase {
  std::string label;
  JTokenPtr a;
  JTokenPtr b;
  bool equal;
};

TEST(JTokenTest, EqualityIsIdentityOrSameClassAndValue) {
  const auto object = JObject::New();
  const auto array = JArray::New();
  // Scalars are equal only within one class, so int 1 differs from long 1 even though both are
  // written as 1. Names play no part, as the two JNone tokens show. Objects and arrays compare by
  // identity, so two empty ones differ. Zero and minus zero are equal, as in ordinary float
  // comparison.
  const EqualityCase cases[] = {
      {"int 1 vs int 1", JToken::Create(1), JToken::Create(1), true},
      {"int 1 vs int 2", JToken::Create(1), JToken::Create(2), false},
      {"int 1 vs long 1", JToken::Create(1), JToken::Create(std::int64_t{1}), false},
      {"float 1 vs double 1", JToken::Create(1.0f), JToken::Create(1.0), false},
      {"float 0 vs float -0", JToken::Create(0.0f), JToken::Create(-0.0f), true},
      {"string a vs a", JToken::Create("a"), JToken::Create(std::string("a")), true},
      {"string a vs b", JToken::Create("a"), JToken::Create("b"), false},
      {"string 1 vs int 1", JToken::Create("1"), JToken::Create(1), false},
      {"bool", JToken::Create(true), JToken::Create(true), true},
      {"none vs none", JNone::New("x"), JNone::New("y"), true},
      {"null vs null", JNull::New(), JNull::New(), true},
      {"none vs null", JNone::New(), JNull::New(), false},
      {"objects", JObject::New(), JObject::New(), false},
      {"same object", object, object, true},
      {"arrays", JArray::New(), JArray::New(), false},
      {"same array", array, array, true},
      {"token vs nullptr", JToken::Create(1), nullptr, false},
      {"null vs nullptr", JNull::New(), nullptr, false},
  };
  for (const auto& [label, a, b, equal] : cases) {
    SCOPED_TRACE(label);
    EXPECT_EQ(a->Equals(b), equal);
    // The operator needs a real token on both sides, so null pointers are checked only through
    // Equals. For the others the swapped call proves that the order of the two does not matter.
    if (b) {
      EXPECT_EQ(*a == *b, equal);
      EXPECT_EQ(b->Equals(a), equal);
    }
  }
}

TEST(JTokenTest, CreateConvertsScalarsOptionalsTokensAndSequences) {
  const auto existing = JObject::New();
  const char* nullText = nullptr;
  const struct {
    // The C++ type decides the class, not the value: a 64-bit 5 becomes a JLong, and 32-bit
    // unsigned numbers do too because 4000000000 does not fit an int. Null pointers, empty
    // optionals and an empty std::any become JNull. Sequences are converted element by element,
    // nested ones included. A double 5.0 is written with nine decimals, and those ten digits make
    // the reader pick a double again.
    JTokenPtr token;
    std::string className;
    std::string json;
  } cases[] = {
      {JToken::Create(true), "JBool", "true"},
      {JToken::Create(5), "JInt", "5"},
      {JToken::Create(static_cast<short>(-5)), "JInt", "-5"},
      {JToken::Create(std::uint16_t{65535}), "JInt", "65535"},
      {JToken::Create(std::uint32_t{4000000000}), "JLong", "4000000000"},
      {JToken::Create(std::int64_t{5}), "JLong", "5"},
      {JToken::Create(std::uint64_t{5}), "JLong", "5"},
      {JToken::Create(5.0f), "JFloat", "5.0"},
      {JToken::Create(5.0), "JDouble", "5.000000000"},
      {JToken::Create("text"), "JString", "\"text\""},
      {JToken::Create(std::string_view("view")), "JString", "\"view\""},
      {JToken::Create(nullText), "JNull", "null"},
      {JToken::Create(nullptr), "JNull", "null"},
      {JToken::Create(JTokenPtr()), "JNull", "null"},
      {JToken::Create(std::optional<int>()), "JNull", "null"},
      {JToken::Create(std::optional<int>(3)), "JInt", "3"},
      {JToken::Create(std::optional<std::string>("s")), "JString", "\"s\""},
      {JToken::Create(std::nullopt), "JNull", "null"},
      {JToken::Create(std::vector<int>{1, 2}), "JArray", "[1,2]"},
      {JToken::Create(std::vector<std::vector<bool>>{{true}, {}}), "JArray", "[[true],[]]"},
      {JToken::Create(std::vector<std::string>{"a", "b"}), "JArray", R"(["a","b"])"},
      {JToken::Create(std::any()), "JNull", "null"},
      {JToken::Create(std::any(5)), "JInt", "5"},
      {JToken::Create(std::any(std::string("s"))), "JString", "\"s\""},
      {JToken::Create(std::any(std::vector<std::any>{1, 2.5f, "a", nullptr, std::any()})), "JArray",
       R"([1,2.5,"a",null,null])"},
  };
  for (const auto& [token, className, json] : cases) {
    SCOPED_TRACE(json);
    EXPECT_EQ(ClassOf(token), className);
    // The writer is called directly because ToString on a scalar gives plain text, which would
    // lose the quotes of strings and the lower-case form of bools.
    EXPECT_EQ(JWriter::Write(*token, false), json);
  }
  // A token passed in comes back as the same object. std::any is matched by the exact type it
  // holds, so the pointer that JObject::New returns and a plain JTokenPtr are tried separately
  // below.
  EXPECT_EQ(JToken::Create(existing), existing);
  EXPECT_EQ(JToken::Create(std::any(existing)), existing);
  EXPECT_EQ(JToken::Create(std::any(JTokenPtr(existing))), existing);

  EXPECT_EQ(ErrorOf([] { JToken::Create(std::any(JsonTestOpaque{})); }),
            "Can not cast from JsonTestOpaque to JToken!");
  // Unsigned 64-bit values are stored as a signed long, so 5 is accepted above while the largest
  // one, 2^64 - 1, has no signed counterpart and throws.
  EXPECT_EQ(ErrorOf([] { JToken::Create(std::numeric_limits<std::uint64_t>::max()); }),
            "Can not cast from UInt64 to JLong!");
}

// ToString is meant for display: strings come without quotes or escapes, bools start with a
// capital, and a float of 1 loses its fraction. ToFormatString gives the JSON form, so the same
// two tokens print with escaped quotes and as 1.0.
TEST(JTokenTest, ValuesPrintTheirScalarAsPlainText) {
  EXPECT_EQ(JToken::Create("a \"b\"")->ToString(), "a \"b\"");
  EXPECT_EQ(JToken::Create(true)->ToString(), "True");
  EXPECT_EQ(JToken::Create(1.0f)->ToString(), "1");
  EXPECT_EQ(JToken::Create(2.5)->ToString(), "2.5");
  EXPECT_EQ(JToken::Create(-3)->ToString(), "-3");
  EXPECT_EQ(JToken::Create("a \"b\"")->ToFormatString(), R"("a \"b\"")");
  EXPECT_EQ(JToken::Create(1.0f)->ToFormatString(), "1.0");
}

}  // namespace
}  // namespace ZynPlugin::Data::Json
