/*
 * Encrypts and decrypts byte buffers with DES in CBC mode, and chains each direction with Base64
 * for text. Each call builds its own key schedule on the stack, runs nettle's CBC routine from a
 * private copy of the IV, and wipes the schedule once it is done with it. Nothing is kept between
 * calls, so the same input, key and IV give the same output.
 */
#include "engine/crypto/Des.h"

#include <nettle/cbc.h>
#include <nettle/des.h>

#include <array>
#include <cstring>
#include <string.h>

#include "engine/crypto/Base64.h"

namespace engine::crypto {
namespace {

// Gives des_encrypt the untyped context parameter that nettle's CBC functions call through,
// without casting a function pointer.
void EncryptBlocks(const void* ctx, std::size_t n, std::uint8_t* dst, const std::uint8_t* src) {
  des_encrypt(static_cast<const des_ctx*>(ctx), n, dst, src);
}

void DecryptBlocks(const void* ctx, std::size_t n, std::uint8_t* dst, const std::uint8_t* src) {
  des_decrypt(static_cast<const des_ctx*>(ctx), n, dst, src);
}

// Sets up the key schedule; false on a wrong size or a weak key (nettle reports those).
bool SetKey(des_ctx* ctx, ByteView key, ByteView iv) {
  // des_set_key takes no length and reads 8 bytes, so the sizes must be checked first.
  if (key.size() != kDesKeySize || iv.size() != kDesBlockSize) return false;
  return des_set_key(ctx, key.data()) == 1;
}

}  // namespace

std::optional<Bytes> DesCbcEncrypt(ByteView plaintext, ByteView key, ByteView iv) {
  des_ctx ctx;
  if (!SetKey(&ctx, key, iv)) {
    explicit_bzero(&ctx, sizeof ctx);
    return std::nullopt;
  }
  // 5 bytes get three bytes of value 3; 8 bytes get eight of value 8, so the last byte always
  // tells the padding length.
  const std::size_t pad = kDesBlockSize - plaintext.size() % kDesBlockSize;
  Bytes padded(plaintext.data(), plaintext.data() + plaintext.size());
  padded.resize(padded.size() + pad, static_cast<std::uint8_t>(pad));
  std::array<std::uint8_t, kDesBlockSize> chain{};
  // The CBC routine overwrites its IV buffer with the last ciphertext block, and the caller's view
  // is read-only.
  std::memcpy(chain.data(), iv.data(), kDesBlockSize);
  Bytes out(padded.size());
  cbc_encrypt(&ctx, &EncryptBlocks, kDesBlockSize, chain.data(), padded.size(), out.data(), padded.data());
  explicit_bzero(&ctx, sizeof ctx);
  return out;
}

std::optional<Bytes> DesCbcDecrypt(ByteView ciphertext, ByteView key, ByteView iv) {
  if (ciphertext.empty() || ciphertext.size() % kDesBlockSize != 0) return std::nullopt;
  des_ctx ctx;
  if (!SetKey(&ctx, key, iv)) {
    explicit_bzero(&ctx, sizeof ctx);
    return std::nullopt;
  }
  std::array<std::uint8_t, kDesBlockSize> chain{};
  std::memcpy(chain.data(), iv.data(), kDesBlockSize);
  Bytes out(ciphertext.size());
  cbc_decrypt(&ctx, &DecryptBlocks, kDesBlockSize, chain.data(), ciphertext.size(), out.data(),
              ciphertext.data());
  explicit_bzero(&ctx, sizeof ctx);

  const std::size_t pad = out.back();
  // Ciphertext was at least one block, so this range check also keeps out.size() - pad from
  // wrapping below zero.
  if (pad == 0 || pad > kDesBlockSize) return std::nullopt;
  for (std::size_t i = out.size() - pad; i < out.size(); ++i) {
    if (out[i] != pad) return std::nullopt;
  }
  out.resize(out.size() - pad);
  return out;
}

std::optional<std::string> DesEncryptToBase64(std::string_view text, ByteView key, ByteView iv) {
  std::optional<Bytes> cipher = DesCbcEncrypt(text, key, iv);
  if (!cipher) return std::nullopt;
  return Base64Encode(*cipher);
}

std::optional<std::string> DesDecryptFromBase64(std::string_view base64, ByteView key, ByteView iv) {
  std::optional<Bytes> cipher = Base64Decode(base64);
  if (!cipher) return std::nullopt;
  std::optional<Bytes> plain = DesCbcDecrypt(*cipher, key, iv);
  if (!plain) return std::nullopt;
  return ToText(*plain);
}

}  // namespace engine::crypto
