/*
 * Turns configuration text into DES ciphertext in Base64 and back, checking the JSON on the way in
 * but not on the way out.
 */
#include "game/client/ConfigCipher.h"

#include "engine/crypto/Des.h"
#include "game/client/json/Json.h"

namespace GameClient {

using namespace ZynPlugin::Data::Json;

std::optional<std::string> EncipherConfig(std::string_view plainJson, const KeyMaterial& des, std::string& error) {
  try {
    if (!JObject::Parse(plainJson)) {
      error = "the configuration is not a JSON object";
      return std::nullopt;
    }
  } catch (const JsonException& e) {
    error = std::string("the configuration is not valid JSON: ") + e.what();
    return std::nullopt;
  }
  // The text is enciphered as given, not as re-serialised JSON, so its spacing and key order
  // survive; error is left untouched on success.
  std::optional<std::string> out = engine::crypto::DesEncryptToBase64(plainJson, des.key, des.iv);
  if (!out) error = "the DES key material is unusable (key and IV must be 8 bytes, not a weak key)";
  return out;
}

std::optional<std::string> DecipherConfig(std::string_view enciphered, const KeyMaterial& des) {
  return engine::crypto::DesDecryptFromBase64(enciphered, des.key, des.iv);
}

}  // namespace GameClient
