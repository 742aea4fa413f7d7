/*
 * Writes the content to a uniquely named temporary file, flushes and closes it, and then renames
 * it over the target. The order matters: the old file stays in place until the new one is complete
 * on disk. Steps that fail before the temporary file exists report through Fail, later ones
 * through abandon, which also deletes it.
 */
#include "engine/platform/AtomicFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>

#include "engine/core/Log.h"

namespace engine {
namespace {

bool Fail(const std::filesystem::path& file, std::string_view step, int error, std::string* reason) {
  std::string text = std::string(step) + " failed (" + std::strerror(error) + ")";
  if (reason) {
    *reason = std::move(text);
  } else {
    Log::Error("Could not save " + file.string() + ": " + text);
  }
  return false;
}

bool WriteAll(int fd, std::string_view content) {
  while (!content.empty()) {
    const ssize_t written = ::write(fd, content.data(), content.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // write may accept fewer bytes than asked, so the loop goes on with the remainder.
    content.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// Makes the rename itself durable; a failure here does not lose data, so it is not reported.
void SyncDirectory(const std::filesystem::path& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

bool WriteFileAtomically(const std::filesystem::path& file, std::string_view content, std::string* reason) {
  std::filesystem::path dir = file.parent_path();
  // A bare name such as "save.txt" has an empty parent path.
  if (dir.empty()) dir = ".";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return Fail(file, "creating the directory", ec.value(), reason);

  // Placed in the target's directory because rename cannot cross file systems. mkostemp replaces
  // the X characters in place, so temp then holds the real name.
  std::string temp = (dir / (file.filename().string() + ".tmp-XXXXXX")).string();
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return Fail(file, "creating a temporary file", errno, reason);

  auto abandon = [&](std::string_view step, int error) {
    ::unlink(temp.c_str());
    return Fail(file, step, error, reason);
  };
  if (!WriteAll(fd, content)) {
    // Saved first, since close may overwrite errno.
    const int error = errno;
    ::close(fd);
    return abandon("writing", error);
  }
  if (::fsync(fd) != 0) {
    const int error = errno;
    ::close(fd);
    return abandon("flushing", error);
  }
  if (::close(fd) != 0) return abandon("closing", errno);
  if (std::rename(temp.c_str(), file.c_str()) != 0) return abandon("renaming", errno);
  SyncDirectory(dir);
  return true;
}

}  // namespace engine
