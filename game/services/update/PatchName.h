#pragma once
// How resources are named in the download directory.
//
// A resource addressed by path ("en/UI/Menu/MainBoard") is replaced by the patch file named like the
// path with every "/" as "_!_" ("en_!_UI_!_Menu_!_MainBoard"), a zip archive holding one entry named
// like the last part of the path ("MainBoard"). A streaming asset ("Config.json") is replaced by the
// raw file named like its file name without the extension ("Config"); a scene by the file named like
// the scene.
//
// Patch names come from the update service, so none may leave the download directory or step on
// what the directory keeps for itself: see IsSafePatchName.

#include <string>
#include <string_view>

namespace ZynPlugin::Update {

// "UI/Menu/MainBoard" -> "UI_!_Menu_!_MainBoard".
std::string PatchNameOfPath(std::string_view path);
// "UI/Menu/MainBoard" -> "MainBoard" (the whole path when it has no "/").
std::string AssetNameOfPath(std::string_view path);
// "Config.json" -> "Config", "en/readme.txt" -> "readme", "language" -> "language".
std::string StreamingPatchName(std::string_view path);

// True for a name that may be a file of the download directory: not empty, at most 200 bytes, no
// "/", "\", "..", NUL or other control character, and not starting with "." (the directory's own
// index ".patchIndex" and the temporary files of a write in progress are such names). Otherwise false
// and the reason.
bool IsSafePatchName(std::string_view name, std::string* reason = nullptr);

}  // namespace ZynPlugin::Update
