/*
 * Reads text resources and streaming assets, asking an installed patch source first and falling
 * back to the file of the bound engine. Resources and streaming assets have separate patch
 * sources. Both kinds end in ReadBuiltIn, where no engine, no path or no regular file all read as
 * nullopt.
 */
#include "game/client/ResourceLoader.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/runtime/Platform.h"
#include "game/client/ClientEngine.h"

namespace GameClient {
namespace {

// Being local to the function, the source exists from its first use, whatever the order in which
// other statics are set up.
ResourceLoader::PatchSource& Patches() {
  static ResourceLoader::PatchSource source;
  return source;
}

ResourceLoader::PatchSource& StreamingPatches() {
  static ResourceLoader::PatchSource source;
  return source;
}

// The whole file, or nullopt when it does not exist (silently) or cannot be read (logged).
std::optional<std::string> ReadBuiltIn(std::string_view name) {
  engine::Platform* platform = ClientEngine::Platform();
  if (!platform) return std::nullopt;
  std::optional<std::filesystem::path> file = platform->paths().ResourceFile(name);
  if (!file) return std::nullopt;
  std::error_code ec;
  // The error_code form does not throw; a failed query counts as no file.
  if (!std::filesystem::is_regular_file(*file, ec)) return std::nullopt;
  std::ifstream in(*file, std::ios::binary);
  if (!in.is_open()) {
    engine::Log::Error("Could not open the resource " + file->string());
    return std::nullopt;
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) {
    engine::Log::Error("Could not read the resource " + file->string());
    return std::nullopt;
  }
  return std::move(text).str();
}

std::optional<std::string> ReadBuiltInResource(std::string_view path) {
  // The bare path goes first, so a caller may pass a full file name. "zh/ScriptText" is tried as
  // it is, then with ".json", then with ".txt"; a file that cannot be opened also moves on to the
  // next.
  for (const char* extension : {"", ".json", ".txt"}) {
    if (auto text = ReadBuiltIn(std::string(path) + extension)) return text;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> ResourceLoader::LoadText(std::string_view path) {
  if (Patches()) {
    if (auto patched = Patches()(path)) return patched;
  }
  return ReadBuiltInResource(path);
}

std::optional<std::string> ResourceLoader::LoadStreamingAsset(std::string_view name) {
  if (StreamingPatches()) {
    if (auto patched = StreamingPatches()(name)) return patched;
  }
  return ReadBuiltIn(name);
}

std::optional<std::string> ResourceLoader::LoadBuiltInText(std::string_view path) { return ReadBuiltInResource(path); }

void ResourceLoader::SetPatchSource(PatchSource source) { Patches() = std::move(source); }

void ResourceLoader::SetStreamingPatchSource(PatchSource source) { StreamingPatches() = std::move(source); }

}  // namespace GameClient
