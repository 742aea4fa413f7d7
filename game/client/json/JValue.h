#pragma once
// Scalar tokens. Each keeps the class it was created or parsed with, which decides how it is written
// (a JInt 1 prints "1", a JFloat 1 prints "1.0"). Values are fixed at creation.

#include <cstdint>
#include <memory>
#include <string>
#include <variant>

#include "game/client/json/JToken.h"

namespace ZynPlugin::Data::Json {

class JValue : public JToken {
 public:
  using Scalar = std::variant<bool, std::int32_t, std::int64_t, float, double, std::string>;

  // The held scalar, boxed.
  Scalar Value() const;

 protected:
  using JToken::JToken;
};

class JBool final : public JValue {
 public:
  JBool(Passkey, bool value) : JValue(Kind::Bool), value_(value) {}
  static std::shared_ptr<JBool> New(bool value);

 private:
  friend class JToken;
  friend class JValue;
  friend class JWriter;
  bool value_;
};

class JInt final : public JValue {
 public:
  JInt(Passkey, std::int32_t value) : JValue(Kind::Int), value_(value) {}
  static std::shared_ptr<JInt> New(std::int32_t value);

 private:
  friend class JToken;
  friend class JValue;
  friend class JWriter;
  std::int32_t value_;
};

class JLong final : public JValue {
 public:
  JLong(Passkey, std::int64_t value) : JValue(Kind::Long), value_(value) {}
  static std::shared_ptr<JLong> New(std::int64_t value);

 private:
  friend class JToken;
  friend class JValue;
  friend class JWriter;
  std::int64_t value_;
};

class JFloat final : public JValue {
 public:
  JFloat(Passkey, float value) : JValue(Kind::Float), value_(value) {}
  static std::shared_ptr<JFloat> New(float value);

 private:
  friend class JToken;
  friend class JValue;
  friend class JWriter;
  float value_;
};

class JDouble final : public JValue {
 public:
  JDouble(Passkey, double value) : JValue(Kind::Double), value_(value) {}
  static std::shared_ptr<JDouble> New(double value);

 private:
  friend class JToken;
  friend class JValue;
  friend class JWriter;
  double value_;
};

// Holds UTF-8 text; any bytes are accepted (the writer replaces invalid UTF-8, see JWriter.h).
class JString final : public JValue {
 public:
  JString(Passkey, std::string value) : JValue(Kind::String), value_(std::move(value)) {}
  static std::shared_ptr<JString> New(std::string value);

 private:
  friend class JToken;
  friend class JValue;
  friend class JWriter;
  std::string value_;
};

}  // namespace ZynPlugin::Data::Json
