/*
 * Returns the id stored in the data directory, or makes and stores a new one when there is none
 * that passes IsId. The stored form is the hex digits plus a newline, which ReadStoredId strips
 * again. A failed write does not fail the call, because the new id is returned either way.
 */
#include "engine/platform/DeviceId.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string_view>

#include "engine/core/Log.h"
#include "engine/platform/AtomicFile.h"

namespace engine {
namespace {

constexpr std::string_view kFileName = "device-id";
constexpr std::size_t kIdBytes = 16;

// Accepts exactly what NewId produces, so upper-case digits are refused too.
bool IsId(std::string_view text) {
  if (text.size() != kIdBytes * 2) return false;
  for (const char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

std::array<std::uint8_t, kIdBytes> RandomBytes() {
  std::array<std::uint8_t, kIdBytes> bytes{};
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    // getrandom may return fewer bytes than asked or be interrupted by a signal, so filled tracks
    // how far the array is done.
    const ssize_t got = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      break;
    }
    filled += static_cast<std::size_t>(got);
  }
  if (filled < bytes.size()) {
    // getrandom is missing only on very old kernels; random_device still reads the system's source.
    std::random_device device;
    for (std::size_t i = filled; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(device());
  }
  return bytes;
}

std::string NewId() {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id;
  for (const std::uint8_t byte : RandomBytes()) {
    // High half first: byte 0x3f becomes "3f".
    id.push_back(kHex[byte >> 4]);
    id.push_back(kHex[byte & 0x0f]);
  }
  return id;
}

std::optional<std::string> ReadStoredId(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  // Read a little more than an id, so that a longer file is seen as damaged rather than cut to size.
  std::string text(kIdBytes * 2 + 2, '\0');
  // A normal file holds 33 bytes, fewer than the 34 requested, so the read ends at end of file and
  // gcount gives the real length. With 34 or more bytes, at least 33 remain after the newline is
  // dropped, and IsId refuses them.
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

}  // namespace

std::string DeviceId(const std::filesystem::path& dataDir) {
  const std::filesystem::path file = dataDir / kFileName;
  std::error_code ec;
  const bool exists = std::filesystem::exists(file, ec);
  if (exists) {
    std::optional<std::string> stored = ReadStoredId(file);
    if (stored && IsId(*stored)) return *stored;
    Log::Warning("Device id file " + file.string() + " is damaged; making a new id");
  }
  std::string id = NewId();
  if (!WriteFileAtomically(file, id + "\n")) {
    Log::Error("The device id could not be stored; it will change on the next run");
  }
  return id;
}

}  // namespace engine
