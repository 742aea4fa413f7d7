#pragma once
// HMAC-SHA-256 (RFC 2104 over FIPS 180-4), for identifiers derived from a machine's secret without
// revealing it.

#include "engine/crypto/Bytes.h"

namespace engine::crypto {

// The 32-byte HMAC-SHA-256 of message under key.
Bytes HmacSha256(ByteView key, ByteView message);

}  // namespace engine::crypto
