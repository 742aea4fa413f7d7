#pragma once
// A stable identifier of this installation.

#include <filesystem>
#include <string>

namespace engine {

// Returns this device's id: 32 lower-case hex digits of a random 128-bit number, made on the first call
// and kept in "<dataDir>/device-id" (written atomically). Every later call, in this run or a later one,
// returns the same id. A missing, unreadable or damaged file gets a new id (logged). When the file cannot
// be written the new id is still returned and an error is logged, so it lasts only for this run.
std::string DeviceId(const std::filesystem::path& dataDir);

}  // namespace engine
