/*
 * Extracts the key and IV strings from JSON text; both must be present, while their length and
 * content are not checked here.
 */
#include "game/client/KeyMaterial.h"

#include "game/client/json/Json.h"

namespace GameClient {

using namespace ZynPlugin::Data::Json;

std::optional<KeyMaterial> ParseKeyMaterial(std::string_view text) {
  JObjectPtr root = JObject::OptParse(text, nullptr);
  if (!root) return std::nullopt;
  std::optional<std::string> key = (*root)["key"]->GetString();
  std::optional<std::string> iv = (*root)["iv"]->GetString();
  if (!key || !iv) return std::nullopt;
  return KeyMaterial{std::move(*key), std::move(*iv)};
}

}  // namespace GameClient
