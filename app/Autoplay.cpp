#include "app/Autoplay.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/LevelStart.h"
#include "engine/core/Engine.h"
#include "engine/render/Renderer.h"
#include "game/bot/AutoPlayer.h"

namespace app {

int RunAutoplay(engine::Engine& engine, int level) {
  // Headless, nobody looks at the frames: draw only on request. A window shows the bot at play.
  if (auto* renderer = engine.GetSystem<engine::Renderer>(); renderer && !renderer->windowed()) {
    renderer->SetRenderMode(engine::RenderMode::OnDemand);
  }
  // A refused level has no result to report: stdout stays empty.
  std::string refusal;
  if (!StartLevel(engine, level, refusal)) {
    PrintRefusal(level, refusal);
    return 2;
  }
  bot::PlayerDef def;
  // The bot's reasoning, shot by shot, for whoever tunes levels or chases a lost one.
  if (const char* trace = std::getenv("FIZZ_BOT_TRACE"); trace && *trace) {
    def.trace = [](const std::string& line) { std::fprintf(stderr, "bot: %s\n", line.c_str()); };
  }
  bot::AutoPlayer player(engine, def);
  const bot::Report report = player.Play(level);
  engine.SendApplicationQuit();
  std::printf("%s\n", bot::ToJson(report).c_str());
  std::fflush(stdout);
  return 0;
}

}  // namespace app
