#pragma once
// What the shop screens share: the modules they work with, the purchases switch, the language of the
// prices, and closing exactly the screen meant (a purchase ends on a later frame, when the stack may
// have changed).

#include "engine/core/Component.h"

namespace GameClient {
class AdsModule;
class IAPModule;
}  // namespace GameClient

namespace GameUI::Shops {

GameClient::IAPModule* Iap();
GameClient::AdsModule* Ads();
// The remote configuration allows purchases (SupportIAP).
bool PurchasesAllowed();
// The game speaks Simplified Chinese: prices in yuan.
bool SimplifiedChinese();
// One step back on ModMenu when the top group holds screen's object; false (nothing closed) otherwise.
bool CloseIfTop(const engine::Component& screen);
// Closes the waiting overlay when it is the top group.
void CloseWaiting();
// The coins sound of a purchase.
void PlayCoins();

}  // namespace GameUI::Shops
