#pragma once
// What the advertising dialogs share: the ads module of the current client, and closing the dialog's
// own group on the menu module.

#include "game/ui/stack/UIBehaviour.h"

namespace GameClient {
class AdsModule;
}

namespace GameUI {

class AdDialog : public ZynUI::UIBehaviour {
 public:
  // The current client's ads module, or nullptr.
  static GameClient::AdsModule* Ads();

 protected:
  // ModMenu goes back until the group holding this instance is gone (whatever was opened over it
  // closes first). Nothing when the instance is not on ModMenu.
  void CloseSelf();
};

}  // namespace GameUI
