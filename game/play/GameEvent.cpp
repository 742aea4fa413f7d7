#include "game/play/GameEvent.h"

#include <string>
#include <utility>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "game/play/BoostVariables.h"

engine::Ref<GameEvent> GameEvent::Instance;

namespace {

struct StatusListener {
  int id;
  std::function<void(GameState)> fn;
};

std::vector<StatusListener>& Listeners() {
  static std::vector<StatusListener> listeners;
  return listeners;
}

int nextListenerId = 1;

}  // namespace

const char* ToString(GameState state) {
  switch (state) {
    case GameState::Loading:
      return "Loading";
    case GameState::Map:
      return "Map";
    case GameState::PlayMenu:
      return "PlayMenu";
    case GameState::Playing:
      return "Playing";
    case GameState::Highscore:
      return "Highscore";
    case GameState::OutOfMoves:
      return "OutOfMoves";
    case GameState::GameOver:
      return "GameOver";
    case GameState::PreFailed:
      return "PreFailed";
    case GameState::Pause:
      return "Pause";
    case GameState::WinProccess:
      return "WinProccess";
    case GameState::WinBanner:
      return "WinBanner";
    case GameState::WinMenu:
      return "WinMenu";
    case GameState::WaitForPopup:
      return "WaitForPopup";
    case GameState::WaitAfterClose:
      return "WaitAfterClose";
    case GameState::BlockedGame:
      return "BlockedGame";
    case GameState::Tutorial:
      return "Tutorial";
    case GameState::PrePlayBanner:
      return "PrePlayBanner";
    case GameState::WaitForTarget2:
      return "WaitForTarget2";
  }
  return "?";
}

GameState GameEvent::Status() {
  GameEvent* live = Instance.get();
  return live ? live->gameStatus : GameState::Loading;
}

void GameEvent::SetStatus(GameState state) {
  if (GameEvent* live = Instance.get()) live->SetGameStatus(state);
}

void GameEvent::Awake() {
  if (Instance && Instance.get() != this) {
    engine().Destroy(&gameObject());
    return;
  }
  Instance = this;
}

void GameEvent::OnDestroy() {
  if (Instance.get() == this) Instance.Reset();
}

void GameEvent::SetGameStatus(GameState state) {
  if (state != gameStatus) {
    if (state == GameState::Tutorial) state = GameState::Playing;
    if (state == GameState::GameOver || state == GameState::WinProccess) BoostVariables::ResetBoosts();
    if (state != gameStatus) {
      engine::Log::Info(std::string("GameStatus ") + ToString(state));
      gameStatus = state;
      // A listener may add or remove listeners: call a copy.
      std::vector<StatusListener> listeners = Listeners();
      for (const StatusListener& l : listeners) l.fn(state);
    }
  }
  gameStatus = state;
}

int GameEvent::AddStatusListener(std::function<void(GameState)> listener) {
  int id = nextListenerId++;
  Listeners().push_back({id, std::move(listener)});
  return id;
}

void GameEvent::RemoveStatusListener(int id) {
  auto& listeners = Listeners();
  std::erase_if(listeners, [id](const StatusListener& l) { return l.id == id; });
}
