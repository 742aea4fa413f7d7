#pragma once

namespace engine {
class Engine;
}

namespace app {

// Every registered sprite on one page with its name, drawn by the engine (not the generator), so the
// atlases can be checked as the game will see them: fizzblast --headless --scene ArtSheet --screenshot s.png
void BuildArtSheetScene(engine::Engine& engine);

}  // namespace app
