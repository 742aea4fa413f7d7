/*
 * Reads, writes and removes files under the platform's data directory. Names are resolved through
 * TryPathOf(), which yields nothing for a refused name. Queries, reads and deletions treat such a
 * name as absent and return false, while PathOf(), saving and moving throw CacheFileError. Without
 * a bound engine or a data directory, all of these throw, even the existence checks.
 */
#include "game/client/CacheFile.h"

#include <fstream>
#include <sstream>
#include <system_error>

#include "engine/platform/AtomicFile.h"
#include "engine/platform/Paths.h"
#include "engine/runtime/Platform.h"
#include "game/client/ClientEngine.h"

namespace GameClient {
namespace {

std::filesystem::path DataDir() {
  engine::Platform* platform = ClientEngine::Platform();
  if (!platform) throw CacheFileError("No data directory: the client's engine is not bound");
  std::optional<std::filesystem::path> dir = platform->paths().DataDir();
  if (!dir) throw CacheFileError("The data directory cannot be created");
  return *dir;
}

std::optional<std::filesystem::path> TryPathOf(std::string_view file) { return engine::JoinInside(DataDir(), file); }

}  // namespace

std::string CacheFile::RootDir() { return DataDir().string() + "/"; }

std::filesystem::path CacheFile::PathOf(std::string_view file) {
  std::optional<std::filesystem::path> path = TryPathOf(file);
  if (!path) throw CacheFileError("Refused file name in the data directory");
  return *path;
}

bool CacheFile::Read(std::string_view file, std::optional<std::string>& content) {
  // Cleared first, so a false return or an exception never leaves the caller with old content.
  content.reset();
  std::optional<std::filesystem::path> path = TryPathOf(file);
  std::error_code ec;
  if (!path || !std::filesystem::is_regular_file(*path, ec)) return false;
  std::ifstream in(*path, std::ios::binary);
  if (!in.is_open()) throw CacheFileError("Could not open " + path->string());
  std::ostringstream text;
  // An empty file sets the fail state on text, not on in, so it still returns true with an empty
  // string rather than no value.
  text << in.rdbuf();
  if (in.bad()) throw CacheFileError("Could not read " + path->string());
  content = std::move(text).str();
  return true;
}

bool CacheFile::Save(std::string_view file, std::string_view text) {
  std::filesystem::path path = PathOf(file);
  std::string reason;
  if (!engine::WriteFileAtomically(path, text, &reason)) {
    throw CacheFileError("Could not save " + path.string() + ": " + reason);
  }
  return true;
}

bool CacheFile::Save(std::string_view file, const std::vector<std::uint8_t>& bytes) {
  // The length is passed explicitly, so zero bytes inside the data are kept.
  return Save(file, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

bool CacheFile::IsFileExist(std::string_view file) {
  std::optional<std::filesystem::path> path = TryPathOf(file);
  std::error_code ec;
  return path && std::filesystem::is_regular_file(*path, ec);
}

bool CacheFile::DeleteFile(std::string_view file) {
  std::optional<std::filesystem::path> path = TryPathOf(file);
  std::error_code ec;
  // Directories are turned away here, because remove() would also delete an empty one.
  if (!path || !std::filesystem::is_regular_file(*path, ec)) return false;
  return std::filesystem::remove(*path, ec);
}

bool CacheFile::IsDirExist(std::string_view dir) {
  std::optional<std::filesystem::path> path = TryPathOf(dir);
  std::error_code ec;
  return path && std::filesystem::is_directory(*path, ec);
}

bool CacheFile::DeleteDir(std::string_view dir) {
  std::optional<std::filesystem::path> path = TryPathOf(dir);
  std::error_code ec;
  if (!path || !std::filesystem::is_directory(*path, ec)) return false;
  std::filesystem::remove_all(*path, ec);
  // Judged by the error code, not by the number of entries removed. On false after a failed
  // removal, part of the tree may already be gone.
  return !ec;
}

void CacheFile::MoveFile(std::string_view from, std::string_view to) {
  std::filesystem::path source = PathOf(from);
  // Both names are resolved before the rename, so a refused target leaves the source untouched.
  std::filesystem::path target = PathOf(to);
  std::error_code ec;
  std::filesystem::rename(source, target, ec);
  if (ec) throw CacheFileError("Could not rename " + source.string() + ": " + ec.message());
}

void CacheFile::Clear() {
  std::filesystem::path dir = DataDir();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  if (ec) throw CacheFileError("Could not clear " + dir.string() + ": " + ec.message());
  // The directory itself was removed along with its contents, so it is recreated for later saves.
  // If this step fails, the old files are already gone.
  std::filesystem::create_directories(dir, ec);
  if (ec) throw CacheFileError("Could not create " + dir.string() + ": " + ec.message());
}

}  // namespace GameClient
