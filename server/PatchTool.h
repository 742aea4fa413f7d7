#pragma once
// The operator's patch tool: fizzblast-server patch COMMAND --db PATH ... (see PatchUsage() or README.md).
//
//   patch publish --db PATH --version-code N DIR [--info TEXT] [--url TEMPLATE]
//       DIR is laid out like the game's resources. A file directly in DIR is a streaming asset
//       ("Config.json") and becomes the raw patch named like it without its extension ("Config"); any
//       other ("en/UIPrefabText.json", "art/logo_bg.png", "Audio/click.wav") is the resource at its path
//       without the extension ("en/UIPrefabText") and becomes the patch named like that path with "_!_"
//       for "/" ("en_!_UIPrefabText"): a zip archive holding one entry named like the path's last part
//       ("UIPrefabText"). Compared with the latest level of that version code, files whose content
//       changed (or are new) get a new patch file and the new level's number as version, files that are
//       gone get a delete marker, the rest keep their entries; the new level is stored in one
//       transaction. Nothing changed: nothing is stored. Hidden files and symbolic links are skipped.
//       --info (the notice) and --url (the download address template; "" for this server's) default
//       to the latest level's.
//   patch list --db PATH [--version-code N] [--files]
//   patch package --db PATH --version-code N --url URL [--info TEXT]   a newer app package's page
//   patch packages --db PATH

#include <ostream>
#include <string>
#include <vector>

#include "server/GameCentre.h"

namespace server {

// Runs one patch command (the words after "patch"). Returns the exit status: 0 done, 1 failed (the
// reason on `err`), 2 a usage error.
int RunPatch(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, Clock clock);

const char* PatchUsage();

}  // namespace server
