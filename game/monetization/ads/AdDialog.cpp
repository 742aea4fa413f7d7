/*
 * Looks up the ads module, null when there is no client, and closes the menu group whose items
 * include this dialog's own game object.
 */
#include "game/monetization/ads/AdDialog.h"

#include "game/client/Client.h"
#include "game/ui/Modules.h"

namespace GameUI {

GameClient::AdsModule* AdDialog::Ads() { return GameClient::Client::Ins ? GameClient::Client::Ins->Ads : nullptr; }

void AdDialog::CloseSelf() {
  ModMenu* menu = ModMenu::Ins;
  if (!menu) return;
  ZynUI::UIGroupPtr own;
  for (const ZynUI::UIPage& page : menu->Pages) {
    for (const ZynUI::UIGroupPtr& group : page.Groups) {
      for (const ZynUI::UIItem& item : group->Items) {
        if (item.Instance.get() == &gameObject()) own = group;
      }
    }
  }
  // Back is called after the search, so it cannot disturb the loops over the pages.
  if (!own) return;
  while (menu->Contains(own)) menu->Back(true);
}

}  // namespace GameUI
