#pragma once
// The boost screens' place among the screens.

namespace GameUI {

// Registers, once per process (later calls do nothing), the behaviours "BoostShop" and
// "PurchasedMenu" and the template components "GameUI.Boost" and "GameUI.BoostScreenData" through
// AddScreenRegistrar, so every RegisterScreens from then on (AddUI, template previews) knows them.
// Call it before the interface is built. Without it the game board and the level-start dialog still
// load, with their boost buttons inert (the engine warns of the unknown component).
void InstallBoosts();

}  // namespace GameUI
