/*
 * Gives a test its own directory, removed when its Folder goes out of scope, and whole-file Write
 * and Read in binary mode, so contents can be compared byte for byte.
 */
#pragma once
// Small helpers of the desktop host's tests: temporary folders and files.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace host::testing {

namespace fs = std::filesystem;

class Folder {
 public:
  Folder() {
    // mkdtemp replaces the X's in place, so it needs a writable buffer; if it fails, path_ stays
    // empty.
    std::string pattern = (fs::temp_directory_path() / "fizz-host-XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~Folder() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  const fs::path& path() const { return path_; }
  fs::path operator/(std::string_view name) const { return path_ / name; }

 private:
  fs::path path_;
};

inline void Write(const fs::path& file, std::string_view content) {
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

// A file that cannot be opened reads as "", the same as an empty one.
inline std::string Read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace host::testing
