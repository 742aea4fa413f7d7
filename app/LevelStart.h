#pragma once
// Opening a level straight from the command line (--level N, --autoplay): a level the loader refuses
// ends the run with the loader's reason instead of an empty board.

#include <string>

namespace engine {
class Engine;
}

namespace app {

// Opens level n on the engine (OpenLevel) and runs the one frame that builds its board. True when
// the board was built. False when it was not: `refusal` then holds the loader's reason ("Levels/5
// line 2: bad number \"x\" in SIZE"), which the log has already shown as it happened.
bool StartLevel(engine::Engine& engine, int level, std::string& refusal);

// Writes "fizzblast: level N cannot be played: <refusal>" on stderr.
void PrintRefusal(int level, const std::string& refusal);

}  // namespace app
