#pragma once
// DES in CBC mode with PKCS #7 padding, as the build configuration and the patch index are stored.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "engine/crypto/Bytes.h"

namespace engine::crypto {

inline constexpr std::size_t kDesBlockSize = 8;
inline constexpr std::size_t kDesKeySize = 8;

// Encrypts with DES-CBC and PKCS #7 padding (always 1 to 8 bytes, so a whole-block plaintext gets one more
// block). Key and IV are 8 bytes each; parity bits are ignored. Returns nullopt on a wrong key or IV size
// or a known weak key (those are refused rather than used).
std::optional<Bytes> DesCbcEncrypt(ByteView plaintext, ByteView key, ByteView iv);

// Decrypts DES-CBC and removes the PKCS #7 padding. Returns nullopt on a wrong key or IV size, a weak key,
// a ciphertext that is empty or not a whole number of blocks, or padding that is not valid PKCS #7 (which
// is what a wrong key or a damaged file usually gives).
std::optional<Bytes> DesCbcDecrypt(ByteView ciphertext, ByteView key, ByteView iv);

// The text form of the stored files: the Base64 text of DesCbcEncrypt of the text's bytes.
std::optional<std::string> DesEncryptToBase64(std::string_view text, ByteView key, ByteView iv);

// Reverses DesEncryptToBase64; nullopt on bad Base64 or for the reasons of DesCbcDecrypt.
std::optional<std::string> DesDecryptFromBase64(std::string_view base64, ByteView key, ByteView iv);

}  // namespace engine::crypto
