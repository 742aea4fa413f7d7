/*
 * Chooses the data and resources directories from the environment, lets the command line or a
 * setter replace them, and builds file paths below them. FromEnvironment comes first, since
 * ApplyCommandLine changes an existing Paths object. The data directory is created when DataDir or
 * DataFile first needs it, not when it is chosen. File names pass through JoinInside, which builds
 * a path without checking that the file exists.
 */
#include "engine/platform/Paths.h"

#include <string>
#include <system_error>
#include <utility>

#include "engine/core/Log.h"

namespace engine {
namespace {

constexpr std::string_view kGameDirName = "fizzblast";
constexpr std::string_view kDataDirFlag = "--data-dir";

std::optional<std::string> NonEmpty(const EnvLookup& env, const std::string& name) {
  std::optional<std::string> value = env(name);
  if (value && value->empty()) return std::nullopt;
  return value;
}

std::filesystem::path DefaultDataDir(const EnvLookup& env) {
  // The XDG rules say a relative XDG_DATA_HOME is invalid and must be ignored.
  if (std::optional<std::string> xdg = NonEmpty(env, "XDG_DATA_HOME")) {
    std::filesystem::path base(*xdg);
    // A relative value falls through to HOME as if the variable were unset.
    if (base.is_absolute()) return base / kGameDirName;
  }
  if (std::optional<std::string> home = NonEmpty(env, "HOME")) {
    return std::filesystem::path(*home) / ".local" / "share" / kGameDirName;
  }
  Log::Warning("Neither XDG_DATA_HOME nor HOME is set; keeping data in ./fizzblast-data");
  return std::filesystem::path("fizzblast-data");
}

std::filesystem::path DefaultResourcesDir(const EnvLookup& env,
                                          const std::optional<std::filesystem::path>& executableDir) {
  if (std::optional<std::string> dir = NonEmpty(env, "FIZZ_RESOURCES")) return std::filesystem::path(*dir);
  if (executableDir) {
    // Normalising works on the text alone: "/opt/game/bin/../resources" becomes
    // "/opt/game/resources".
    std::filesystem::path beside = (*executableDir / ".." / "resources").lexically_normal();
    std::error_code ec;
    // With an error code, is_directory returns false instead of throwing, so an unreadable place
    // falls back to the relative directory.
    if (std::filesystem::is_directory(beside, ec)) return beside;
  }
  return std::filesystem::path("resources");
}

}  // namespace

std::optional<std::filesystem::path> JoinInside(const std::filesystem::path& dir, std::string_view name) {
  auto refuse = [&](std::string_view why) -> std::optional<std::filesystem::path> {
    // The name comes from outside: keep its control characters from forging log lines.
    std::string shown(name);
    for (char& c : shown) {
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    }
    Log::Error("Refused file name \"" + shown + "\": " + std::string(why));
    return std::nullopt;
  };
  if (name.empty()) return refuse("it is empty");
  // System calls end a path at the first NUL, so the file opened would differ from the name
  // checked.
  if (name.find('\0') != std::string_view::npos) return refuse("it holds a NUL byte");
  const std::filesystem::path relative(name);
  // Joining an absolute path with "/" would drop dir altogether.
  if (relative.is_absolute() || relative.has_root_path()) return refuse("it is absolute");
  // Compared by whole segment: "a..b" passes, while "a/../b" is refused even though it would stay
  // inside dir.
  for (const std::filesystem::path& segment : relative) {
    if (segment == "..") return refuse("it leaves its directory");
  }
  return dir / relative;
}

std::optional<std::filesystem::path> ExecutableDir() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) return std::nullopt;
  return exe.parent_path();
}

Paths Paths::FromEnvironment(const EnvLookup& env, const std::optional<std::filesystem::path>& executableDir) {
  Paths paths;
  paths.dataDir_ = DefaultDataDir(env);
  paths.resourcesDir_ = DefaultResourcesDir(env, executableDir);
  return paths;
}

Paths Paths::FromEnvironment() { return FromEnvironment(ProcessEnvironment(), ExecutableDir()); }

bool Paths::ApplyCommandLine(int argc, const char* const* argv) {
  bool ok = true;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    std::optional<std::string_view> value;
    if (arg == kDataDirFlag) {
      // Takes the next argument whatever it looks like, and skips it in the loop. When the flag
      // comes last, value stays empty and is reported below.
      if (i + 1 < argc) value = std::string_view(argv[++i]);
    } else if (arg.starts_with(kDataDirFlag) && arg.size() > kDataDirFlag.size() &&
               arg[kDataDirFlag.size()] == '=') {
      // The '=' must follow the flag directly, so a longer option such as "--data-directory" is
      // left alone.
      value = arg.substr(kDataDirFlag.size() + 1);
    } else {
      continue;
    }
    // A bad use does not stop the loop. With "--data-dir=" followed by "--data-dir /tmp/a", the
    // directory becomes /tmp/a but the result is still false.
    if (!value || value->empty()) {
      Log::Error("--data-dir needs a directory; keeping " + dataDir_.string());
      ok = false;
      continue;
    }
    dataDir_ = std::filesystem::path(*value);
  }
  return ok;
}

std::optional<std::filesystem::path> Paths::DataDir() {
  std::error_code ec;
  if (std::filesystem::is_directory(dataDir_, ec)) return dataDir_;
  std::filesystem::create_directories(dataDir_, ec);
  // When creation failed, ec short-circuits the test and keeps its reason for the message.
  // Otherwise is_directory checks that the path really is a directory.
  if (ec || !std::filesystem::is_directory(dataDir_, ec)) {
    Log::Error("Could not create the data directory " + dataDir_.string() + ": " +
               (ec ? ec.message() : std::string("a file is in the way")));
    return std::nullopt;
  }
  return dataDir_;
}

void Paths::SetDataDir(std::filesystem::path dir) { dataDir_ = std::move(dir); }

void Paths::SetResourcesDir(std::filesystem::path dir) { resourcesDir_ = std::move(dir); }

std::optional<std::filesystem::path> Paths::DataFile(std::string_view name) {
  std::optional<std::filesystem::path> dir = DataDir();
  if (!dir) return std::nullopt;
  return JoinInside(*dir, name);
}

std::optional<std::filesystem::path> Paths::ResourceFile(std::string_view name) const {
  return JoinInside(resourcesDir_, name);
}

}  // namespace engine
