#pragma once
// The engine's key-value preferences store: typed values (int, float, string) under string keys, kept in
// one file that Save replaces atomically.
//
// File format (UTF-8 text, one entry a line, keys sorted, every line ends in "\n"):
//   fizzblast-preferences 1
//   i "coins" 120
//   f "volume" 0.75
//   s "name" "Li \"Lei\"\n"
//   end 3
// Keys and string values are quoted; inside quotes \\ \" \n \r \t and \xHH stand for a backslash, a quote,
// the control characters and any other byte below 0x20 or 0x7f; every other byte (UTF-8 included) is
// itself. Floats are written in their shortest form that reads back to the same value. "end" carries the
// number of entries, so a file cut at a line boundary is noticed.
//
// A damaged file is read as far as it can be trusted: every complete, well-formed entry line is kept; a
// malformed line, an unterminated last line (a cut write) and anything after "end" are dropped. A file
// without the first line, or larger than 16 MiB, reads as empty. Either way one error is logged and the
// damaged file is copied to "<file>.damaged" before the next Save can replace it.

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace engine {

class Preferences {
 public:
  // Loads the store from `file`; a missing file is an empty store (not an error).
  explicit Preferences(std::filesystem::path file);

  // The value under `key`, or `defaultValue` when the key is missing or holds another type.
  int GetInt(std::string_view key, int defaultValue = 0) const;
  float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
  std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;

  // Stores a value in memory, replacing any value (of any type) under the key. Any key and any bytes are
  // accepted. Nothing reaches the disk until Save.
  void SetInt(std::string_view key, int value);
  void SetFloat(std::string_view key, float value);
  void SetString(std::string_view key, std::string_view value);

  bool HasKey(std::string_view key) const;
  void DeleteKey(std::string_view key);
  void DeleteAll();

  // Writes every entry to the file atomically (see WriteFileAtomically). On failure (full disk, no
  // permission) logs an error, keeps every value in memory and returns false; a later Save may succeed.
  bool Save();

  const std::filesystem::path& File() const { return file_; }

 private:
  using Value = std::variant<int, float, std::string>;

  void Load();

  std::filesystem::path file_;
  std::map<std::string, Value, std::less<>> values_;
};

}  // namespace engine
