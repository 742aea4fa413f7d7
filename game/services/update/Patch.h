#pragma once
// The update service's answers and the local record of what is installed, with their JSON forms.
//
//   Patch        {"Version": integer, "Size": number, "MD5": string}; an empty or missing MD5 marks a
//                file that must not exist (a delete marker).
//   PatchIndex   read from {"Version", "PatchVersion", "Info", "URL", "Patches": {name: Patch}};
//                written (the local ".patchIndex") as {"Version", "PatchVersion", "PatchBaseURL",
//                "Patches"} (the written "PatchBaseURL" is not read back).
//   MainPakIndex {"Version", "URL", "Info"}: a newer app package and its download page.
//
// Reading is tolerant (missing members take their defaults), and a patch whose name could leave the
// download directory (IsSafePatchName) is dropped with an error line: no later step ever sees it.

#include <map>
#include <string>

#include "game/client/json/Json.h"

namespace ZynPlugin::Update {

enum class UpdateType : int { NoUpdate = 0, MainPak = 1, Patch = 2 };

struct Patch {
  int Version = 0;
  float Size = 0;
  std::string MD5;

  bool NeedDelete() const { return MD5.empty(); }

  // Missing members: 0, 0 and no MD5.
  static Patch FromJson(const Data::Json::JTokenPtr& token);
  Data::Json::JObjectPtr ToJson() const;
  bool operator==(const Patch&) const = default;
};

class PatchIndex {
 public:
  static constexpr const char* kDefaultInfo = "默认补丁包更新公告";

  // A new empty index: version -1, patch level 0, no patches.
  PatchIndex() = default;
  // Reads an index; a missing "Version" is the running app's versionCode.
  static PatchIndex FromJson(int versionCode, const Data::Json::JObjectPtr& obj);
  Data::Json::JObjectPtr ToJson() const;

  int Version = -1;
  int PatchVersion = 0;
  std::string PatchBaseURL;
  std::string PatchInfo = kDefaultInfo;

  const std::map<std::string, Patch>& Patches() const { return patches_; }
  // Replaces the patches (TotalPatchSize follows).
  void SetPatches(std::map<std::string, Patch> patches);
  // Adds or replaces one patch.
  void SetPatch(const std::string& name, const Patch& patch);
  const Patch* Find(const std::string& name) const;
  // The sum of Size over the patches that are not delete markers.
  float TotalPatchSize() const { return total_; }

 private:
  void Recount();

  std::map<std::string, Patch> patches_;
  float total_ = 0;
};

struct MainPakIndex {
  int Version = 0;
  std::string URL;
  std::string Info;

  // A missing "Version" is the running app's versionCode.
  static MainPakIndex FromJson(int versionCode, const Data::Json::JObjectPtr& obj);
};

}  // namespace ZynPlugin::Update
