#pragma once
// Key material of the build ("AESKey", "DESKey") and the error of the cipher routines.
//
// Key material is a build setting shipped as a resource, never part of the program. Nothing here
// writes a key, an IV or a plaintext to the log or into an error message.

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace GameClient {

// A cipher step failed: missing or malformed key material, bad Base64, wrong sizes, bad padding.
class CipherError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct KeyMaterial {
  std::string key;
  std::string iv;
};

// Reads the resource form {"key": "...", "iv": "..."}; nullopt when the text is not such an object.
std::optional<KeyMaterial> ParseKeyMaterial(std::string_view text);

}  // namespace GameClient
