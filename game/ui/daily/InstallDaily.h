#pragma once
// Puts the daily sign-in and the lucky wheel into the game.

namespace GameUI {

// Registers DailySignModule and LuckyTurnModule in the client's Sign and LuckyTurn slots for the
// clients created from now on; registers the behaviours DailySignDialog, SignItem, LuckyTurnDialog and
// LuckyTurnUpgradeDialog and the template component GameUI.LuckyTurnItem ("itemType", "probability")
// for every RegisterScreens from now on (call it before AddUI); and points the map's links at them:
// the sign and wheel buttons open the dialogs and carry the modules' red dots, and the map opens the
// sign-in dialog when it opens with today's reward waiting. Calling it again changes nothing.
void InstallDaily();

}  // namespace GameUI
