#include "game/board/ResourceFile.h"

#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

namespace {

// Compares whole path parts, so "Levels/../x" is refused while a name like "a..b" passes.
bool IsSafeName(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.find('\0') != std::string_view::npos) return false;
  std::filesystem::path path(name);
  for (const auto& part : path) {
    if (part == "..") return false;
  }
  return true;
}

}  // namespace

LoadResult ReadResourceFile(const std::filesystem::path& root, std::string_view name, std::size_t maxBytes,
                            std::string& text) {
  const std::string source(name);
  if (!IsSafeName(name)) return LoadResult::Fail(source, 0, "refused resource name");
  const std::filesystem::path path = root / std::filesystem::path(name);
  std::error_code ec;
  // With the error code overload a failed lookup does not throw; it is reported as missing.
  if (!std::filesystem::is_regular_file(path, ec)) {
    return LoadResult::Fail(source, 0, "missing (looked in " + root.string() + ")");
  }
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) return LoadResult::Fail(source, 0, "unreadable: " + ec.message());
  // A file of exactly maxBytes is still accepted.
  if (size > maxBytes) {
    return LoadResult::Fail(source, 0,
                            "too large (" + std::to_string(size) + " bytes, at most " + std::to_string(maxBytes) + ")");
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return LoadResult::Fail(source, 0, "cannot be opened");
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return LoadResult::Fail(source, 0, "read error");
  // The caller's string is assigned only here, after the last check that can fail.
  text = std::move(content);
  return LoadResult::Ok();
}
