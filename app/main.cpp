// fizzblast: boots the engine, registers the scenes and runs the frame loop.

#include <cstdio>
#include <string>
#include <vector>

#include "app/ArtSheetScene.h"
#include "app/Autoplay.h"
#include "app/GameLinks.h"
#include "app/MenuScene.h"
#include "app/Options.h"
#include "engine/canvas/Preview.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/render/Renderer.h"
#include "engine/runtime/Runtime.h"
#include "game/board/GameScene.h"
#include "game/play/mainscript.h"
#include "game/progress/GameModule.h"
#include "game/services/native/NativeModule.h"
#include "host/DesktopHost.h"
#include "game/ui/UIRoot.h"
#include "game/ui/audio/InstallAudio.h"
#include "engine/canvas/UISystem.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  auto options = app::ParseOptions(args, error);
  if (!options) {
    std::fprintf(stderr, "fizzblast: %s\n%s", error.c_str(), app::UsageText());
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

  // The game's door to the system: the desktop host behind the native bridge, first of the modules.
  GameClient::NativeModule::Install();
  host::InstallDesktopHost(engine);
  GameClient::GameModule::Install();
  mainscript::InstallPlayRules();
  app::LinkGame();
  engine.RegisterScene("Menu", app::BuildMenuScene);
  engine.RegisterScene("Empty", [](engine::Engine&) {});
  engine.RegisterScene("Game", BuildGameScene);
  engine.RegisterScene("ArtSheet", app::BuildArtSheetScene);
  engine::LoadAtlases(engine);
  const std::string first = options->scene.empty() ? "Menu" : options->scene;
  if (!options->templatePath.empty()) {
    // The game's screens and components, so a screen previews with its real behaviour.
    if (auto* ui = engine.GetSystem<engine::UISystem>()) GameUI::RegisterScreens(ui->templates());
    GameUI::InstallAudio(engine);
    if (!engine::PreviewTemplate(engine, options->templatePath)) return 2;
  } else if (options->autoplay) {
    // The bot plays the level to its end; its report is the only output.
    return app::RunAutoplay(engine, options->level);
  } else if (options->level > 0) {
    // Straight onto the board, for play-testing and screenshots; the title and the client are skipped.
    if (!OpenLevel(engine, options->level)) return 2;
  } else if (!engine.LoadScene(first)) {
    std::fprintf(stderr, "fizzblast: no scene named \"%s\"\n", first.c_str());
    return 2;
  }

  engine::LoopDef loop;
  loop.stopAfter = options->after;
  bool shotOk = true;
  if (!options->screenshot.empty()) {
    loop.onLastFrame = [&] { shotOk = renderer->SaveScreenshot(options->screenshot); };
  } else if (options->headless && options->after <= 0) {
    // A headless run with nothing to wait for draws its first frame and stops.
    loop.stopAfter = 1.0 / 60.0;
  }
  engine::RunLoop(engine, rdef, loop);
  return shotOk ? 0 : 1;
}
