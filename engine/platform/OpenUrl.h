#pragma once
// Opening a web page in the system browser.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Starts a program without a shell: argv[0] is the program (searched in PATH), each further element is
// one argument as it is. Must not wait for the program to finish. Returns false when it could not start.
using Spawner = std::function<bool(const std::vector<std::string>& argv)>;

// The real spawner: posix_spawnp in a process group of its own (so a Ctrl+C to the game leaves the browser
// alone). It does not wait; children it started earlier that have ended are reaped, without blocking, on
// each later call.
bool SpawnDetached(const std::vector<std::string>& argv);

// True for an "http://" or "https://" URL (scheme in any letter case) with something after the scheme,
// at most 8 KiB long and free of control characters and spaces.
bool IsOpenableUrl(std::string_view url);

// Opens `url` with "xdg-open", the URL as its only argument. Refuses a URL that is not openable, logging
// an error without the URL itself (it may carry tokens), and returns false; also false when the spawner fails.
bool OpenUrl(std::string_view url, const Spawner& spawner = SpawnDetached);

}  // namespace engine
