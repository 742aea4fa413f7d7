#pragma once
// A small JSON reader for the engine's own data files (sprite atlases, screen templates).
// The game has its own, richer value model; the engine must not depend on it.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class JsonValue {
 public:
  enum class Type { Null, Bool, Number, String, Array, Object };

  JsonValue() = default;

  // Parses UTF-8 JSON text; on failure returns nullopt and sets error to "line N: what".
  static std::optional<JsonValue> Parse(std::string_view text, std::string* error = nullptr);

  Type type() const { return type_; }
  bool isNull() const { return type_ == Type::Null; }
  bool isObject() const { return type_ == Type::Object; }
  bool isArray() const { return type_ == Type::Array; }
  bool isString() const { return type_ == Type::String; }
  bool isNumber() const { return type_ == Type::Number; }
  bool isBool() const { return type_ == Type::Bool; }

  // Tolerant reads: the default when the value is of another kind.
  double Number(double def = 0) const { return type_ == Type::Number ? number_ : def; }
  float Float(float def = 0) const { return static_cast<float>(Number(def)); }
  int Int(int def = 0) const { return type_ == Type::Number ? static_cast<int>(number_) : def; }
  bool Bool(bool def = false) const { return type_ == Type::Bool ? bool_ : def; }
  const std::string& String() const;
  std::string String(std::string_view def) const { return type_ == Type::String ? string_ : std::string(def); }

  // Member by key, or a shared null value when absent or not an object.
  const JsonValue& operator[](std::string_view key) const;
  // Element by index, or the null value.
  const JsonValue& operator[](std::size_t index) const;
  bool Has(std::string_view key) const;
  std::size_t size() const;
  const std::vector<JsonValue>& items() const;
  // Members in the order they appear in the text.
  const std::vector<std::pair<std::string, JsonValue>>& members() const;

 private:
  friend class JsonParser;
  Type type_ = Type::Null;
  bool bool_ = false;
  double number_ = 0;
  std::string string_;
  std::vector<JsonValue> items_;
  std::vector<std::pair<std::string, JsonValue>> members_;
};

}  // namespace engine
