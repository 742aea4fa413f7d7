#pragma once
// Files under the game's private data directory (the bound engine's data directory, ClientEngine).
//
// File names are relative to RootDir and may hold sub-directories ("Update/a.bin"). A name that is
// empty, absolute or climbs out with ".." is refused (logged): such names can come from outside.
// Saves replace a file atomically (temporary file, flush, rename), so a crash or a full disk leaves the
// previous content in place.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace GameClient {

// No data directory, a refused name, or an I/O failure while writing.
class CacheFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class CacheFile {
 public:
  // The data directory followed by "/", created when missing. Throws CacheFileError when no engine is
  // bound or the directory cannot be created.
  static std::string RootDir();
  // RootDir joined with `file`; throws CacheFileError for a refused name.
  static std::filesystem::path PathOf(std::string_view file);

  // True and the whole file in `content` when it exists; false and nullopt when it does not (or the
  // name is refused). Throws CacheFileError when it exists but cannot be read.
  static bool Read(std::string_view file, std::optional<std::string>& content);
  // Replaces the file atomically, creating its directory; returns true. Throws CacheFileError on failure
  // (its message names the file and the reason; nothing is logged here), leaving any previous content
  // untouched.
  static bool Save(std::string_view file, std::string_view text);
  static bool Save(std::string_view file, const std::vector<std::uint8_t>& bytes);

  static bool IsFileExist(std::string_view file);
  // False when there was no such file.
  static bool DeleteFile(std::string_view file);
  static bool IsDirExist(std::string_view dir);
  // Deletes the directory and everything below it; false when there was none.
  static bool DeleteDir(std::string_view dir);
  // Renames a file inside the data directory, replacing `to`; throws CacheFileError on failure.
  static void MoveFile(std::string_view from, std::string_view to);
  // Deletes RootDir with everything in it and creates it again.
  static void Clear();
};

}  // namespace GameClient
