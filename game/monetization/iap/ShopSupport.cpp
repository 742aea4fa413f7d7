/*
 * Null-tolerant access to the client's modules, purchase switch and language, plus helpers that
 * close a screen only while it is on top; without a client the module pointers are null and
 * purchases count as off.
 */
#include "game/monetization/iap/ShopSupport.h"

#include "game/client/Client.h"
#include "game/client/Localization.h"
#include "game/ui/Modules.h"
#include "game/ui/ScreenLinks.h"
#include "game/ui/Widgets.h"

namespace GameUI::Shops {

GameClient::IAPModule* Iap() { return GameClient::Client::Ins ? GameClient::Client::Ins->IAP : nullptr; }

GameClient::AdsModule* Ads() { return GameClient::Client::Ins ? GameClient::Client::Ins->Ads : nullptr; }

bool PurchasesAllowed() { return GameClient::Client::Ins && GameClient::Client::Ins->Config.SupportIAP; }

bool SimplifiedChinese() {
  return ZynPlugin::Localization::Localization::Language() == ZynPlugin::Localization::LanguageEnum::zh;
}

bool CloseIfTop(const engine::Component& screen) {
  ModMenu* menu = ModMenu::Ins;
  if (!menu) return false;
  ZynUI::UIGroupPtr top = menu->TopGroup();
  if (!top) return false;
  for (const ZynUI::UIItem& item : top->Items) {
    // The match is by object identity: once another group has come on top nothing matches, and
    // Back is not called on it.
    if (item.Instance.get() == &screen.gameObject()) {
      menu->Back(true);
      return true;
    }
  }
  return false;
}

void CloseWaiting() {
  if (WaitingDialog::Ins) CloseIfTop(*WaitingDialog::Ins);
}

void PlayCoins() { GameUI::PlayEffect("coins"); }

}  // namespace GameUI::Shops
