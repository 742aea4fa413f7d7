#pragma once
// What the level-result screens share: the back key (released) doing the screen's close or map
// button, closing a screen's own group, the way back to the map, and the session values they read.

#include <string>

#include "game/ui/Widgets.h"
#include "game/ui/stack/UIBehaviour.h"

namespace GameUI {

// Base of the result screens. While the screen is active and enabled, the release of the back key
// calls OnBackKey (the latest shown screen is asked first, and it consumes the key); ignored while the
// waiting overlay is open.
class OutcomeScreen : public ZynUI::UIBehaviour {
 protected:
  void OnEnable() override;
  void OnDisable() override;
  virtual void OnBackKey() = 0;

  // Closes this screen: ModMenu goes back until the group holding this instance is gone (anything
  // opened over it closes first). Nothing when the instance is not on ModMenu.
  void CloseSelf();

 private:
  BackKeyListener backKey_;
};

namespace Outcome {

// IsFromGame = true, IsNeedNext = nextLevel, then the return to the map (GameUIInterface). Nothing
// without the interface root.
void ReturnToMap(bool nextLevel);
// A rewarded video can be played now: IsVideoReady and ShowVideoAds are both set and it says so.
bool VideoReady();
// The player bought ad removal (progress links).
bool IsVip();
// ExtraFailedMoves of the level settings, + 2 for VIP players; 0 without settings.
int ExtraMoves();
// FailedCost of the level settings; -1 without settings (nothing can be bought then).
int FailedCost();
// The live session's stars (raised to what Score has reached) and level; 0 without a session.
int SessionStars();
int SessionLevel();
// The shown text of a key in the active language.
std::string Text(const std::string& key);

}  // namespace Outcome

}  // namespace GameUI
