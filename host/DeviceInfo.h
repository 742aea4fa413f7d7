#pragma once
// What the desktop host reports as "getDeviceInfo": the system, the processor, the memory, the game's
// screen and the locale, read from the usual Linux files. Sources are parameters so tests can give
// their own.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "engine/platform/Environment.h"
#include "game/client/json/Json.h"

namespace host {

struct KernelInfo {
  std::string sysname;  // "Linux"
  std::string release;  // "6.1.0-18-amd64"
  std::string machine;  // "x86_64"
};

struct DeviceInfoSources {
  std::filesystem::path osRelease = "/etc/os-release";
  std::filesystem::path cpuInfo = "/proc/cpuinfo";
  std::filesystem::path memInfo = "/proc/meminfo";
  // uname(2) unless set.
  std::function<std::optional<KernelInfo>()> kernel;
  // The process's environment unless set (for the locale).
  engine::EnvLookup env;
};

// {"OS": NAME, "OSVersion": VERSION_ID, "OSName": PRETTY_NAME, "Kernel": "Linux 6.1.0", "Arch": "x86_64",
//  "CPU": model name, "Cores": int, "RAM": MiB (int), "ScreenWidth": int, "ScreenHeight": int,
//  "Locale": "zh_CN.UTF-8"}. A source that is missing or unreadable leaves its keys out ("Cores" then
// counts the processors the system reports; "Locale" is "C" when no variable is set).
ZynPlugin::Data::Json::JObjectPtr CollectDeviceInfo(const DeviceInfoSources& sources, int screenWidth, int screenHeight);

}  // namespace host
