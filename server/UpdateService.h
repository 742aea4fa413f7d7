#pragma once
// The update service the game's hot update talks to.
//
//   POST /api/update/check   form field "P" = {"version", "patchVersion", "appId", "pkgType", "udid"}
//   GET  /api/update/file/<versionCode>/<name>/<version>   the bytes of one patch file
//
// A check answers, in this order: MainPak {"Type": 1, "Version", "URL", "Info"} when a package with a
// higher version code than "version" is declared (`patch package`); otherwise the index of the latest
// patch level of that version code, {"Type", "Version", "PatchVersion", "Info", "URL", "Patches": {name:
// {"Version", "Size", "MD5"}}}, as NoUpdate (Type 0) when the device is at that level (so it verifies
// its files against it) and as Patch (Type 2) when it is at any other. Without any level the answer is
// NoUpdate with patch level 0 and no patches. "URL" is the level's own address template, else this
// server's file route for that version code, "{0}" the name and "{1}" the version. Bad parameters get
// {"E": text}; a storage failure {"E": text} with HTTP 503.
//
// Patch levels belong to an app version code, not to an app id: a server's update service carries one
// game (the check's "appId", "pkgType" and "udid" are checked and logged, not used to choose).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "server/GameCentre.h"
#include "server/Log.h"
#include "server/store/Repository.h"

namespace server {

// Whether a name may be a patch file's name on a device: 1 to 200 bytes, no "/", "\", "..", control
// characters, and not starting with "." (the game refuses any other).
bool IsPatchName(std::string_view name);

class UpdateService {
 public:
  // The repository and log must outlive the service. Safe to call from several threads at once.
  UpdateService(store::Repository& repository, Log& log);

  // `params` is the "P" field; `fileBase` is the address this server's files are reached at
  // ("http://127.0.0.1:8760"), used when a level names no address of its own.
  Answer Check(std::string_view params, const std::string& fileBase);
  // A stored patch file; nullopt when there is none (a storage failure throws).
  std::optional<std::string> File(std::int64_t versionCode, const std::string& name, std::int64_t version);

  // fileBase + "/api/update/file/<versionCode>/{0}/{1}".
  static std::string FileUrlTemplate(const std::string& fileBase, std::int64_t versionCode);

 private:
  store::Repository& repository_;
  Log& log_;
};

}  // namespace server
