#pragma once
// Reads QR codes back from a picture file with zbarimg (Debian zbar-tools), for tests of what we draw.
// Header-only so the game's screen tests can use it too.

#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace fizz::testing {

struct ZbarResult {
  bool ran = false;  // zbarimg could be started
  int exitCode = -1; // 0: a code was read; 4: none found
  std::string text;  // what it read, without the final line break
};

// Runs `zbarimg --raw -q file`.
inline ZbarResult ReadQrWithZbar(const std::string& file) {
  ZbarResult result;
  int fds[2];
  if (pipe(fds) != 0) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::string program = "zbarimg";
  std::string raw = "--raw";
  std::string quiet = "-q";
  std::string path = file;
  std::array<char*, 5> argv{program.data(), raw.data(), quiet.data(), path.data(), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, "zbarimg", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (spawned != 0) {
    close(fds[0]);
    return result;
  }
  result.ran = true;
  std::array<char, 4096> buffer{};
  for (;;) {
    const ssize_t got = read(fds[0], buffer.data(), buffer.size());
    if (got <= 0) break;
    result.text.append(buffer.data(), static_cast<std::size_t>(got));
  }
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (result.exitCode == 127) result.ran = false;  // the shell's "not found" from posix_spawnp's child
  if (!result.text.empty() && result.text.back() == '\n') result.text.pop_back();
  return result;
}

// A grey picture as a binary PGM (zbarimg reads it as it reads PNG), from RGBA rows (the red channel).
inline bool WritePgm(const std::string& file, int width, int height, const std::vector<std::uint8_t>& rgba) {
  std::ofstream out(file, std::ios::binary);
  if (!out) return false;
  out << "P5\n" << width << " " << height << "\n255\n";
  for (std::size_t i = 0; i < rgba.size(); i += 4) out.put(static_cast<char>(rgba[i]));
  return static_cast<bool>(out);
}

}  // namespace fizz::testing
