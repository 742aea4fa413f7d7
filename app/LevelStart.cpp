#include "app/LevelStart.h"

#include <cstdio>
#include <string_view>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "game/board/GameScene.h"
#include "game/board/creatorBall.h"

namespace app {
namespace {

// The builder reports a refused level as "No board: " followed by the loader's message.
constexpr std::string_view kNoBoard = "No board: ";
constexpr float kFirstFrame = 1.0f / 60.0f;

// The errors logged while it lives.
class ErrorCollector {
 public:
  ErrorCollector() {
    sink_ = engine::Log::AddSink([this](const engine::LogEntry& entry) {
      if (entry.level == engine::LogLevel::Error || entry.level == engine::LogLevel::Exception) {
        errors_.push_back(entry.message);
      }
    });
  }
  ~ErrorCollector() { engine::Log::RemoveSink(sink_); }
  ErrorCollector(const ErrorCollector&) = delete;
  ErrorCollector& operator=(const ErrorCollector&) = delete;

  // The builder's reason when it gave one, else the last error, else a plain statement.
  std::string Reason() const {
    for (const std::string& e : errors_) {
      if (e.rfind(kNoBoard, 0) == 0) return e.substr(kNoBoard.size());
    }
    if (!errors_.empty()) return errors_.back();
    return "its board was not built";
  }

 private:
  int sink_ = 0;
  std::vector<std::string> errors_;
};

}  // namespace

bool StartLevel(engine::Engine& engine, int level, std::string& refusal) {
  ErrorCollector errors;
  if (!OpenLevel(engine, level)) {
    refusal = errors.Reason();
    return false;
  }
  // The scene, and with it the board, is built at the end of this frame.
  engine.Step(kFirstFrame);
  const creatorBall* board = creatorBall::Instance.get();
  if (board && board->built()) return true;
  refusal = errors.Reason();
  return false;
}

void PrintRefusal(int level, const std::string& refusal) {
  std::fprintf(stderr, "fizzblast: level %d cannot be played: %s\n", level, refusal.c_str());
}

}  // namespace app
