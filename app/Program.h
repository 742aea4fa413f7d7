#pragma once
// The program's start-up on an engine whose systems are installed: what main runs before its first
// scene, shared with the program-level tests so they boot exactly what a player starts.

namespace engine {
class Engine;
}

namespace app {

// Installs the game's modules (the native bridge first) and play rules, joins the subsystems' links,
// registers the scenes ("Menu", "Empty", "Game", "ArtSheet") and loads the atlases. The host behind
// the bridge is the caller's: the desktop host in the program, a scripted one in tests. Call once per
// engine, before the first scene loads.
void BootProgram(engine::Engine& engine);

}  // namespace app
