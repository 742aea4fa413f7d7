#pragma once
// The symmetric-cipher routines and digests of the client.
//
// AES (CBC, zero padding, Base64 text) protects the preferences of SecurePrefs; DES (CBC, PKCS #7,
// Base64 text) protects the build configuration and the patch index. The Default forms take their key
// material from the shipped resources "AESKey" and "DESKey" ("config/AESKey.json", ...), read on each
// use. Every failure throws CipherError; no message quotes a key, an IV, a plaintext or a ciphertext.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "game/client/KeyMaterial.h"

namespace GameClient {

// Loads the key material resource "AESKey" or "DESKey"; throws CipherError when it is missing or
// malformed. Never read from a downloaded patch.
KeyMaterial LoadKeyMaterial(std::string_view name);

class AESUtil {
 public:
  // Key: the bytes of `key` (16, 24 or 32); IV: the bytes of `iv` (16).
  static std::string Encrypt(std::string_view text, std::string_view key, std::string_view iv);
  // Trailing zero bytes of the plaintext are stripped (zero padding cannot be told apart from them).
  static std::string Decrypt(std::string_view base64, std::string_view key, std::string_view iv);
  static std::string DefaultEncrypt(std::string_view text);
  static std::string DefaultDecrypt(std::string_view base64);
};

class DESUtil {
 public:
  // Key and IV: 8 bytes each.
  static std::string Encrypt(std::string_view text, std::string_view key, std::string_view iv);
  static std::string Decrypt(std::string_view base64, std::string_view key, std::string_view iv);
  static std::string DefaultEncrypt(std::string_view text);
  static std::string DefaultDecrypt(std::string_view base64);
};

class MD5Util {
 public:
  // 32 lower-case hexadecimal digits of the UTF-8 bytes of `text`.
  static std::string Md5(std::string_view text);
  // The same for a file's content; nullopt when it cannot be read.
  static std::optional<std::string> Md5OfFile(const std::filesystem::path& file);
  // Digests compared ignoring letter case.
  static bool Same(std::string_view a, std::string_view b);
};

}  // namespace GameClient
