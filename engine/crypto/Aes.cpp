/*
 * Encrypts and decrypts bytes with AES in CBC mode through nettle, padding with zero bytes. The
 * public functions prepare the data and pass it to Run, which checks the IV length and picks the
 * AES variant from the key length; RunCbc then does the work for that context type. The Base64
 * pair wraps the same calls for text. Failures come back as an empty optional, handed up through
 * the layers.
 */
#include "engine/crypto/Aes.h"

#include <nettle/aes.h>
#include <nettle/cbc.h>

#include <array>
#include <cstring>
#include <string.h>

#include "engine/crypto/Base64.h"

namespace engine::crypto {
namespace {

enum class Direction { Encrypt, Decrypt };

// One AES context of any key size, with the CBC step that matches it.
template <typename Context>
struct AesSuite;

// Encrypt and Decrypt take the context as const void* because nettle's CBC functions call the
// cipher through that signature; the cast restores the type that RunCbc passed in.
template <>
struct AesSuite<aes128_ctx> {
  static void SetEncryptKey(aes128_ctx* c, const std::uint8_t* key) { aes128_set_encrypt_key(c, key); }
  static void SetDecryptKey(aes128_ctx* c, const std::uint8_t* key) { aes128_set_decrypt_key(c, key); }
  static void Encrypt(const void* c, std::size_t n, std::uint8_t* dst, const std::uint8_t* src) {
    aes128_encrypt(static_cast<const aes128_ctx*>(c), n, dst, src);
  }
  static void Decrypt(const void* c, std::size_t n, std::uint8_t* dst, const std::uint8_t* src) {
    aes128_decrypt(static_cast<const aes128_ctx*>(c), n, dst, src);
  }
};

template <>
struct AesSuite<aes192_ctx> {
  static void SetEncryptKey(aes192_ctx* c, const std::uint8_t* key) { aes192_set_encrypt_key(c, key); }
  static void SetDecryptKey(aes192_ctx* c, const std::uint8_t* key) { aes192_set_decrypt_key(c, key); }
  static void Encrypt(const void* c, std::size_t n, std::uint8_t* dst, const std::uint8_t* src) {
    aes192_encrypt(static_cast<const aes192_ctx*>(c), n, dst, src);
  }
  static void Decrypt(const void* c, std::size_t n, std::uint8_t* dst, const std::uint8_t* src) {
    aes192_decrypt(static_cast<const aes192_ctx*>(c), n, dst, src);
  }
};

template <>
struct AesSuite<aes256_ctx> {
  static void SetEncryptKey(aes256_ctx* c, const std::uint8_t* key) { aes256_set_encrypt_key(c, key); }
  static void SetDecryptKey(aes256_ctx* c, const std::uint8_t* key) { aes256_set_decrypt_key(c, key); }
  static void Encrypt(const void* c, std::size_t n, std::uint8_t* dst, const std::uint8_t* src) {
    aes256_encrypt(static_cast<const aes256_ctx*>(c), n, dst, src);
  }
  static void Decrypt(const void* c, std::size_t n, std::uint8_t* dst, const std::uint8_t* src) {
    aes256_decrypt(static_cast<const aes256_ctx*>(c), n, dst, src);
  }
};

// Runs CBC over whole blocks; `data` is already padded. The context is wiped afterwards (explicit_bzero,
// which the optimiser keeps) so no key schedule stays behind on the stack.
template <typename Context>
Bytes RunCbc(Direction direction, const Bytes& data, ByteView key, ByteView iv) {
  using Suite = AesSuite<Context>;
  Context ctx;
  std::array<std::uint8_t, kAesBlockSize> chain{};
  // The CBC calls overwrite the IV buffer as they chain blocks, so they get a copy and the
  // caller's iv stays as it was. Run has already checked its length.
  std::memcpy(chain.data(), iv.data(), kAesBlockSize);
  Bytes out(data.size());
  if (direction == Direction::Encrypt) {
    Suite::SetEncryptKey(&ctx, key.data());
    // An empty vector may return null from data(), so the call is skipped and out stays empty.
    if (!data.empty()) {
      cbc_encrypt(&ctx, &Suite::Encrypt, kAesBlockSize, chain.data(), data.size(), out.data(), data.data());
    }
  } else {
    Suite::SetDecryptKey(&ctx, key.data());
    if (!data.empty()) {
      cbc_decrypt(&ctx, &Suite::Decrypt, kAesBlockSize, chain.data(), data.size(), out.data(), data.data());
    }
  }
  explicit_bzero(&ctx, sizeof ctx);
  return out;
}

std::optional<Bytes> Run(Direction direction, const Bytes& data, ByteView key, ByteView iv) {
  if (iv.size() != kAesBlockSize) return std::nullopt;
  switch (key.size()) {
    // Keys of 16, 24 and 32 bytes choose the variant, which keeps the set-key call from reading
    // past the key; other lengths give nullopt.
    case AES128_KEY_SIZE: return RunCbc<aes128_ctx>(direction, data, key, iv);
    case AES192_KEY_SIZE: return RunCbc<aes192_ctx>(direction, data, key, iv);
    case AES256_KEY_SIZE: return RunCbc<aes256_ctx>(direction, data, key, iv);
    default: return std::nullopt;
  }
}

}  // namespace

std::optional<Bytes> AesCbcEncrypt(ByteView plaintext, ByteView key, ByteView iv) {
  Bytes padded(plaintext.data(), plaintext.data() + plaintext.size());
  // Rounds up to whole blocks: with 16-byte blocks, 20 bytes become (20 + 15) / 16 * 16 = 32,
  // while 16 stay 16 and 0 stay 0, so full blocks get no extra padding.
  padded.resize((padded.size() + kAesBlockSize - 1) / kAesBlockSize * kAesBlockSize, 0);
  return Run(Direction::Encrypt, padded, key, iv);
}

std::optional<Bytes> AesCbcDecrypt(ByteView ciphertext, ByteView key, ByteView iv) {
  // CBC ciphertext is made of whole blocks: 20 bytes leave 4 over and are refused. Empty input
  // passes this check.
  if (ciphertext.size() % kAesBlockSize != 0) return std::nullopt;
  Bytes data(ciphertext.data(), ciphertext.data() + ciphertext.size());
  std::optional<Bytes> plain = Run(Direction::Decrypt, data, key, iv);
  // Zero bytes at the end of the result count as padding and are dropped below, so what is
  // returned ends in a nonzero byte or is empty.
  if (!plain) return std::nullopt;
  while (!plain->empty() && plain->back() == 0) plain->pop_back();
  return plain;
}

std::optional<std::string> AesEncryptToBase64(std::string_view text, ByteView key, ByteView iv) {
  std::optional<Bytes> cipher = AesCbcEncrypt(text, key, iv);
  if (!cipher) return std::nullopt;
  return Base64Encode(*cipher);
}

// Gives nullopt for text that Base64Decode rejects, for a partial last block, and for a wrong key
// or IV length.
std::optional<std::string> AesDecryptFromBase64(std::string_view base64, ByteView key, ByteView iv) {
  std::optional<Bytes> cipher = Base64Decode(base64);
  if (!cipher) return std::nullopt;
  std::optional<Bytes> plain = AesCbcDecrypt(*cipher, key, iv);
  if (!plain) return std::nullopt;
  return ToText(*plain);
}

}  // namespace engine::crypto
