/*
 * Checks a URL and hands it to xdg-open through a replaceable spawner. SpawnDetached, the default,
 * starts the program without waiting and records its pid in a list shared between calls. Each call
 * first clears ended children from that list, so they do not stay behind as zombies while the
 * program keeps spawning.
 */
#include "engine/platform/OpenUrl.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "engine/core/Log.h"

namespace engine {
namespace {

constexpr std::size_t kMaxUrlLength = 8 * 1024;

// Folds the text but not the prefix, so the prefix must be given in lower case.
bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// Children started by SpawnDetached that have not been reaped yet. Only pids we started are waited for,
// so other parts of the program keep their own children.
std::vector<pid_t>& PendingChildren() {
  static std::vector<pid_t> pending;
  return pending;
}

void ReapEndedChildren() {
  std::vector<pid_t>& pending = PendingChildren();
  std::erase_if(pending, [](pid_t pid) {
    int status = 0;
    // With WNOHANG, waitpid returns 0 for a child that is still running, and that pid stays in the
    // list.
    const pid_t result = ::waitpid(pid, &status, WNOHANG);
    return result == pid || result < 0;  // ended, or no longer ours to wait for
  });
}

}  // namespace

bool SpawnDetached(const std::vector<std::string>& argv) {
  ReapEndedChildren();
  if (argv.empty() || argv.front().empty()) return false;

  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  // The pointers borrow from argv, which outlives the spawn call; the null pointer added below
  // ends the list.
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  posix_spawnattr_t attributes;
  if (posix_spawnattr_init(&attributes) != 0) return false;
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  // Group 0 means a new group whose id is the child's own pid.
  posix_spawnattr_setpgroup(&attributes, 0);
  pid_t pid = 0;
  // posix_spawnp returns the error number itself, so errno is not consulted.
  const int error = posix_spawnp(&pid, args.front(), nullptr, &attributes, args.data(), environ);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) {
    Log::Error("Could not start " + argv.front() + ": " + std::strerror(error));
    return false;
  }
  PendingChildren().push_back(pid);
  return true;
}

bool IsOpenableUrl(std::string_view url) {
  if (url.size() > kMaxUrlLength) return false;
  std::string_view rest;
  if (StartsWithIgnoringCase(url, "https://")) {
    rest = url.substr(8);
  } else if (StartsWithIgnoringCase(url, "http://")) {
    rest = url.substr(7);
  } else {
    return false;
  }
  if (rest.empty()) return false;
  return std::none_of(url.begin(), url.end(), [](char c) {
    // As a signed char, a byte above 0x7f would be negative and wrongly count as a control
    // character.
    const auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7f;
  });
}

bool OpenUrl(std::string_view url, const Spawner& spawner) {
  // Passing this check also means the argument begins with "http", so xdg-open cannot take it for
  // an option.
  if (!IsOpenableUrl(url)) {
    Log::Error("Refused to open a URL (" + std::to_string(url.size()) +
               " bytes): only http and https addresses without spaces or control characters are opened");
    return false;
  }
  if (!spawner({"xdg-open", std::string(url)})) {
    Log::Error("Could not open a URL in the browser: xdg-open did not start");
    return false;
  }
  return true;
}

}  // namespace engine
