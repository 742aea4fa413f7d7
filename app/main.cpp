// fizzblast: boots the engine, registers the scenes and runs the frame loop.

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/Autoplay.h"
#include "app/LevelStart.h"
#include "app/Options.h"
#include "app/Program.h"
#include "app/TemplatePreview.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/render/Renderer.h"
#include "engine/runtime/Runtime.h"
#include "game/client/ClientEngine.h"
#include "game/services/gamecentre/ZynGameCenter.h"
#include "game/services/login/KitePassLogin.h"
#include "host/DesktopHost.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  auto options = app::ParseOptions(args, error);
  if (!options) {
    std::fprintf(stderr, "fizzblast: %s\n", error.c_str());
    return 2;
  }
  if (options->help) {
    std::fputs(app::UsageText(), stdout);
    return 0;
  }

  engine::RuntimeDef rdef;
  rdef.headless = options->headless;
  rdef.width = options->width;
  rdef.height = options->height;
  if (options->seedGiven) rdef.seed = options->seed;
  rdef.dataDir = options->dataDir;

  engine::Engine engine(engine::EngineDef{.fixedDeltaTime = rdef.fixedDeltaTime, .maxFixedStepsPerFrame = 8, .seed = rdef.seed});
  engine::InstallSystems(engine, rdef);
  auto* renderer = engine.GetSystem<engine::Renderer>();
  if (!renderer || !renderer->ok()) {
    std::fprintf(stderr, "fizzblast: the renderer could not start (see the log above)\n");
    return 1;
  }

  app::BootProgram(engine);
  // One reference server serves the game centre and the accounts (scripts/play starts it).
  if (!options->server.empty()) {
    ZynPlugin::ZynGameCenter::SetBaseURL(options->server);
    GameClient::KitePassLogin::SetBaseURLs(options->server);
  }
  // The game's door to the system on a desktop: the desktop host behind the native bridge.
  host::InstallDesktopHost(engine);
  // Declared after the engine, so it lets go of the engine before the engine is torn down.
  std::optional<GameClient::ClientEngine::Scope> clientServices;
  const std::string first = options->scene.empty() ? "Menu" : options->scene;
  if (!options->templatePath.empty()) {
    // The preview reads the stored language and the text tables through the client's static services.
    clientServices.emplace(engine);
    if (!app::PreviewScreen(engine, options->templatePath, app::RunLanguage())) return 2;
  } else if (options->autoplay) {
    // The bot plays the level to its end; its report is the only output.
    return app::RunAutoplay(engine, options->level);
  } else if (options->level > 0) {
    // Straight onto the board, for play-testing and screenshots; the title and the client are skipped.
    std::string refusal;
    if (!app::StartLevel(engine, options->level, refusal)) {
      app::PrintRefusal(options->level, refusal);
      return 2;
    }
  } else if (!engine.LoadScene(first)) {
    std::fprintf(stderr, "fizzblast: no scene named \"%s\"\n", first.c_str());
    return 2;
  }

  engine::LoopDef loop;
  loop.stopAfter = options->after;
  bool shotOk = true;
  if (!options->screenshot.empty()) {
    loop.onLastFrame = [&] { shotOk = renderer->SaveScreenshot(options->screenshot); };
  }
  if (options->after <= 0 && (options->headless || !options->screenshot.empty())) {
    // A headless run with nothing to wait for, or a screenshot asked for at once, takes the first frame.
    loop.stopAfter = 1.0 / 60.0;
  }
  engine::RunLoop(engine, rdef, loop);
  return shotOk ? 0 : 1;
}
