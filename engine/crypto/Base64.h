#pragma once
// Base64 with the standard alphabet ("A-Z a-z 0-9 + /") and "=" padding.

#include <optional>
#include <string>
#include <string_view>

#include "engine/crypto/Bytes.h"

namespace engine::crypto {

// The padded Base64 text of the bytes; an empty input gives an empty text.
std::string Base64Encode(ByteView data);

// Decodes padded Base64. Spaces, tabs and line breaks between characters are skipped (a file that ends in
// a line break still decodes). Returns nullopt on any other character, missing or misplaced padding, or
// leftover bits that a canonical encoder would not produce. An empty text decodes to no bytes.
std::optional<Bytes> Base64Decode(std::string_view text);

}  // namespace engine::crypto
