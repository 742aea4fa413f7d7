#include "game/services/update/ResManager.h"

#include <fstream>
#include <sstream>
#include <system_error>

#include "engine/archive/ZipArchive.h"
#include "engine/audio/Audio.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/crypto/Md5.h"
#include "engine/platform/AtomicFile.h"
#include "engine/platform/Paths.h"
#include "engine/render/Renderer.h"
#include "engine/runtime/Platform.h"
#include "game/client/ClientEngine.h"
#include "game/client/ResourceLoader.h"
#include "game/services/net/HttpManager.h"
#include "game/services/update/PatchName.h"

namespace ZynPlugin::Update {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPictureFolder = "art/";

// The whole file, or nullopt when it is missing, unreadable or larger than the limit.
std::optional<std::string> ReadWholeFile(const fs::path& file, std::size_t maxBytes, std::string* reason) {
  std::error_code ec;
  const auto size = fs::file_size(file, ec);
  if (ec) {
    if (reason) *reason = "cannot be read (" + ec.message() + ")";
    return std::nullopt;
  }
  if (size > maxBytes) {
    if (reason) *reason = "is larger than " + std::to_string(maxBytes) + " bytes";
    return std::nullopt;
  }
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (!in.is_open() || in.bad()) {
    if (reason) *reason = "cannot be read";
    return std::nullopt;
  }
  return std::move(bytes).str();
}

std::string_view Extension(const std::string& bytes) {
  if (bytes.starts_with("\x89PNG\r\n\x1a\n")) return ".png";
  if (bytes.starts_with("RIFF")) return ".wav";
  if (bytes.starts_with("OggS")) return ".ogg";
  return ".bin";
}

const char* TypeName(AssetType type) {
  switch (type) {
    case AssetType::Text:
      return "text";
    case AssetType::Sprite:
      return "picture";
    case AssetType::Clip:
      return "sound";
  }
  return "asset";
}

}  // namespace

bool Asset::empty() const {
  switch (type) {
    case AssetType::Text:
      return !text.has_value();
    case AssetType::Sprite:
      return sprite == nullptr;
    case AssetType::Clip:
      return clip == nullptr && file.empty();
  }
  return true;
}

ResManager* ResManager::Ins = nullptr;

ResManager& ResManager::Instance(engine::Engine& engine) {
  if (Ins && &Ins->engine() == &engine && !Ins->gameObject().isDestroying()) return *Ins;
  engine::GameObject* object = engine.CreateObject(kObjectName);
  engine.DontDestroyOnLoad(object);
  return *object->AddComponent<ResManager>();
}

void ResManager::Awake() {
  Ins = this;
  sceneListener_ = engine().AddSceneLoadedListener([this](const std::string&) { OnSceneLoaded(); });
  ReadDownloadDir();
  StopUpdates();
}

void ResManager::OnDestroy() {
  if (sceneListener_) engine().RemoveSceneLoadedListener(sceneListener_);
  sceneListener_ = 0;
  if (Ins == this) Ins = nullptr;
}

std::optional<fs::path> ResManager::DownloadDir() const {
  auto* platform = engine().GetSystem<engine::Platform>();
  if (!platform) return std::nullopt;
  std::optional<fs::path> data = platform->paths().DataDir();
  if (!data) return std::nullopt;
  return *data / kDownloadFolder;
}

void ResManager::ReadDownloadDir() {
  downloaded_.clear();
  cached_.clear();
  sceneBundles_.clear();
  waitingAssets_.clear();
  waitingScenes_.clear();
  warned_.clear();
  std::optional<fs::path> dir = DownloadDir();
  if (!dir) return;
  std::error_code ec;
  fs::create_directories(*dir, ec);
  if (ec) {
    engine::Log::Error("[ResManager] Cannot create " + dir->string() + ": " + ec.message());
    return;
  }
  for (const auto& entry : fs::directory_iterator(*dir, ec)) {
    if (entry.is_regular_file(ec)) downloaded_[entry.path().filename().string()] = entry.path();
  }
  // Pictures and sounds written for the last set of files: the next loads write what they need.
  fs::remove_all(dir->parent_path() / kExtractFolder, ec);
}

std::optional<fs::path> ResManager::ReqFile(std::string_view name) const {
  auto it = downloaded_.find(name);
  if (it == downloaded_.end()) return std::nullopt;
  return it->second;
}

void ResManager::WarnOnce(const std::string& name, const std::string& reason) {
  if (!warned_.insert(name).second) return;
  engine::Log::Error("[ResManager] The downloaded file \"" + name + "\" " + reason + "; the built-in resource is used");
}

std::optional<std::string> ResManager::ReadPatchEntry(const std::string& name, const std::string& entry) {
  std::optional<fs::path> file = ReqFile(name);
  if (!file) return std::nullopt;
  ++patchReads_;
  std::string reason;
  std::optional<std::string> bytes = ReadWholeFile(*file, kMaxFileBytes, &reason);
  if (!bytes) {
    WarnOnce(name, reason);
    return std::nullopt;
  }
  std::optional<engine::ZipReader> zip = engine::ZipReader::Open(std::move(*bytes), &reason);
  if (!zip) {
    WarnOnce(name, "is not a resource package (" + reason + ")");
    return std::nullopt;
  }
  std::optional<std::string> content = zip->Read(entry, kMaxFileBytes, &reason);
  if (!content) WarnOnce(name, "has no usable asset \"" + entry + "\" (" + reason + ")");
  return content;
}

std::optional<fs::path> ResManager::Extract(const std::string& bytes) {
  std::optional<fs::path> dir = DownloadDir();
  if (!dir) return std::nullopt;
  fs::path file = dir->parent_path() / kExtractFolder / (engine::crypto::Md5Hex(bytes) + std::string(Extension(bytes)));
  std::error_code ec;
  if (fs::is_regular_file(file, ec)) return file;
  std::string reason;
  if (!engine::WriteFileAtomically(file, bytes, &reason)) {
    engine::Log::Error("[ResManager] Cannot write " + file.string() + ": " + reason);
    return std::nullopt;
  }
  return file;
}

Asset ResManager::Decode(const CacheKey& key, std::string bytes) {
  Asset asset(key.type);
  asset.fromPatch = true;
  const std::string name = PatchNameOfPath(key.path);
  switch (key.type) {
    case AssetType::Text:
      asset.text = std::move(bytes);
      return asset;
    case AssetType::Sprite: {
      auto* renderer = engine().GetSystem<engine::Renderer>();
      std::optional<fs::path> file = Extract(bytes);
      if (!renderer || !file) return asset;
      std::shared_ptr<engine::Sprite> loaded = renderer->LoadSprite(file->string());
      if (!loaded) {
        WarnOnce(name, "holds no picture");
        return asset;
      }
      // A copy named like the sprite it replaces, keeping that sprite's pivot, world size and border.
      auto sprite = std::make_shared<engine::Sprite>(*loaded);
      std::string_view spriteName = key.path;
      if (spriteName.starts_with(kPictureFolder)) spriteName.remove_prefix(kPictureFolder.size());
      sprite->name = std::string(spriteName);
      if (renderer->HasSprite(spriteName)) {
        std::shared_ptr<engine::Sprite> builtIn = renderer->GetSprite(spriteName);
        const float scale = builtIn->w > 0 ? static_cast<float>(sprite->w) / static_cast<float>(builtIn->w) : 1.0f;
        sprite->pivot = builtIn->pivot;
        sprite->pixelsPerUnit = builtIn->pixelsPerUnit * scale;
        for (std::size_t i = 0; i < sprite->border.size(); ++i) sprite->border[i] = builtIn->border[i] * scale;
      }
      asset.sprite = std::move(sprite);
      asset.file = *file;
      return asset;
    }
    case AssetType::Clip: {
      std::optional<fs::path> file = Extract(bytes);
      if (!file) return asset;
      if (auto* audio = engine().GetSystem<engine::Audio>()) {
        asset.clip = audio->LoadClip(file->string());
        if (!asset.clip) {
          WarnOnce(name, "holds no sound");
          return Asset(key.type);
        }
      }
      asset.file = *file;
      return asset;
    }
  }
  return asset;
}

Asset ResManager::LoadPatched(std::string_view path, AssetType type) {
  CacheKey key{std::string(path), type};
  if (auto it = cached_.find(key); it != cached_.end()) return it->second;
  const std::string name = PatchNameOfPath(path);
  if (!IsSafePatchName(name) || !ReqFile(name)) return Asset(type);
  std::optional<std::string> bytes = ReadPatchEntry(name, AssetNameOfPath(path));
  if (!bytes) return Asset(type);
  Asset asset = Decode(key, std::move(*bytes));
  if (!asset.empty()) {
    cached_[key] = asset;
  } else {
    WarnOnce(name, std::string("does not decode as a ") + TypeName(type));
  }
  return asset;
}

Asset ResManager::LoadBuiltIn(std::string_view path, AssetType type) {
  Asset asset(type);
  switch (type) {
    case AssetType::Text:
      asset.text = GameClient::ResourceLoader::LoadBuiltInText(path);
      break;
    case AssetType::Sprite: {
      auto* renderer = engine().GetSystem<engine::Renderer>();
      std::string_view name = path;
      if (name.starts_with(kPictureFolder)) name.remove_prefix(kPictureFolder.size());
      if (renderer && path.starts_with(kPictureFolder) && renderer->HasSprite(name))
        asset.sprite = renderer->GetSprite(name);
      break;
    }
    case AssetType::Clip: {
      auto* audio = engine().GetSystem<engine::Audio>();
      auto* platform = engine().GetSystem<engine::Platform>();
      if (!audio || !platform) break;
      for (const char* extension : {".wav", ".ogg"}) {
        std::optional<fs::path> file = platform->paths().ResourceFile(std::string(path) + extension);
        std::error_code ec;
        if (file && fs::is_regular_file(*file, ec)) {
          asset.clip = audio->LoadClip(file->string());
          asset.file = *file;
          break;
        }
      }
      break;
    }
  }
  return asset;
}

Asset ResManager::Load(std::string_view path, AssetType type) {
  Asset patched = LoadPatched(path, type);
  if (!patched.empty()) return patched;
  return LoadBuiltIn(path, type);
}

void ResManager::Later(std::function<void()> work) {
  later_.push_back(std::move(work));
  ResumeUpdates();
}

void ResManager::LoadAsync(std::string_view path, AssetType type, AssetDone onDone) {
  CacheKey key{std::string(path), type};
  for (Waiting& waiting : waitingAssets_) {
    if (waiting.key == key) {
      waiting.callbacks.push_back(std::move(onDone));
      return;
    }
  }
  waitingAssets_.push_back({std::move(key), {std::move(onDone)}});
  ResumeUpdates();
}

bool ResManager::ReqScene(std::string_view name) {
  if (!sceneBundles_.contains(name) && IsSafePatchName(name) && ReqFile(name)) {
    std::string reason;
    std::optional<std::string> bytes = ReadWholeFile(*ReqFile(name), kMaxFileBytes, &reason);
    std::optional<engine::ZipReader> zip;
    if (bytes) zip = engine::ZipReader::Open(std::move(*bytes), &reason);
    bool holdsScene = false;
    if (zip) {
      for (const std::string& entry : zip->Names()) holdsScene = holdsScene || StreamingPatchName(entry) == name;
      if (holdsScene) sceneBundles_.emplace(std::string(name), std::make_shared<engine::ZipReader>(std::move(*zip)));
    }
    if (!holdsScene) WarnOnce(std::string(name), bytes ? "holds no scene" : reason);
  }
  return engine().HasScene(name);
}

void ResManager::ReqSceneAsync(std::string_view name, SceneDone onDone) {
  for (auto& [waitingName, callbacks] : waitingScenes_) {
    if (waitingName == name) {
      callbacks.push_back(std::move(onDone));
      return;
    }
  }
  waitingScenes_.emplace_back(std::string(name), std::vector<SceneDone>{std::move(onDone)});
  ResumeUpdates();
}

void ResManager::OnSceneLoaded() {
  sceneBundles_.clear();
  dropCachesNextFrame_ = true;
  ResumeUpdates();
}

void ResManager::Update() {
  if (dropCachesNextFrame_) {
    dropCachesNextFrame_ = false;
    cached_.clear();
    sceneBundles_.clear();
  }
  // Callbacks may ask for more: what they add waits for the next frame.
  std::vector<Waiting> assets = std::move(waitingAssets_);
  waitingAssets_.clear();
  auto scenes = std::move(waitingScenes_);
  waitingScenes_.clear();
  std::vector<std::function<void()>> later = std::move(later_);
  later_.clear();
  for (Waiting& waiting : assets) {
    const Asset asset = Load(waiting.key.path, waiting.key.type);
    for (AssetDone& done : waiting.callbacks) {
      if (done) done(asset);
    }
  }
  for (auto& [name, callbacks] : scenes) {
    const bool loadable = ReqScene(name);
    for (SceneDone& done : callbacks) {
      if (done) done(loadable);
    }
  }
  for (auto& work : later) work();
  if (waitingAssets_.empty() && waitingScenes_.empty() && later_.empty() && !dropCachesNextFrame_) StopUpdates();
}

std::string ResManager::StreamingAssetAddress(std::string_view path) const {
  if (path.find("://") != std::string_view::npos) return std::string(path);
  const std::string name = StreamingPatchName(path);
  if (IsSafePatchName(name)) {
    if (std::optional<fs::path> file = ReqFile(name)) return "file://" + file->string();
  }
  auto* platform = engine().GetSystem<engine::Platform>();
  std::optional<fs::path> shipped = platform ? platform->paths().ResourceFile(path) : std::nullopt;
  return shipped ? "file://" + shipped->string() : std::string();
}

std::optional<std::string> ResManager::LoadPatchedStreamingAsset(std::string_view path) {
  if (path.find("://") != std::string_view::npos) return std::nullopt;
  const std::string name = StreamingPatchName(path);
  if (!IsSafePatchName(name)) return std::nullopt;
  std::optional<fs::path> file = ReqFile(name);
  if (!file) return std::nullopt;
  std::string reason;
  std::optional<std::string> text = ReadWholeFile(*file, kMaxFileBytes, &reason);
  if (!text) WarnOnce(name, reason);
  return text;
}

std::optional<std::string> ResManager::LoadStreamingAsset(std::string_view path) {
  const std::string address = StreamingAssetAddress(path);
  if (!address.starts_with("file://")) {
    if (!address.empty())
      engine::Log::Error("[ResManager] A streaming asset is read from local files only: " + std::string(path));
    return std::nullopt;
  }
  if (auto patched = LoadPatchedStreamingAsset(path)) return patched;
  std::error_code ec;
  const fs::path file(address.substr(std::string_view("file://").size()));
  if (!fs::is_regular_file(file, ec)) return std::nullopt;
  return ReadWholeFile(file, kMaxFileBytes, nullptr);
}

void ResManager::LoadStreamingAssetAsync(std::string_view path, TextDone onDone) {
  Later([this, path = std::string(path), onDone = std::move(onDone)] {
    std::optional<std::string> text = LoadStreamingAsset(path);
    if (onDone) onDone(text);
  });
}

std::uint32_t ResManager::UrlHash(std::string_view url) {
  std::uint32_t hash = 2166136261u;
  for (unsigned char c : url) {
    hash ^= c;
    hash *= 16777619u;
  }
  return hash;
}

std::optional<fs::path> ResManager::UrlCacheFile(std::string_view dir, std::string_view url) const {
  auto* platform = engine().GetSystem<engine::Platform>();
  std::optional<fs::path> data = platform ? platform->paths().DataDir() : std::nullopt;
  if (!data) return std::nullopt;
  std::optional<fs::path> folder = engine::JoinInside(*data, dir);
  if (!folder) return std::nullopt;
  return *folder / std::to_string(UrlHash(url));
}

std::string ResManager::AssetAddress(std::string_view dir, std::string_view url) const {
  std::optional<fs::path> file = UrlCacheFile(dir, url);
  std::error_code ec;
  if (file && fs::is_regular_file(*file, ec)) return "file://" + file->string();
  return std::string(url);
}

std::optional<std::string> ResManager::LoadAsset(std::string_view dir, std::string_view url) const {
  std::optional<fs::path> file = UrlCacheFile(dir, url);
  std::error_code ec;
  if (!file || !fs::is_regular_file(*file, ec)) return std::nullopt;
  return ReadWholeFile(*file, kMaxFileBytes, nullptr);
}

void ResManager::LoadAssetAsync(std::string_view dir, std::string_view url, TextDone onDone) {
  if (std::optional<std::string> cached = LoadAsset(dir, url)) {
    Later([cached = std::move(*cached), onDone = std::move(onDone)] {
      if (onDone) onDone(cached);
    });
    return;
  }
  HttpManager::Instance(engine()).SimpleGet(
      std::string(url),
      [onDone = std::move(onDone)](const std::optional<std::string>& error, const engine::HttpTransfer& transfer) {
        if (!onDone) return;
        if (error) {
          onDone(std::nullopt);
        } else {
          onDone(transfer.text());
        }
      },
      {}, this);
}

bool ResManager::SaveAsset(std::string_view dir, std::string_view url, std::string_view data) {
  std::optional<fs::path> file = UrlCacheFile(dir, url);
  if (!file) return false;
  std::error_code ec;
  if (fs::exists(*file, ec)) return true;
  return engine::WriteFileAtomically(*file, data);
}

bool ResManager::RemoveAsset(std::string_view dir, std::string_view url) {
  std::optional<fs::path> file = UrlCacheFile(dir, url);
  std::error_code ec;
  return file && fs::remove(*file, ec);
}

// UResources --------------------------------------------------------------------------------------

namespace {

ResManager* Manager() {
  engine::Engine* engine = GameClient::ClientEngine::Get();
  return engine ? &ResManager::Instance(*engine) : nullptr;
}

}  // namespace

Asset UResources::Load(std::string_view path, AssetType type) {
  ResManager* manager = Manager();
  return manager ? manager->Load(path, type) : Asset(type);
}

std::optional<std::string> UResources::LoadText(std::string_view path) { return Load(path, AssetType::Text).text; }

std::shared_ptr<engine::Sprite> UResources::LoadSprite(std::string_view path) {
  return Load(path, AssetType::Sprite).sprite;
}

std::shared_ptr<engine::AudioClip> UResources::LoadClip(std::string_view path) {
  return Load(path, AssetType::Clip).clip;
}

void UResources::LoadAsync(std::string_view path, ResManager::AssetDone onDone) {
  LoadAsync(path, AssetType::Text, std::move(onDone));
}

void UResources::LoadAsync(std::string_view path, AssetType type, ResManager::AssetDone onDone) {
  if (ResManager* manager = Manager()) manager->LoadAsync(path, type, std::move(onDone));
}

bool UResources::ReqScene(std::string_view name) {
  ResManager* manager = Manager();
  return manager && manager->ReqScene(name);
}

void UResources::ReqSceneAsync(std::string_view name, ResManager::SceneDone onDone) {
  if (ResManager* manager = Manager()) manager->ReqSceneAsync(name, std::move(onDone));
}

std::optional<fs::path> UResources::ReqFile(std::string_view name) {
  ResManager* manager = Manager();
  return manager ? manager->ReqFile(name) : std::nullopt;
}

std::optional<std::string> UResources::LoadStreamingAsset(std::string_view path) {
  ResManager* manager = Manager();
  return manager ? manager->LoadStreamingAsset(path) : std::nullopt;
}

void UResources::LoadStreamingAssetAsync(std::string_view path, ResManager::TextDone onDone) {
  if (ResManager* manager = Manager()) manager->LoadStreamingAssetAsync(path, std::move(onDone));
}

std::optional<std::string> UResources::LoadAsset(std::string_view dir, std::string_view url) {
  ResManager* manager = Manager();
  return manager ? manager->LoadAsset(dir, url) : std::nullopt;
}

void UResources::LoadAssetAsync(std::string_view dir, std::string_view url, ResManager::TextDone onDone) {
  if (ResManager* manager = Manager()) manager->LoadAssetAsync(dir, url, std::move(onDone));
}

bool UResources::SaveAsset(std::string_view dir, std::string_view url, std::string_view data) {
  ResManager* manager = Manager();
  return manager && manager->SaveAsset(dir, url, data);
}

bool UResources::RemoveAsset(std::string_view dir, std::string_view url) {
  ResManager* manager = Manager();
  return manager && manager->RemoveAsset(dir, url);
}

}  // namespace ZynPlugin::Update
