#pragma once
// Reads the game's shipped text resources from the resources directory of the bound engine
// (ClientEngine), with a hook for the patch-aware loader of the hot update.
//
// Resources are addressed by path without extension ("zh/ScriptText" is the file
// "<resources>/zh/ScriptText.json"); streaming assets by their exact file name ("Config.json").
// Paths from outside never leave the resources directory: a path with ".." or an absolute path is
// refused (logged) and reads as missing.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace GameClient {

class ResourceLoader {
 public:
  // Answers a logical resource path or streaming-asset name with a downloaded copy, or nullopt to
  // fall back to the built-in file.
  using PatchSource = std::function<std::optional<std::string>(std::string_view path)>;

  // A resource: the patch source's copy, else the built-in file at `path`, "<path>.json" or "<path>.txt"
  // (the first that exists). nullopt when none exists or no engine is bound; unreadable files are logged.
  static std::optional<std::string> LoadText(std::string_view path);
  // A streaming asset by exact name: the streaming patch source's copy, else the built-in file.
  static std::optional<std::string> LoadStreamingAsset(std::string_view name);
  // The built-in resource only (as LoadText without the patch source): for key material, which a
  // downloaded patch must never replace.
  static std::optional<std::string> LoadBuiltInText(std::string_view path);

  // Installs (or, with an empty function, removes) the patch-aware source of resources.
  static void SetPatchSource(PatchSource source);
  // The same for streaming assets, which patches replace under other names than resources.
  static void SetStreamingPatchSource(PatchSource source);
};

}  // namespace GameClient
