#pragma once
// The hot update: asks the update service whether the installed resources are current, downloads
// the patch files it names one after another into <data dir>/Update/, records each in the local
// index ".patchIndex" (DES-enciphered with the "DESKey" material, the same scheme as Config.json),
// and verifies the installed files by MD5.
//
//   auto& update = UpdateManager::Instance(engine());
//   update.Init(config.VersionCode);                       // at boot
//   update.CheckUpdate(url, {"appId", "pkgType", "udid"}, listener);
//
// One instance, a component on the hidden persistent object "UpdateManager(AUTO)", made on first use.
//
// Boot (Init): no index -> a new empty one (version -1, patch level 0); an index of another app version
// code (the app was updated) or one that cannot be read -> every file of the directory is deleted and
// the index starts empty; otherwise the index is the installed state: a staged download it already
// records is put in place, and every other file it does not record as installed (a staged download not
// yet recorded, a temporary file, the file of a recorded delete marker, anything else) is deleted, so
// what the resource loader sees is always what the index says.
//
// Check (CheckUpdate): Init again, then one POST to CheckUpdateUrl with the form field "P" = {"version",
// "patchVersion", the members of CustomData}, without a time-out. The answer {"P": {"Type": ...}} is
// NoUpdate (0: the service's current index, verified against the files), MainPak (1: a newer app
// package's page) or Patch (2: the index of the new patch level); {"E": text}, a transport error or
// an answer that is not a JSON object go to OnError. A check asked for while one runs, or while a
// download runs, is ignored (logged).
//
// Verify (after NoUpdate): every patch of the service's index, and every locally recorded patch the
// service no longer names, is checked against its file: a delete marker fails when the file exists,
// any other patch when the file is missing or its MD5 differs (ignoring case). Failures become the
// patches to download (OnFindPatchUpdate, then OnVerifyFail); none gives OnVerifySuccess, OnPassUpdate.
//
// Download (GotoPatchUpdate): after NoUpdate every failed patch; after Patch each patch the local index
// lacks, each delete marker, and each whose local version is lower. One at a time: a delete marker
// deletes the file (progress 1.0); any other is fetched from the index's "URL" template ({0} = the
// name, {1} = the version; no time-out), must match its MD5 (a mismatch is a download failure, retried
// by the next check: a corrupt body is never installed), is written (temporary file, flush, rename) as
// a staged file, then recorded in the index (rewritten the same way), then renamed over the old file;
// a delete marker is recorded before its file goes. A kill at any moment leaves, after the next boot, a
// consistent state: each patch either as it was or as downloaded. A download that does not fit the
// free disk space (with a reserve) fails before anything is written. When all are done the index takes the app's
// version code and the new patch level, the resource loader re-reads the directory,
// OnPatchDownloadFinish is reported and a new check runs.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/client/json/Json.h"
#include "game/services/net/HttpManager.h"
#include "game/services/update/IUpdateListener.h"
#include "game/services/update/Patch.h"

namespace engine {
class Engine;
}

namespace ZynPlugin::Update {

class UpdateManager final : public engine::Component {
 public:
  static constexpr const char* kObjectName = "UpdateManager(AUTO)";
  static constexpr const char* kIndexFile = ".patchIndex";
  // A downloaded file waits under this prefix (no patch name starts with ".") until it is recorded.
  static constexpr const char* kStagedPrefix = ".new-";
  // The largest patch body accepted.
  static constexpr std::size_t kMaxPatchBytes = std::size_t{64} << 20;
  // Free space left over after a download, so an update never fills the disk.
  static constexpr std::uintmax_t kDiskReserveBytes = std::uintmax_t{32} << 20;

  static UpdateManager* Ins;
  // Ins when it belongs to this engine and is not being destroyed; otherwise makes the object.
  static UpdateManager& Instance(engine::Engine& engine);
  // The live instance's PatchVersionCode, or -1 when there is none (for the game centre's identity).
  static int CurrentPatchVersionCode();

  int VersionCode = 0;
  std::string CheckUpdateUrl;
  Data::Json::JObjectPtr CustomData = Data::Json::JObject::New();
  // Told the outcome; a listener that is a component is forgotten once it is freed.
  IUpdateListener* Listener = nullptr;

  void Init(int versionCode);
  void CheckUpdate(std::string url, Data::Json::JObjectPtr customData, IUpdateListener* listener);
  void CheckUpdate();
  // Opens the newer package's page (the native bridge's web view: the system browser on a desktop).
  void GoToMainUpdate();
  void GotoPatchUpdate();

  // The local index's patch level, or -1 before Init.
  int PatchVersionCode() const { return _patchIndexLocal ? _patchIndexLocal->PatchVersion : -1; }
  // The check's request object: {"version", "patchVersion", ...CustomData}.
  Data::Json::JObjectPtr RequestObject() const;
  // The address of a patch download made from the index's template.
  static std::string PatchUrl(std::string_view urlTemplate, std::string_view name, int version);

  std::optional<std::filesystem::path> DownloadDir() const;
  const std::optional<PatchIndex>& localIndex() const { return _patchIndexLocal; }
  const std::optional<PatchIndex>& newIndex() const { return _patchIndexNew; }
  const std::optional<MainPakIndex>& mainPakIndex() const { return _mainPakIndexFromServer; }
  UpdateType updateType() const { return _updateType; }
  bool checking() const { return checkRequest_ != 0; }
  bool downloading() const { return downloading_; }

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  template <class Fn>
  void Notify(Fn&& fn);
  void OnAnswer(const std::string& body);
  std::map<std::string, Patch> Verify() const;
  bool FitsOnDisk(double bytes) const;
  void DownloadNext();
  void OnDownloaded(std::size_t at, const std::optional<std::string>& error, const std::string& body);
  void Finish();
  void Fail(const std::string& error);
  bool WriteLocalIndex(std::string* reason);
  // Deletes every entry of the download directory, or those the local index does not record; true
  // when anything went.
  bool DeleteFiles(bool all);
  void RereadResources();

  std::optional<MainPakIndex> _mainPakIndexFromServer;
  std::optional<PatchIndex> _patchIndexNew;
  std::optional<PatchIndex> _patchIndexLocal;
  UpdateType _updateType = UpdateType::NoUpdate;

  bool listenerIsComponent_ = false;
  engine::Ref<engine::Component> listenerOwner_;
  HttpManager::RequestId checkRequest_ = 0;
  bool downloading_ = false;
  std::vector<std::pair<std::string, Patch>> queue_;
  std::size_t current_ = 0;
};

}  // namespace ZynPlugin::Update
