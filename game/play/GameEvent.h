#pragma once
// GameEvent: the game-status machine of a level. One per game screen, registered process-wide as
// Instance; a second one destroys its own object.
//
// This holds what the board reads and writes: the status, its change with the OnStatus listeners, and
// the boost reset on GameOver / WinProccess. The win and loss sequences and the result screens that
// some statuses start are added by the play work later.

#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

enum class GameState : int {
  Loading = 0,
  Map = 1,
  PlayMenu = 2,
  Playing = 3,
  Highscore = 4,
  OutOfMoves = 5,
  GameOver = 6,
  PreFailed = 7,
  Pause = 8,
  WinProccess = 9,
  WinBanner = 10,
  WinMenu = 11,
  WaitForPopup = 12,
  WaitAfterClose = 13,
  BlockedGame = 14,
  Tutorial = 15,
  PrePlayBanner = 16,
  WaitForTarget2 = 17,
};

// The enumerator's name ("Playing"); "?" outside the enumeration.
const char* ToString(GameState state);

class GameEvent : public engine::Component {
 public:
  // The live status machine; empty when no game screen is up.
  static engine::Ref<GameEvent> Instance;

  // The status of the live machine; Loading when there is none.
  static GameState Status();
  // Changes the live machine's status; does nothing without one.
  static void SetStatus(GameState state);

  GameState GameStatus() const { return gameStatus; }
  // The status change: logs the new value and raises OnStatus when it differs; Tutorial is stored as
  // Playing; GameOver and WinProccess reset the boost flags.
  void SetGameStatus(GameState state);

  // Listeners of every status change (the new value). Returns an id for RemoveStatusListener.
  static int AddStatusListener(std::function<void(GameState)> listener);
  static void RemoveStatusListener(int id);

  GameState gameStatus = GameState::Loading;
  bool winStarted = false;
  bool isFail = true;

 protected:
  void Awake() override;
  void OnDestroy() override;
};
