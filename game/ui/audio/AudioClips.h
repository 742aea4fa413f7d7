#pragma once
// Sounds by resource path ("Audio/click"), the way the players load them: a downloaded patch file
// first, else the built-in "<resources>/<path>.wav" (or ".ogg"). Unlike screens and texts, sounds
// carry no language folder.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "engine/audio/AudioClip.h"

namespace engine {
class Engine;
}

namespace GameUI {

using Clip = std::shared_ptr<engine::AudioClip>;

class AudioClips {
 public:
  // Answers a sound's resource path with the downloaded file that replaces it, or nullopt for the
  // built-in one. The hot update installs it; the files it names must lie in its own patch folder.
  using PatchSource = std::function<std::optional<std::filesystem::path>(std::string_view path)>;

  // The clip at `path` (without extension; ".wav" or ".ogg" may be given), shared through the engine's
  // clip cache. nullptr and one logged error when the path is empty, absolute or holds "..", when no
  // file exists, when it cannot be decoded, or when the engine has no Audio or Platform system.
  static Clip Load(engine::Engine& engine, std::string_view path);

  // Installs (or, with an empty function, removes) the patch source; process-wide.
  static void SetPatchSource(PatchSource source);
};

}  // namespace GameUI
