#pragma once
// Shared set-up of the client tests: a temporary directory holding a resources folder made from the
// shipped assets (key material, build settings, text tables, an enciphered Config.json) and a data
// folder; test modules that stand in for the modules of later subsystems; and a session (one run of the
// game) over engine::TestHost that boots the client from the "Menu" scene.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/runtime/Platform.h"
#include "engine/testing/TestHost.h"
#include "game/client/Boot.h"
#include "game/client/Client.h"
#include "game/client/ClientEngine.h"
#include "game/client/ConfigCipher.h"
#include "game/client/LocalizedDict.h"
#include "game/client/ResourceLoader.h"
#include "game/client/json/Json.h"

namespace GameClient::Testing {

namespace fs = std::filesystem;
using namespace ZynPlugin::Data::Json;

inline fs::path SourceDir() { return fs::path(FIZZ_SOURCE_DIR); }

inline void WriteFile(const fs::path& file, std::string_view content) {
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

inline std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::vector<std::string> Entries(const fs::path& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A fresh temporary directory, removed afterwards.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "fizz-client-XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// A resources folder made from the shipped assets: key material, build settings, text tables and the
// build configuration enciphered as the build does it.
inline void MakeResources(const fs::path& dir) {
  fs::create_directories(dir);
  for (const char* folder : {"config", "zh", "zht", "en"}) {
    fs::copy(SourceDir() / "assets" / folder, dir / folder, fs::copy_options::recursive);
  }
  std::string error;
  auto keys = ParseKeyMaterial(ReadFile(dir / "config/DESKey.json"));
  auto config = keys ? EncipherConfig(ReadFile(dir / "config/Config.plain.json"), *keys, error) : std::nullopt;
  if (config) WriteFile(dir / "Config.json", *config);
}

// The resources shared by every test that leaves them as they are; made once per program.
inline const fs::path& SharedResources() {
  static TempDir dir;
  static bool made = (MakeResources(dir.path() / "res"), true);
  (void)made;
  static fs::path resources = dir.path() / "res";
  return resources;
}

// A fresh data directory, with the shared resources or (for tests that change them) a private copy.
class TestDirs {
 public:
  explicit TestDirs(bool privateResources = false) {
    fs::create_directories(data());
    if (privateResources) {
      resources_ = root_.path() / "res";
      MakeResources(resources_);
    } else {
      resources_ = SharedResources();
    }
  }

  fs::path resources() const { return resources_; }
  fs::path data() const { return root_.path() / "data"; }
  fs::path save() const { return data() / "SaveData"; }

 private:
  TempDir root_;
  fs::path resources_;
};

// A module of a later subsystem, as far as the client sees it.
struct FakeModuleDef {
  std::string key = {};  // empty: saves nothing
  bool initThrows = false;
  bool deferInit = false;  // keeps its callback in `pendingInit` instead of calling it
  std::string name = {};   // for the journal
  std::vector<std::string>* journal = nullptr;
  std::function<void(bool paused)> onPause = {};
};

class FakeModule : public BaseModule {
 public:
  explicit FakeModule(FakeModuleDef def) : def_(std::move(def)) {}

  void Init(const JObjectPtr& json, InitCallback cb) override {
    ++initCalls;
    Note("Init");
    if (!def_.key.empty()) {
      JObjectPtr entry = (*json)[def_.key]->GetObject();
      if (entry) level = (*entry)["Level"]->AsInt();  // strict, like the real modules
    }
    if (def_.initThrows) throw std::runtime_error("broken entry");
    if (def_.deferInit) {
      pendingInit = std::move(cb);
    } else {
      cb();
    }
  }
  void Ready() override {
    ++readyCalls;
    Note("Ready");
  }
  std::string ToJsonKey() const override { return def_.key; }
  JObjectPtr ToJsonValue() override {
    JObjectPtr out = JObject::New();
    out->Add("Level", level);
    return out;
  }
  void OnUpdate() override { ++updateCalls; }
  void OnApplicationPause(bool paused) override {
    pauses.push_back(paused);
    Note(paused ? "Pause" : "Resume");
    if (def_.onPause) def_.onPause(paused);
  }
  void OnApplicationQuit() override { ++quitCalls; }

  int level = 0;
  int initCalls = 0;
  int readyCalls = 0;
  int updateCalls = 0;
  int quitCalls = 0;
  std::vector<bool> pauses;
  InitCallback pendingInit;

 private:
  void Note(const char* what) {
    if (def_.journal) def_.journal->push_back(std::string(what) + ":" + def_.name);
  }

  FakeModuleDef def_;
};

// The fake modules of the current client, by slot (null where none is installed).
struct Fakes {
  std::array<FakeModule*, kModuleSlotCount> bySlot{};
  FakeModule* operator[](ModuleSlot slot) const { return bySlot[static_cast<int>(slot)]; }
};

inline void InstallFake(Fakes& fakes, ModuleSlot slot, FakeModuleDef def) {
  Client::SetModuleFactory(slot, [&fakes, slot, def](Client&) {
    auto module = std::make_unique<FakeModule>(def);
    fakes.bySlot[static_cast<int>(slot)] = module.get();
    return std::unique_ptr<BaseModule>(std::move(module));
  });
}

// The four saving modules of the game, standing in for the real ones.
inline void InstallSavingFakes(Fakes& fakes) {
  InstallFake(fakes, ModuleSlot::Ads, {.key = "Ads"});
  InstallFake(fakes, ModuleSlot::Game, {.key = "Game"});
  InstallFake(fakes, ModuleSlot::Sign, {.key = "DailySign"});
  InstallFake(fakes, ModuleSlot::LuckyTurn, {.key = "LuckyTurn"});
}

// One run of the game: a test host over the shared directories with the "Menu" scene booting the client.
class Session {
 public:
  explicit Session(const TestDirs& dirs, BootDef boot = {}) : host_(HostDef(dirs)) {
    platform().paths().SetResourcesDir(dirs.resources());
    if (!boot.deviceLanguage) boot.deviceLanguage = [] { return engine::DeviceLanguage::English; };
    host_.engine().RegisterScene("Menu", [boot](engine::Engine& engine) { AddBoot(engine, boot); });
    host_.engine().RegisterScene("Empty", [](engine::Engine&) {});
  }

  // Loads "Menu" and runs until the client is initialised (false after 2 s of game time).
  bool Boot() {
    host_.LoadScene("Menu");
    return host_.RunUntil([] { return Client::IsInited(); }, 2);
  }

  engine::TestHost& host() { return host_; }
  engine::Engine& engine() { return host_.engine(); }
  engine::Platform& platform() { return *host_.engine().GetSystem<engine::Platform>(); }
  engine::LogCapture& log() { return host_.log(); }

 private:
  static engine::TestHostDef HostDef(const TestDirs& dirs) {
    engine::TestHostDef def;
    def.dataDir = dirs.data().string();
    // Nothing is drawn: a small frame keeps each host cheap.
    def.width = 64;
    def.height = 64;
    return def;
  }

  engine::TestHost host_;
};

// Resets what the client keeps process-wide, before and after every test.
class ClientTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }

  static void Reset() {
    Client::ResetModuleFactories();
    Client::Hooks() = {};
    ResourceLoader::SetPatchSource({});
    ZynPlugin::Localization::LocalizedDict::Ins().UnLoad();
  }

  TestDirs dirs_;
  Fakes fakes_;
};

// An engine with only its platform system over the shared directories and the test host's clock: for
// the static services, which need no frames.
class PlatformEngine {
 public:
  explicit PlatformEngine(const TestDirs& dirs) {
    engine::Paths paths = engine::Paths::FromEnvironment();
    paths.SetDataDir(dirs.data());
    paths.SetResourcesDir(dirs.resources());
    platform_ = &engine_.AddSystem<engine::Platform>(std::move(paths));
    engine_.clock().Set(engine::TestHostDef{}.clock);
  }
  engine::Engine& engine() { return engine_; }
  engine::Platform& platform() { return *platform_; }

 private:
  engine::Engine engine_;
  engine::Platform* platform_ = nullptr;
};

// A platform engine bound as the client's engine, without a client.
class BoundHostTest : public ClientTest {
 protected:
  BoundHostTest() : host_(dirs_), scope_(host_.engine()) {}

  engine::Clock& clock() { return host_.engine().clock(); }
  engine::LogCapture& log() { return log_; }

  engine::LogCapture log_;
  PlatformEngine host_;
  ClientEngine::Scope scope_;
};

}  // namespace GameClient::Testing
