/*
 * Brings the game's patch directory to the level an update service names, and repairs it when
 * files on disk disagree with their digests. CheckUpdate rebuilds the local index from disk
 * through Init and posts the app version and patch level; OnAnswer turns the reply into listener
 * calls. Nothing is downloaded until GotoPatchUpdate is called, which queues patches that
 * DownloadNext and OnDownloaded then work through one at a time. Finish stores the new level, has
 * the resource loader read the directory again and starts another check, while a failure ends the
 * run in Fail. These steps share the local index and the queue, so a check is refused while a
 * download runs.
 */
#include "game/services/update/UpdateManager.h"

#include <exception>
#include <fstream>
#include <sstream>
#include <system_error>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/crypto/Md5.h"
#include "engine/net/Http.h"
#include "engine/platform/AtomicFile.h"
#include "engine/runtime/Platform.h"
#include "game/client/CipherUtil.h"
#include "game/client/Client.h"
#include "game/services/native/NativeModule.h"
#include "game/services/update/PatchName.h"
#include "game/services/update/ResManager.h"

namespace ZynPlugin::Update {

namespace fs = std::filesystem;
using Data::Json::JObject;
using Data::Json::JObjectPtr;
using Data::Json::JToken;
using Data::Json::JTokenPtr;

namespace {

constexpr const char* kTag = "[UpdateManager] ";

// Unreserved characters and "!" stay (patch names read "UI_!_Menu_!_MainBoard"); every other byte is
// %XX, so a name is always one path segment or one query value.
std::string PathEscape(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Reading the bytes as unsigned keeps c >> 4 within 0 to 15; a signed byte from 0x80 up would
  // give a negative index into kHex.
  for (unsigned char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~' || c == '!') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      // High half first, then low half: "/" is 0x2F, so it becomes "%2F", and a space (0x20)
      // becomes "%20".
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// The search resumes behind the inserted text, so a replacement that itself contains the searched
// text is not replaced again. The searched text must not be empty, since an empty one matches
// everywhere and the loop would not end.
void ReplaceAll(std::string& text, std::string_view what, std::string_view with) {
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
    text.replace(at, what.size(), with);
  }
}

}  // namespace

UpdateManager* UpdateManager::Ins = nullptr;

UpdateManager& UpdateManager::Instance(engine::Engine& engine) {
  // An instance that belongs to another engine or is already being destroyed is not reused; a new
  // object is made instead, kept across scene changes.
  if (Ins && &Ins->engine() == &engine && !Ins->gameObject().isDestroying()) return *Ins;
  engine::GameObject* object = engine.CreateObject(kObjectName);
  engine.DontDestroyOnLoad(object);
  return *object->AddComponent<UpdateManager>();
}

// Gives -1 while no manager exists, and does not create one just to answer.
int UpdateManager::CurrentPatchVersionCode() { return Ins ? Ins->PatchVersionCode() : -1; }

void UpdateManager::Awake() { Ins = this; }

void UpdateManager::OnDestroy() {
  // Cleared only when it still points here: a newer instance may have taken the pointer over
  // before the old one is destroyed.
  if (Ins == this) Ins = nullptr;
}

// Uses the loader's own folder name, so what is installed here is what ResManager reads. The
// directory is not created here; FitsOnDisk does that before a download.
std::optional<fs::path> UpdateManager::DownloadDir() const {
  auto* platform = engine().GetSystem<engine::Platform>();
  std::optional<fs::path> data = platform ? platform->paths().DataDir() : std::nullopt;
  if (!data) return std::nullopt;
  return *data / ResManager::kDownloadFolder;
}

template <class Fn>
void UpdateManager::Notify(Fn&& fn) {
  // A listener that is a component is called only as long as listenerOwner_ still holds it. Any
  // other listener is a plain pointer that nothing watches, so it must outlive the checks and
  // downloads that report to it.
  if (!Listener || (listenerIsComponent_ && !listenerOwner_)) return;
  fn(*Listener);
}

// Boot ---------------------------------------------------------------------------------------------

bool UpdateManager::DeleteFiles(bool all) {
  // With `all` set everything goes, the index included. Otherwise the index and the files of
  // recorded patches not marked for deletion stay, and whatever the index does not name is
  // removed. The result is true when anything in the directory changed, a finished rename
  // included, which tells Init that the loader's file list is out of date.
  std::optional<fs::path> dir = DownloadDir();
  if (!dir) return false;
  bool deleted = false;
  std::error_code ec;
  // Removal waits until the walk is over, because it is unspecified whether a directory iterator
  // notices entries removed meanwhile. The rename inside the loop does no harm: if the target name
  // comes up later, it is recorded and therefore kept.
  std::vector<fs::path> doomed;
  for (const auto& entry : fs::directory_iterator(*dir, ec)) {
    const std::string name = entry.path().filename().string();
    if (!all && name == kIndexFile) continue;
    const Patch* recorded = _patchIndexLocal ? _patchIndexLocal->Find(name) : nullptr;
    if (!all && recorded && !recorded->NeedDelete()) continue;
    // A staged download whose record was written: the crash came before its rename, which ends now.
    if (!all && name.starts_with(kStagedPrefix)) {
      const std::string target = name.substr(std::string_view(kStagedPrefix).size());
      const Patch* staged = _patchIndexLocal ? _patchIndexLocal->Find(target) : nullptr;
      std::optional<std::string> md5 = staged ? engine::crypto::Md5HexOfFile(entry.path()) : std::nullopt;
      // The digest tells whether the record belongs to this staged file. If the crash came before
      // the index was written, the record still describes the old patch, the digests differ, and
      // the staged file is deleted while the old file stays in use.
      if (staged && !staged->NeedDelete() && md5 && engine::crypto::SameMd5Hex(*md5, staged->MD5)) {
        std::error_code renameError;
        fs::rename(entry.path(), *dir / target, renameError);
        if (!renameError) {
          deleted = true;
          continue;
        }
      }
    }
    doomed.push_back(entry.path());
  }
  for (const fs::path& path : doomed) {
    std::error_code removeError;
    if (fs::remove_all(path, removeError) > 0) deleted = true;
    if (removeError)
      engine::Log::Error(kTag + std::string("Cannot delete ") + path.string() + ": " + removeError.message());
  }
  return deleted;
}

void UpdateManager::RereadResources() {
  // No loader is created for this: one that does not exist yet reads the directory when it is
  // made.
  if (ResManager::Ins && &ResManager::Ins->engine() == &engine() && !ResManager::Ins->gameObject().isDestroying()) {
    ResManager::Ins->ReadDownloadDir();
  }
}

void UpdateManager::Init(int versionCode) {
  VersionCode = versionCode;
  // Starts from an empty index, so every path that fails to read a stored one, or rejects it,
  // leaves nothing recorded.
  _patchIndexLocal = PatchIndex();
  std::optional<fs::path> dir = DownloadDir();
  if (!dir) return;
  std::error_code ec;
  const fs::path indexFile = *dir / kIndexFile;
  bool wipe = false;
  if (fs::is_regular_file(indexFile, ec)) {
    try {
      std::ifstream in(indexFile, std::ios::binary);
      std::ostringstream text;
      text << in.rdbuf();
      const std::string plain = GameClient::DESUtil::DefaultDecrypt(text.str());
      JObjectPtr obj = JObject::Parse(plain);
      // Thrown so that a text that deciphers but is no object takes the same way out as a failed
      // decryption: the catch below, and a full wipe.
      if (!obj) throw std::runtime_error("not a JSON object");
      PatchIndex stored = PatchIndex::FromJson(versionCode, obj);
      // Patches count only for the app version they were installed under. With an index stored by
      // version 12 and an app at version 13, the stored index is dropped and the directory is
      // wiped.
      if (stored.Version == versionCode) {
        _patchIndexLocal = std::move(stored);
      } else {
        engine::Log::Info(kTag + std::string("The patches of app version ") + std::to_string(stored.Version) +
                          " are removed (this is " + std::to_string(versionCode) + ")");
        wipe = true;
      }
    } catch (const std::exception& e) {
      engine::Log::Error(kTag + std::string("The patch index cannot be read (") + e.what() +
                         "); every patch is removed and will be downloaded again");
      wipe = true;
    }
  }
  // Without an index nothing in the directory is installed: what is there is left over.
  if (DeleteFiles(wipe || !fs::exists(indexFile, ec))) RereadResources();
}

// Check --------------------------------------------------------------------------------------------

JObjectPtr UpdateManager::RequestObject() const {
  // The patch level sent here is the one Finish last stored, so the service judges by what was
  // completed. The caller's custom fields are added beside the two fixed ones.
  JObjectPtr request = JObject::New();
  request->Add("version", VersionCode);
  request->Add("patchVersion", _patchIndexLocal ? _patchIndexLocal->PatchVersion : 0);
  if (CustomData) {
    for (const auto& [name, value] : *CustomData) request->Add(name, value);
  }
  return request;
}

void UpdateManager::CheckUpdate(std::string url, JObjectPtr customData, IUpdateListener* listener) {
  // The address, custom data and listener are replaced before the busy test in CheckUpdate(). A
  // call made during a running check or download therefore starts nothing new, but its listener
  // receives the remaining events of the running one.
  CheckUpdateUrl = std::move(url);
  CustomData = customData ? std::move(customData) : JObject::New();
  Listener = listener;
  // The cast finds out whether the listener is also a component, whose lifetime Notify can then
  // test. A null listener gives null here and is skipped by Notify.
  auto* component = dynamic_cast<engine::Component*>(listener);
  listenerIsComponent_ = component != nullptr;
  listenerOwner_ = component;
  CheckUpdate();
}

void UpdateManager::CheckUpdate() {
  // This test has to come before Init, which replaces the local index and deletes or renames files
  // in the directory that a running download is writing to.
  if (checking() || downloading_) {
    engine::Log::Warning(kTag + std::string("An update check or download is running; this check is skipped"));
    return;
  }
  Init(VersionCode);
  HttpManager::RequestDef def;
  def.timeOut = 0;
  def.owner = this;
  def.onDone = [this](const std::optional<std::string>& error, const engine::HttpTransfer& transfer) {
    // Reset before the result is handled, so a listener reacting to it does not meet the number of
    // a request that is already over.
    checkRequest_ = 0;
    if (error) {
      Notify([&](IUpdateListener& l) { l.OnError(*error); });
      return;
    }
    OnAnswer(transfer.text());
  };
  checkRequest_ =
      HttpManager::Instance(engine()).Post(CheckUpdateUrl, {{"P", RequestObject()->ToString()}}, std::move(def));
}

void UpdateManager::OnAnswer(const std::string& body) {
  JTokenPtr parsed = JToken::OptParse(body);
  JObjectPtr answer = parsed ? parsed->GetObject() : nullptr;
  if (!answer) {
    Notify([](IUpdateListener& l) { l.OnError("The update service's answer is not a JSON object"); });
    return;
  }
  // An error text in "E" wins even when the answer also carries a "P" object.
  if (std::optional<std::string> serviceError = (*answer)["E"]->GetString()) {
    Notify([&](IUpdateListener& l) { l.OnError(*serviceError); });
    return;
  }
  JObjectPtr payload = (*answer)["P"]->GetObject();
  if (!payload) {
    Notify([](IUpdateListener& l) { l.OnError("The update service's answer has no \"P\" object"); });
    return;
  }
  const int type = (*payload)["Type"]->OptInt(0);
  switch (type) {
    case static_cast<int>(UpdateType::Patch): {
      _updateType = UpdateType::Patch;
      _patchIndexNew = PatchIndex::FromJson(VersionCode, payload);
      const PatchIndex& index = *_patchIndexNew;
      Notify([&](IUpdateListener& l) { l.OnFindPatchUpdate(index.PatchInfo, index.TotalPatchSize()); });
      return;
    }
    case static_cast<int>(UpdateType::MainPak): {
      _updateType = UpdateType::MainPak;
      _mainPakIndexFromServer = MainPakIndex::FromJson(VersionCode, payload);
      const std::string info = _mainPakIndexFromServer->Info;
      Notify([&](IUpdateListener& l) { l.OnFindMainUpdate(info); });
      return;
    }
    case static_cast<int>(UpdateType::NoUpdate): {
      _updateType = UpdateType::NoUpdate;
      // The service has nothing newer, but its answer still lists the files of this level, which
      // gives Verify digests to compare the disk against.
      _patchIndexNew = PatchIndex::FromJson(VersionCode, payload);
      Notify([](IUpdateListener& l) { l.OnVerifyStart(); });
      std::map<std::string, Patch> failures = Verify();
      if (failures.empty()) {
        Notify([](IUpdateListener& l) { l.OnVerifySuccess(); });
        Notify([](IUpdateListener& l) { l.OnPassUpdate(); });
        return;
      }
      for (const auto& [name, patch] : failures) engine::Log::Warning(kTag + std::string("Repairing ") + name);
      // The index is narrowed to the failed patches and keeps its base address and patch level.
      // GotoPatchUpdate can then run it like an ordinary update: if 1 of 5 files has a wrong
      // digest, one patch is offered, with the size of that one alone.
      _patchIndexNew->SetPatches(std::move(failures));
      const std::string info = _patchIndexNew->PatchInfo;
      const float size = _patchIndexNew->TotalPatchSize();
      Notify([&](IUpdateListener& l) { l.OnFindPatchUpdate(info, size); });
      Notify([](IUpdateListener& l) { l.OnVerifyFail(); });
      return;
    }
    default:
      engine::Log::Warning(kTag + std::string("An answer of unknown type ") + std::to_string(type) + " is ignored");
  }
}

// Returns the patches whose state on disk is wrong, by name. Every existing file that should be
// there is read in full for its digest, so the cost grows with the installed size. Without a data
// directory or local index the result is empty, which OnAnswer treats as success.
std::map<std::string, Patch> UpdateManager::Verify() const {
  std::map<std::string, Patch> failures;
  std::optional<fs::path> dir = DownloadDir();
  if (!dir || !_patchIndexLocal) return failures;
  auto check = [&](const std::string& name, const Patch& patch) {
    std::error_code ec;
    const fs::path file = *dir / name;
    const bool exists = fs::exists(file, ec);
    bool failed = false;
    if (patch.NeedDelete()) {
      // For a deletion marker the test is reversed: the patch is in order when its file is gone.
      failed = exists;
    } else if (!exists) {
      failed = true;
    } else {
      std::optional<std::string> md5 = engine::crypto::Md5HexOfFile(file);
      // A file whose digest cannot be computed counts as failed, just like one with a different
      // digest.
      failed = !md5 || !engine::crypto::SameMd5Hex(*md5, patch.MD5);
    }
    if (failed) failures[name] = patch;
  };
  // The service's index says what the files of this patch level are; a recorded patch it no longer
  // names is still checked against the record.
  if (_patchIndexNew) {
    for (const auto& [name, patch] : _patchIndexNew->Patches()) check(name, patch);
  }
  for (const auto& [name, patch] : _patchIndexLocal->Patches()) {
    if (!_patchIndexNew || !_patchIndexNew->Find(name)) check(name, patch);
  }
  return failures;
}

void UpdateManager::GoToMainUpdate() {
  if (!_mainPakIndexFromServer) return;
  GameClient::Client* client = GameClient::Client::Ins;
  if (client && client->Native) {
    client->Native->OpenNativeView(_mainPakIndexFromServer->URL);
  } else {
    engine::Log::Error(kTag + std::string("No native bridge to open the new package's page"));
  }
}

// Download -----------------------------------------------------------------------------------------

std::string UpdateManager::PatchUrl(std::string_view urlTemplate, std::string_view name, int version) {
  // Fills the template's "{1}" with the version and "{0}" with the escaped name: "p/{1}/{0}" with
  // the name "UI_!_A b" and version 7 gives "p/7/UI_!_A%20b".
  std::string url(urlTemplate);
  // The version first: an escaped name never holds "{1}".
  ReplaceAll(url, "{1}", std::to_string(version));
  ReplaceAll(url, "{0}", PathEscape(name));
  return url;
}

bool UpdateManager::FitsOnDisk(double bytes) const {
  std::optional<fs::path> dir = DownloadDir();
  if (!dir) return false;
  std::error_code ec;
  // The directory must exist before its free space can be asked for; on a first update nothing has
  // created it yet.
  fs::create_directories(*dir, ec);
  const fs::space_info space = fs::space(*dir, ec);
  if (ec) return true;  // nothing known: the write itself will tell
  // The reserve is demanded on top of the download, so even a queue of pure deletions, with 0
  // bytes to fetch, is refused when less than kDiskReserveBytes is free.
  return static_cast<double>(space.available) >= bytes + static_cast<double>(kDiskReserveBytes);
}

void UpdateManager::GotoPatchUpdate() {
  if (!_patchIndexNew || !_patchIndexLocal || downloading_) return;
  queue_.clear();
  double bytes = 0;
  for (const auto& [name, patch] : _patchIndexNew->Patches()) {
    // After a NoUpdate answer the index holds nothing but failed patches, and these are taken
    // without comparing versions: a damaged file usually has the same version in both indexes and
    // would otherwise be skipped.
    bool take = _updateType == UpdateType::NoUpdate;
    if (!take) {
      const Patch* local = _patchIndexLocal->Find(name);
      // In a normal update a patch is taken when it is not recorded, when it is a deletion, or
      // when it is newer: version 3 recorded against 4 offered is queued, 4 against 4 is not.
      take = !local || patch.NeedDelete() || local->Version < patch.Version;
    }
    if (!take) continue;
    queue_.emplace_back(name, patch);
    if (!patch.NeedDelete()) bytes += patch.Size;
  }
  // Set before the disk test, whose failure goes through Fail and clears it again.
  downloading_ = true;
  current_ = 0;
  if (!FitsOnDisk(bytes)) {
    Fail("Not enough free disk space for the update (" + std::to_string(static_cast<long long>(bytes)) + " bytes)");
    return;
  }
  DownloadNext();
}

// Advances the queue to the next patch that needs a transfer. Deletions on the way are carried out
// at once in the loop; the first patch to fetch leaves the loop, and its transfer is started
// below. OnDownloaded calls this again after each installed file, so one transfer runs at a time.
void UpdateManager::DownloadNext() {
  std::optional<fs::path> dir = DownloadDir();
  if (!dir) {
    Fail("No data directory");
    return;
  }
  const int total = static_cast<int>(queue_.size());
  while (current_ < queue_.size()) {
    const auto& [name, patch] = queue_[current_];
    const int number = static_cast<int>(current_) + 1;
    // Tested before the deletion check, so it covers fetched patches too: the name is about to be
    // joined to the download directory, here or in OnDownloaded.
    if (!IsSafePatchName(name)) {
      Fail("Refused the patch name \"" + name + "\"");
      return;
    }
    if (!patch.NeedDelete()) break;
    // Recorded first: a crash before the file goes leaves a marker whose file the next boot deletes.
    _patchIndexLocal->SetPatch(name, patch);
    std::string reason;
    if (!WriteLocalIndex(&reason)) {
      Fail(reason);
      return;
    }
    std::error_code ec;
    // A file that is already absent is not an error for remove, so repeating a deletion that was
    // cut short succeeds.
    fs::remove(*dir / name, ec);
    if (ec) {
      Fail("Cannot delete " + name + ": " + ec.message());
      return;
    }
    Notify([&](IUpdateListener& l) { l.OnPatchDownloadProgress(name, 1.0f, number, total); });
    ++current_;
  }
  if (current_ >= queue_.size()) {
    Finish();
    return;
  }
  auto* http = engine().GetSystem<engine::Http>();
  if (!http) {
    Fail("No transfer service");
    return;
  }
  const auto& [name, patch] = queue_[current_];
  // The callbacks carry this position and compare it with current_, which is how a late report
  // from an earlier transfer is recognised and dropped.
  const std::size_t at = current_;
  const int number = static_cast<int>(at) + 1;
  engine::HttpRequestDef request;
  request.method = engine::HttpMethod::Get;
  request.url = PatchUrl(_patchIndexNew->PatchBaseURL, name, patch.Version);
  request.maxBodyBytes = kMaxPatchBytes;
  HttpManager::RequestDef def;
  def.timeOut = 0;
  def.owner = this;
  def.onDone = [this, at](const std::optional<std::string>& error, const engine::HttpTransfer& transfer) {
    OnDownloaded(at, error, transfer.text());
  };
  // The name is copied into the callback, because Fail and Finish clear queue_ and a reference
  // into it would dangle.
  def.onProgress = [this, at, number, total, name = name](float progress) {
    // A finished patch reports its last progress after it completed; the next one is current by then.
    if (!downloading_ || at != current_) return;
    Notify([&](IUpdateListener& l) { l.OnPatchDownloadProgress(name, progress, number, total); });
  };
  engine::Log::Info(kTag + std::string("Downloading ") + name + " (" + std::to_string(number) + "/" +
                    std::to_string(total) + ")");
  HttpManager::Instance(engine()).AddRequest(http->Start(std::move(request)), std::move(def));
}

void UpdateManager::OnDownloaded(std::size_t at, const std::optional<std::string>& error, const std::string& body) {
  // Drops an answer that arrives after the run has failed, or that belongs to a patch no longer
  // current.
  if (!downloading_ || at != current_ || at >= queue_.size()) return;
  const auto [name, patch] = queue_[at];
  if (error) {
    Fail(name + ": " + *error);
    return;
  }
  // The digest is compared before anything touches the disk, so a truncated or wrong body leaves
  // the installed file and its record as they were.
  if (!engine::crypto::SameMd5Hex(engine::crypto::Md5Hex(body), patch.MD5)) {
    Fail(name + ": the downloaded file does not match its MD5");
    return;
  }
  std::optional<fs::path> dir = DownloadDir();
  // Space is measured again for this body, since it may have shrunk since GotoPatchUpdate, and the
  // staged copy lies beside the old file until the rename.
  if (!dir || !FitsOnDisk(static_cast<double>(body.size()))) {
    Fail(name + ": not enough free disk space");
    return;
  }
  // Staged, recorded, then renamed over the old file: whenever a crash comes, the next boot finds either
  // the old file with its old record, or the staged file with its new record and finishes the rename.
  std::string reason;
  const fs::path staged = *dir / (kStagedPrefix + name);
  if (!engine::WriteFileAtomically(staged, body, &reason)) {
    Fail(name + ": " + reason);
    return;
  }
  _patchIndexLocal->SetPatch(name, patch);
  if (!WriteLocalIndex(&reason)) {
    std::error_code ec;
    fs::remove(staged, ec);
    Fail(reason);
    return;
  }
  std::error_code ec;
  // Both names are in the same directory, so the rename replaces the old file in place without
  // copying data.
  fs::rename(staged, *dir / name, ec);
  if (ec) {
    Fail(name + ": renaming failed (" + ec.message() + ")");
    return;
  }
  const int number = static_cast<int>(at) + 1;
  const int total = static_cast<int>(queue_.size());
  Notify([&](IUpdateListener& l) { l.OnPatchDownloadProgress(name, 1.0f, number, total); });
  ++current_;
  DownloadNext();
}

void UpdateManager::Finish() {
  _patchIndexLocal->Version = VersionCode;
  // The patch level moves only here, after the last queued patch. A run that stops halfway keeps
  // reporting the old level at the next check.
  _patchIndexLocal->PatchVersion = _patchIndexNew->PatchVersion;
  std::string reason;
  if (!WriteLocalIndex(&reason)) {
    Fail(reason);
    return;
  }
  // Must be cleared before the CheckUpdate below, which would otherwise skip itself as busy.
  downloading_ = false;
  queue_.clear();
  RereadResources();
  engine::Log::Info(kTag + std::string("Patch level ") + std::to_string(_patchIndexLocal->PatchVersion) + " installed");
  Notify([](IUpdateListener& l) { l.OnPatchDownloadFinish(); });
  // Asks again with the new level. When the service now answers NoUpdate, the installed files are
  // verified, and OnPassUpdate follows if they are in order.
  CheckUpdate();
}

void UpdateManager::Fail(const std::string& error) {
  // The run is ended before the listener is told, so it can call GotoPatchUpdate from inside
  // OnPatchDownloadFail. Patches already installed are not rolled back. The queue is emptied
  // before `error` is used, so callers must not pass a reference to a string stored in it.
  downloading_ = false;
  queue_.clear();
  engine::Log::Error(kTag + std::string("Patch download failed: ") + error);
  Notify([&](IUpdateListener& l) { l.OnPatchDownloadFail(error); });
}

// Stores the index enciphered, in the form Init deciphers. `reason` must not be null and is
// written only when the result is false.
bool UpdateManager::WriteLocalIndex(std::string* reason) {
  std::optional<fs::path> dir = DownloadDir();
  if (!dir) {
    *reason = "No data directory";
    return false;
  }
  std::string text;
  try {
    text = GameClient::DESUtil::DefaultEncrypt(_patchIndexLocal->ToJson()->ToString());
  } catch (const std::exception& e) {
    *reason = std::string("The patch index cannot be enciphered: ") + e.what();
    return false;
  }
  std::string why;
  // The atomic write matters because a half-written index would be unreadable at the next Init,
  // which then removes every patch.
  if (!engine::WriteFileAtomically(*dir / kIndexFile, text, &why)) {
    *reason = "The patch index cannot be written: " + why;
    return false;
  }
  return true;
}

}  // namespace ZynPlugin::Update
