/*
 * Turns a resource path into a decoded clip. Load checks each candidate file name through the
 * platform's path rules, then asks the installed patch source, and falls back to the first
 * built-in file that exists. The patch source is one process-wide function shared by all engines.
 */
#include "game/ui/audio/AudioClips.h"

#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/runtime/Platform.h"

namespace GameUI {
namespace {

AudioClips::PatchSource& Patches() {
  static AudioClips::PatchSource source;
  return source;
}

bool HasSoundExtension(std::string_view path) { return path.ends_with(".wav") || path.ends_with(".ogg"); }

bool IsFile(const std::filesystem::path& file) {
  // With the error code overload a file system error reads as "no such file" instead of throwing.
  std::error_code ec;
  return std::filesystem::is_regular_file(file, ec);
}

}  // namespace

Clip AudioClips::Load(engine::Engine& engine, std::string_view path) {
  auto* audio = engine.GetSystem<engine::Audio>();
  auto* platform = engine.GetSystem<engine::Platform>();
  if (!audio || !platform) {
    engine::Log::Error("Sound \"" + std::string(path) + "\" cannot load: the engine has no audio or platform");
    return nullptr;
  }
  if (path.empty()) {
    engine::Log::Error("A sound was asked for without a path");
    return nullptr;
  }
  // The patch source sees the logical name only after it passed the same check as a built-in file.
  std::vector<std::string> names;
  // "Audio/click" tries "Audio/click.wav", then "Audio/click.ogg"; "Audio/click.ogg" is tried as
  // given first, then with each extension added.
  if (HasSoundExtension(path)) names.emplace_back(path);
  names.push_back(std::string(path) + ".wav");
  names.push_back(std::string(path) + ".ogg");
  std::optional<std::filesystem::path> found;
  for (const std::string& name : names) {
    std::optional<std::filesystem::path> file = platform->paths().ResourceFile(name);
    if (!file) return nullptr;  // refused and logged by the path check
    // The loop goes on after a hit, so every candidate name is checked before the patch source is
    // asked.
    if (!found && IsFile(*file)) found = std::move(file);
  }
  if (Patches()) {
    // The patch's clip is returned as it comes, with no second try at the built-in file.
    if (std::optional<std::filesystem::path> patched = Patches()(path)) return audio->LoadClip(patched->string());
  }
  if (!found) {
    engine::Log::Error("No sound at \"" + std::string(path) + "\"");
    return nullptr;
  }
  return audio->LoadClip(found->string());
}

void AudioClips::SetPatchSource(PatchSource source) { Patches() = std::move(source); }

}  // namespace GameUI
