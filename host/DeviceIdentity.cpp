/*
 * Reads the machine id and turns it into a device id that differs by application. ReadMachineId
 * tries the files in order and returns the first valid id in lower case; AppSpecificDeviceId
 * decodes it into a 16-byte HMAC key and formats the digest as a UUID. Both check with
 * IsMachineId, so bad text ends in nullopt or an empty string.
 */
#include "host/DeviceIdentity.h"

#include <fstream>
#include <iterator>

#include "engine/crypto/Hmac.h"

namespace host {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsMachineId(std::string_view text) {
  if (text.size() != 32) return false;
  for (char c : text) {
    if (HexValue(c) < 0) return false;
  }
  return true;
}

std::string_view Trim(std::string_view text) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

std::vector<std::filesystem::path> DefaultMachineIdFiles() { return {"/etc/machine-id", "/var/lib/dbus/machine-id"}; }

std::optional<std::string> ReadMachineId(const std::vector<std::filesystem::path>& files) {
  for (const std::filesystem::path& file : files) {
    std::ifstream in(file, std::ios::binary);
    if (!in) continue;
    std::string text;
    // 128 bytes leave room for the 32 digits and white space around them; gcount then cuts the
    // buffer to what was really read.
    text.resize(128);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    std::string_view id = Trim(text);
    // An empty or malformed file counts like a missing one, so the next is tried.
    if (!IsMachineId(id)) continue;
    std::string lower(id);
    for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c);
    return lower;
  }
  return std::nullopt;
}

std::string AppSpecificDeviceId(std::string_view machineId, std::string_view appId) {
  if (!IsMachineId(machineId)) return {};
  engine::crypto::Bytes key(16);
  for (std::size_t i = 0; i < key.size(); ++i) {
    // Two digits make one byte: "a3" gives 10 << 4 | 3, which is 163. The check at the top keeps
    // HexValue's -1 out of the shift and the index within the 32 digits.
    key[i] = static_cast<std::uint8_t>(HexValue(machineId[2 * i]) << 4 | HexValue(machineId[2 * i + 1]));
  }
  engine::crypto::Bytes digest = engine::crypto::HmacSha256(key, appId);
  digest.resize(16);
  // Only the high four bits change: 0xB7 becomes 0x47, so the third group starts with 4.
  digest[6] = static_cast<std::uint8_t>((digest[6] & 0x0F) | 0x40);  // version 4
  digest[8] = static_cast<std::uint8_t>((digest[8] & 0x3F) | 0x80);  // RFC 4122 variant
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string uuid;
  for (std::size_t i = 0; i < digest.size(); ++i) {
    // Hyphens before bytes 4, 6, 8 and 10 give groups of 8, 4, 4, 4 and 12 digits.
    if (i == 4 || i == 6 || i == 8 || i == 10) uuid.push_back('-');
    uuid.push_back(kDigits[digest[i] >> 4]);
    uuid.push_back(kDigits[digest[i] & 0x0F]);
  }
  return uuid;
}

}  // namespace host
