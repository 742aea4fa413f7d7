/*
 * Computes a keyed digest in nettle's required order: set the key, feed the message, then write
 * out the full-length result.
 */
#include "engine/crypto/Hmac.h"

#include <nettle/hmac.h>

namespace engine::crypto {

Bytes HmacSha256(ByteView key, ByteView message) {
  hmac_sha256_ctx ctx;
  hmac_sha256_set_key(&ctx, key.size(), key.data());
  if (!message.empty()) hmac_sha256_update(&ctx, message.size(), message.data());
  Bytes digest(SHA256_DIGEST_SIZE);
  hmac_sha256_digest(&ctx, digest.size(), digest.data());
  return digest;
}

}  // namespace engine::crypto
