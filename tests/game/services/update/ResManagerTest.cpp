// The patch-aware loader: downloaded files first, the cache, joined asynchronous loads, the cache drop
// around scene changes, streaming assets, scenes, the URL file cache, and the loaders of the game
// (texts, sounds, pictures) going through it once the update is installed.

#include <gtest/gtest.h>

#include "engine/archive/ZipArchive.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"
#include "engine/render/Renderer.h"
#include "engine/runtime/Platform.h"
#include "engine/testing/TestHost.h"
#include "game/client/ClientEngine.h"
#include "game/client/LResources.h"
#include "game/client/Localization.h"
#include "game/client/LocalizedDict.h"
#include "game/client/ResourceLoader.h"
#include "game/services/update/InstallUpdate.h"
#include "game/services/update/ResManager.h"
#include "game/services/update/UpdateProgress.h"
#include "game/ui/Pictures.h"
#include "game/ui/audio/AudioClips.h"
#include "tests/game/services/update/UpdateTestSupport.h"

namespace ZynPlugin::Update {
namespace {

using namespace Testing;
using ZynPlugin::Localization::LanguageEnum;
using ZynPlugin::Localization::Localization;

// Drives the loader over a test host. Tests put files into the Update directory, have the loader
// read that directory again, and then load by path and check both the content and how often a
// package was read. The helper builds the one-entry packages in memory. Calls within a test reach
// the same loader, so its cache and its read counter carry over from one load to the next.
// Asynchronous results and the drop of cached assets show up after a Step of the host, not before.
std::string Zip(const std::string& entry, const std::string& content) {
  engine::ZipWriter zip;
  zip.Add(entry, content);
  return *zip.Finish();
}

class ResManagerTest : public ::testing::Test {
 protected:
  // InstallUpdate puts the loader behind the game's own entry points, such as UResources,
  // LResources, Pictures and AudioClips. The atlas folder supplies the built-in sprites that
  // patched ones are compared with.
  void SetUp() override {
    InstallUpdate();
    host_.renderer().LoadAtlasFolder((Resources() / "art").string());
  }
  // The dictionary is reached through a static Ins() and not through the host, so texts loaded by
  // one test would otherwise still be there in the next.
  void TearDown() override {
    UninstallUpdate();
    ZynPlugin::Localization::LocalizedDict::Ins().UnLoad();
  }

  fs::path Resources() { return host_.engine().GetSystem<engine::Platform>()->paths().ResourcesDir(); }
  fs::path Dir() const { return fs::path(host_.dataDir()) / "Update"; }
  // Puts a downloaded file in place and lets the loader see it.
  void Download(const std::string& name, const std::string& content) {
    WriteFile(Dir() / name, content);
    Res().ReadDownloadDir();
  }
  ResManager& Res() { return ResManager::Instance(host_.engine()); }

  engine::TestHost host_;
  GameClient::ClientEngine::Scope scope_{host_.engine()};
};

TEST_F(ResManagerTest, APathLoadsFromItsDownloadedPackageElseFromTheBuiltInResource) {
  TempDir resources;
  // The load path has no extension; the built-in text is found as the .json file of that path.
  WriteFile(resources.path() / "UI/Menu/MainBoard.json", "built-in board");
  host_.engine().GetSystem<engine::Platform>()->paths().SetResourcesDir(resources.path());

  Asset builtIn = Res().Load("UI/Menu/MainBoard", AssetType::Text);
  EXPECT_EQ(builtIn.text, "built-in board");
  EXPECT_FALSE(builtIn.fromPatch);
  EXPECT_EQ(Res().cachedCount(), 0u);  // built-in resources are not cached

  // The file name carries the whole path, while the entry inside carries just its last part. Both
  // have to fit for the package to be used.
  Download("UI_!_Menu_!_MainBoard", Zip("MainBoard", "patched board"));
  // The same path was loaded as a built-in a moment ago. Had that result been cached, it would now
  // hide the download.
  Asset patched = Res().Load("UI/Menu/MainBoard", AssetType::Text);
  EXPECT_EQ(patched.text, "patched board");
  EXPECT_TRUE(patched.fromPatch);
  EXPECT_EQ(Res().cachedCount(), 1u);
  EXPECT_EQ(Res().patchReads(), 1);
  EXPECT_EQ(Res().Load("UI/Menu/MainBoard", AssetType::Text).text, "patched board");
  EXPECT_EQ(Res().patchReads(), 1);  // from the cache
  EXPECT_EQ(UResources::LoadText("UI/Menu/MainBoard"), "patched board");
}

TEST_F(ResManagerTest, ADamagedDownloadLeavesTheBuiltInResourceAndIsLoggedOnce) {
  TempDir resources;
  WriteFile(resources.path() / "UI/Menu/MainBoard.json", "built-in board");
  host_.engine().GetSystem<engine::Platform>()->paths().SetResourcesDir(resources.path());
  // The second case is a readable archive whose single entry has the wrong name. The third is cut
  // to its first 60 bytes; a zip keeps its central directory at the end, so nothing is left to
  // find the entries by.
  const struct {
    const char* what;
    std::string file;
    const char* logged;
  } cases[] = {
      {"not an archive", "plain text", "is not a resource package"},
      {"another entry", Zip("Other", "x"), "has no usable asset \"MainBoard\""},
      {"cut short", Zip("MainBoard", std::string(4000, 'z')).substr(0, 60), "is not a resource package"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Download("UI_!_Menu_!_MainBoard", c.file);
    // Started after the download, so that the count below covers the two loads alone.
    engine::LogCapture log;
    EXPECT_EQ(Res().Load("UI/Menu/MainBoard", AssetType::Text).text, "built-in board");
    EXPECT_EQ(Res().Load("UI/Menu/MainBoard", AssetType::Text).text, "built-in board");
    // Both loads try the package and fall back, but one line is logged for the two. The next case
    // replaces the file and rereads the directory, and has to be reported anew.
    EXPECT_EQ(log.entries().size(), 1u);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, c.logged));
  }
}

TEST_F(ResManagerTest, TextTablesScreensSoundsAndPicturesOfTheGameLoadThroughIt) {
  // The language decides which package the localized loader finds: with en, "UI/Menu/MainBoard" is
  // looked up as "en_!_UI_!_Menu_!_MainBoard".
  Localization::Init(LanguageEnum::en);
  // Another picture's bytes serve as the patch for map_lv1. Its pixel width differs, which is how
  // the checks below tell the two sprites apart.
  const std::string picture = ReadFile(Resources() / "art/bg_board.png");
  const std::string sound = ReadFile(Resources() / "Audio/coins.wav");
  Download("en_!_UI_!_Menu_!_MainBoard", Zip("MainBoard", "{\"name\": \"patched\"}"));
  Download("art_!_map_lv1", Zip("map_lv1", picture));
  Download("Audio_!_Audio_BtnClick", Zip("Audio_BtnClick", sound));

  // Screens and text tables, through the localized loader.
  EXPECT_EQ(ZynPlugin::Localization::LResources::Load("UI/Menu/MainBoard"), "{\"name\": \"patched\"}");
  // Pictures: the patched one keeps the name, pivot and world size of the one it replaces.
  std::shared_ptr<engine::Sprite> builtIn = host_.renderer().GetSprite("map_lv1");
  std::shared_ptr<engine::Sprite> patched = GameUI::Pictures::Load(host_.engine(), "art/map_lv1");
  ASSERT_TRUE(patched && builtIn);
  EXPECT_NE(patched, builtIn);
  EXPECT_EQ(patched->name, "map_lv1");
  EXPECT_NE(patched->w, builtIn->w);
  // Different pixels but the same world width: the scale is adapted to the sprite being replaced,
  // so a patch of another resolution does not change the layout.
  EXPECT_NEAR(patched->worldSize().x, builtIn->worldSize().x, 1e-3);
  EXPECT_EQ(patched->pivot.x, builtIn->pivot.x);
  // Without a download for this path the renderer's own sprite object comes back, not a copy.
  EXPECT_EQ(GameUI::Pictures::Load(host_.engine(), "art/map_lv2"), host_.renderer().GetSprite("map_lv2"));
  // Sounds by path.
  std::shared_ptr<engine::AudioClip> clip = GameUI::AudioClips::Load(host_.engine(), "Audio/Audio_BtnClick");
  ASSERT_TRUE(clip);
  // The path has to tell the clips apart, since the patch holds the same bytes as the built-in
  // coins.wav. A patched sound is played from a file written to UpdateCache.
  EXPECT_NE(clip->path().find("UpdateCache"), std::string::npos) << clip->path();
  std::shared_ptr<engine::AudioClip> other = GameUI::AudioClips::Load(host_.engine(), "Audio/coins");
  ASSERT_TRUE(other);
  EXPECT_EQ(other->path().find("UpdateCache"), std::string::npos);
  // The written picture and sound are named by their content.
  EXPECT_EQ(Entries(fs::path(host_.dataDir()) / "UpdateCache").size(), 2u);
}

TEST_F(ResManagerTest, TwoAsynchronousLoadsOfOnePathShareOneLoadInRequestOrder) {
  Download("art_!_map_lv1", Zip("map_lv1", ReadFile(Resources() / "art/bg_board.png")));
  // The number tells which request was answered, so the order of the callbacks can be checked as
  // well as the sprites.
  std::vector<std::pair<int, std::shared_ptr<engine::Sprite>>> heard;
  Res().LoadAsync("art/map_lv1", AssetType::Sprite, [&](const Asset& a) { heard.emplace_back(1, a.sprite); });
  Res().LoadAsync("art/map_lv1", AssetType::Sprite, [&](const Asset& a) {
    heard.emplace_back(2, a.sprite);
    // Asked for from a callback: a load of its own, on the next frame.
    Res().LoadAsync("art/map_lv2", AssetType::Sprite, [&](const Asset& b) { heard.emplace_back(3, b.sprite); });
  });
  EXPECT_TRUE(heard.empty());  // never before the call returns
  host_.Step();
  // Two and not three: the request made inside the second callback waits for the next Step.
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[0].first, 1);
  EXPECT_EQ(heard[1].first, 2);
  ASSERT_NE(heard[0].second, nullptr);
  // Both callbacks get the same sprite object, and the package was read once for the two.
  EXPECT_EQ(heard[0].second, heard[1].second);
  EXPECT_EQ(Res().patchReads(), 1);
  host_.Step();
  ASSERT_EQ(heard.size(), 3u);
  EXPECT_EQ(heard[2].second, host_.renderer().GetSprite("map_lv2"));
}

TEST_F(ResManagerTest, CachesAreDroppedOneFrameAfterASceneHasLoaded) {
  // Scenes with empty setup functions are enough here, because the cache drop hangs on a scene
  // being loaded and not on its content.
  host_.engine().RegisterScene("Empty", [](engine::Engine&) {});
  host_.engine().RegisterScene("Game", [](engine::Engine&) {});
  Download("en_!_ScriptText", Zip("ScriptText", "{}"));
  // A scene's entry is named with the .scene extension, unlike the other packages here.
  Download("Game", Zip("Game.scene", "scene"));
  EXPECT_TRUE(Res().Load("en/ScriptText", AssetType::Text).fromPatch);
  EXPECT_TRUE(Res().ReqScene("Game"));
  EXPECT_EQ(Res().cachedSceneCount(), 1u);
  // There is neither a download nor a registered scene of this name.
  EXPECT_FALSE(Res().ReqScene("Nowhere"));
  ASSERT_EQ(Res().cachedCount(), 1u);

  ASSERT_TRUE(host_.LoadScene("Empty"));
  EXPECT_EQ(Res().cachedSceneCount(), 0u);  // released when the scene loaded
  EXPECT_EQ(Res().cachedCount(), 1u);       // the assets stay for one more frame
  host_.Step();
  EXPECT_EQ(Res().cachedCount(), 0u);
  Res().Load("en/ScriptText", AssetType::Text);
  // One read before the scene change and one after it, which shows that the cached asset was
  // really gone.
  EXPECT_EQ(Res().patchReads(), 2);
}

TEST_F(ResManagerTest, AStreamingAssetIsReplacedByTheFileNamedWithoutItsExtension) {
  const std::string shipped = ReadFile(Resources() / "Config.json");
  ASSERT_FALSE(shipped.empty());
  EXPECT_EQ(Res().LoadStreamingAsset("Config.json"), shipped);
  EXPECT_EQ(Res().StreamingAssetAddress("Config.json"), "file://" + (Resources() / "Config.json").string());
  // Plain bytes and no package: a streaming asset is the downloaded file itself.
  Download("Config", "downloaded configuration");
  EXPECT_EQ(Res().StreamingAssetAddress("Config.json"), "file://" + (Dir() / "Config").string());
  EXPECT_EQ(GameClient::ResourceLoader::LoadStreamingAsset("Config.json"), "downloaded configuration");
  std::optional<std::string> later;
  Res().LoadStreamingAssetAsync("Config.json", [&](const std::optional<std::string>& text) { later = text; });
  host_.Step();
  EXPECT_EQ(later, "downloaded configuration");

  // A full URL is passed through as its own address, but the synchronous load does not fetch it:
  // it logs an error and returns nothing.
  EXPECT_EQ(Res().StreamingAssetAddress("https://cdn.example/x.json"), "https://cdn.example/x.json");
  engine::LogCapture log;
  EXPECT_EQ(Res().LoadStreamingAsset("https://cdn.example/x.json"), std::nullopt);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "local files only"));
}

TEST_F(ResManagerTest, TheUrlFileCacheKeepsOneFilePerUrlNamedByItsHash) {
  // The empty string gives the FNV offset basis itself. For "a" it is that basis XOR 97, times the
  // prime 16777619, kept to 32 bits. The hash names files on the device, so a change to it would
  // leave saved files unfound.
  EXPECT_EQ(ResManager::UrlHash(""), 2166136261u);
  EXPECT_EQ(ResManager::UrlHash("a"), 3826002220u);  // FNV-1a, 32 bits
  const std::string url = "https://ads.example/pic.png?id=7";
  const fs::path file = fs::path(host_.dataDir()) / "LumoAds" / std::to_string(ResManager::UrlHash(url));
  EXPECT_EQ(UResources::LoadAsset("LumoAds", url), std::nullopt);
  // While nothing is saved the address is the URL itself; after SaveAsset it becomes the local
  // file.
  EXPECT_EQ(Res().AssetAddress("LumoAds", url), url);
  EXPECT_TRUE(UResources::SaveAsset("LumoAds", url, "first"));
  EXPECT_EQ(ReadFile(file), "first");
  EXPECT_EQ(Res().AssetAddress("LumoAds", url), "file://" + file.string());
  // Saving again still reports success, though the bytes on disk remain "first".
  EXPECT_TRUE(UResources::SaveAsset("LumoAds", url, "second"));  // kept: the first download stays
  EXPECT_EQ(UResources::LoadAsset("LumoAds", url), "first");
  std::optional<std::string> later;
  Res().LoadAssetAsync("LumoAds", url, [&](const std::optional<std::string>& bytes) { later = bytes; });
  host_.Step();
  EXPECT_EQ(later, "first");
  EXPECT_TRUE(UResources::RemoveAsset("LumoAds", url));
  EXPECT_FALSE(UResources::RemoveAsset("LumoAds", url));
  EXPECT_FALSE(fs::exists(file));

  engine::LogCapture log;
  // The folder name is checked too: this one would put the file beside the data directory instead
  // of inside it.
  EXPECT_FALSE(UResources::SaveAsset("../outside", url, "x"));
  EXPECT_FALSE(fs::exists(fs::path(host_.dataDir()).parent_path() / "outside"));
}

TEST_F(ResManagerTest, TheDownloadBarSpeaksThePlayersLanguage) {
  const struct {
    LanguageEnum language;
    const char* text;
  } cases[] = {
      {LanguageEnum::en, "Downloading update 2/5 — 40 %"},
      {LanguageEnum::zh, "正在下载更新 2/5 — 40 %"},
      {LanguageEnum::zht, "正在下載更新 2/5 — 40 %"},
  };
  for (const auto& c : cases) {
    // Unloading comes first so that the texts of the previous language are not kept; then the
    // language is set and its script texts are loaded.
    ZynPlugin::Localization::LocalizedDict::Ins().UnLoad();
    Localization::Init(c.language);
    ZynPlugin::Localization::LString::Load_ScriptText();
    EXPECT_EQ(UpdateProgress::Text(2, 5, 0.4f), c.text);
  }
  // The fraction is limited to 1, so 1.7 shows as 100 %. The text is still in the last language of
  // the loop.
  EXPECT_EQ(UpdateProgress::Text(1, 1, 1.7f), "正在下載更新 1/1 — 100 %");
}

}  // namespace
}  // namespace ZynPlugin::Update
