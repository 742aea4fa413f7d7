#pragma once

namespace app {

// Connects the subsystems that reach each other only through link tables (the screens, the sound,
// the level store, the progress): each side stays free of the other's headers, and the program,
// which knows them all, joins them here once before the first scene loads.
void LinkGame();

}  // namespace app
