#include "game/services/update/PatchName.h"

namespace ZynPlugin::Update {

namespace {

constexpr std::size_t kMaxNameBytes = 200;

bool Refuse(std::string* reason, const char* why) {
  if (reason) *reason = why;
  return false;
}

}  // namespace

std::string PatchNameOfPath(std::string_view path) {
  std::string name;
  name.reserve(path.size() + 8);
  for (char c : path) {
    if (c == '/') {
      name += "_!_";
    } else {
      name += c;
    }
  }
  return name;
}

std::string AssetNameOfPath(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string StreamingPatchName(std::string_view path) {
  std::string file = AssetNameOfPath(path);
  const std::size_t dot = file.rfind('.');
  if (dot != std::string::npos && dot > 0) file.resize(dot);
  return file;
}

bool IsSafePatchName(std::string_view name, std::string* reason) {
  if (name.empty()) return Refuse(reason, "an empty name");
  if (name.size() > kMaxNameBytes) return Refuse(reason, "a name over 200 bytes");
  if (name.front() == '.') return Refuse(reason, "a name starting with \".\"");
  if (name.find("..") != std::string_view::npos) return Refuse(reason, "a name holding \"..\"");
  for (unsigned char c : name) {
    if (c == '/' || c == '\\') return Refuse(reason, "a name holding a path separator");
    if (c < 0x20 || c == 0x7F) return Refuse(reason, "a name holding a control character");
  }
  return true;
}

}  // namespace ZynPlugin::Update
