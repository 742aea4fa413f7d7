#pragma once
// Pictures by resource path ("art/map_lv1"), the way the screens load the ones the hot update may
// replace (the map's level pictures, the title's logo): a downloaded patch first, else the built-in
// sprite of that name from the atlases under "art/" (the last part of the path). Like sounds, pictures
// carry no language folder.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/render/Sprite.h"

namespace engine {
class Engine;
}

namespace GameUI {

class Pictures {
 public:
  // Answers a picture's resource path with the downloaded sprite that replaces it, or nullptr for the
  // built-in one. The hot update installs it.
  using PatchSource = std::function<std::shared_ptr<engine::Sprite>(engine::Engine& engine, std::string_view path)>;

  // The picture at `path`; nullptr (the renderer logs a missing sprite once) when neither a patch nor a
  // built-in sprite has it, or the engine has no renderer.
  static std::shared_ptr<engine::Sprite> Load(engine::Engine& engine, std::string_view path);
  // The resource path of a built-in sprite: "art/" followed by its name.
  static std::string PathOf(std::string_view spriteName);

  // Installs (or, with an empty function, removes) the patch source; process-wide.
  static void SetPatchSource(PatchSource source);
};

}  // namespace GameUI
