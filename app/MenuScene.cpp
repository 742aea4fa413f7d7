#include "app/MenuScene.h"

#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "game/client/Boot.h"
#include "game/play/GameEvent.h"
#include "game/ui/UIRoot.h"
#include "game/ui/audio/InstallAudio.h"

namespace app {

void BuildMenuScene(engine::Engine& engine) {
  engine::GameObject* cam = engine.CreateObject("Main Camera");
  cam->SetTag("MainCamera");
  cam->transform().SetPosition({0, 0, -10});
  auto* camera = cam->AddComponent<engine::Camera>();
  camera->orthographicSize = 5;
  camera->backgroundColor = engine::Color::Hex(0x7FD3FF);

  // The audio managers come first so the first-launch volumes reach their players; then the
  // interface root with its screens; then the client's boot (language, text tables, modules), which
  // shows the loading board and, when ready, the title screen. All three survive scene loads.
  GameUI::InstallAudio(engine);
  GameUI::AddUI(engine);
  GameClient::AddBoot(engine);
  GameEvent::InstallSceneHook(engine);
}

}  // namespace app
