#pragma once
// mainscript: the session controller of the game screen. One is live per game screen, registered
// process-wide as Instance; a second one destroys its own object.
//
// It holds what the board reads and writes (the launcher slots and the ball in the catapult, the shot
// in flight, the aim line's predictions, the play-field limits, the colours still on the board, the
// input blocker that hands control back after the board settles) and, once InstallPlayRules has run,
// the play rules: scoring, stars, combo, the pop routine, the detached-ball passes, the clearing
// effects and the per-frame win and loss check (PlayRules.cpp).
//
// Board types are only declared here; the board and the session include each other in .cpp files.

#include <array>
#include <functional>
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

  // Installs the play rules in every game scene made from now on: the after-stick sequence of the
  // balls (matching, popping, falling), the pots, and the per-frame win and loss check.
  static void InstallPlayRules();
  // Removes them again (the board alone ends each shot without matching).
  static void RemovePlayRules();
  static bool PlayRulesInstalled();

  int currentLevel = 0;
  int stars = 0;
  // Raises stars to the highest star whose threshold Score has reached and returns it.
  int StarCount();
  void SetStarCount(int value) { stars = value; }
  // Consecutive successful matches; setting it plays the combo clips.
  int ComboCount() const { return comboCount_; }
  void SetComboCount(int value);
  // Balls proven to hang during the current detached-ball pass. Listed through these, so a ball
  // knows in one look whether it is listed (the pass asks for every ball it visits).
  std::vector<engine::Ref<Ball>> controlArray;
  void ClearControl();
  void AddToControl(Ball* ball);
  bool InControl(const Ball* ball) const;
  bool destringAloneBall = false;
  // Grows at each ClearControl; a listed ball carries the value it had when listed.
  std::uint32_t controlGeneration = 1;
  bool dropingDown = false;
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
  // Every board ball on layer "Ball" refreshes its touching neighbours (nearBalls).
  void connectNearBallsGlobal();
  // The launcher swap: the catapult ball changes places with the second slot's, or with the extra-ball
  // boost rotates through three slots (second -> catapult -> third -> second). Nothing when the
  // catapult ball carries a power-up or the second slot is empty.
  void ChangeBoost();
  // Gives the ball in the catapult that power-up.
  void SetPower(Powerups powerup);
  // Subscriber of the destroyed-ball event, also called by the board scroll: starts the blocker
  // routine that turns the status back to Playing once the board has settled.
  void BlockGame(ItemColor col);
  // The single destroy: a "light" ball clears its row first; the ball is then destroyed (scored). Without
  // the play rules the object is just removed at the end of the frame. A shot ball ends its shot.
  void DestroySingle(engine::GameObject* obj, float speed);
  // Every child of Balls runs its border test.
  void CheckBallsBorderCross();
  // Every child of Balls except "centerball" ones is destroyed.
  void destroyAllballs();

  // Row utilities (not used by the game's own flow). dropUp: unless a drop runs, a new cell row is
  // added below and "-Meshes" moves up 0.5 over 0.3 s; OnMoveFinished ends it. dropDown: every board
  // ball moves one row down and row 0 fills with new random balls.
  void dropUp();
  void dropDown();
  void OnMoveFinished() { dropingDown = false; }
  // Calls back after sec, or with dowhile at once and then waits sec.
  engine::RoutineId ExtraTimer(float sec, bool dowhile, std::function<void()> callback);
  // The hint: every 30 s while Playing the arrows show for 3 s. Started by a scene that has arrows.
  engine::Routine ShowArrows();
  static constexpr float kHintEverySeconds = 30;
  static constexpr float kHintShowSeconds = 3;
  // Every frame the colours on the board, from the second frame on after the catapult's refresh.
  engine::Routine CheckColors();
  // Hint arrows shown by ShowArrows; none unless the scene binds them.
  engine::Ref<engine::GameObject> arrows;
  // The preference "noSound" was 1 at the start.
  bool noSound = false;

  // Pops b one ball per physics step, each scoring one step higher (2x, 3x ...); callback after the
  // last destroy. speed is not used.
  void destroyBallsArray(std::vector<engine::Ref<Ball>> b, float speed, bool byPower,
                         std::function<void()> callback = {});
  // Two detached-ball passes one after the other.
  void MultSeekAndDestroyAloneBall();
  // Releases every ball of b to fall.
  void FallBalls(const std::vector<engine::Ref<Ball>>& b);
  // Clears the cells within radius steps of thisBall with flames, then pops them.
  void DestroyAround(Ball* thisBall, int radius, std::function<void()> callback = {});
  // Clears the start cell and up to six cells above it with growing leaves.
  void GrowEffectPub(Ball* thisBall, std::function<void()> callback = {});
  // Clears ball's row: with waterEffect by the water sweep (unbreakable balls go too), else popped.
  void DestroyLine(Ball* ball, bool waterEffect, std::function<void()> callback = {});
  // ball first, then every ball a line cast 10 units either side meets, left to right, once each.
  std::vector<engine::Ref<Ball>> GetLine(Ball* ball);

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  engine::Routine GameBlocker();
  engine::Routine DestroyCor(std::vector<engine::Ref<Ball>> b, bool byPower, std::function<void()> callback);
  engine::Routine MultSeekCor();
  engine::Routine SeekAndDestroyAloneBall(std::function<void()> onDone);
  engine::Routine getBallsForMesh();
  engine::Routine DestroyAroundCor(engine::Ref<Ball> thisBall, int radius, std::function<void()> callback);
  engine::Routine GrowEffect(engine::Ref<Ball> thisBall, std::function<void()> callback);
  engine::Routine WaterEffectCor(engine::Ref<Ball> ball, std::vector<engine::Ref<Square>> b,
                                 std::function<void()> callback);
  void CheckWinAndLoss();

  int comboCount_ = 0;
  int destroyListener_ = 0;
};
