#pragma once
// Puts the settings and pause dialogs into the game.

namespace GameUI {

// Registers the MenuSettings and MenuPause behaviours (and the click-sound components their templates
// use) as a screen registrar, and points Links().MenuSettings / Links().MenuPause at their show(). Call
// it before AddUI (or before RegisterScreens runs again), so the registrar reaches the registry and the
// map and game board build with their settings and pause buttons. Calling it again only sets the two
// links again.
void InstallSettings();

}  // namespace GameUI
