#pragma once
// Ball: a ball of the board or of the launcher, and its flight from the catapult to a cell.
//
// Life of a launcher ball: made in a slot (layer "NewBall", behaviour on, child of the camera, a
// rigid body without gravity) -> moved to the catapult (newBall set when the move ends) -> launched by
// the tap check (StartBall) -> flies with its speed kept within 15..20, bouncing off the side walls ->
// stops on a ball or under the ceiling (StopBall) -> attaches: the attach routine picks the cell, the
// next physics step snaps the ball onto it, and the ball becomes a board ball (layer "Ball", behaviour
// off) -> handed over to the after-stick sequence (AfterStopBall). A ball may also be destroyed on
// the way (below the world, above it with an empty board, a border overlap).
//
// Where the shot ends:
// - a path the aim line saw reaching the ceiling ends in its predicted cell (reverseMesh);
// - a shot stopped by the ball the aim line predicted (ballOnLine) lands in the free neighbour of
//   that ball that creatorBall::LandingSquare gives for the place where it first touched it: the
//   same cell the aim line shows (DrawLine::PredictLanding);
// - any other stop searches the switched-on cells around the place where the ball first touched,
//   the highest free one winning.
//
// The kind rules of the balls (decorations, destroy, pets, power-ups) are only as far as the board
// needs them: the picture, the tag, the item, the power and the collider set-up.

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "game/board/ItemKind.h"
#include "game/board/LevelEnums.h"

namespace engine {
class BoxCollider2D;
class CircleCollider2D;
class Collider2D;
class GameObject;
class Rigidbody2D;
class SpriteRenderer;
struct Sprite;
struct Collision2D;
}  // namespace engine
class Square;
enum class BoostType : int;

class Ball : public engine::Component {
 public:
  // Flight tuning of the game's rules.
  static constexpr float kMinSpeed = 15;
  static constexpr float kMaxSpeed = 20;
  static constexpr float kLiftBelow = 1.5f;  // an upward speed under this ...
  static constexpr float kLiftTo = 1.7f;     // ... is raised to this
  static constexpr float kLaunchForce = 10;  // times the aim vector, for one step
  static constexpr float kFlightRadius = 0.3f;
  static constexpr float kBoardBox = 0.65f;   // box collider of a level ball
  static constexpr float kStoppedBox = 0.6f;  // box collider of a shot ball
  static constexpr float kBelowWorld = -7;
  static constexpr float kAboveWorld = 10;
  static constexpr int kCatapultOrderBoost = 10;

  // Raised at every launch. Returns an id for RemoveThrewListener.
  static int AddThrewListener(std::function<void()> listener);
  static void RemoveThrewListener(int id);

  // The after-stick sequence (matching, power-ups, breakables) that the play code installs. Without
  // one, EndShotWithoutMatching runs instead.
  static std::function<void(Ball&)>& AfterStopBallHook();

  // Kind ----------------------------------------------------------------------------------------
  const ItemKindPtr& itemKind() const { return itemKind_; }
  // Applies a row (nothing for null): previous row's destroy effect, picture, tag, decoration;
  // Destroyed becomes false.
  void SetItemKind(ItemKindPtr kind);
  Powerups PowerUp() const { return powerUp_; }
  // Stores the power and switches the ball to the item-table row that carries it.
  void SetPower(Powerups powerup);
  // Adds the row's decoration when its template exists and none of that name is there yet.
  void AddPrefab();
  // Draw order of a ball in a cell: 0, decorations 20 above or below, a "centerball" at 100.
  void SetOrderPrefabs();
  // Widens the box of a ball beside a wall so no shot slips between it and the wall.
  void SetupCollider();
  bool Destroyed() const { return destroyed_; }
  // true: box collider and picture off, decorations destroyed; false: box collider (of a board
  // ball) and picture back on.
  void SetDestroyed(bool destroyed);
  // The launcher or board set-up of createBall (layer, behaviour, parent, body, colliders).
  void SetupBall(bool newball, int row, const ItemKindPtr& kind);

  // Flight -----------------------------------------------------------------------------------------
  // Launches the ball at worldPos (or straight at targetBall when the path touches no wall); a move
  // is spent with loseMove. A TRIPLE ball in the catapult launches two more along paths 1 and 2.
  void StartBall(engine::Vec2 worldPos, Ball* targetBall_, bool touchTheBorder_, bool loseMove);
  // Ends the flight; with pulltoMesh the attach routine starts. otherBall is the ball touched, if any.
  void StopBall(bool pulltoMesh, Ball* otherBall);
  // Offers one cell to the attach step: the highest free one wins. Returns the best cell so far.
  Square* SetMesh(engine::Collider2D& obj, Square* busyMesh);
  // Destroys the ball when it overlaps (radius 0.1) a border or a launcher ball.
  void CheckBallCrossedBorder();
  // The pop effect ("Particles/BubbleExplosion", when the template exists).
  void ExplEffect();
  // Hands the stopped ball to the after-stick sequence.
  void AfterStopBall();
  // What the board does after a stop while no after-stick sequence is installed: clears this shot's
  // predictions, ends the shot when no other ball is flying (status back to Playing) and scrolls.
  void EndShotWithoutMatching();

  // Play rules (BallPlay.cpp): matching, popping, falling, kinds and powers -----------------------
  // Raised with the ball's colour for every ball that destroy really removes. Returns an id.
  static int AddDestroyListener(std::function<void(ItemColor)> listener);
  static void RemoveDestroyListener(int id);
  // The after-stick sequence: match check, powers around, breakable shells, shot predictions cleared.
  void AfterStopBallRules();
  // The match check with the detached-ball pass as its completion.
  void DestroyMatchColors();
  // Finds the group this ball joined; pops it when it is big enough (3, or 2 for a colour-boost
  // ball); callback runs when the pop routine has destroyed the last ball, or at once without a pop.
  void checkNearestColor(std::function<void()> callback);
  // Destroys the ball once (later calls do nothing). destroyAnyway also removes unbreakable balls and
  // shells; disablePower lists powers that must not run; with flag, score replaces the ball's points.
  void destroy(bool destroyAnyway = false, std::vector<Powerups> disablePower = {},
               std::function<void()> callback = {}, bool flag = false, int score = 0);
  // Adds value to the score, hands it to PopupScoreHook and shows the floating score when the settings
  // ask for it.
  void PopupScore(int value, engine::Vec3 pos);
  // Called by PopupScore with every value it adds to the score, once the score holds it: popped balls,
  // balls caught by a pot, the clearing effects, the win's bonus balls (0 for a ball that scores
  // nothing). The game board display fills it to feed its praise (GameBoard::SetEffect). Unset: the
  // score alone changes.
  static std::function<void(int value)>& PopupScoreHook();
  // The ceiling search from this ball over L (shared by one pass); true when it hangs.
  bool checkNearestBall(std::vector<engine::Ref<Ball>>& L);
  // Releases the ball to fall under gravity (once). It leaves its cell and loses its power: a falling
  // ball fires nothing, caught by a pot or not.
  void StartFall();
  // After a win: the ball flies up towards a random point (k, 2) with its colliders off, is tagged
  // "Destroy" and 0.6 s later is destroyed for exactly score points (with flag).
  void PushBallAFterWin(int score, bool flag);
  static constexpr float kWinThrowSeconds = 0.6f;
  // Refreshes nearBalls: the balls within 0.5, at most 8.
  void connectNearBalls();
  // Light and cloud balls within 0.5 react while the game is Playing.
  void FindLight(Ball* activatedByBall);
  // Runs the ball's power once; callback when it is over (at once without a power or a cell).
  void ExecutePowerup(std::function<void()> callback);
  // This ball's power, then those of touching Extra balls of a plain ball.
  void ExecutPowerupsAround(std::function<void()> callback);
  // Opens shells within 1.0 of a landed ball.
  void CheckNearBreakable();
  // A shell becomes its replacement row (a random level colour for a random row).
  void OpenBreakableBall();
  // The freed pet flies to "Target_Icon" and counts one target; a pet row also lets its animal out.
  engine::Routine FlyToTarget();
  // ColorBallBoost turns this (launcher) ball into the rainbow ball: it matches every colour with 2
  // and breaks once it has landed. The other boosts act on the launcher and leave the ball as it is.
  void SetBoost(BoostType boostType);
  // Pet rows (BallPet.cpp): plays "animal_idle", waits 0 to 29 whole seconds, again, while a pet.
  engine::Routine PetIdle();
  // The colour of the floating score of this ball.
  engine::Color GetScoreColor() const;

  std::vector<engine::Ref<Ball>> nearBalls;
  // mainscript::controlGeneration when this ball was put in controlArray.
  std::uint32_t controlMark = 0;
  int countNEarBalls = 0;
  int scoreCombo = 1;
  bool falling = false;
  bool destroyStarted = false;
  bool disableBasicExplosion = false;

  // The ball's picture. A pet's lives on a child object (kPictureChild) that its idle wobble turns:
  // the ball object itself never turns on the board, so its box, which the aim line and the flight
  // both measure the touch against, stays the 0.65 square the grid gave it.
  engine::SpriteRenderer* sprite() const;
  static constexpr const char* kPictureChild = "Picture";
  // The object the picture is on: the child for a pet, else the ball's own object.
  engine::GameObject& pictureObject() const;
  engine::BoxCollider2D* boxCollider() const;
  engine::CircleCollider2D* circleCollider() const;

  // Fields of the game's rules -----------------------------------------------------------------
  bool newBall = false;  // ready on the catapult
  bool launched = false;
  bool setTarget = false;  // flying
  engine::Vec3 target;     // aim point; (0, 0, 0) once stopped
  engine::Vec2 worldPos;
  engine::Vec2 speed{250, 250};
  float mTouchOffsetX = 0;
  float mTouchOffsetY = 0;
  float xOffset = 0;
  float yOffset = 0;
  engine::Vec3 forceVect;
  engine::Vec3 startPos;
  float startTime = 0;
  engine::Ref<Ball> targetBall;
  bool touchTheBorder = false;
  int num = 0;  // shot path 0, 1 or 2
  engine::Ref<Square> targetSquare;
  bool findMesh = false;
  bool stopedBall = false;
  engine::Vec3 meshPos{-1000, -1000, -10};
  engine::Vec3 dropTarget;
  engine::Ref<engine::Rigidbody2D> rb;
  float bottomBorder = -6.5f;
  float topBorder = 10;
  float leftBorder = -3.62f;
  float rightBorder = 3.62f;
  float gameOverBorder = -3.6f;
  bool gameOver = false;
  bool isPaused = false;
  bool dropedDown = false;
  bool touchBegin = false;
  engine::Vec3 prevPos;
  std::array<float, 2> m_lastFixedUpdateTimes{};
  int m_newTimeIndex = 0;

  bool executed = false;
  bool isTarget = false;
  bool colorBoost = false;
  // Set on launcher balls in a slot: the slot is not the ball's cell.
  bool NotSorting = false;
  std::vector<engine::Ref<engine::GameObject>> prefabList;
  engine::Ref<Square> square;
  // Boost pictures; entry 0 is the rainbow ball's (empty: the "ball_rainbow" sprite).
  std::vector<std::shared_ptr<engine::Sprite>> boosts;
  // Picture of a freed pet on its way to the target icon; empty: the animal of its colour.
  std::shared_ptr<engine::Sprite> cubGui;

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void FixedUpdate() override;
  void LateUpdate() override;
  void OnDestroy() override;
  void OnTriggerEnter2D(engine::Collider2D& other) override;
  void OnCollisionEnter2D(const engine::Collision2D& collision) override;

 private:
  // The attach routine. predicted: the cell decided at the stop (ceiling prediction or landing rule);
  // landingRule: it came from the landing rule, which stands for the cell search (hit animation).
  engine::Routine pullToMesh(engine::Ref<Ball> otherBall, std::function<void()> callback, engine::Ref<Square> predicted,
                             bool landingRule);
  engine::Routine DetectSquare(engine::Vec2 dir);
  void TapCheck();
  void HandleContact(engine::Collider2D& other);
  void triggerEnter();
  void SwitchVelocity(float wallX);
  // Moves the ball back along its last step to where it first touched the collider.
  void RewindToContact(const engine::Collider2D& other);
  // The exact test of a stretch of the flight against the predicted ball: when the ball touched it
  // between from and to, it is put where it first did and stops. Catches grazes that a physics step
  // can pass over.
  bool TouchTarget(engine::Vec2 from, engine::Vec2 to);
  // The enabled-collider search of the attach routine, one pass; returns the cell chosen.
  Square* SearchPass(float radius);
  void HitAnimation(engine::Vec3 at);
  // Snapped: the ball becomes a board ball.
  void BecomeBoardBall();
  void LeaveFlight();
  // Moves the picture onto its own child object (once), for a pet's wobble.
  void PictureOnChild();

  engine::Ref<engine::SpriteRenderer> sprite_;
  engine::Ref<engine::GameObject> picture_;
  engine::Ref<engine::BoxCollider2D> box_;
  engine::Ref<engine::CircleCollider2D> circle_;
  ItemKindPtr itemKind_;
  Powerups powerUp_ = Powerups::NONE;
  bool destroyed_ = false;
  bool inFlightCount_ = false;
  engine::RoutineId petIdle_{};
  // Position before the last physics step, for the exact contact and bounce places.
  engine::Vec2 stepStart_;
  // The cell the snap goes to (its current place, should the board scroll meanwhile).
  engine::Ref<Square> meshSquare_;
};
