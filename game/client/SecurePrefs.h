#pragma once
// Protected preferences over the engine's preferences store (of the bound engine, ClientEngine).
//
// An entry is stored under the MD5 digest of its logical key (32 lower-case hex digits), so the key text
// is never stored, and its value as the Base64 text of the AES ciphertext of the value's UTF-8 bytes
// (key material "AESKey"). Setters write the store to disk at once.
//
// Tamper detection is what the cipher gives: a stored value that is not Base64 or not a whole number of
// cipher blocks makes the getters throw CipherError. (A well-formed ciphertext edited by hand still
// decrypts, to garbage.) Values and key material are never logged.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "game/client/KeyMaterial.h"

namespace GameClient {

// The preferences store is missing or refused to write.
class SecurePrefsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class SecurePrefs {
 public:
  // Stores the value; throws SecurePrefsError("Could not store preference value") when the store cannot
  // be written, CipherError when the key material is missing.
  static void SetString(std::string_view key, std::string_view value);
  // The value, or nullopt when the entry is missing or empty. Throws CipherError for a stored value that
  // cannot be decoded or decrypted.
  static std::optional<std::string> GetString(std::string_view key);
  // The same with `opt` in place of nullopt.
  static std::string GetString(std::string_view key, std::string_view opt);

  // Numbers and flags are kept in their plain text form ("42", "0.5", "1E+20", "True").
  static void SetInt(std::string_view key, std::int32_t value);
  static void SetLong(std::string_view key, std::int64_t value);
  static void SetFloat(std::string_view key, float value);
  static void SetDouble(std::string_view key, double value);
  static void SetBool(std::string_view key, bool value);
  // The parsed value, or `opt` when the entry is missing or its text does not parse. Throw as GetString.
  static std::int32_t GetInt(std::string_view key, std::int32_t opt);
  static std::int64_t GetLong(std::string_view key, std::int64_t opt);
  static float GetFloat(std::string_view key, float opt);
  static double GetDouble(std::string_view key, double opt);
  static bool GetBool(std::string_view key, bool opt);

  // The key an entry is stored under in the preferences store.
  static std::string StoredKey(std::string_view key);
};

}  // namespace GameClient
