/*
 * Turns the engine's optional-returning AES and DES functions into calls that either return a
 * string or throw CipherError, and passes MD5 requests straight through. The Default forms fetch a
 * key and IV through LoadKeyMaterial and then use the explicit Encrypt or Decrypt of the same
 * class, so a failed load and a failed cipher step surface as one exception type. No state is kept
 * between calls: the key material is loaded and parsed again each time.
 */
#include "game/client/CipherUtil.h"

#include "engine/crypto/Aes.h"
#include "engine/crypto/Des.h"
#include "engine/crypto/Md5.h"
#include "game/client/ResourceLoader.h"

namespace GameClient {

// Two failures are told apart by message: no resource text, and text that ParseKeyMaterial
// rejects. The name goes under "config/" without an extension, so "AESKey" is looked up as
// "config/AESKey".
KeyMaterial LoadKeyMaterial(std::string_view name) {
  std::string path = "config/" + std::string(name);
  std::optional<std::string> text = ResourceLoader::LoadBuiltInText(path);
  if (!text) throw CipherError("The key material \"" + std::string(name) + "\" is missing");
  std::optional<KeyMaterial> keys = ParseKeyMaterial(*text);
  if (!keys) throw CipherError("The key material \"" + std::string(name) + "\" is malformed");
  return std::move(*keys);
}

std::string AESUtil::Encrypt(std::string_view text, std::string_view key, std::string_view iv) {
  std::optional<std::string> out = engine::crypto::AesEncryptToBase64(text, key, iv);
  if (!out) throw CipherError("AES encryption failed: the key or IV has the wrong size");
  return std::move(*out);
}

std::string AESUtil::Decrypt(std::string_view base64, std::string_view key, std::string_view iv) {
  std::optional<std::string> out = engine::crypto::AesDecryptFromBase64(base64, key, iv);
  if (!out) throw CipherError("AES decryption failed: the text is not a valid ciphertext");
  return std::move(*out);
}

std::string AESUtil::DefaultEncrypt(std::string_view text) {
  // The local must outlive the call, because Encrypt takes its key and IV as views.
  KeyMaterial keys = LoadKeyMaterial("AESKey");
  return Encrypt(text, keys.key, keys.iv);
}

std::string AESUtil::DefaultDecrypt(std::string_view base64) {
  KeyMaterial keys = LoadKeyMaterial("AESKey");
  return Decrypt(base64, keys.key, keys.iv);
}

std::string DESUtil::Encrypt(std::string_view text, std::string_view key, std::string_view iv) {
  std::optional<std::string> out = engine::crypto::DesEncryptToBase64(text, key, iv);
  if (!out) throw CipherError("DES encryption failed: the key or IV is unusable");
  return std::move(*out);
}

std::string DESUtil::Decrypt(std::string_view base64, std::string_view key, std::string_view iv) {
  std::optional<std::string> out = engine::crypto::DesDecryptFromBase64(base64, key, iv);
  if (!out) throw CipherError("DES decryption failed: the text is not a valid ciphertext");
  return std::move(*out);
}

std::string DESUtil::DefaultEncrypt(std::string_view text) {
  KeyMaterial keys = LoadKeyMaterial("DESKey");
  return Encrypt(text, keys.key, keys.iv);
}

std::string DESUtil::DefaultDecrypt(std::string_view base64) {
  KeyMaterial keys = LoadKeyMaterial("DESKey");
  return Decrypt(base64, keys.key, keys.iv);
}

std::string MD5Util::Md5(std::string_view text) { return engine::crypto::Md5Hex(text); }

// An unreadable file comes back as nullopt instead of a CipherError, so the caller has to test the
// result.
std::optional<std::string> MD5Util::Md5OfFile(const std::filesystem::path& file) {
  return engine::crypto::Md5HexOfFile(file);
}

bool MD5Util::Same(std::string_view a, std::string_view b) { return engine::crypto::SameMd5Hex(a, b); }

}  // namespace GameClient
