/*
 * Creates the preferences store and the installation id on first request and keeps them for later
 * calls; when DataDir() yields nothing, both use the path from DataDirPath() instead.
 */
#include "engine/runtime/Platform.h"

#include "engine/platform/DeviceId.h"

namespace engine {

Platform::Platform(Paths paths) : paths_(std::move(paths)) {}

Preferences& Platform::preferences() {
  if (!preferences_) {
    auto dir = paths_.DataDir();
    std::filesystem::path file = (dir ? *dir : paths_.DataDirPath()) / "preferences.txt";
    preferences_ = std::make_unique<Preferences>(file);
  }
  return *preferences_;
}

const std::string& Platform::deviceId() {
  if (deviceId_.empty()) {
    auto dir = paths_.DataDir();
    deviceId_ = DeviceId(dir ? *dir : paths_.DataDirPath());
  }
  return deviceId_;
}

}  // namespace engine
