#pragma once
// The --autoplay run: the bot plays one level on the engine to its end and prints its report.

namespace engine {
class Engine;
}

namespace app {

// Opens level n on the engine (systems installed, play rules on), lets the bot play it to its end and
// prints its report as one JSON line on stdout. Returns the program's exit code: 0 whether the level
// was won or lost; 2 when the level was refused (its file missing or broken), with the loader's reason
// on stderr and nothing on stdout. With FIZZ_BOT_TRACE set, the bot explains each shot on stderr.
int RunAutoplay(engine::Engine& engine, int level);

}  // namespace app
