#pragma once

namespace engine {
class Engine;
}

namespace app {

// The title scene the program opens on: sky, title and subtitle.
void BuildMenuScene(engine::Engine& engine);

}  // namespace app
