#include "game/services/update/InstallUpdate.h"

#include "engine/canvas/Template.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "game/client/Client.h"
#include "game/client/ClientEngine.h"
#include "game/client/ResourceLoader.h"
#include "game/services/update/MenuUpdateListener.h"
#include "game/services/update/ResManager.h"
#include "game/services/update/UpdateManager.h"
#include "game/services/update/UpdateProgress.h"
#include "game/ui/Modules.h"
#include "game/ui/Pictures.h"
#include "game/ui/UIRoot.h"
#include "game/ui/audio/AudioClips.h"

namespace ZynPlugin::Update {

namespace {

ResManager* ManagerOf(engine::Engine* engine) { return engine ? &ResManager::Instance(*engine) : nullptr; }

}  // namespace

void InstallUpdate() {
  GameClient::ResourceLoader::SetPatchSource([](std::string_view path) -> std::optional<std::string> {
    ResManager* manager = ManagerOf(GameClient::ClientEngine::Get());
    return manager ? manager->LoadPatched(path, AssetType::Text).text : std::nullopt;
  });
  GameClient::ResourceLoader::SetStreamingPatchSource([](std::string_view name) -> std::optional<std::string> {
    ResManager* manager = ManagerOf(GameClient::ClientEngine::Get());
    return manager ? manager->LoadPatchedStreamingAsset(name) : std::nullopt;
  });
  GameUI::AudioClips::SetPatchSource([](std::string_view path) -> std::optional<std::filesystem::path> {
    ResManager* manager = ManagerOf(GameClient::ClientEngine::Get());
    if (!manager) return std::nullopt;
    Asset asset = manager->LoadPatched(path, AssetType::Clip);
    if (asset.file.empty()) return std::nullopt;
    return asset.file;
  });
  GameUI::Pictures::SetPatchSource([](engine::Engine& engine, std::string_view path) {
    return ResManager::Instance(engine).LoadPatched(path, AssetType::Sprite).sprite;
  });
  GameClient::Client::Hooks().startUpdateManager = [](int versionCode) {
    engine::Engine* engine = GameClient::ClientEngine::Get();
    if (!engine) return;
    UpdateManager::Instance(*engine).Init(versionCode);
    if (GameUI::ModMenu::Ins) {
      MenuUpdateListener::AttachTo(GameUI::ModMenu::Ins->gameObject());
    } else {
      engine::Log::Warning("[UpdateManager] No menu module to hear the update: no check will run");
    }
  };
  GameUI::AddScreenRegistrar("UpdateProgress", [](engine::TemplateRegistry& registry) {
    registry.RegisterBehaviour<UpdateProgress>("UpdateProgress");
  });
}

void UninstallUpdate() {
  GameClient::ResourceLoader::SetPatchSource({});
  GameClient::ResourceLoader::SetStreamingPatchSource({});
  GameUI::AudioClips::SetPatchSource({});
  GameUI::Pictures::SetPatchSource({});
  GameClient::Client::Hooks().startUpdateManager = {};
}

}  // namespace ZynPlugin::Update
