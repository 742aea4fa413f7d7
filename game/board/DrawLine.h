#pragma once
// DrawLine: the aim line. While the pointer is down it traces up to three shot paths (0: the player's
// aim; 1 and 2: the triple shot's side balls, aimed 1.5 right and left), draws each as rows of dots
// gliding outwards, and writes the predictions the launch reads into the session controller:
// ballOnLine, touchTheBorder, collidingPoints and reverseMesh.
//
// A path has at most two straight segments: from the launcher to the first ball, wall or ceiling it
// meets, and after a side wall, a second segment to the ball beyond (or a short stub). A path that
// ends on the ceiling predicts the free switched-on cell the ball will stop in (reverseMesh).
//
// All 135 dots are made once at set-up and only moved, shown and hidden afterwards. LinePoint is the
// behaviour of one dot.

#include <array>
#include <functional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/physics/Physics2D.h"
#include "game/board/LevelEnums.h"

namespace engine {
class Engine;
class GameObject;
class SpriteRenderer;
}  // namespace engine
class Ball;
class Square;
class DrawLine;

class LinePoint : public engine::Component {
 public:
  void SetDraw(DrawLine* draw_);
  // The dot's picture.
  engine::SpriteRenderer* picture() const { return picture_.get(); }

  engine::Vec2 startPoint;
  engine::Vec2 nextPoint;
  float speed = 5.0f;
  engine::Ref<engine::GameObject> light;
  engine::Ref<DrawLine> drawLine;

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;

 private:
  engine::Ref<engine::SpriteRenderer> picture_;
};

class DrawLine : public engine::Component {
 public:
  static constexpr int kPaths = 3;
  static constexpr int kFirstDots = 20;
  static constexpr int kSecondDots = 25;
  static constexpr int kSecondDotsPlain = 3;
  static constexpr float kFirstSpacing = 1 / 1.5f;
  static constexpr float kSecondSpacing = 0.5f;
  static constexpr float kSideAimOffset = 1.5f;
  // Below this many camera half-heights the pointer is on the launcher and draws nothing.
  static constexpr float kLauncherBand = -0.52f;
  // Name of the dot template ("pointer").
  static constexpr const char* kDotTemplate = "AimDot";

  // [0] the launcher, [1] the end of the first segment, [2] the end of the second. One array serves
  // every path: each pass starts from what the previous one left.
  static std::array<engine::Vec2, 3> waypoints;

  // Whether a dialog or a screen covers the play field (the screen stack's top page holds more than
  // one group); the interface installs it from its screen stack. Unset: nothing covers the board.
  // It is consulted, and must be cheap:
  // - every frame while the board's own press is down, before any drawing pass: while it answers
  //   true no dot is placed or hidden and no prediction (ballOnLine, touchTheBorder, collidingPoints,
  //   reverseMesh) changes; dots already shown keep gliding between their last places;
  // - on the frame a press begins: a press that began covered belongs to the dialog for its whole
  //   length, even when the dialog closes before it ends: it draws and predicts nothing;
  // - by the tap check when a press ends (ReleaseMayShoot): a press that began covered, or one that
  //   ends while the board is covered, shoots nothing.
  static std::function<bool()>& BoardCovered();
  // BoardCovered() installed and answering true.
  static bool IsBoardCovered();
  // Whether the press ending now may shoot: not while the board is covered, nor when the press began
  // while it was (the game scene's aim line remembers how its press began).
  static bool ReleaseMayShoot(const engine::Engine& engine);
  // The press now down (or the last one) began while the board was covered.
  bool pressBeganCovered() const { return pressCovered_; }

  // One drawing pass of path num.
  void Draw(std::array<engine::Vec2, 3>& waypoints_, int num);
  // The dots rest while their path is not drawn: a press wakes the middle path's, a triple shot
  // the side paths'.
  void WakeDots(int num);
  // reverseMesh[num] = the first free switched-on cell on the line from firstPos to endPos.
  void GetReversSquare(engine::Vec2 firstPos, engine::Vec2 endPos, int num);
  void GeneratePoints(int num);
  void GeneratePositionsPoints(const std::array<engine::Vec2, 3>& waypoints_, int num);
  void HidePoints(int num);
  void HideAllPoints();
  // Second-segment dots that may show: 25 with the aim boost, else 3.
  int GetAimPoints() const;
  void EnableBoostLight();

  // The cell path num will land in, as the flight decides it: reverseMesh[num] for a path to the
  // ceiling, else the landing neighbour of ballOnLine[num] where the flight first touches it (flying
  // from the launcher straight at it, or along the aim to the wall and from the bounce straight at
  // it). nullptr when the path predicts neither.
  Square* PredictLanding(int num) const;

  // The colour of the dots for a ball of that item (its body colour).
  static engine::Color DotColor(const Ball* ball);
  // The dot and glow pictures drawn for a ball of that colour: the coloured ones with a white core
  // for the six ball colours ("aim_dot_blue" ...), else the neutral ones, tinted with col.
  static const char* DotPicture(ItemColor color);
  static const char* GlowPicture(ItemColor color);

  bool draw = false;
  engine::Color col = engine::Color::White();
  float addAngle = 180;
  engine::Vec3 lastMousePos;
  bool startAnim = false;
  // The dots of the first and the second segment, per path (pointers and pointers2).
  std::array<std::array<engine::Ref<LinePoint>, kFirstDots>, kPaths> pointers;
  std::array<std::array<engine::Ref<LinePoint>, kSecondDots>, kPaths> pointers2;

 protected:
  void Start() override;
  void Update() override;

 private:
  // Cast results reused every frame, so aiming allocates nothing once they have grown.
  std::vector<engine::RaycastHit2D> pathHits_;
  std::vector<engine::RaycastHit2D> cellHits_;
  void PlaceDot(LinePoint* dot, LinePoint* previous, engine::Vec2 at, bool boost);
  engine::Vec2 PointerWorld() const;
  void WallCase(const engine::RaycastHit2D& hit, std::array<engine::Vec2, 3>& w, int num);
  // Re-points every dot at the pictures of the catapult ball's colour when it changes.
  void UsePictures(ItemColor color);

  bool setUp_ = false;
  bool pressCovered_ = false;
  ItemColor pictureColor_ = ItemColor::NONE;
  bool coloredPicture_ = false;
  // Paths with dots shown since they were last hidden.
  std::array<bool, kPaths> shown_{};
};
