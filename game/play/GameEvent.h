#pragma once
// GameEvent: the game-status machine of a level. One per game screen, registered process-wide as
// Instance; a second one destroys its own object.
//
// Entering a status may start a sequence: WinProccess the win (falling board, bonus throws, the
// result recorded, the complete screen), OutOfMoves the loss (the extra-balls offer), WaitAfterClose
// a 1 s timer back to Playing. The screens are reached through Links(), so this stays below them.

#include <functional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace engine {
class Engine;
}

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

// What the win and loss sequences open and feed outside the board; unset members do nothing.
struct OutcomeLinks {
  // The complete screen, at the end of the win sequence.
  std::function<void()> ShowComplete;
  // The extra-balls offer, when the loss sequence finds the moves spent.
  std::function<void()> ShowExtraBalls;
  // The game board's praise effect (the win feeds it its top value).
  std::function<void(int value)> Praise;
  // A game screen was created (the process-wide level counter).
  std::function<void()> CountLevel;
  // Applies the stored sound setting to the effects player and the mixer.
  std::function<void(engine::Engine& engine)> ApplyStoredSound;
};

// Bonus points of the c-th ball thrown after a win (c from 1): 10, 15 from the 4th, 20 from the 7th,
// 30 from the 10th.
int WinBonus(int c);

class GameEvent : public engine::Component {
 public:
  static OutcomeLinks& Links();

  // The live status machine; empty when no game screen is up.
  static engine::Ref<GameEvent> Instance;

  // The status of the live machine; Loading when there is none.
  static GameState Status();
  // Changes the live machine's status; does nothing without one.
  static void SetStatus(GameState state);

  GameState GameStatus() const { return gameStatus; }
  // The status change. When it differs: Map clears the preference "Won" and raises OnMapState;
  // OutOfMoves starts the loss sequence unless it runs; GameOver and WinProccess reset the boost flags,
  // WinProccess also starts the win sequence once per level; Tutorial is stored as Playing (and on
  // level 1 runs the tutorial hook); the value is logged and OnStatus raised. WaitAfterClose starts a
  // 1 s timer back to Playing each time it is set, changed or not.
  void SetGameStatus(GameState state);

  // Listeners of every status change (the new value). Returns an id for RemoveStatusListener.
  static int AddStatusListener(std::function<void(GameState)> listener);
  static void RemoveStatusListener(int id);
  // Raised on entering Map, and when a scene named "game" has loaded.
  static int AddMapStateListener(std::function<void()> listener);
  static int AddEnterGameListener(std::function<void()> listener);
  static void RemoveListener(int id);
  // On this engine, a loaded scene named exactly "map" sets Map, one named "game" raises OnEnterGame.
  // Setting Map twice changes nothing, so a second hook on the same engine is harmless.
  static void InstallSceneHook(engine::Engine& engine);

  // The three sequences (started by the status change).
  engine::Routine WinAction();
  engine::Routine LoseAction();
  engine::Routine WaitAfterClose();
  static constexpr float kWaitAfterCloseSeconds = 1.0f;
  void ShowTutorial();
  void ShowPreTutorial();

  GameState gameStatus = GameState::Loading;
  bool winStarted = false;
  bool isFail = true;
  // The bonus of every ball thrown by this level's win, in order.
  std::vector<int> winBonuses;

 protected:
  void Awake() override;
  void OnDestroy() override;
};
