/*
 * Converts between bytes and Base64 text, one call each way, with buffers sized by nettle's length
 * macros.
 */
#include "engine/crypto/Base64.h"

#include <nettle/base64.h>

namespace engine::crypto {

std::string Base64Encode(ByteView data) {
  std::string text(BASE64_ENCODE_RAW_LENGTH(data.size()), '\0');
  if (!data.empty()) base64_encode_raw(text.data(), data.size(), data.data());
  return text;
}

std::optional<Bytes> Base64Decode(std::string_view text) {
  base64_decode_ctx ctx;
  base64_decode_init(&ctx);
  // An upper bound that counts padding: "TQ==" reserves 3 bytes but decodes to 1, so the resize
  // below trims it.
  Bytes bytes(BASE64_DECODE_LENGTH(text.size()));
  std::size_t length = bytes.size();
  if (base64_decode_update(&ctx, &length, bytes.data(), text.size(), text.data()) != 1) {
    return std::nullopt;
  }
  if (base64_decode_final(&ctx) != 1) return std::nullopt;
  bytes.resize(length);
  return bytes;
}

}  // namespace engine::crypto
