// Where the purchases module meets the rest of the game: the IAP slot, its screens, and the screens'
// links to the shops (the top bar, the start dialog, the boost shop and the map open them).

#include "engine/canvas/Template.h"
#include "game/client/Client.h"
#include "game/monetization/iap/AdblockDialog.h"
#include "game/monetization/iap/IAPModule.h"
#include "game/monetization/iap/MenuCurrencyShop.h"
#include "game/monetization/iap/MenuLifeShop.h"
#include "game/ui/ScreenLinks.h"
#include "game/ui/UIRoot.h"

namespace GameClient {

void IAPModule::Install() {
  Client::UseModule<IAPModule>(ModuleSlot::IAP, &Client::IAP);
  GameUI::AddScreenRegistrar("MenuCurrencyShop", [](engine::TemplateRegistry& r) {
    r.RegisterBehaviour<GameUI::MenuCurrencyShop>("MenuCurrencyShop");
    r.RegisterBehaviour<GameUI::CurrencyItem>("CurrencyItem");
    r.RegisterBehaviour<GameUI::AdblockDialog>("AdblockDialog");
    r.RegisterBehaviour<GameUI::MenuLifeShop>("MenuLifeShop");
    r.RegisterBehaviour<GameUI::RewardIcon>("RewardIcon");
    r.RegisterComponent<GameUI::RewardIconData>("GameUI.RewardIconData", GameUI::RewardIconData::Read);
  });

  GameUI::ScreenLinks& screens = GameUI::Links();
  screens.MenuCurrencyShop = &GameUI::MenuCurrencyShop::Show;
  screens.MenuLifeShop = &GameUI::MenuLifeShop::Show;
  screens.AdblockDialog = &GameUI::AdblockDialog::Show;
  screens.IsGemShopOpen = [] { return GameUI::MenuCurrencyShop::Ins != nullptr; };
  screens.IsLifeShopOpen = [] { return GameUI::MenuLifeShop::Ins != nullptr; };
}

void IAPModule::Uninstall() {
  Client::SetModuleFactory(ModuleSlot::IAP, {});
  GameUI::ScreenLinks& screens = GameUI::Links();
  screens.MenuCurrencyShop = {};
  screens.MenuLifeShop = {};
  screens.AdblockDialog = {};
  screens.IsGemShopOpen = {};
  screens.IsLifeShopOpen = {};
}

}  // namespace GameClient
