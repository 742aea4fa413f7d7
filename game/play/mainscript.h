#pragma once
// mainscript: the session controller of the game screen. One is live per game screen, registered
// process-wide as Instance; a second one destroys its own object.
//
// This is the part the board reads and writes: the launcher slots and the ball in the catapult, the
// shot in flight, the aim line's predictions, the play-field limits, the colours still on the board,
// the input blocker that hands control back after the board settles, and a few stand-ins (marked
// below) that the play work replaces with the full rules: scoring, stars, the win and loss check,
// matching, popping and the clearing effects.
//
// Board types are only declared here; the board and the session include each other in .cpp files.

#include <array>
#include <map>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace engine {
class GameObject;
}
class Ball;
class Square;
class creatorBall;
enum class ItemColor : int;
enum class Powerups : int;

class mainscript : public engine::Component {
 public:
  // The live controller; empty once the game screen is gone.
  static engine::Ref<mainscript> Instance;
  // The level score; outlives the game screen so result screens can read it.
  static int Score;
  // The colours still on the board, keyed 0, 1, 2 ... in the order found (GetColorsInGame).
  static std::map<int, ItemColor> colorsDict;
  // While true the launcher ignores input.
  static bool StopControl;
  // Where the last shot ball stopped.
  static engine::Vec3 lastBall;

  int currentLevel = 0;
  int stars = 0;
  // Set whenever a ball is destroyed; cleared when the input blocker hands control back.
  bool block = false;
  bool blockCheckStarted = false;
  std::vector<engine::Ref<Ball>> destroyingBalls;

  // Launcher slots (objects carrying a Square) and the ball ready to shoot.
  engine::Ref<engine::GameObject> boxCatapult;
  engine::Ref<engine::GameObject> boxFirst;
  engine::Ref<engine::GameObject> boxSecond;
  engine::Ref<Ball> lauchingBall;
  // The shot ball in flight; set at launch, cleared when the shot has settled.
  engine::Ref<engine::GameObject> newBall;
  engine::Ref<engine::GameObject> newBall2;
  engine::Ref<Ball> latestLaunchedBall;
  // The ball that has just stopped.
  engine::Ref<engine::GameObject> checkBall;

  // The aim line's predictions for shot paths 0 (the player's), 1 and 2 (the triple shot's sides).
  std::array<engine::Ref<Ball>, 3> ballOnLine;
  std::array<bool, 3> touchTheBorder{};
  std::array<engine::Vec2, 3> collidingPoints{};
  std::array<engine::Ref<Square>, 3> reverseMesh;

  engine::Ref<::creatorBall> creatorBall;
  engine::Ref<engine::GameObject> TopBorder;
  // Parent of the board balls ("-Ball").
  engine::Ref<engine::GameObject> Balls;
  // Balls whose hit animation runs; at most kMaxAnimations.
  static constexpr std::size_t kMaxAnimations = 50;
  std::vector<engine::Ref<Ball>> animTable;

  // The flight's speed limits apply only once the game time has passed this.
  float dropDownTime = 0;
  // Play-field limits in world units, set by the scene; every ball copies them when it is made.
  float bottomBorder = -6.5f;
  float topBorder = 10;
  float leftBorder = -3.62f;
  float rightBorder = 3.62f;
  float gameOverBorder = -3.6f;
  bool gameOver = false;
  bool isPaused = false;
  bool dropedDown = false;
  // Shot balls launched and not yet stopped (a triple shot has three).
  int ballsInFlight = 0;

  // A launcher ball at pos from the board builder: createBall(pos, random, true, 1, none). nullptr
  // without a builder.
  Ball* createFirstBall(engine::Vec3 pos);
  // GetColorsInGame, then a catapult ball whose colour left the board takes a random board colour.
  void SetColorsForNewBall();
  // Rebuilds colorsDict from the plain and pet balls on the board (not the launcher's).
  void GetColorsInGame();
  // Every board ball refreshes its touching neighbours. Stand-in: the neighbour lists belong to the
  // matching rules of the play work; until then this does nothing.
  void connectNearBallsGlobal();
  // Gives the ball in the catapult that power-up.
  void SetPower(Powerups powerup);
  // Subscriber of the destroyed-ball event, also called by the board scroll: starts the blocker
  // routine that turns the status back to Playing once the board has settled.
  void BlockGame(ItemColor col);
  // Removes one ball. Stand-in for the single destroy of the clearing effects: the object is destroyed
  // at the end of the frame.
  void DestroySingle(engine::GameObject* obj, float speed);
  // Every child of Balls runs its border test.
  void CheckBallsBorderCross();

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  engine::Routine GameBlocker();
};
