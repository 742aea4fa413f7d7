/*
 * Hashes a buffer or a file with MD5 and compares digests written as text. Both hashing paths fill
 * a local context and end in the same hex conversion, so equal content gives equal text.
 */
#include "engine/crypto/Md5.h"

#include <nettle/md5.h>

#include <array>
#include <fstream>

namespace engine::crypto {
namespace {

std::string Hex(const std::uint8_t* bytes, std::size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    // High half first, so 0x3f becomes "3f".
    text.push_back(kDigits[bytes[i] >> 4]);
    text.push_back(kDigits[bytes[i] & 0x0f]);
  }
  return text;
}

std::string Finish(md5_ctx* ctx) {
  std::array<std::uint8_t, MD5_DIGEST_SIZE> digest{};
  md5_digest(ctx, digest.size(), digest.data());
  return Hex(digest.data(), digest.size());
}

// Changes ASCII letters only, whatever the locale.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string Md5Hex(ByteView data) {
  md5_ctx ctx;
  md5_init(&ctx);
  if (!data.empty()) md5_update(&ctx, data.size(), data.data());
  return Finish(&ctx);
}

std::optional<std::string> Md5HexOfFile(const std::filesystem::path& file) {
  // A directory opens as a stream on Linux and then reads as empty; it has no digest.
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  md5_ctx ctx;
  md5_init(&ctx);
  std::array<char, 64 * 1024> chunk{};
  while (in) {
    in.read(chunk.data(), chunk.size());
    // The final read comes up short and sets the fail state, yet its bytes still count and must be
    // hashed before the loop ends.
    const std::streamsize got = in.gcount();
    if (got > 0) {
      md5_update(&ctx, static_cast<std::size_t>(got), reinterpret_cast<const std::uint8_t*>(chunk.data()));
    }
  }
  // Reaching the end also sets failbit, so badbit is what separates a read error from a normal
  // end.
  if (in.bad()) return std::nullopt;
  return Finish(&ctx);
}

bool SameMd5Hex(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

}  // namespace engine::crypto
