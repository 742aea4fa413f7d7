/*
 * Gives all JSON tokens one interface, in which the kind_ tag picks the behaviour and a static
 * cast reaches the value in the concrete class. The Get accessors answer a wrong kind with nullopt
 * or nullptr, the As accessors throw for it, and the Opt accessors return a default, with the
 * boolean and number ones also reading the text of a JString. Indexing by name or position throws
 * on a token that is no collection, while Get with a path walks down step by step and ends in a
 * JNone when a step fails. JTokenArg turns plain C++ values into tokens for Create and Set.
 */
#include "game/client/json/JToken.h"

#include <cxxabi.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <system_error>
#include <typeinfo>
#include <vector>

#include "game/client/json/JArray.h"
#include "game/client/json/JObject.h"
#include "game/client/json/JReader.h"
#include "game/client/json/JValue.h"
#include "game/client/json/JWriter.h"

namespace ZynPlugin::Data::Json {
namespace {

// The result is a view into the argument and lives no longer than it; blank text gives an empty
// view. Needed because from_chars does not skip leading whitespace.
std::string_view Trim(std::string_view text) {
  constexpr std::string_view kSpace = " \t\n\v\f\r";
  const std::size_t first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

// Integer text of a JString or an array index: optional sign, decimal digits, surrounding spaces.
template <class Integer>
std::optional<Integer> ParseIntegerText(std::string_view text) {
  text = Trim(text);
  // from_chars takes no plus sign, so one is dropped: " +42 " reads as 42. In "+-5" it is kept,
  // which makes the parse fail instead of reading -5.
  if (text.size() > 1 && text[0] == '+' && text[1] != '-') text.remove_prefix(1);
  Integer value{};
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  // Text left over after the digits counts as failure, so "12a" and "1.5" give nullopt, as does a
  // number too large for Integer.
  if (result.ec != std::errc{} || result.ptr != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// Follows the same trimming, sign and leftover rules as ParseIntegerText.
template <class Float>
std::optional<Float> ParseFloatText(std::string_view text) {
  text = Trim(text);
  if (text.size() > 1 && text[0] == '+' && text[1] != '-') text.remove_prefix(1);
  Float value{};
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec != std::errc{} || result.ptr != text.data() + text.size() || text.empty()) return std::nullopt;
  // from_chars also accepts the words "inf" and "nan", which are turned away here.
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

// A floating value read as an integer: truncated toward zero, saturated at the range, NaN as 0 (a
// plain cast would be undefined outside the range).
template <class Integer, class Float>
Integer Truncate(Float value) {
  if (std::isnan(value)) return 0;
  // The comparison must be >= and not >: the 64-bit maximum rounds up to 2^63 as a float or
  // double, and casting that value back would already be out of range.
  if (value >= static_cast<Float>(std::numeric_limits<Integer>::max())) return std::numeric_limits<Integer>::max();
  if (value <= static_cast<Float>(std::numeric_limits<Integer>::min())) return std::numeric_limits<Integer>::min();
  return static_cast<Integer>(value);
}

// The integer a JString's number text stands for, saturated at the long range: integer text of any
// length, else fractional text truncated toward zero.
std::optional<std::int64_t> ParseWideIntegerText(std::string_view text) {
  std::string_view digits = Trim(text);
  if (digits.size() > 1 && digits[0] == '+' && digits[1] != '-') digits.remove_prefix(1);
  std::int64_t value = 0;
  const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // On overflow from_chars still moves its pointer past all the digits, so reaching the end means
  // the text is pure integer text, whether it fits or not.
  if (!digits.empty() && result.ptr == digits.data() + digits.size()) {
    if (result.ec == std::errc{}) return value;
    if (result.ec == std::errc::result_out_of_range) {
      // The sign picks the end of the range: "-99999999999999999999" gives the minimum.
      return digits[0] == '-' ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
    }
  }
  // Reached when the integer parse stopped early: "2.9" gives 2, and "1e3" stops at the e but
  // gives 1000 by way of double.
  if (const auto fraction = ParseFloatText<double>(text)) return Truncate<std::int64_t>(*fraction);
  return std::nullopt;
}

// Accepts just "true" and "false", in any mix of case and with spaces around them; "1" or "yes"
// gives nullopt. Only the text is lowered, so the words compared with must be lower case.
std::optional<bool> ParseBoolText(std::string_view text) {
  text = Trim(text);
  const auto equalsIgnoringCase = [&](std::string_view word) {
    // Equal lengths are what make text[i] valid in the loop below.
    if (text.size() != word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
      char c = text[i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (c != word[i]) return false;
    }
    return true;
  };
  if (equalsIgnoringCase("true")) return true;
  if (equalsIgnoringCase("false")) return false;
  return std::nullopt;
}

// Casting a double beyond the float range is undefined, so such values become an infinity of the
// same sign: -1e39 gives minus infinity.
float Narrow(double value) {
  if (std::isnan(value)) return std::numeric_limits<float>::quiet_NaN();
  if (std::abs(value) > static_cast<double>(std::numeric_limits<float>::max())) {
    return std::copysign(std::numeric_limits<float>::infinity(), static_cast<float>(value > 0 ? 1 : -1));
  }
  return static_cast<float>(value);
}

std::string Demangle(const char* name) {
  int status = 0;
  // __cxa_demangle returns memory from malloc, hence std::free as the deleter. If it fails, the
  // raw name is returned.
  std::unique_ptr<char, void (*)(void*)> readable(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
  return status == 0 && readable ? std::string(readable.get()) : std::string(name);
}

// The pointer form of any_cast gives null on a type mismatch instead of throwing. It compares
// exact types and converts nothing.
template <class T>
bool TryUnbox(const std::any& boxed, JTokenPtr& out) {
  const T* held = std::any_cast<T>(&boxed);
  if (held == nullptr) return false;
  out = JTokenArg(*held).Take();
  return true;
}

template <class... Ts>
bool TryUnboxAny(const std::any& boxed, JTokenPtr& out) {
  // The fold stops at the first type that matches, so out is written at most once.
  return (TryUnbox<Ts>(boxed, out) || ...);
}

}  // namespace

std::string_view JTypeName(JType type) {
  switch (type) {
    case JType::None: return "None";
    case JType::Null: return "Null";
    case JType::Bool: return "Bool";
    case JType::Number: return "Number";
    case JType::String: return "String";
    case JType::Object: return "Object";
    case JType::Array: return "Array";
  }
  // Reached only by a value outside the enumerators.
  return "Unknown";
}

JTokenArg::JTokenArg(std::nullptr_t) : token_(JNull::New()) {}
JTokenArg::JTokenArg(std::nullopt_t) : token_(JNull::New()) {}
// A null pointer is stored as a JNull token, so code that takes the token out need not expect null
// from here.
JTokenArg::JTokenArg(JTokenPtr token) : token_(token ? std::move(token) : JNull::New()) {}
JTokenArg::JTokenArg(bool value) : token_(JBool::New(value)) {}
JTokenArg::JTokenArg(float value) : token_(JFloat::New(value)) {}
JTokenArg::JTokenArg(double value) : token_(JDouble::New(value)) {}
JTokenArg::JTokenArg(std::string value) : token_(JString::New(std::move(value))) {}
JTokenArg::JTokenArg(std::string_view value) : token_(JString::New(std::string(value))) {}
// A null C string becomes JNull, because building a std::string from it would be undefined. The
// casts give both branches one type.
JTokenArg::JTokenArg(const char* value)
    : token_(value ? JTokenPtr(JString::New(std::string(value))) : JTokenPtr(JNull::New())) {}

JTokenPtr JTokenArg::FromInt(std::int32_t value) { return JInt::New(value); }
JTokenPtr JTokenArg::FromLong(std::int64_t value) { return JLong::New(value); }
JTokenPtr JTokenArg::FromUnsignedLong(std::uint64_t value) {
  // JLong holds a signed value; anything above 9223372036854775807 throws instead of wrapping to a
  // negative number.
  if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    throw JsonException("Can not cast from UInt64 to JLong!");
  }
  return JLong::New(static_cast<std::int64_t>(value));
}

JToken::~JToken() = default;

JTokenPtr JToken::Parse(std::string_view text) { return JReader::Read(text); }

// The default stands in for malformed text and for text that holds no value. Only JsonException is
// caught; other exceptions, such as a failed allocation, pass through.
JTokenPtr JToken::OptParse(std::string_view text, JTokenPtr def) {
  try {
    JTokenPtr value = JReader::Read(text);
    return value ? value : std::move(def);
  } catch (const JsonException&) {
    return def;
  }
}

JTokenPtr JToken::Create(JTokenArg value) { return std::move(value).Take(); }

JTokenPtr JToken::CreateFromAny(const std::any& boxed) {
  // An empty std::any has no type to match and stands for JSON null.
  if (!boxed.has_value()) return JNull::New();
  if (const auto* items = std::any_cast<std::vector<std::any>>(&boxed)) return Create(*items);
  JTokenPtr token;
  // Since the match is on the exact type, each supported one has to be listed, long beside long
  // long and a pointer to each concrete class beside JTokenPtr. A boxed char or enum is not in the
  // list and ends in the exception below; a new type must be added here.
  const bool unboxed =
      TryUnboxAny<bool, int, long, long long, short, signed char, unsigned int, unsigned long, unsigned long long,
                  unsigned short, unsigned char, float, double, std::string, std::string_view, const char*,
                  std::nullptr_t, JTokenPtr, JValuePtr, JCollectionPtr, JObjectPtr, JArrayPtr, std::shared_ptr<JNone>,
                  std::shared_ptr<JNull>, std::shared_ptr<JBool>, std::shared_ptr<JInt>, std::shared_ptr<JLong>,
                  std::shared_ptr<JFloat>, std::shared_ptr<JDouble>, std::shared_ptr<JString>>(boxed, token);
  if (!unboxed) throw JsonException("Can not cast from " + Demangle(boxed.type().name()) + " to JToken!");
  return token;
}

// The four numeric kinds fold into Number, so the result does not tell a JInt from a JDouble.
JType JToken::Type() const {
  switch (kind_) {
    case Kind::None: return JType::None;
    case Kind::Null: return JType::Null;
    case Kind::Bool: return JType::Bool;
    case Kind::Int:
    case Kind::Long:
    case Kind::Float:
    case Kind::Double: return JType::Number;
    case Kind::String: return JType::String;
    case Kind::Object: return JType::Object;
    case Kind::Array: return JType::Array;
  }
  return JType::None;
}

// Scalars come out as bare text, a string without quotes and a boolean as "True" or "False"; the
// rest goes through the writer. The result is therefore not JSON for every token.
std::string JToken::ToString() const {
  if (IsCollection() || kind_ == Kind::None || kind_ == Kind::Null) return JWriter::Write(*this, false);
  return OptString();
}

std::string JToken::ToFormatString() const { return JWriter::Write(*this, true); }

bool JToken::Equals(const JTokenPtr& other) const { return other != nullptr && *this == *other; }

// Kinds must agree before values are looked at, so a JInt 1 differs from a JLong 1 and from a
// JDouble 1.0.
bool operator==(const JToken& a, const JToken& b) {
  // Lets a token equal itself in the cases where SameScalar would say no: a collection, or a
  // floating value that is NaN.
  if (&a == &b) return true;
  if (a.kind_ != b.kind_) return false;
  return JToken::SameScalar(a, b);
}

// Requires a and b to be of one kind, which operator== has checked; the casts of b rely on it.
bool JToken::SameScalar(const JToken& a, const JToken& b) {
  switch (a.kind_) {
    case Kind::None:
    case Kind::Null: return true;
    case Kind::Bool: return static_cast<const JBool&>(a).value_ == static_cast<const JBool&>(b).value_;
    case Kind::Int: return static_cast<const JInt&>(a).value_ == static_cast<const JInt&>(b).value_;
    case Kind::Long: return static_cast<const JLong&>(a).value_ == static_cast<const JLong&>(b).value_;
    case Kind::Float: return static_cast<const JFloat&>(a).value_ == static_cast<const JFloat&>(b).value_;
    case Kind::Double: return static_cast<const JDouble&>(a).value_ == static_cast<const JDouble&>(b).value_;
    case Kind::String: return static_cast<const JString&>(a).value_ == static_cast<const JString&>(b).value_;
    // Contents are not compared: two separate arrays with equal items are unequal, and only the
    // identity test in operator== makes a collection equal to anything.
    case Kind::Object:
    case Kind::Array: return false;
  }
  return false;
}

JTokenPtr JToken::operator[](std::string_view name) const {
  if (kind_ == Kind::Object) {
    JTokenPtr found = static_cast<const JObject&>(*this).Find(name);
    // A missing member gives a JNone that carries the name asked for, not a null pointer, so calls
    // can be chained and a later type error can tell which key was absent.
    return found ? found : JNone::New(std::string(name));
  }
  if (kind_ == Kind::Array) {
    // An array accepts a name that reads as an integer, so "2" means item 2. Other text falls
    // through to the type error.
    if (const auto index = ParseIntegerText<int>(name)) return (*this)[*index];
  }
  ThrowTypeError("Get[string]");
}

JTokenPtr JToken::operator[](int index) const {
  if (kind_ == Kind::Array) {
    const auto& array = static_cast<const JArray&>(*this);
    // Has to run before the subscript, where the cast to size_t would turn -1 into a huge
    // position.
    array.CheckIndex(index, array.Count());
    return array.items_[static_cast<std::size_t>(index)];
  }
  // On an object the number serves as a member name: index 5 looks up "5".
  if (kind_ == Kind::Object) return (*this)[std::to_string(index)];
  ThrowTypeError("Get[int]");
}

// Mirrors the lookup by name: objects store under the name, arrays take it as an index if it
// parses. value is moved only on paths that return at once.
void JToken::Set(std::string_view name, JTokenArg value) {
  if (kind_ == Kind::Object) {
    static_cast<JObject&>(*this).Store(name, std::move(value).Take());
    return;
  }
  if (kind_ == Kind::Array) {
    if (const auto index = ParseIntegerText<int>(name)) {
      Set(*index, std::move(value));
      return;
    }
  }
  ThrowTypeError("Set[string]");
}

void JToken::Set(int index, JTokenArg value) {
  if (kind_ == Kind::Array) {
    auto& array = static_cast<JArray&>(*this);
    array.CheckIndex(index, array.Count());
    // Replaces the pointer held in the array; a caller that still holds the former item keeps it
    // unchanged.
    array.items_[static_cast<std::size_t>(index)] = std::move(value).Take();
    return;
  }
  if (kind_ == Kind::Object) {
    Set(std::to_string(index), std::move(value));
    return;
  }
  ThrowTypeError("Set[int]");
}

// One step of Get that does not throw for a bad index or a missing member. Both give a JNone named
// after the step, whereas operator[] on an array puts the index through CheckIndex.
JTokenPtr JToken::Step(std::string_view step) const {
  if (kind_ == Kind::Object) {
    if (JTokenPtr found = static_cast<const JObject&>(*this).Find(step)) return found;
  } else if (kind_ == Kind::Array) {
    const auto& items = static_cast<const JArray&>(*this).items_;
    const auto index = ParseIntegerText<int>(step);
    if (index && *index >= 0 && static_cast<std::size_t>(*index) < items.size()) {
      return items[static_cast<std::size_t>(*index)];
    }
  }
  return JNone::New(std::string(step));
}

// Splits the path at dots and applies the steps in turn: "items.2.id" takes member items, then
// item 2, then member id. A member whose own name contains a dot cannot be reached this way, and
// an empty path is a single step with an empty name.
JTokenPtr JToken::Get(std::string_view path) const {
  // When the starting token is no collection the JNone carries the whole path, not a single step.
  if (!IsCollection()) return JNone::New(std::string(path));
  JTokenPtr current = Self();
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = path.find('.', start);
    // With no dot left, npos as the length takes the rest of the path.
    const std::string_view step = path.substr(start, dot == std::string_view::npos ? dot : dot - start);
    // A failed step surfaces one round later: with "a.b.c" and no member a, current is a JNone
    // when b comes up, so the result is named "b". Only a failure on the last step is returned
    // under its own name.
    if (!current->IsCollection()) return JNone::New(std::string(step));
    current = current->Step(step);
    if (dot == std::string_view::npos) return current;
    start = dot + 1;
  }
}

int JToken::Count() const {
  if (kind_ == Kind::Object) return static_cast<int>(static_cast<const JObject&>(*this).members_.size());
  if (kind_ == Kind::Array) return static_cast<int>(static_cast<const JArray&>(*this).items_.size());
  // Tokens other than objects and arrays have no count and throw, rather than answer 0.
  ThrowTypeError("Count");
}

// Produces text such as: Try to do AsInt() on None token! (name="hp"). An unset name shows as an
// empty one.
void JToken::ThrowTypeError(std::string_view operation) const {
  std::string message = "Try to do ";
  message += operation;
  message += "() on ";
  message += JTypeName(Type());
  message += " token! (name=\"";
  message += name_.value_or("");
  message += "\")";
  throw JsonException(message);
}

std::optional<bool> JToken::GetBool() const {
  if (kind_ == Kind::Bool) return static_cast<const JBool&>(*this).value_;
  return std::nullopt;
}

// Strings are not converted here; OptInt does that.
std::optional<std::int32_t> JToken::GetInt() const {
  switch (kind_) {
    case Kind::Int: return static_cast<const JInt&>(*this).value_;
    // A long read as an int keeps its low 32 bits, like any plain narrowing.
    case Kind::Long: return static_cast<std::int32_t>(static_cast<const JLong&>(*this).value_);
    // Unlike a long, a floating value saturates: 3e9 gives 2147483647 and -2.7 gives -2.
    case Kind::Float: return Truncate<std::int32_t>(static_cast<const JFloat&>(*this).value_);
    case Kind::Double: return Truncate<std::int32_t>(static_cast<const JDouble&>(*this).value_);
    default: return std::nullopt;
  }
}

// Integers widen without loss; floating values are truncated and held to the 64-bit range, with
// NaN as 0.
std::optional<std::int64_t> JToken::GetLong() const {
  switch (kind_) {
    case Kind::Int: return static_cast<const JInt&>(*this).value_;
    case Kind::Long: return static_cast<const JLong&>(*this).value_;
    case Kind::Float: return Truncate<std::int64_t>(static_cast<const JFloat&>(*this).value_);
    case Kind::Double: return Truncate<std::int64_t>(static_cast<const JDouble&>(*this).value_);
    default: return std::nullopt;
  }
}

std::optional<float> JToken::GetFloat() const {
  switch (kind_) {
    // A float has 24 bits of precision, so larger integers may be rounded: 16777217 becomes
    // 16777216.
    case Kind::Int: return static_cast<float>(static_cast<const JInt&>(*this).value_);
    case Kind::Long: return static_cast<float>(static_cast<const JLong&>(*this).value_);
    case Kind::Float: return static_cast<const JFloat&>(*this).value_;
    case Kind::Double: return Narrow(static_cast<const JDouble&>(*this).value_);
    default: return std::nullopt;
  }
}

std::optional<double> JToken::GetDouble() const {
  switch (kind_) {
    case Kind::Int: return static_cast<double>(static_cast<const JInt&>(*this).value_);
    // Exact up to 2^53 in magnitude; beyond that the nearest double is given.
    case Kind::Long: return static_cast<double>(static_cast<const JLong&>(*this).value_);
    case Kind::Float: return static_cast<double>(static_cast<const JFloat&>(*this).value_);
    case Kind::Double: return static_cast<const JDouble&>(*this).value_;
    default: return std::nullopt;
  }
}

// Returns a copy, and only for a JString; numbers and booleans get their text from OptString.
std::optional<std::string> JToken::GetString() const {
  if (kind_ == Kind::String) return static_cast<const JString&>(*this).value_;
  return std::nullopt;
}

// None, Null, objects and arrays give nullptr. The kind has been checked by then, so the static
// pointer cast is valid.
JValuePtr JToken::GetValue() const {
  switch (kind_) {
    case Kind::Bool:
    case Kind::Int:
    case Kind::Long:
    case Kind::Float:
    case Kind::Double:
    case Kind::String: return std::static_pointer_cast<JValue>(Self());
    default: return nullptr;
  }
}

JCollectionPtr JToken::GetCollection() const {
  return IsCollection() ? std::static_pointer_cast<JCollection>(Self()) : nullptr;
}

JArrayPtr JToken::GetArray() const {
  return kind_ == Kind::Array ? std::static_pointer_cast<JArray>(Self()) : nullptr;
}

JObjectPtr JToken::GetObject() const {
  return kind_ == Kind::Object ? std::static_pointer_cast<JObject>(Self()) : nullptr;
}

// Like most of the As methods it wraps its Get twin and throws on an empty answer, passing its own
// name into the message.
bool JToken::AsBool() const {
  if (const auto value = GetBool()) return *value;
  ThrowTypeError("AsBool");
}

std::int32_t JToken::AsInt() const {
  if (const auto value = GetInt()) return *value;
  ThrowTypeError("AsInt");
}

std::int64_t JToken::AsLong() const {
  if (const auto value = GetLong()) return *value;
  ThrowTypeError("AsLong");
}

float JToken::AsFloat() const {
  if (const auto value = GetFloat()) return *value;
  ThrowTypeError("AsFloat");
}

double JToken::AsDouble() const {
  if (const auto value = GetDouble()) return *value;
  ThrowTypeError("AsDouble");
}

// Reads the member directly because GetString returns a copy. The reference is good only as long
// as the token lives and its value stays unchanged.
const std::string& JToken::AsString() const {
  if (kind_ == Kind::String) return static_cast<const JString&>(*this).value_;
  ThrowTypeError("AsString");
}

JValuePtr JToken::AsValue() const {
  if (auto value = GetValue()) return value;
  ThrowTypeError("AsValue");
}

JCollectionPtr JToken::AsCollection() const {
  if (auto value = GetCollection()) return value;
  ThrowTypeError("AsCollection");
}

JArrayPtr JToken::AsArray() const {
  if (auto value = GetArray()) return value;
  ThrowTypeError("AsArray");
}

JObjectPtr JToken::AsObject() const {
  if (auto value = GetObject()) return value;
  ThrowTypeError("AsObject");
}

// A JString is judged by its text alone. Numbers are not converted, so a JInt 1 gives def.
bool JToken::OptBool(bool def) const {
  if (kind_ == Kind::String) return ParseBoolText(static_cast<const JString&>(*this).value_).value_or(def);
  return GetBool().value_or(def);
}

std::int32_t JToken::OptInt(std::int32_t def) const {
  if (kind_ == Kind::String) {
    // Text has to be a whole number within 32 bits: "2.5" and "3000000000" give def, although a
    // JDouble 2.5 would give 2.
    return ParseIntegerText<std::int32_t>(static_cast<const JString&>(*this).value_).value_or(def);
  }
  return GetInt().value_or(def);
}

std::int64_t JToken::OptLong(std::int64_t def) const {
  if (kind_ == Kind::String) {
    return ParseIntegerText<std::int64_t>(static_cast<const JString&>(*this).value_).value_or(def);
  }
  return GetLong().value_or(def);
}

float JToken::OptFloat(float def) const {
  // Text that reads as infinity or NaN, or that lies outside the float range, gives def; a JDouble
  // too large for a float gives infinity instead.
  if (kind_ == Kind::String) return ParseFloatText<float>(static_cast<const JString&>(*this).value_).value_or(def);
  return GetFloat().value_or(def);
}

double JToken::OptDouble(double def) const {
  if (kind_ == Kind::String) return ParseFloatText<double>(static_cast<const JString&>(*this).value_).value_or(def);
  return GetDouble().value_or(def);
}

// Reads the value at 64 bits first and clamps afterwards, so a large number lands on a bound
// instead of wrapping: "300" within 0 to 255 gives 255. min must not exceed max, as std::clamp
// requires.
std::optional<std::int64_t> JToken::GetClampedLong(std::int64_t min, std::int64_t max) const {
  std::optional<std::int64_t> value;
  switch (kind_) {
    case Kind::Int: value = static_cast<const JInt&>(*this).value_; break;
    case Kind::Long: value = static_cast<const JLong&>(*this).value_; break;
    case Kind::Float:
    case Kind::Double: {
      // The dereference is valid because GetDouble has a value for both of these kinds.
      const double fraction = *GetDouble();
      // NaN leaves value empty so that the caller's default applies; Truncate alone would make it
      // 0.
      if (!std::isnan(fraction)) value = Truncate<std::int64_t>(fraction);
      break;
    }
    case Kind::String: value = ParseWideIntegerText(static_cast<const JString&>(*this).value_); break;
    // Booleans, None, Null and collections have no number and end as nullopt.
    default: break;
  }
  if (!value) return std::nullopt;
  return std::clamp(*value, min, max);
}

std::int64_t JToken::OptClampedLong(std::int64_t def, std::int64_t min, std::int64_t max) const {
  return GetClampedLong(min, max).value_or(def);
}

// The bounds are 32-bit, so the clamped value fits and the cast loses nothing. A JLong 4294967297
// thus gives max, where OptInt would keep the low bits and give 1. def is returned as it is,
// without clamping.
std::int32_t JToken::OptClampedInt(std::int32_t def, std::int32_t min, std::int32_t max) const {
  const std::optional<std::int64_t> value = GetClampedLong(min, max);
  return value ? static_cast<std::int32_t>(*value) : def;
}

std::string JToken::OptString() const { return OptString(""); }

std::string JToken::OptString(std::string_view def) const {
  switch (kind_) {
    // Capitalised, unlike the JSON literals; ParseBoolText ignores case and so reads this text
    // back.
    case Kind::Bool: return static_cast<const JBool&>(*this).value_ ? "True" : "False";
    case Kind::Int: return std::to_string(static_cast<const JInt&>(*this).value_);
    case Kind::Long: return std::to_string(static_cast<const JLong&>(*this).value_);
    case Kind::Float: return JWriter::ShortestText(static_cast<const JFloat&>(*this).value_);
    case Kind::Double: return JWriter::ShortestText(static_cast<const JDouble&>(*this).value_);
    case Kind::String: return static_cast<const JString&>(*this).value_;
    // None, Null, objects and arrays have no plain text here; ToString sends them to the writer
    // instead.
    default: return std::string(def);
  }
}

JValuePtr JToken::OptValue(JValuePtr def) const {
  auto value = GetValue();
  // def may be null and is then returned as null, so a caller that passes nullptr has to test the
  // result.
  return value ? value : std::move(def);
}

// The substitute is a new empty array that belongs to no tree: items added to it do not show up in
// this token. OptArray and OptObject without arguments work the same way.
JCollectionPtr JToken::OptCollection() const {
  auto value = GetCollection();
  return value ? value : JArray::New();
}

JCollectionPtr JToken::OptCollection(JCollectionPtr def) const {
  auto value = GetCollection();
  return value ? value : std::move(def);
}

JArrayPtr JToken::OptArray() const {
  auto value = GetArray();
  return value ? value : JArray::New();
}

JArrayPtr JToken::OptArray(JArrayPtr def) const {
  auto value = GetArray();
  return value ? value : std::move(def);
}

JObjectPtr JToken::OptObject() const {
  auto value = GetObject();
  // Builds the fallback only when it is needed, so a match costs no extra allocation.
  return value ? value : JObject::New();
}

JObjectPtr JToken::OptObject(JObjectPtr def) const {
  auto value = GetObject();
  return value ? value : std::move(def);
}

// The name records which key or path step was not found; ThrowTypeError prints it when the missing
// token is later used as a value.
std::shared_ptr<JNone> JNone::New(std::optional<std::string> name) {
  auto none = std::make_shared<JNone>(Passkey{});
  none->SetName(std::move(name));
  return none;
}

// Makes a separate token on each call, so two nulls are equal by kind and not by address.
std::shared_ptr<JNull> JNull::New() { return std::make_shared<JNull>(Passkey{}); }

}  // namespace ZynPlugin::Data::Json
