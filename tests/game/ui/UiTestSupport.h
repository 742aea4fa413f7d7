#pragma once
// One run of the game for the interface tests: a headless host over the built resources (templates in
// every language folder, atlases, levels, settings, text tables) with the program's three scenes, the
// progress module installed, and helpers to find screens and press their buttons.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "engine/canvas/RectTransform.h"
#include "engine/canvas/UISystem.h"
#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/runtime/Platform.h"
#include "engine/runtime/Runtime.h"
#include "engine/testing/TestHost.h"
#include "game/board/LevelData.h"
#include "game/client/Boot.h"
#include "game/client/Client.h"
#include "game/client/LocalizedDict.h"
#include "game/client/ResourceLoader.h"
#include "game/progress/GameModule.h"
#include "game/progress/InitScript.h"
#include "game/ui/MainBoard.h"
#include "game/ui/Modules.h"
#include "game/ui/ScreenLinks.h"
#include "game/ui/UIRoot.h"

namespace GameUI::Testing {

namespace fs = std::filesystem;

inline fs::path Resources() {
  if (const char* dir = std::getenv("FIZZ_RESOURCES"); dir && *dir) return dir;
  return FIZZ_TEST_RESOURCES;
}

// A data directory that outlives the runs made on it (a restart is a new run on the same one).
class DataDir {
 public:
  DataDir() {
    std::string pattern = (fs::temp_directory_path() / "fizz-ui-XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~DataDir() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  DataDir(const DataDir&) = delete;
  DataDir& operator=(const DataDir&) = delete;
  const fs::path& path() const { return path_; }
  fs::path save() const { return path_ / "SaveData"; }

 private:
  fs::path path_;
};

// A stand-in for the level scene: the level's data loaded as the board loads it, the camera and a few
// rows of balls over the board background.
inline void BuildStubGameScene(engine::Engine& engine) {
  GameClient::GameModule* game = GameClient::Client::Ins ? GameClient::Client::Ins->Game : nullptr;
  if (LevelData::LoadDataFromLocal(game && game->CurrentLevel > 0 ? game->CurrentLevel : 1, engine.random())) {
    LevelData::SetTotalTargetCount(5);
    LevelData::AddTargetCount(2);
  }
  engine::GameObject* cam = engine.CreateObject("Main Camera");
  cam->SetTag("MainCamera");
  cam->transform().SetPosition({0, 0, -10});
  cam->AddComponent<engine::Camera>()->orthographicSize = 6.9064f;
  auto* renderer = engine.GetSystem<engine::Renderer>();
  if (!renderer) return;
  engine::GameObject* bg = engine.CreateObject("Background");
  auto* sr = bg->AddComponent<engine::SpriteRenderer>();
  sr->sprite = renderer->GetSprite("bg_board");
  sr->sortingOrder = -100;
  const char* colours[] = {"ball_blue", "ball_red", "ball_green", "ball_yellow", "ball_violet", "ball_orange"};
  for (int row = 0; row < 7; ++row) {
    for (int col = 0; col < 11; ++col) {
      engine::GameObject* ball = engine.CreateObject("Ball");
      // The board's grid: cell (0, 0) at (-3.515, 5.6), 0.67 apart, odd rows 0.33 further right.
      float x = -3.515f + col * 0.67f + (row % 2 ? 0.33f : 0);
      if (x > 3.52f) continue;
      ball->transform().SetPosition({x, 5.6f - row * 0.58f, 0});
      auto* b = ball->AddComponent<engine::SpriteRenderer>();
      const bool pet = (row == 1 && col % 4 == 1) || (row == 4 && col % 5 == 2);
      b->sprite = renderer->GetSprite(pet ? "pet_blue" : colours[(row * 3 + col * 7 + col / 2) % 6]);
    }
  }
}

// The folder FIZZ_UI_SHOTS names (screenshot tests skip themselves without it), and the three
// languages the pictures are taken in.
inline const char* ShotsFolder() {
  const char* shots = std::getenv("FIZZ_UI_SHOTS");
  return shots && *shots ? shots : nullptr;
}
#define FIZZ_SKIP_WITHOUT_SHOTS() \
  if (!::GameUI::Testing::ShotsFolder()) GTEST_SKIP() << "set FIZZ_UI_SHOTS to a folder to take the screenshots"

struct ShotLanguage {
  const char* name;
  engine::DeviceLanguage device;
};
inline constexpr ShotLanguage kShotLanguages[] = {{"en", engine::DeviceLanguage::English},
                                                  {"zh", engine::DeviceLanguage::ChineseSimplified},
                                                  {"zht", engine::DeviceLanguage::ChineseTraditional}};

// Pictures to load: the map's atlas (cheap, enough for the sprite names the tests check) or all of them
// (for screenshots; the full-page backgrounds take a while to decode).
enum class Art { Map, All };

struct RunDef {
  engine::DeviceLanguage language = engine::DeviceLanguage::English;
  Art art = Art::Map;
  const DataDir* data = nullptr;
  double clock = engine::TestHostDef{}.clock;
};

// One run of the program: "Menu" builds the interface root and boots the client.
class GameRun {
 public:
  explicit GameRun(RunDef def) : host_(HostDef(def)) {
    fs::path res = Resources();
    platform().paths().SetResourcesDir(res);
    ui().templates().SetResourceRoot(res.string());
    LevelData::SetResourceRoot(res);
    if (def.art == Art::All) {
      engine::LoadAtlases(engine());
    } else {
      host_.renderer().LoadAtlas((res / "art" / "map.json").string());
    }
    GameClient::BootDef boot;
    boot.deviceLanguage = [language = def.language] { return language; };
    engine().RegisterScene("Menu", [boot](engine::Engine& e) {
      engine::GameObject* cam = e.CreateObject("Main Camera");
      cam->SetTag("MainCamera");
      cam->AddComponent<engine::Camera>();
      GameUI::AddUI(e);
      GameClient::AddBoot(e, boot);
    });
    engine().RegisterScene("Game", BuildStubGameScene);
    engine().RegisterScene("Empty", [](engine::Engine&) {});
  }

  // Loads "Menu" and runs until the title screen shows with the loading board gone.
  bool Boot() {
    host_.LoadScene("Menu");
    return host_.RunUntil([] { return Top<MainBoard>() && ModLoad::Ins && ModLoad::Ins->Empty(); }, 3);
  }

  engine::TestHost& host() { return host_; }
  engine::Engine& engine() { return host_.engine(); }
  engine::Platform& platform() { return *host_.engine().GetSystem<engine::Platform>(); }
  engine::UISystem& ui() { return *host_.engine().GetSystem<engine::UISystem>(); }
  GameClient::GameModule& game() { return *GameClient::Client::Ins->Game; }

  // The screen component T of the top group of ModMenu, or nullptr.
  template <class T>
  static T* Top() {
    if (!ModMenu::Ins) return nullptr;
    ZynUI::UIGroupPtr group = ModMenu::Ins->TopGroup();
    if (!group) return nullptr;
    for (const ZynUI::UIItem& item : group->Items) {
      if (item.Instance && item.Instance->activeInHierarchy()) {
        if (T* t = item.Instance->GetComponent<T>()) return t;
      }
    }
    return nullptr;
  }
  // Any live, active T under the menu module.
  template <class T>
  static T* Find() {
    return ModMenu::Ins ? ModMenu::Ins->gameObject().GetComponentInChildren<T>() : nullptr;
  }

  // Taps the centre of an interface element and runs the two frames of the tap.
  void TapOn(engine::GameObject& element) {
    auto* rt = element.GetComponent<engine::RectTransform>();
    ASSERT_NE(rt, nullptr);
    ui().UpdateLayout();
    engine::Rect r = rt->ScreenRect();
    host_.Tap(r.center());
    host_.Step(3);
  }

  bool Shot(const fs::path& file) {
    fs::create_directories(file.parent_path());
    return host_.Screenshot(file.string());
  }

 private:
  static engine::TestHostDef HostDef(const RunDef& def) {
    engine::TestHostDef h;
    if (def.data) h.dataDir = def.data->path().string();
    h.clock = def.clock;
    return h;
  }

  engine::TestHost host_;
};

// Resets what the game keeps process-wide, before and after every test.
class UiTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }

  static void Reset() {
    GameClient::Client::ResetModuleFactories();
    GameClient::Client::Hooks() = {};
    GameClient::ResourceLoader::SetPatchSource({});
    ZynPlugin::Localization::LocalizedDict::Ins().UnLoad();
    GameClient::GameModule::Links() = {};
    GameUI::Links() = {};
    GameClient::GameModule::Install();
  }
};

}  // namespace GameUI::Testing
