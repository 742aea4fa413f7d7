/*
 * Looks up named strings in the built-in settings resource, which is loaded and parsed again on
 * each call as nothing is cached here.
 */
#include "game/client/Defines.h"

#include "engine/core/Log.h"
#include "game/client/ResourceLoader.h"
#include "game/client/json/Json.h"

namespace GameClient {

using namespace ZynPlugin::Data::Json;

std::string Defines::BuildSetting(std::string_view name) {
  std::optional<std::string> text = ResourceLoader::LoadBuiltInText("config/BuildSettings");
  // The null fallback makes unparsable text end in the same branch as a missing resource.
  JObjectPtr settings = text ? JObject::OptParse(*text, nullptr) : nullptr;
  if (!settings) {
    engine::Log::Error("The build settings \"config/BuildSettings.json\" are missing or malformed");
    return {};
  }
  std::optional<std::string> value = (*settings)[name]->GetString();
  // An entry that exists but yields no string is reported like an absent one.
  if (!value) {
    engine::Log::Error("The build settings have no \"" + std::string(name) + "\"");
    return {};
  }
  return std::move(*value);
}

std::string Defines::ZYN_GAME_CENTER_APPID() { return BuildSetting("ZYN_GAME_CENTER_APPID"); }
std::string Defines::ZYN_GAME_SHARE_URL() { return BuildSetting("ZYN_GAME_SHARE_URL"); }
std::string Defines::TERMS_URL() { return BuildSetting("TERMS_URL"); }
std::string Defines::PRIBACY_URL() { return BuildSetting("PRIBACY_URL"); }

}  // namespace GameClient
