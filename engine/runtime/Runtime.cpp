#include "engine/runtime/Runtime.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>
#include <thread>

#include "engine/audio/Audio.h"
#include "engine/canvas/UISystem.h"
#include "engine/core/Log.h"
#include "engine/effects/Effects.h"
#include "engine/tween/Tweens.h"
#include "engine/input/Input.h"
#include "engine/net/Http.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/Renderer.h"
#include "engine/runtime/Platform.h"

namespace engine {

void InstallSystems(Engine& engine, const RuntimeDef& def) {
  RendererDef rdef;
  rdef.width = def.width;
  rdef.height = def.height;
  rdef.window = !def.headless;
  rdef.title = def.title;
  // The renderer polls window events first so that Input applies them in the same frame.
  engine.AddSystem<Renderer>(rdef);
  engine.AddSystem<Input>();
  // The interface reads the frame's input right after Input applies it.
  UISystem& ui = engine.AddSystem<UISystem>();
  engine.AddSystem<Physics2D>();
  engine.AddSystem<Tweens>();
  engine.AddSystem<Effects>();
  Paths paths = Paths::FromEnvironment();
  if (!def.dataDir.empty()) paths.SetDataDir(def.dataDir);
  if (!def.resourcesDir.empty()) paths.SetResourcesDir(def.resourcesDir);
  ui.templates().SetResourceRoot(paths.ResourcesDir().string());
  engine.AddSystem<Platform>(std::move(paths));
  // Headless runs are silent; a window without a sound device falls back to silence by itself.
  engine.AddSystem<Audio>(AudioDef{.backend = def.headless ? AudioBackend::Silent : AudioBackend::Mixer});
  // Web answers complete in BeginFrame, before any Update of the frame.
  engine.AddSystem<Http>();
}

int LoadAtlases(Engine& engine) {
  Renderer* renderer = engine.GetSystem<Renderer>();
  Platform* platform = engine.GetSystem<Platform>();
  if (!renderer || !platform) return 0;
  std::filesystem::path dir = platform->paths().ResourcesDir() / "art";
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) {
    Log::Warning("no art found in " + dir.string());
    return 0;
  }
  return renderer->LoadAtlasFolder(dir.string());
}

namespace {

using SteadyClock = std::chrono::steady_clock;

// While nobody has touched the game for a second and whatever changes on screen changes slowly
// (a pulse, a drifting bubble, nothing at all), frames come at half the display's rate: they look
// the same at half the cost. Any input brings the full rate back at once.
constexpr double kQuietSeconds = 1.0;
constexpr double kSlowPixelsPerSecond = 150;

// Waits for the next frame of a window: until the display's next refresh (one frame later, or two
// while at rest), and no longer once input arrives. A present that waited for the display has
// already paced the frame (unless it came back at once: a vsync that does not wait).
void PaceFrame(Renderer& renderer, SteadyClock::time_point start, float dt) {
  const double interval = renderer.displayInterval();
  const double spent = std::chrono::duration<double>(SteadyClock::now() - start).count();
  if (renderer.presentWaited() && spent >= interval / 2) return;
  const bool slow = renderer.lastMotion() <= kSlowPixelsPerSecond * std::max(dt, 1.0f / 1000);
  const double wait = slow && renderer.secondsSinceInput() >= kQuietSeconds ? 2 * interval : interval;
  const auto deadline = start + std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(wait));
  const double left = wait - spent;
  if (left <= 0) return;
  if (renderer.WaitForEvents(left)) return;
  std::this_thread::sleep_until(deadline);
}

}  // namespace

void RunLoop(Engine& engine, const RuntimeDef& def, const LoopDef& loop) {
  Renderer* renderer = engine.GetSystem<Renderer>();
  auto last = SteadyClock::now();
  for (;;) {
    const auto start = SteadyClock::now();
    float dt = loop.headlessFrame;
    if (!def.headless) {
      // Real time: as long as the last frame took, waiting included.
      dt = std::chrono::duration<float>(start - last).count();
      last = start;
    }
    bool last_frame = loop.stopAfter > 0 && engine.time().unscaledTime + dt >= loop.stopAfter - 1e-6;
    if (last_frame && loop.onLastFrame && renderer) renderer->SetRenderMode(RenderMode::Always);
    engine.Step(dt);
    if (last_frame) {
      if (loop.onLastFrame) loop.onLastFrame();
      break;
    }
    if (engine.quitRequested()) break;
    if (!def.headless && renderer) PaceFrame(*renderer, start, dt);
  }
  engine.SendApplicationQuit();
}

}  // namespace engine
