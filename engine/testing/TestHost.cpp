/*
 * Builds a headless engine over a data directory and drives it frame by frame at a fixed step. The
 * pointer and tap helpers only queue input, which the engine sees when the caller steps it;
 * PressKey runs one step itself, between press and release.
 */
#include "engine/testing/TestHost.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "engine/render/Camera.h"

namespace engine {

TestHost::TestHost(TestHostDef def) : def_(def) {
  dataDir_ = def_.dataDir;
  if (dataDir_.empty()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "fizz-host-XXXXXX").string();
    // mkdtemp fills in the pattern in place. Only a directory made here is marked as owned, so the
    // destructor leaves one named by the caller alone.
    if (mkdtemp(pattern.data())) {
      dataDir_ = pattern;
      ownsDataDir_ = true;
    }
  }
  engine_ = std::make_unique<Engine>(EngineDef{.fixedDeltaTime = 0.02f, .maxFixedStepsPerFrame = 8, .seed = def.seed});
  RuntimeDef rdef;
  rdef.headless = true;
  rdef.width = def.width;
  rdef.height = def.height;
  rdef.seed = def.seed;
  rdef.dataDir = dataDir_;
  InstallSystems(*engine_, rdef);
  if (def.clock >= 0) engine_->clock().Set(def.clock);
}

TestHost::~TestHost() {
  // The engine goes first, so its systems are gone before their directory is deleted.
  engine_.reset();
  if (ownsDataDir_) {
    std::error_code ec;
    std::filesystem::remove_all(dataDir_, ec);
  }
}

bool TestHost::LoadScene(const std::string& name) {
  if (!engine_->LoadScene(name)) return false;
  Step();
  return engine_->activeSceneName() == name;
}

void TestHost::Step(int frames) {
  for (int i = 0; i < frames; ++i) engine_->Step(def_.frame);
}

void TestHost::RunFor(float seconds) {
  // Rounds to the nearest frame: at 1/60 s, 0.11 s is 6.6 frames and runs 7.
  int frames = static_cast<int>(seconds / def_.frame + 0.5f);
  Step(frames);
}

bool TestHost::RunUntil(const std::function<bool()>& pred, float timeoutSeconds) {
  const int frames = static_cast<int>(timeoutSeconds / def_.frame + 0.5f);
  for (int i = 0; i < frames; ++i) {
    Step();
    if (pred()) return true;
  }
  // Gives the condition a check even when the time-out rounds to zero frames.
  return pred();
}

void TestHost::Tap(Vec2 screen) { input().PushTap(screen); }

Vec2 TestHost::WorldToScreen(Vec3 world) {
  Camera* cam = renderer().mainCamera();
  return cam ? cam->WorldToScreenPoint(world) : Vec2{world.x, world.y};
}

void TestHost::TapWorld(Vec3 world) { Tap(WorldToScreen(world)); }

void TestHost::PointerDown(Vec2 screen) {
  input().PushMouseMove(screen);
  input().PushMouseButton(0, true, screen);
}

void TestHost::PointerMove(Vec2 screen) { input().PushMouseMove(screen); }

void TestHost::PointerUp(Vec2 screen) { input().PushMouseButton(0, false, screen); }

void TestHost::PressKey(Key key) {
  input().PushKey(key, true);
  Step();
  // The release stays queued until the caller's next step.
  input().PushKey(key, false);
}

bool TestHost::Screenshot(const std::string& path) { return renderer().SaveScreenshot(path); }

}  // namespace engine
