#pragma once
// Puts an Engine together with its standard systems and runs its frame loop, for the program and
// for the test host alike, so both run the same engine.

#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/Engine.h"

namespace engine {

class Input;
class Renderer;

struct RuntimeDef {
  bool headless = true;
  int width = 540;
  int height = 960;
  std::string title = "FizzBlast";
  std::uint64_t seed = 0x5eed;
  float fixedDeltaTime = 0.02f;
  // Saves and settings go here; empty: the default data directory.
  std::string dataDir;
  // Shipped files are read from here; empty: the default resources directory.
  std::string resourcesDir;
};

// Adds the standard systems (renderer, input, platform, and the others that are built) in frame order.
void InstallSystems(Engine& engine, const RuntimeDef& def);

// Registers the sprites of every atlas index ("art/*.json") in the resources directory; returns how
// many atlases loaded. A missing art folder logs a warning (the game still runs, unpainted).
int LoadAtlases(Engine& engine);

struct LoopDef {
  // Headless runs step this much game time per frame.
  float headlessFrame = 1.0f / 60.0f;
  // Stop after this much game time (<= 0: run until the window closes or Quit).
  double stopAfter = 0;
  // Called once after the last frame (e.g. to write a screenshot).
  std::function<void()> onLastFrame;
};

// Runs frames until the engine asks to quit, the window closes, or stopAfter is reached.
// Windowed runs use the real frame time; headless runs use the fixed headlessFrame.
void RunLoop(Engine& engine, const RuntimeDef& def, const LoopDef& loop);

}  // namespace engine
