#pragma once
// The resource loader that prefers downloaded patch files: every resource the game loads by path goes
// through it (screens and text tables through the localized loader, sounds by path, the map's level
// pictures and the title's logo, the build configuration "Config.json").
//
//   UResources::LoadText("en/UIPrefabText");            // text tables, screen templates
//   UResources::LoadSprite("art/map_lv1");              // pictures ("art/" + the sprite's name)
//   UResources::LoadClip("Audio/Audio_BtnClick");       // sounds
//   UResources::LoadStreamingAsset("Config.json");      // raw shipped files
//
// One instance, a component on the hidden persistent object "ResManager(AUTO)", made on first use.
// When it is made, and whenever the directory is re-read (ReadDownloadDir), its maps are emptied and
// every file of the download directory (<data dir>/Update/) is entered in DownloadedFiles under its
// name; a missing directory is created.
//
// Loading a path (Load): a cached asset at once; else the downloaded file named like the path with
// "_!_" for "/" (PatchName.h), a zip archive whose entry named like the last part of the path is the
// asset, which is cached when not empty; else the built-in resource (not cached). A patch file that is
// not a readable archive, lacks its entry, or holds something that does not decode is logged once and
// the built-in resource is used: a damaged download never takes a resource away. Pictures and sounds
// of a patch are written once to <data dir>/UpdateCache/ under the digest of their bytes (the renderer
// and the mixer load from files), so equal content is one file and a new picture is never mistaken for
// an older one.
//
// LoadAsync answers on a later frame; requests for a path that is already loading join it and all of
// them receive the one result, in request order. Caches follow the scenes: when a scene has loaded the
// cached scene bundles are released, and one frame later both caches are emptied.
//
// Scenes of this engine are built by code, and downloaded code is never run: ReqScene keeps a scene
// patch (an archive holding the scene's file) and answers whether the engine can load the scene.
//
// The URL file cache (LoadAsset, SaveAsset, RemoveAsset; used for downloaded pictures) keeps one file
// per URL in a folder of the data directory, named by the decimal FNV-1a hash of the URL text.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Component.h"

namespace engine {
class AudioClip;
class Engine;
class ZipReader;
struct Sprite;
}  // namespace engine

namespace ZynPlugin::Update {

enum class AssetType { Text, Sprite, Clip };

struct Asset {
  explicit Asset(AssetType kind = AssetType::Text) : type(kind) {}

  AssetType type;
  std::optional<std::string> text;
  std::shared_ptr<engine::Sprite> sprite;
  std::shared_ptr<engine::AudioClip> clip;
  // A picture or sound from a patch: the file it was written to.
  std::filesystem::path file;
  bool fromPatch = false;

  bool empty() const;
};

class ResManager final : public engine::Component {
 public:
  using AssetDone = std::function<void(const Asset& asset)>;
  using TextDone = std::function<void(const std::optional<std::string>& text)>;
  using SceneDone = std::function<void(bool loadable)>;

  static constexpr const char* kObjectName = "ResManager(AUTO)";
  static constexpr const char* kDownloadFolder = "Update";
  static constexpr const char* kExtractFolder = "UpdateCache";
  // Largest patch file, and largest asset inside one, that is read.
  static constexpr std::size_t kMaxFileBytes = std::size_t{64} << 20;

  // The live instance, or nullptr. Valid for the current call only.
  static ResManager* Ins;
  // Ins when it belongs to this engine and is not being destroyed; otherwise makes the object.
  static ResManager& Instance(engine::Engine& engine);

  // <data dir>/Update, or nullopt (logged) when the engine has no data directory.
  std::optional<std::filesystem::path> DownloadDir() const;
  // Empties every map and enters the files of the download directory again.
  void ReadDownloadDir();
  const std::map<std::string, std::filesystem::path, std::less<>>& DownloadedFiles() const { return downloaded_; }
  // The downloaded file of that name, or nullopt.
  std::optional<std::filesystem::path> ReqFile(std::string_view name) const;

  Asset Load(std::string_view path, AssetType type);
  // Only the cached or downloaded asset: empty when no patch replaces the path.
  Asset LoadPatched(std::string_view path, AssetType type);
  void LoadAsync(std::string_view path, AssetType type, AssetDone onDone);
  // Patch files opened so far (each synchronous or joined asynchronous load that reads one counts).
  int patchReads() const { return patchReads_; }
  std::size_t cachedCount() const { return cached_.size(); }

  bool ReqScene(std::string_view name);
  void ReqSceneAsync(std::string_view name, SceneDone onDone);
  std::size_t cachedSceneCount() const { return sceneBundles_.size(); }

  // Where a streaming asset is read from: "file://" + the downloaded file named like the asset's file
  // name without its extension, else "file://" + the shipped file; an address holding "://" as it is.
  std::string StreamingAssetAddress(std::string_view path) const;
  // The downloaded replacement only; nullopt when there is none.
  std::optional<std::string> LoadPatchedStreamingAsset(std::string_view path);
  // The downloaded replacement, else the shipped file; nullopt when neither exists (or the address is
  // not a local file: this never waits on the network).
  std::optional<std::string> LoadStreamingAsset(std::string_view path);
  void LoadStreamingAssetAsync(std::string_view path, TextDone onDone);

  // The URL file cache. `dir` is a folder inside the data directory ("LumoAds"); a name that would
  // leave it is refused (logged).
  static std::uint32_t UrlHash(std::string_view url);
  std::optional<std::filesystem::path> UrlCacheFile(std::string_view dir, std::string_view url) const;
  // "file://" + the cache file when it exists, otherwise the URL itself.
  std::string AssetAddress(std::string_view dir, std::string_view url) const;
  // The cache file's bytes; nullopt when the URL is not cached.
  std::optional<std::string> LoadAsset(std::string_view dir, std::string_view url) const;
  // The cache file's bytes on the next frame, else the URL fetched (20 s time-out); nullopt on failure.
  void LoadAssetAsync(std::string_view dir, std::string_view url, TextDone onDone);
  // Writes the bytes as the URL's cache file unless it exists already; false only when writing failed.
  bool SaveAsset(std::string_view dir, std::string_view url, std::string_view data);
  // Deletes the URL's cache file; false when there was none.
  bool RemoveAsset(std::string_view dir, std::string_view url);

 protected:
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  struct CacheKey {
    std::string path;
    AssetType type;
    auto operator<=>(const CacheKey&) const = default;
  };
  struct Waiting {
    CacheKey key;
    std::vector<AssetDone> callbacks;
  };

  std::optional<std::string> ReadPatchEntry(const std::string& name, const std::string& entry);
  Asset Decode(const CacheKey& key, std::string bytes);
  Asset LoadBuiltIn(std::string_view path, AssetType type);
  std::optional<std::filesystem::path> Extract(const std::string& bytes);
  void WarnOnce(const std::string& name, const std::string& reason);
  void Later(std::function<void()> work);
  void OnSceneLoaded();

  std::map<std::string, std::filesystem::path, std::less<>> downloaded_;
  std::map<CacheKey, Asset> cached_;
  std::map<std::string, std::shared_ptr<engine::ZipReader>, std::less<>> sceneBundles_;
  std::vector<Waiting> waitingAssets_;
  std::vector<std::pair<std::string, std::vector<SceneDone>>> waitingScenes_;
  std::vector<std::function<void()>> later_;
  std::set<std::string> warned_;
  int patchReads_ = 0;
  int sceneListener_ = 0;
  bool dropCachesNextFrame_ = false;
};

// The static face of the loader (the game's code calls these): every call goes to the ResManager of
// the client's bound engine (GameClient::ClientEngine); without one, everything reads as missing.
class UResources {
 public:
  static Asset Load(std::string_view path, AssetType type = AssetType::Text);
  static std::optional<std::string> LoadText(std::string_view path);
  static std::shared_ptr<engine::Sprite> LoadSprite(std::string_view path);
  static std::shared_ptr<engine::AudioClip> LoadClip(std::string_view path);
  static void LoadAsync(std::string_view path, ResManager::AssetDone onDone);
  static void LoadAsync(std::string_view path, AssetType type, ResManager::AssetDone onDone);
  static bool ReqScene(std::string_view name);
  static void ReqSceneAsync(std::string_view name, ResManager::SceneDone onDone);
  static std::optional<std::filesystem::path> ReqFile(std::string_view name);
  static std::optional<std::string> LoadStreamingAsset(std::string_view path);
  static void LoadStreamingAssetAsync(std::string_view path, ResManager::TextDone onDone);
  static std::optional<std::string> LoadAsset(std::string_view dir, std::string_view url);
  static void LoadAssetAsync(std::string_view dir, std::string_view url, ResManager::TextDone onDone);
  static bool SaveAsset(std::string_view dir, std::string_view url, std::string_view data);
  static bool RemoveAsset(std::string_view dir, std::string_view url);
};

}  // namespace ZynPlugin::Update
