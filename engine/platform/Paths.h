#pragma once
// The game's directories: where it keeps what it writes (data) and where it reads its shipped files
// (resources, the streaming assets among them).

#include <filesystem>
#include <optional>
#include <string_view>

#include "engine/platform/Environment.h"

namespace engine {

// Joins a relative name (it may hold sub-directories, "a/b.json") to a directory. Refuses, with a logged
// error and nullopt, a name that is empty, absolute, holds a ".." segment or a NUL byte: names often come
// from outside (files, servers, patches) and must never reach a path outside our directories.
std::optional<std::filesystem::path> JoinInside(const std::filesystem::path& dir, std::string_view name);

// The directory of the running executable (from /proc/self/exe); nullopt when it cannot be read.
std::optional<std::filesystem::path> ExecutableDir();

class Paths {
 public:
  // Defaults: data in $XDG_DATA_HOME/fizzblast when XDG_DATA_HOME is an absolute path, else
  // $HOME/.local/share/fizzblast, else ./fizzblast-data (logged). Resources in $FIZZ_RESOURCES when set,
  // else <executableDir>/../resources when that directory exists, else ./resources. Empty variables count
  // as unset. Nothing is created here.
  static Paths FromEnvironment(const EnvLookup& env, const std::optional<std::filesystem::path>& executableDir);

  // The same over the real environment and this executable's location.
  static Paths FromEnvironment();

  // Takes "--data-dir DIR" or "--data-dir=DIR" from the program's arguments (argv[0] is skipped, other
  // arguments are left alone; the last one given wins). Returns false and logs when the flag has no value.
  bool ApplyCommandLine(int argc, const char* const* argv);

  // The persistent data directory, created (with its parents) on the first call that finds it missing.
  // Returns nullopt and logs when it cannot be created; a later call tries again.
  std::optional<std::filesystem::path> DataDir();

  // The configured data directory, without creating it.
  const std::filesystem::path& DataDirPath() const { return dataDir_; }
  void SetDataDir(std::filesystem::path dir);

  // The resources directory; it is only read, never created.
  const std::filesystem::path& ResourcesDir() const { return resourcesDir_; }
  void SetResourcesDir(std::filesystem::path dir);

  // JoinInside over the data directory (created if needed) or the resources directory.
  std::optional<std::filesystem::path> DataFile(std::string_view name);
  std::optional<std::filesystem::path> ResourceFile(std::string_view name) const;

 private:
  std::filesystem::path dataDir_;
  std::filesystem::path resourcesDir_;
};

}  // namespace engine
