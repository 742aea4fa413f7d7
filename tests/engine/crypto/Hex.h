/*
 * Turns a string of hex digits into bytes, two digits per byte, and throws std::invalid_argument
 * on an odd length or on any other character, so spaces and a 0x prefix are refused too.
 */
#pragma once
// Hex helpers for writing test vectors the way the standards print them.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/crypto/Bytes.h"

namespace engine::crypto::testing {

inline Bytes FromHex(std::string_view hex) {
  auto nibble = [](char c) -> std::uint8_t {
    if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
    throw std::invalid_argument("not a hex digit");
  };
  if (hex.size() % 2 != 0) throw std::invalid_argument("odd hex length");
  Bytes bytes;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    // The first digit is the high half: "a7" gives 10 << 4 | 7 = 0xa7.
    bytes.push_back(static_cast<std::uint8_t>(nibble(hex[i]) << 4 | nibble(hex[i + 1])));
  }
  return bytes;
}

}  // namespace engine::crypto::testing
