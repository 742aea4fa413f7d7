/*
 * Builds the scalar tokens and hands their payload back as a variant. Each New passes the
 * protected Passkey to std::make_shared, so a token is owned by a shared_ptr from the start, which
 * shared_from_this in JToken depends on.
 */
#include "game/client/json/JValue.h"

namespace ZynPlugin::Data::Json {

// The downcasts need no runtime check because each final class passes its own Kind to the base
// constructor. The alternative keeps the class: JInt 1 gives a std::int32_t, JLong 1 a
// std::int64_t.
JValue::Scalar JValue::Value() const {
  switch (GetKind()) {
    case Kind::Bool: return static_cast<const JBool&>(*this).value_;
    case Kind::Int: return static_cast<const JInt&>(*this).value_;
    case Kind::Long: return static_cast<const JLong&>(*this).value_;
    case Kind::Float: return static_cast<const JFloat&>(*this).value_;
    case Kind::Double: return static_cast<const JDouble&>(*this).value_;
    case Kind::String: return static_cast<const JString&>(*this).value_;
    default: break;
  }
  // Only the six scalar classes derive from JValue.
  return std::string();
}

std::shared_ptr<JBool> JBool::New(bool value) { return std::make_shared<JBool>(Passkey{}, value); }
std::shared_ptr<JInt> JInt::New(std::int32_t value) { return std::make_shared<JInt>(Passkey{}, value); }
std::shared_ptr<JLong> JLong::New(std::int64_t value) { return std::make_shared<JLong>(Passkey{}, value); }
std::shared_ptr<JFloat> JFloat::New(float value) { return std::make_shared<JFloat>(Passkey{}, value); }
std::shared_ptr<JDouble> JDouble::New(double value) { return std::make_shared<JDouble>(Passkey{}, value); }
std::shared_ptr<JString> JString::New(std::string value) {
  return std::make_shared<JString>(Passkey{}, std::move(value));
}

}  // namespace ZynPlugin::Data::Json
