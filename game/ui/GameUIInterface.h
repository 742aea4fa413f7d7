#pragma once
// The way from the map into a level and back, and the process-wide level counter. Both live on the
// interface root, which survives scene loads, so their routines outlive the scenes they change.

#include "engine/core/Component.h"
#include "engine/core/Routine.h"

namespace GameUI {

class GameUIInterface : public engine::Component {
 public:
  static constexpr float kStepSeconds = 0.1f;

  // The map is being shown after leaving a level.
  bool IsFromGame = false;
  // The map should offer the next level.
  bool IsNeedNext = false;

  // From the map into the level CurrentLevel: loading board; 0.1 s later the level's target is prepared
  // and the scene "Game" loads; once loaded the game board shows; 0.1 s later the loading board closes,
  // the banner shows and the game music starts.
  void StarGame();
  // IsFromGame = true, IsNeedNext = isNextLevel, then ExitGameToLevel.
  void ExitGame(bool isNextLevel);
  // Back to the map: loading board; 0.1 s later ModMenu goes back one screen, and on until the game
  // board's page is gone (the map below shows again), and the scene "Empty" loads; once loaded the loading board
  // closes, the banner hides and the menu music starts.
  void ExitGameToLevel();

  // Whether level's file loads in full, as the board will load it (refusals are logged by the level
  // store). The level store and the game's random numbers are left as they were.
  static bool LevelLoads(int level);

 private:
  engine::Routine StarGameRoutine();
  engine::Routine AfterGameLoaded();
  engine::Routine ExitRoutine();
};

// Counts the game screens created in this run (the session controller raises it).
class LevelCounter : public engine::Component {
 public:
  static LevelCounter* Ins;
  int levelsCounted = 0;

 protected:
  void Awake() override { Ins = this; }
  void OnDestroy() override {
    if (Ins == this) Ins = nullptr;
  }
};

}  // namespace GameUI
