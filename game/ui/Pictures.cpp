/*
 * Looks a picture up in two steps, the installed patch source and then the renderer's sprites.
 */
#include "game/ui/Pictures.h"

#include <utility>

#include "engine/core/Engine.h"
#include "engine/render/Renderer.h"

namespace GameUI {
namespace {

constexpr std::string_view kFolder = "art/";

// A function-local static, so it is built on first use whatever order other static objects start
// in.
Pictures::PatchSource& Patches() {
  static Pictures::PatchSource source;
  return source;
}

}  // namespace

std::shared_ptr<engine::Sprite> Pictures::Load(engine::Engine& engine, std::string_view path) {
  if (Patches()) {
    if (std::shared_ptr<engine::Sprite> patched = Patches()(engine, path)) return patched;
  }
  auto* renderer = engine.GetSystem<engine::Renderer>();
  if (!renderer) return nullptr;
  std::string_view name = path;
  // Only a leading "art/" is cut: "art/map_lv1" asks for "map_lv1", and a path without it is used
  // whole.
  if (name.starts_with(kFolder)) name.remove_prefix(kFolder.size());
  return renderer->GetSprite(name);
}

std::string Pictures::PathOf(std::string_view spriteName) { return std::string(kFolder) + std::string(spriteName); }

void Pictures::SetPatchSource(PatchSource source) { Patches() = std::move(source); }

}  // namespace GameUI
