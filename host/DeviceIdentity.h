#pragma once
// The desktop's device id: stable for one installation of the system, different for every application,
// and never the machine's own id. The machine id (systemd's /etc/machine-id, 128 random bits) keys an
// HMAC-SHA-256 over the application id; the first 16 bytes of the digest, shaped as a version-4 UUID,
// are the device id (the way systemd derives per-application machine ids).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// The files a machine id is read from, in order.
std::vector<std::filesystem::path> DefaultMachineIdFiles();

// The first of files that holds a machine id: 32 hexadecimal digits (surrounding white space allowed,
// letter case ignored; returned in lower case). nullopt when none does.
std::optional<std::string> ReadMachineId(const std::vector<std::filesystem::path>& files);

// "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx" in lower case (y one of 8, 9, a, b). "" when machineId is not
// 32 hexadecimal digits.
std::string AppSpecificDeviceId(std::string_view machineId, std::string_view appId);

}  // namespace host
