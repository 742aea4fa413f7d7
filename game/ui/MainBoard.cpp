/*
 * Runs the title screen from its opening to the handover to the map. Start fills in the parts that
 * depend on the template and the language, and a tap goes through ShowMap into a routine that puts
 * up the loading board before the map. goingToMap_ joins the two ends: the tap sets it and the
 * return from under a cover clears it.
 */
#include "game/ui/MainBoard.h"

#include "engine/core/Engine.h"
#include "game/client/Localization.h"
#include "game/ui/LevelBoard.h"
#include "game/ui/LoadBoard.h"
#include "game/ui/Modules.h"
#include "game/ui/Pictures.h"
#include "game/ui/ScreenLinks.h"

namespace GameUI {

using ZynPlugin::Localization::LanguageEnum;
using ZynPlugin::Localization::Localization;

ZynUI::UIGroupPtr MainBoard::Group;

void MainBoard::Show() {
  if (!ModMenu::Ins) return;
  Group = ModMenu::Ins->Cover(std::vector<std::string>{"UI/Menu/MainBoard"});
  if (Links().ShowBannerAds) Links().ShowBannerAds();
  if (Links().PlayMenuMusic) Links().PlayMenuMusic();
}

void MainBoard::DeclareBindings(engine::TemplateBindings& bindings) {
  bindings.Bind("imgAdContent", imgAdContent);
  bindings.Bind("imgLogo", imgLogo);
  bindings.Bind("Sprites", Sprites);
  bindings.Handler("ShowMap", [this] { ShowMap(); });
}

void MainBoard::Start() {
  engine::GameObject* cameraObject = engine().Find("Camera");
  mainCamera = cameraObject ? cameraObject->GetComponent<engine::Camera>() : nullptr;
  if (!mainCamera) mainCamera = engine().FindObjectOfType<engine::Camera>();
  if (imgAdContent && Links().ShowNative) Links().ShowNative(imgAdContent->ScreenRect(), "");
  // The index into Sprites: 0 for every language but zh and zht. With two entries, zht asks for
  // index 2, which is out of range, and the logo keeps the template's sprite.
  std::size_t pick = 0;
  if (Localization::Language() == LanguageEnum::zh) pick = 1;
  if (Localization::Language() == LanguageEnum::zht) pick = 2;
  if (imgLogo && pick < Sprites.size() && Sprites[pick]) imgLogo->sprite = Sprites[pick]->sprite;
  // The logo is loaded by its path, so a downloaded picture of that name replaces it.
  if (imgLogo && imgLogo->sprite && !imgLogo->sprite->name.empty()) {
    // Load can answer nullptr, in which case the sprite picked above stays.
    if (auto picture = Pictures::Load(engine(), Pictures::PathOf(imgLogo->sprite->name))) imgLogo->sprite = picture;
  }
}

void MainBoard::ShowMap() {
  // A second tap while the map is on its way would open it twice.
  if (goingToMap_) return;
  goingToMap_ = true;
  if (Links().HideBannerAds) Links().HideBannerAds();
  StartRoutine(ShowMapRoutine());
}

// Lifts the guard set by ShowMap; without this the map button would stay dead after coming back.
void MainBoard::OnUIResume(bool fromCover) {
  if (fromCover) goingToMap_ = false;
}

engine::Routine MainBoard::ShowMapRoutine() {
  if (Links().HideNative) Links().HideNative();
  LoadBoard::Show();
  co_await engine::Seconds(0.1f);
  LevelBoard::show();
  co_await engine::Seconds(0.1f);
}

}  // namespace GameUI
