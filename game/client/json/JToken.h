#pragma once
// The base of every JSON value and the conversions that turn plain C++ values into tokens.
//
// Tokens have reference semantics: they live in std::shared_ptr (JTokenPtr), the same token may be
// stored in several places, and storing a token in an object renames it. Access is tolerant: a missing
// key reads as a fresh JNone, and every typed read has a strict (As), nullable (Get) and defaulted (Opt)
// flavour. Include "game/client/json/Json.h" to get the whole model.

#include <any>
#include <concepts>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

namespace ZynPlugin::Data::Json {

enum class JType : int { None = 0, Null = 1, Bool = 2, Number = 3, String = 4, Object = 5, Array = 6 };

// "None", "Null", "Bool", "Number", "String", "Object" or "Array"; the type names used in error messages.
std::string_view JTypeName(JType type);

// The one error of the model: strict reads on the wrong kind, bad indexes, malformed text, bad casts.
class JsonException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class JToken;
class JNone;
class JNull;
class JValue;
class JCollection;
class JObject;
class JArray;

using JTokenPtr = std::shared_ptr<JToken>;
using JValuePtr = std::shared_ptr<JValue>;
using JCollectionPtr = std::shared_ptr<JCollection>;
using JObjectPtr = std::shared_ptr<JObject>;
using JArrayPtr = std::shared_ptr<JArray>;

// Deepest nesting of objects and arrays the reader accepts and the writer produces; keeps recursion
// (and a stored cycle) from overflowing the stack.
inline constexpr int kMaxDepth = 512;

// A value on its way into the model: built implicitly from bool, integers, float, double, strings,
// std::optional of those, tokens and nullptr. An empty optional, a null string pointer and a null
// token all become a new JNull, so containers never hold null pointers.
class JTokenArg {
 public:
  JTokenArg(std::nullptr_t);
  JTokenArg(std::nullopt_t);
  JTokenArg(JTokenPtr token);
  template <std::derived_from<JToken> T>
  JTokenArg(std::shared_ptr<T> token) : JTokenArg(JTokenPtr(std::move(token))) {}
  JTokenArg(bool value);
  // Signed types up to 32 bits (and unsigned up to 16) make a JInt, wider ones a JLong; an unsigned
  // 64-bit value above the int64 range throws "Can not cast from UInt64 to JLong!".
  template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char> && !std::same_as<T, wchar_t> &&
             !std::same_as<T, char8_t> && !std::same_as<T, char16_t> && !std::same_as<T, char32_t>)
  JTokenArg(T value) : token_(FromInteger(value)) {}
  JTokenArg(float value);
  JTokenArg(double value);
  JTokenArg(std::string value);
  JTokenArg(std::string_view value);
  JTokenArg(const char* value);
  template <class T>
  JTokenArg(const std::optional<T>& value) : token_(value ? JTokenArg(*value).token_ : JTokenArg(nullptr).token_) {}

  // Characters and raw pointers are refused: neither has one obvious JSON meaning (a raw pointer
  // would otherwise turn into a bool).
  JTokenArg(char) = delete;
  template <class T>
    requires(!std::same_as<std::remove_cv_t<T>, char>)
  JTokenArg(T*) = delete;

  // The token built or passed in; never null.
  JTokenPtr Take() && { return std::move(token_); }

 private:
  template <std::integral T>
  static JTokenPtr FromInteger(T value) {
    if constexpr (std::is_signed_v<T> ? sizeof(T) <= 4 : sizeof(T) < 4) {
      return FromInt(static_cast<std::int32_t>(value));
    } else if constexpr (std::is_signed_v<T> || sizeof(T) < 8) {
      return FromLong(static_cast<std::int64_t>(value));
    } else {
      return FromUnsignedLong(static_cast<std::uint64_t>(value));
    }
  }
  static JTokenPtr FromInt(std::int32_t value);
  static JTokenPtr FromLong(std::int64_t value);
  static JTokenPtr FromUnsignedLong(std::uint64_t value);

  JTokenPtr token_;
};

class JToken : public std::enable_shared_from_this<JToken> {
 public:
  virtual ~JToken();
  JToken(const JToken&) = delete;
  JToken& operator=(const JToken&) = delete;

  // Reads one JSON value; throws JsonException on malformed text; nullptr when the text holds no value
  // (empty, or only whitespace and comments). Accepts // and /* */ comments and single-quoted strings.
  static JTokenPtr Parse(std::string_view text);
  // Like Parse, but returns def when the text is malformed or holds no value.
  static JTokenPtr OptParse(std::string_view text, JTokenPtr def = nullptr);

  // The token for a scalar, string, optional or token (tokens come back unchanged, null becomes JNull).
  static JTokenPtr Create(JTokenArg value);
  // The token for a boxed value: the types JTokenArg takes, JTokenPtr and its subclass pointers,
  // std::vector<std::any> (a JArray of converted elements); an empty std::any is JNull. Any other held
  // type throws "Can not cast from {type} to JToken!".
  template <std::same_as<std::any> Any>
  static JTokenPtr Create(const Any& boxed) {
    return CreateFromAny(boxed);
  }
  // A JArray of the converted elements of any other sequence (defined in JArray.h).
  template <std::ranges::input_range Range>
    requires(!std::convertible_to<const Range&, std::string_view>)
  static JArrayPtr Create(const Range& items);

  JType Type() const;
  // The key this token was last stored under in an object, or the key looked up for a JNone; empty
  // when neither happened.
  const std::optional<std::string>& Name() const { return name_; }
  void SetName(std::optional<std::string> name) { name_ = std::move(name); }

  // Collections, JNone and JNull: compact JSON text. A JValue: its scalar as plain text (strings
  // unquoted, bools "True"/"False", numbers without the ".0" the writer adds).
  std::string ToString() const;
  // JSON text with one member or element per line, one tab per level and ": " after names.
  std::string ToFormatString() const;

  // Same object, both JNone, both JNull, or scalars of the same class with equal values. A null
  // pointer never equals a token.
  bool Equals(const JTokenPtr& other) const;
  friend bool operator==(const JToken& a, const JToken& b);

  // Objects: the stored token or a new unstored JNone named `name`. Arrays: `name` must be an integer
  // index. Anything else throws the type error for "Get[string]".
  JTokenPtr operator[](std::string_view name) const;
  // Arrays: the element (throws when out of range). Objects: the key is the decimal text of index.
  // Anything else throws the type error for "Get[int]".
  JTokenPtr operator[](int index) const;
  // Objects: stores the value under `name` (in place when present, else appended) and names it.
  // Arrays: replaces the element at the integer index `name`. Else throws for "Set[string]".
  void Set(std::string_view name, JTokenArg value);
  // Arrays: replaces the element (throws when out of range). Objects: key is the decimal text.
  // Else throws for "Set[int]".
  void Set(int index, JTokenArg value);
  // Descends a "."-separated path (array steps are indexes); never throws. A step that meets a
  // non-collection, a missing key or a bad index yields a JNone named after that step; on a
  // non-collection the result is a JNone named `path`.
  JTokenPtr Get(std::string_view path) const;
  // Members or elements of a collection; throws the type error for "Count" on anything else.
  int Count() const;

  // Strict reads: throw "Try to do {op}() on {type} token! (name=\"{name}\")" on the wrong kind.
  // Numeric reads accept every numeric class; floating values read as integers truncate toward zero
  // and saturate at the integer's range (NaN reads as 0).
  bool AsBool() const;
  std::int32_t AsInt() const;
  std::int64_t AsLong() const;
  float AsFloat() const;
  double AsDouble() const;
  const std::string& AsString() const;
  JValuePtr AsValue() const;
  JCollectionPtr AsCollection() const;
  JArrayPtr AsArray() const;
  JObjectPtr AsObject() const;

  // Nullable reads: the same values, or an empty optional / nullptr on the wrong kind.
  std::optional<bool> GetBool() const;
  std::optional<std::int32_t> GetInt() const;
  std::optional<std::int64_t> GetLong() const;
  std::optional<float> GetFloat() const;
  std::optional<double> GetDouble() const;
  std::optional<std::string> GetString() const;
  JValuePtr GetValue() const;
  JCollectionPtr GetCollection() const;
  JArrayPtr GetArray() const;
  JObjectPtr GetObject() const;

  // Defaulted reads: never throw. A JString also answers the scalar reads by parsing its text
  // (surrounding whitespace allowed; "true"/"false" in any case; no thousands separators; non-finite
  // results rejected); numbers and bools answer OptString with their text ("True"/"False").
  bool OptBool(bool def) const;
  std::int32_t OptInt(std::int32_t def) const;
  std::int64_t OptLong(std::int64_t def) const;
  float OptFloat(float def) const;
  double OptDouble(double def) const;
  std::string OptString() const;  // "" when not available
  std::string OptString(std::string_view def) const;
  JValuePtr OptValue(JValuePtr def) const;
  JCollectionPtr OptCollection() const;  // a new empty JArray when not a collection
  JCollectionPtr OptCollection(JCollectionPtr def) const;
  JArrayPtr OptArray() const;  // a new empty JArray when not an array
  JArrayPtr OptArray(JArrayPtr def) const;
  JObjectPtr OptObject() const;  // a new empty JObject when not an object
  JObjectPtr OptObject(JObjectPtr def) const;

  // Reads of stored numbers into a field of a known range. Like OptInt / OptLong, but a value outside
  // [min, max] gives the nearer bound instead of wrapping (a long 2147483648 read as an int is 2147483647,
  // not -2147483648), and a JString's fractional text is read too ("1e30"). Fractions truncate toward
  // zero. The Get form is empty, and the Opt forms give def, for anything that is not a number or number
  // text (NaN included). Requires min <= max.
  std::optional<std::int64_t> GetClampedLong(std::int64_t min = std::numeric_limits<std::int64_t>::min(),
                                             std::int64_t max = std::numeric_limits<std::int64_t>::max()) const;
  std::int64_t OptClampedLong(std::int64_t def, std::int64_t min = std::numeric_limits<std::int64_t>::min(),
                              std::int64_t max = std::numeric_limits<std::int64_t>::max()) const;
  std::int32_t OptClampedInt(std::int32_t def, std::int32_t min = std::numeric_limits<std::int32_t>::min(),
                             std::int32_t max = std::numeric_limits<std::int32_t>::max()) const;

 protected:
  // The concrete class; finer than JType (which merges the four number classes).
  enum class Kind : std::uint8_t { None, Null, Bool, Int, Long, Float, Double, String, Object, Array };

  // Lets subclasses keep public constructors for std::make_shared while only their New() can call
  // them: a token outside a shared_ptr would break the accessors that return the token itself.
  struct Passkey {
    explicit Passkey() = default;
  };

  explicit JToken(Kind kind) : kind_(kind) {}

  Kind GetKind() const { return kind_; }
  bool IsCollection() const { return kind_ == Kind::Object || kind_ == Kind::Array; }
  [[noreturn]] void ThrowTypeError(std::string_view operation) const;

 private:
  friend class JWriter;

  static JTokenPtr CreateFromAny(const std::any& boxed);
  // Value comparison of two tokens of the same class.
  static bool SameScalar(const JToken& a, const JToken& b);
  JTokenPtr Self() const { return std::const_pointer_cast<JToken>(shared_from_this()); }
  // One step of Get(path) on a collection; never throws.
  JTokenPtr Step(std::string_view step) const;

  Kind kind_;
  std::optional<std::string> name_;
};

// An absent value: what a missing key reads as. Prints as null.
class JNone final : public JToken {
 public:
  explicit JNone(Passkey) : JToken(Kind::None) {}
  static std::shared_ptr<JNone> New(std::optional<std::string> name = std::nullopt);
};

// The JSON literal null.
class JNull final : public JToken {
 public:
  explicit JNull(Passkey) : JToken(Kind::Null) {}
  static std::shared_ptr<JNull> New();
};

}  // namespace ZynPlugin::Data::Json
