#pragma once
// The enciphered form of the build configuration "Config.json": Base64 text of the DES-CBC (PKCS #7)
// ciphertext of the UTF-8 JSON text. Shared by the build tool that makes the file and the tests.

#include <optional>
#include <string>
#include <string_view>

#include "game/client/KeyMaterial.h"

namespace GameClient {

// Enciphers a plain configuration. Refuses (nullopt, reason in `error`) text that is not one JSON
// object, and unusable key material; the reason never quotes the key material.
std::optional<std::string> EncipherConfig(std::string_view plainJson, const KeyMaterial& des, std::string& error);

// Reverses EncipherConfig; nullopt on bad Base64, a wrong key or a damaged file.
std::optional<std::string> DecipherConfig(std::string_view enciphered, const KeyMaterial& des);

}  // namespace GameClient
