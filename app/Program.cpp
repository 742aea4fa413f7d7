/*
 * Prepares an engine for the game: installs the service modules and play rules, joins the
 * subsystems' links, registers the scene builders by name and loads the atlases. It opens no scene
 * itself; the caller does that afterwards, by name or by starting a level.
 */
#include "app/Program.h"

#include "app/ArtSheetScene.h"
#include "app/GameLinks.h"
#include "app/MenuScene.h"
#include "engine/core/Engine.h"
#include "engine/runtime/Runtime.h"
#include "game/board/GameScene.h"
#include "game/monetization/ads/AdsModule.h"
#include "game/play/mainscript.h"
#include "game/progress/GameModule.h"
#include "game/services/analytics/AnalytcsModule.h"
#include "game/services/analytics/NotificationModule.h"
#include "game/services/gamecentre/InstallGameCenter.h"
#include "game/services/login/LoginModule.h"
#include "game/services/native/NativeModule.h"
#include "game/services/update/InstallUpdate.h"
#include "game/services/update/UpdateManager.h"

namespace app {

void BootProgram(engine::Engine& engine) {
  GameClient::NativeModule::Install();
  ZynPlugin::InstallGameCenter();
  GameClient::LoginModule::Install();
  GameClient::GameModule::Install();
  GameClient::AdsModule::Install();
  GameClient::AnalytcsModule::Install();
  GameClient::NotificationModule::Install();
  ZynPlugin::Update::InstallUpdate();
  // The game centre's identity carries the installed patch level.
  ZynPlugin::GameCenterStartLinks().PatchVersion = [] {
    return ZynPlugin::Update::UpdateManager::CurrentPatchVersionCode();
  };
  mainscript::InstallPlayRules();
  LinkGame();
  engine.RegisterScene("Menu", BuildMenuScene);
  // Builds nothing, which gives callers a valid scene name with no objects of its own.
  engine.RegisterScene("Empty", [](engine::Engine&) {});
  engine.RegisterScene("Game", BuildGameScene);
  engine.RegisterScene("ArtSheet", BuildArtSheetScene);
  engine::LoadAtlases(engine);
}

}  // namespace app
