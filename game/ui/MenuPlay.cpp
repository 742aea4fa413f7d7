/*
 * Presents one level before it is played and, on the play button, decides whether it may start.
 * The level number travels from show through the overlay's argument into OnUIShowArgs, which keeps
 * it in levelIndex for BtnPlay to read later. BtnPlay first checks that the level loads, then
 * counts the lives, and spends one only after both checks pass.
 */
#include "game/ui/MenuPlay.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "engine/canvas/Graphic.h"
#include "engine/canvas/RectTransform.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/Renderer.h"
#include "game/board/LevelData.h"

#include "game/client/LocalizedUtil.h"
#include "game/client/StatEvent.h"
#include "game/progress/GameModule.h"
#include "game/progress/InitScript.h"
#include "game/ui/GameUIInterface.h"
#include "game/ui/Modules.h"
#include "game/ui/ScreenLinks.h"
#include "game/ui/TopBoard.h"
#include "game/ui/UIRoot.h"
#include "game/ui/Widgets.h"

namespace GameUI {

using ZynPlugin::Localization::LocalizedUtil;

void MenuPlay::show(int levelIndex) {
  if (ModMenu::Ins) {
    // The argument must hold an int, the type named in UIShowArgs<MenuPlay, int>.
    ModMenu::Ins->Overlay(std::vector<std::string>{"UI/Menu/AlphaBG", "UI/Menu/MenuPlay"}, {std::any(levelIndex)});
  }
}

void MenuPlay::DeclareBindings(engine::TemplateBindings& bindings) {
  bindings.Bind("stars", stars);
  bindings.Bind("txtLv", txtLv);
  bindings.Handler("BtnPlay", [this] { BtnPlay(); });
}

void MenuPlay::OnUIShowArgs(int level) {
  levelIndex = level;
  // All stars go off first, so showing the dialog again for a level with fewer stars leaves none
  // of the earlier ones lit.
  for (auto& star : stars) {
    if (star) star->SetActive(false);
  }
  GameClient::GameModule* game = Progress();
  const GameClient::LevelInfo* info = game ? game->GetLevelInfo(level) : nullptr;
  // Capped by the star images the template has: 3 stars with 2 images light 2. A level without
  // progress info counts as 0.
  const int won = info ? std::min<int>(info->StarCount, static_cast<int>(stars.size())) : 0;
  for (int i = 0; i < won; ++i) {
    if (stars[static_cast<std::size_t>(i)]) stars[static_cast<std::size_t>(i)]->SetActive(true);
  }
  if (txtLv) txtLv->text = LocalizedUtil::t("Level", level);
  ShowPets(level);
}

void MenuPlay::ShowPets(int level) {
  // The pictures show the pets this level holds; a level without any keeps the template's.
  const std::vector<ItemColor> pets = LevelData::PetColorsOnLevel(level);
  engine::GameObject* row = gameObject().FindChild("Panel/Pets");
  if (pets.empty() || !row) return;
  auto* renderer = engine().GetSystem<engine::Renderer>();
  const std::vector<engine::GameObject*> slots = row->children();
  // Four pets in three slots show the first three; two pets in three slots leave the third slot
  // hidden.
  const std::size_t shown = std::min(pets.size(), slots.size());
  for (std::size_t i = 0; i < slots.size(); ++i) {
    engine::GameObject* slot = slots[i];
    slot->SetActive(i < shown);
    if (i >= shown) continue;
    // Centred as a group, whatever their number.
    if (auto* rt = slot->GetComponent<engine::RectTransform>()) {
      // Three pets land at -180, 0 and 180, two at -90 and 90. shown is at least 1 here, so shown
      // - 1 cannot wrap around.
      const float x = (static_cast<float>(i) - static_cast<float>(shown - 1) / 2) * kPetSpacing;
      rt->SetAnchoredPosition({x, rt->anchoredPosition().y});
    }
    if (!renderer) continue;
    // Sprite names are lower case, so a colour whose text is "Red" asks for "pet_red"; when there
    // is no such sprite the slot keeps its picture.
    std::string colour(ToString(pets[i]));
    std::transform(colour.begin(), colour.end(), colour.begin(), [](unsigned char c) { return std::tolower(c); });
    if (auto* image = slot->GetComponentInChildren<engine::Image>()) {
      if (auto sprite = renderer->GetSprite("pet_" + colour)) image->sprite = sprite;
    }
  }
}

void MenuPlay::BtnPlay() {
  GameClient::GameModule* game = Progress();
  if (!game) return;
  if (!GameUIInterface::LevelLoads(levelIndex)) {
    // Checked before the life is spent: a broken level would otherwise cost a life and leave an
    // empty board that never ends.
    engine::Log::Warning("MenuPlay: level " + std::to_string(levelIndex) + " does not load; it is not started");
    if (ModMenu::Ins) ModMenu::Ins->Back(true);
    CommonTip::Show(LocalizedUtil::t("Level_not_loaded", levelIndex));
    return;
  }
  const int lives = game->Stamina.NowValue();
  if (lives <= 0) {
    // Out of lives, the tap offers the shop or the waiting time; the dialog stays open in either
    // case, since Back is not called on this path.
    if (lives < InitScript::CapOfLife) {
      const std::string next = TopBoard::GetSimpleFormatTime(static_cast<float>(game->Stamina.RestoreNextTime()));
      OpenOrTell(Links().MenuLifeShop, LocalizedUtil::t("No_lives_left", next));
    }
    return;
  }
  InitScript::SpendLife(1);
  if (ModMenu::Ins) ModMenu::Ins->Back(true);
  // Set before StarGame, which is given no level number of its own.
  game->CurrentLevel = levelIndex;
  auto started = ZynPlugin::Data::Json::JObject::New();
  started->Set("level", levelIndex);
  GameClient::StatEvent::LevelStart.Trigger(started);
  if (UI::Ins && UI::Ins->uiInterface) UI::Ins->uiInterface->StarGame();
}

}  // namespace GameUI
