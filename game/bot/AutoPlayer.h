#pragma once
// The autoplay player: plays the level on the game scene to its end through real input, the way a
// careful player would, and reports how it went.
//
// For every shot it presses the pointer, sweeps it over a fan of aim points one frame each, and after
// each frame reads where the aim line itself predicts the shot will land (DrawLine::PredictLanding).
// Each landing cell is scored on a model of the grid for the catapult ball's colour and for the
// second slot's (same-colour balls joined, balls popped and dropped, pets freed, closeness to pets,
// room left above the game-over line); when the second ball scores better the launcher swap
// (mainscript::ChangeBoost) is used. The pointer is then moved to the best aim and released, and the
// board is run until it has settled. The player draws no random numbers, so for a given engine seed
// the same level plays the same way.

#include <functional>
#include <string>

#include "engine/core/Ref.h"

namespace engine {
class Engine;
}
class Ball;

namespace bot {

struct Report {
  int level = 0;
  bool won = false;
  int stars = 0;
  int score = 0;
  // Moves left when the level was decided (the win begins before leftover moves are thrown away).
  int movesLeft = 0;
  int shots = 0;
  double gameSeconds = 0;
  double wallSeconds = 0;
};

// One line of JSON, no line break: {"level":12,"won":true,"stars":2,"score":4310,"movesLeft":3,
// "shots":22,"gameSeconds":95.2,"wallSeconds":0.41} (seconds rounded to three decimals).
std::string ToJson(const Report& report);

struct PlayerDef {
  // Game time of one frame.
  float frame = 1.0f / 60.0f;
  // Aim points in the fan, evenly spread over the directions the pointer can reach on screen.
  int fanSize = 48;
  // A level still running after this much game time is reported lost.
  float giveUpSeconds = 1800;
  // After the win begins, the result screen is awaited this long at most.
  float winWaitSeconds = 30;
  // After the moves run out, the loss screen is awaited this long at most.
  float lossWaitSeconds = 2;
  // Receives a line per shot (the aim chosen and why, where it landed) and one at the end; unset:
  // nothing is traced.
  std::function<void(const std::string&)> trace;
};

class AutoPlayer {
 public:
  // engine: an engine whose game scene has been requested (OpenLevel) or is up, with the play rules
  // installed. Not owned; it must outlive the player.
  explicit AutoPlayer(engine::Engine& engine, PlayerDef def = {});

  // Steps the engine until the level has ended (or the give-up time has passed) and returns the
  // report; level is the number the report names. A board that never becomes ready is reported lost.
  Report Play(int level);

 private:
  void Step();
  // The launcher holds a ready ball and nothing on the board is moving.
  bool Ready() const;
  // Ready, and every popped or falling ball is gone.
  bool Settled() const;
  // The level is decided (won or lost).
  bool Decided() const;
  // Steps until pred() or the end of the level; false when seconds of game time ran out first.
  bool RunUntil(const std::function<bool()>& pred, float seconds);
  // Aims the fan, picks the best shot (swapping first when that is better) and releases it; false
  // when no ball left the launcher.
  bool TakeShot();
  void Trace(const std::string& line) const;

  engine::Engine& engine_;
  PlayerDef def_;
  int shots_ = 0;
  // Moves left at the moment the level was decided; -1 before.
  int decidedMoves_ = -1;
  int bestStars_ = 0;
  // The ball of the last shot, for the trace.
  engine::Ref<Ball> lastShot_;
};

}  // namespace bot
