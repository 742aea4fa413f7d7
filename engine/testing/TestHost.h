#pragma once
// The test host: a real engine with its standard systems, headless, stepped at a fixed time step.
// Build or load a scene, step frames, run until a condition or a time-out, tap, press keys, set the
// clock and search the log.
//
//   engine::TestHost host;
//   host.engine().RegisterScene("Game", BuildGame);
//   host.LoadScene("Game");
//   host.TapWorld({0, -3, 0});
//   ASSERT_TRUE(host.RunUntil([&] { return board.settled(); }, 10));

#include <functional>
#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/render/Renderer.h"
#include "engine/runtime/Runtime.h"

namespace engine {

struct TestHostDef {
  int width = 540;
  int height = 960;
  float frame = 1.0f / 60.0f;
  std::uint64_t seed = 1234;
  // Set the wall clock to this local time (seconds since 1970 of the local clock); < 0 keeps it real.
  double clock = 1767225600;  // 2026-01-01 00:00:00
  // Data directory; empty: a fresh temporary directory, removed with the host.
  std::string dataDir;
};

class TestHost {
 public:
  explicit TestHost(TestHostDef def = {});
  ~TestHost();

  Engine& engine() { return *engine_; }
  Input& input() { return *engine_->GetSystem<Input>(); }
  Renderer& renderer() { return *engine_->GetSystem<Renderer>(); }
  Clock& clock() { return engine_->clock(); }
  LogCapture& log() { return log_; }
  const std::string& dataDir() const { return dataDir_; }
  float frame() const { return def_.frame; }

  // Loads a registered scene and runs the frame that builds it. False for an unknown name.
  bool LoadScene(const std::string& name);
  void Step(int frames = 1);
  void RunFor(float seconds);
  // Steps until pred() is true (checked after each frame); false on time-out, counted in frames of
  // the fixed step (so it ends even while the game's time scale is 0).
  bool RunUntil(const std::function<bool()>& pred, float timeoutSeconds);

  // A tap at screen pixels (origin bottom-left): pressed in the next frame, released in the one after.
  void Tap(Vec2 screen);
  // A tap at a world point through the main camera.
  void TapWorld(Vec3 world);
  void PointerDown(Vec2 screen);
  void PointerMove(Vec2 screen);
  void PointerUp(Vec2 screen);
  // Presses and releases a key over two frames (Escape is the back key).
  void PressKey(Key key);
  Vec2 WorldToScreen(Vec3 world);

  // Draws the current state and writes it to a PNG.
  bool Screenshot(const std::string& path);

 private:
  TestHostDef def_;
  std::string dataDir_;
  bool ownsDataDir_ = false;
  LogCapture log_;
  std::unique_ptr<Engine> engine_;
};

}  // namespace engine
