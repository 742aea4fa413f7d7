// configgen: enciphers the plain build configuration into the shipped "Config.json".
//
//   configgen <plain config.json> <DESKey.json> <output Config.json>
//
// The output is Base64 text of the DES-CBC ciphertext (see game/client/ConfigCipher.h). The plain file
// must hold one JSON object, so a typo fails the build instead of shipping the defaults.

#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "engine/platform/AtomicFile.h"
#include "game/client/ConfigCipher.h"

namespace {

std::optional<std::string> ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in.is_open()) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return std::move(text).str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: configgen <plain config.json> <DESKey.json> <output Config.json>\n");
    return 2;
  }
  std::optional<std::string> plain = ReadFile(argv[1]);
  if (!plain) {
    std::fprintf(stderr, "configgen: cannot read %s\n", argv[1]);
    return 1;
  }
  std::optional<std::string> keyText = ReadFile(argv[2]);
  std::optional<GameClient::KeyMaterial> keys = keyText ? GameClient::ParseKeyMaterial(*keyText) : std::nullopt;
  if (!keys) {
    std::fprintf(stderr, "configgen: %s is missing or not {\"key\": ..., \"iv\": ...}\n", argv[2]);
    return 1;
  }
  std::string error;
  std::optional<std::string> enciphered = GameClient::EncipherConfig(*plain, *keys, error);
  if (!enciphered) {
    std::fprintf(stderr, "configgen: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  if (!engine::WriteFileAtomically(argv[3], *enciphered)) return 1;
  return 0;
}
