#pragma once
// Small helpers shared by the JSON tests.

#include <memory>
#include <string>

#include "game/client/json/Json.h"

namespace ZynPlugin::Data::Json::Testing {

// The concrete class of a token, for comparing against tables ("JInt", "JObject", "nullptr"...).
inline std::string ClassOf(const JTokenPtr& token) {
  if (!token) return "nullptr";
  if (std::dynamic_pointer_cast<JNone>(token)) return "JNone";
  if (std::dynamic_pointer_cast<JNull>(token)) return "JNull";
  if (std::dynamic_pointer_cast<JBool>(token)) return "JBool";
  if (std::dynamic_pointer_cast<JInt>(token)) return "JInt";
  if (std::dynamic_pointer_cast<JLong>(token)) return "JLong";
  if (std::dynamic_pointer_cast<JFloat>(token)) return "JFloat";
  if (std::dynamic_pointer_cast<JDouble>(token)) return "JDouble";
  if (std::dynamic_pointer_cast<JString>(token)) return "JString";
  if (std::dynamic_pointer_cast<JObject>(token)) return "JObject";
  if (std::dynamic_pointer_cast<JArray>(token)) return "JArray";
  return "unknown";
}

// The message of the JsonException the call throws, or "<no exception>".
template <class Call>
std::string ErrorOf(Call&& call) {
  try {
    call();
  } catch (const JsonException& error) {
    return error.what();
  }
  return "<no exception>";
}

}  // namespace ZynPlugin::Data::Json::Testing
