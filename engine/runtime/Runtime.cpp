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

void RunLoop(Engine& engine, const RuntimeDef& def, const LoopDef& loop) {
  using clock = std::chrono::steady_clock;
  auto last = clock::now();
  for (;;) {
    float dt = loop.headlessFrame;
    if (!def.headless) {
      auto now = clock::now();
      dt = std::chrono::duration<float>(now - last).count();
      last = now;
      // Without vsync, do not spin faster than about 240 frames a second.
      if (dt < 1.0f / 240) {
        std::this_thread::sleep_for(std::chrono::duration<float>(1.0f / 240 - dt));
        auto after = clock::now();
        dt += std::chrono::duration<float>(after - now).count();
        last = after;
      }
    }
    bool last_frame = loop.stopAfter > 0 && engine.time().unscaledTime + dt >= loop.stopAfter - 1e-6;
    if (last_frame && loop.onLastFrame) {
      if (Renderer* r = engine.GetSystem<Renderer>()) r->SetRenderMode(RenderMode::Always);
    }
    engine.Step(dt);
    if (last_frame) {
      if (loop.onLastFrame) loop.onLastFrame();
      break;
    }
    if (engine.quitRequested()) break;
  }
  engine.SendApplicationQuit();
}

}  // namespace engine
