#pragma once
// MD5 digests as 32 lower-case hexadecimal digits (stored preference keys, patch checks).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "engine/crypto/Bytes.h"

namespace engine::crypto {

// The MD5 digest of the bytes (a text's UTF-8 bytes when given a text), in lower-case hex.
std::string Md5Hex(ByteView data);

// The MD5 digest of a file's whole content, read in chunks; nullopt when the file cannot be opened or read.
std::optional<std::string> Md5HexOfFile(const std::filesystem::path& file);

// True when two hex digests are equal ignoring letter case (a server may send upper-case digests).
bool SameMd5Hex(std::string_view a, std::string_view b);

}  // namespace engine::crypto
