#pragma once
// AES (128-bit block) in CBC mode with zero padding, as the protected preferences store their values.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "engine/crypto/Bytes.h"

namespace engine::crypto {

inline constexpr std::size_t kAesBlockSize = 16;

// Encrypts with AES-CBC. The key's length selects the key size (16, 24 or 32 bytes); the IV is one block
// (16 bytes). The plaintext is padded with zero bytes up to a whole block: a whole-block plaintext gets
// no extra block and an empty one gives an empty ciphertext. Returns nullopt on a wrong key or IV size.
std::optional<Bytes> AesCbcEncrypt(ByteView plaintext, ByteView key, ByteView iv);

// Decrypts AES-CBC and strips every trailing zero byte, since zero padding cannot be told apart from zero
// bytes at the end of the plaintext. Returns nullopt on a wrong key or IV size or a ciphertext that is
// not a whole number of blocks.
std::optional<Bytes> AesCbcDecrypt(ByteView ciphertext, ByteView key, ByteView iv);

// The text form the protected preferences keep: the Base64 text of AesCbcEncrypt of the text's bytes.
// The key and IV are taken as the bytes of the build's key texts. Nullopt as for AesCbcEncrypt.
std::optional<std::string> AesEncryptToBase64(std::string_view text, ByteView key, ByteView iv);

// Reverses AesEncryptToBase64: Base64-decodes, decrypts, strips trailing zero bytes and returns the bytes
// as text. Returns nullopt on bad Base64 or for the reasons of AesCbcDecrypt.
std::optional<std::string> AesDecryptFromBase64(std::string_view base64, ByteView key, ByteView iv);

}  // namespace engine::crypto
