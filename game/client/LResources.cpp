/*
 * Resolves each path through Localization::ConvertAssetPath at the time of the call and hands it
 * to ResourceLoader, so a language change affects later loads, not text already returned.
 */
#include "game/client/LResources.h"

#include "game/client/Localization.h"
#include "game/client/LocalizedDict.h"
#include "game/client/ResourceLoader.h"

namespace ZynPlugin::Localization {

std::optional<std::string> LResources::Load(std::string_view path) {
  return GameClient::ResourceLoader::LoadText(Localization::ConvertAssetPath(path));
}

void LResources::LoadAsync(std::string_view path, const OnLoaded& onDone) {
  std::optional<std::string> text = Load(path);
  // The callback also runs when nothing was found, with an empty optional; without a callback the
  // text is loaded and dropped.
  if (onDone) onDone(std::move(text));
}

std::optional<std::string> LResources::LoadStreamingAsset(std::string_view path) {
  return GameClient::ResourceLoader::LoadStreamingAsset(Localization::ConvertAssetPath(path));
}

void LResources::LoadStreamingAssetAsync(std::string_view path, const OnLoaded& onDone) {
  std::optional<std::string> text = LoadStreamingAsset(path);
  if (onDone) onDone(std::move(text));
}

void LString::Load_ScriptText() { LocalizedDict::Ins().Load("ScriptText"); }
void LString::Load_UIPrefabText() { LocalizedDict::Ins().Load("UIPrefabText"); }
void LString::Load_LumoText() { LocalizedDict::Ins().Load("LumoText"); }

}  // namespace ZynPlugin::Localization
