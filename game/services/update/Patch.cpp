#include "game/services/update/Patch.h"

#include "engine/core/Log.h"
#include "game/services/update/PatchName.h"

namespace ZynPlugin::Update {

using Data::Json::JObject;
using Data::Json::JObjectPtr;
using Data::Json::JTokenPtr;

Patch Patch::FromJson(const JTokenPtr& token) {
  Patch patch;
  if (!token) return patch;
  patch.Version = (*token)["Version"]->OptInt(0);
  patch.Size = (*token)["Size"]->OptFloat(0);
  patch.MD5 = (*token)["MD5"]->OptString();
  return patch;
}

JObjectPtr Patch::ToJson() const {
  JObjectPtr obj = JObject::New();
  obj->Add("Version", Version);
  obj->Add("Size", Size);
  obj->Add("MD5", MD5);
  return obj;
}

PatchIndex PatchIndex::FromJson(int versionCode, const JObjectPtr& obj) {
  PatchIndex index;
  index.PatchInfo.clear();
  if (!obj) {
    index.Version = versionCode;
    return index;
  }
  index.Version = (*obj)["Version"]->OptInt(versionCode);
  index.PatchVersion = (*obj)["PatchVersion"]->OptInt(0);
  index.PatchInfo = (*obj)["Info"]->OptString();
  index.PatchBaseURL = (*obj)["URL"]->OptString();
  std::map<std::string, Patch> patches;
  if (JObjectPtr members = (*obj)["Patches"]->GetObject()) {
    for (const auto& [name, value] : *members) {
      std::string reason;
      if (!IsSafePatchName(name, &reason)) {
        engine::Log::Error("[UpdateManager] Refused the patch \"" + name + "\": " + reason);
        continue;
      }
      patches[name] = Patch::FromJson(value);
    }
  }
  index.SetPatches(std::move(patches));
  return index;
}

JObjectPtr PatchIndex::ToJson() const {
  JObjectPtr obj = JObject::New();
  obj->Add("Version", Version);
  obj->Add("PatchVersion", PatchVersion);
  obj->Add("PatchBaseURL", PatchBaseURL);
  JObjectPtr patches = JObject::New();
  for (const auto& [name, patch] : patches_) patches->Add(name, patch.ToJson());
  obj->Add("Patches", patches);
  return obj;
}

void PatchIndex::SetPatches(std::map<std::string, Patch> patches) {
  patches_ = std::move(patches);
  Recount();
}

void PatchIndex::SetPatch(const std::string& name, const Patch& patch) {
  patches_[name] = patch;
  Recount();
}

const Patch* PatchIndex::Find(const std::string& name) const {
  auto it = patches_.find(name);
  return it == patches_.end() ? nullptr : &it->second;
}

void PatchIndex::Recount() {
  total_ = 0;
  for (const auto& [name, patch] : patches_) {
    if (!patch.NeedDelete()) total_ += patch.Size;
  }
}

MainPakIndex MainPakIndex::FromJson(int versionCode, const JObjectPtr& obj) {
  MainPakIndex index;
  index.Version = obj ? (*obj)["Version"]->OptInt(versionCode) : versionCode;
  if (obj) {
    index.URL = (*obj)["URL"]->OptString();
    index.Info = (*obj)["Info"]->OptString();
  }
  return index;
}

}  // namespace ZynPlugin::Update
