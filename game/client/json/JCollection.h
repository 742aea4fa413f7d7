#pragma once
// The common base of JObject and JArray; lets callers take "any container" (Get(path), Count()).

#include "game/client/json/JToken.h"

namespace ZynPlugin::Data::Json {

class JCollection : public JToken {
 protected:
  using JToken::JToken;
};

}  // namespace ZynPlugin::Data::Json
