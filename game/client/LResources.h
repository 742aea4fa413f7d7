#pragma once
// Localized resource loading: the active language's folder goes in front of every path
// ("UI/Menu/MainBoard" -> "en/UI/Menu/MainBoard"), with no fallback to another language's folder.
// Text resources only; screen templates are loaded by the screen stack with ConvertAssetPath.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ZynPlugin::Localization {

class LResources {
 public:
  using OnLoaded = std::function<void(std::optional<std::string> text)>;

  // The text resource at Localization::ConvertAssetPath(path) (patch first, see ResourceLoader).
  static std::optional<std::string> Load(std::string_view path);
  // The same; `onDone` is called before this returns (resources are read synchronously).
  static void LoadAsync(std::string_view path, const OnLoaded& onDone);
  static std::optional<std::string> LoadStreamingAsset(std::string_view path);
  static void LoadStreamingAssetAsync(std::string_view path, const OnLoaded& onDone);
};

// The text tables of the game, loaded into LocalizedDict.
class LString {
 public:
  static void Load_ScriptText();
  static void Load_UIPrefabText();
  // The in-house ad texts (used by the second screen-module variant only).
  static void Load_LumoText();
};

}  // namespace ZynPlugin::Localization
