#pragma once
// Puts the level-result screens into the game.

namespace GameUI {

// Registers the behaviours MenuComplete, MenuFailed, BuyExtraBallsDialog, PreFailedBanner, ArriveEnd
// and Tutorial for every RegisterScreens from now on (call it before AddUI), and points the status
// machine's links at them: ShowComplete opens the complete screen, ShowExtraBalls the extra-balls
// offer. Calling it again changes nothing.
void InstallOutcome();

}  // namespace GameUI
