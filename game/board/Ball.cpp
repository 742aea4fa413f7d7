/*
 * Carries a ball through its life on the board: a released tap becomes a shot, the shot flies
 * under physics with reflections at the side walls, and the stopped ball is pulled into a free
 * grid cell. TapCheck leads to StartBall; FixedUpdate then steers the flight until a contact calls
 * StopBall, whose routine pullToMesh picks the cell. The following FixedUpdate snaps the ball
 * there and turns it into a board ball. The session object holds what the balls of one shot share:
 * the count in flight and the per-path predictions, indexed by num. A board ball is marked by its
 * disabled component, a flying one by setTarget.
 */
#include "game/board/Ball.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Collision2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/tween/Tweens.h"
#include "game/board/BoardGeometry.h"
#include "game/board/BoardInput.h"
#include "game/board/BoardSound.h"
#include "game/board/DrawLine.h"
#include "game/board/LevelData.h"
#include "game/board/Square.h"
#include "game/board/bouncer.h"
#include "game/board/creatorBall.h"
#include "game/play/GameEvent.h"
#include "game/play/mainscript.h"

namespace {

// The id stands in for the function on removal, because std::function objects can't be compared
// with each other.
struct ThrewListener {
  int id;
  std::function<void()> fn;
};

// The list is built on first use, so a listener registered during static initialisation finds it
// ready whatever the order of the source files.
std::vector<ThrewListener>& ThrewListeners() {
  static std::vector<ThrewListener> listeners;
  return listeners;
}

// Ids count up and a removed one isn't handed out again, so a stale id can't remove a later
// listener.
int nextThrewId = 1;

// A launched ball stays on kLayerNewBall until BecomeBoardBall, so queries with this mask find
// balls on the board and not the one in flight.
constexpr std::uint32_t kBallMask = engine::LayerMask::Bit(engine::kLayerBall);
constexpr std::uint32_t kMeshMask = engine::LayerMask::Bit(engine::kLayerMesh);
constexpr float kTapTop = 6.0f;
// The search radius starts here and grows by kSearchStep after each pass that finds no cell: 0.2,
// 0.4, 0.6 and so on.
constexpr float kSearchStart = 0.2f;
constexpr float kSearchStep = 0.2f;
constexpr float kSearchNear = 0.1f;
// A search that grows past this switches on every cell, so a ball always finds a free one.
constexpr float kSearchWide = 1.0f;
constexpr float kOffCollidersAfter = 0.5f;
constexpr float kDetectEvery = 0.2f;
constexpr float kDetectRay = 10000;
// Distance of the two side rays from the ball's centre; they catch balls and cells that the centre
// ray would slip past.
constexpr float kDetectSide = 0.3f;
constexpr float kHitRadius = 0.5f;
constexpr float kHitStrength = 0.15f;
constexpr float kBorderOverlap = 0.1f;
// Distance in sorting order between a ball's picture and its decoration, added for one in front
// and subtracted for one behind.
constexpr int kDecorationOrder = 20;

mainscript* Session() { return mainscript::Instance.get(); }
creatorBall* Builder() { return creatorBall::Instance.get(); }

// Without a level target the rules of RescuePets apply.
TargetType LevelTarget() { return LevelData::GetTarget().value_or(TargetType::RescuePets); }

engine::Camera* MainCamera(engine::Engine& e) {
  auto* renderer = e.GetSystem<engine::Renderer>();
  return renderer ? renderer->mainCamera() : nullptr;
}

}  // namespace

// Keep the returned id: RemoveThrewListener needs it. Listeners are shared by all balls and run at
// each StartBall, so a triple shot calls them once per ball.
int Ball::AddThrewListener(std::function<void()> listener) {
  const int id = nextThrewId++;
  ThrewListeners().push_back({id, std::move(listener)});
  return id;
}

// An unknown or already removed id changes nothing.
void Ball::RemoveThrewListener(int id) {
  std::erase_if(ThrewListeners(), [id](const ThrewListener& l) { return l.id == id; });
}

// Returned by reference so that a caller can assign it. There is one hook for all balls; while it
// is empty, AfterStopBall falls back to EndShotWithoutMatching.
std::function<void(Ball&)>& Ball::AfterStopBallHook() {
  static std::function<void(Ball&)> hook;
  return hook;
}

engine::SpriteRenderer* Ball::sprite() const { return sprite_.get(); }

// Falls back to the ball's own object while no picture child exists, so callers always get an
// object to work on.
engine::GameObject& Ball::pictureObject() const {
  engine::GameObject* child = picture_.get();
  return child ? *child : gameObject();
}

// Moves the drawing to a child object, so the picture can be moved or scaled without the ball and
// its colliders. It runs once; later calls return at the first check.
void Ball::PictureOnChild() {
  if (picture_) return;
  engine::GameObject* child = engine().CreateObject(kPictureChild, &gameObject());
  child->transform().SetLocalPosition({0, 0, 0});
  auto* picture = child->AddComponent<engine::SpriteRenderer>();
  if (engine::SpriteRenderer* own = sprite_.get()) {
    picture->sprite = own->sprite;
    picture->color = own->color;
    picture->flipX = own->flipX;
    picture->flipY = own->flipY;
    picture->sortingLayer = own->sortingLayer;
    picture->sortingOrder = own->sortingOrder;
    // The enabled state has to be copied before the next line switches the own renderer off, or
    // the child would start hidden. Switching it off keeps the picture from being drawn twice.
    picture->SetEnabled(own->enabled());
    own->SetEnabled(false);
  }
  // From here on sprite_ means the child's renderer, so later changes of sprite, order or
  // visibility reach the visible picture.
  sprite_ = picture;
  picture_ = child;
}
engine::BoxCollider2D* Ball::boxCollider() const { return box_.get(); }
engine::CircleCollider2D* Ball::circleCollider() const { return circle_.get(); }

// Life ---------------------------------------------------------------------------------------------

void Ball::Awake() {
  sprite_ = GetComponent<engine::SpriteRenderer>();
  box_ = GetComponent<engine::BoxCollider2D>();
  circle_ = GetComponent<engine::CircleCollider2D>();
  // These are copies taken once, so a later change in the session doesn't reach them by itself.
  // Without a session the fields keep their initial values.
  if (mainscript* s = Session()) {
    bottomBorder = s->bottomBorder;
    topBorder = s->topBorder;
    leftBorder = s->leftBorder;
    rightBorder = s->rightBorder;
    gameOverBorder = s->gameOverBorder;
    gameOver = s->gameOver;
    isPaused = s->isPaused;
    dropedDown = s->dropedDown;
  }
}

void Ball::Start() { prevPos = transform().position(); }

// A ball destroyed in mid-flight must still leave the count, or ballsInFlight would never return
// to 0 and the shot would not end.
void Ball::OnDestroy() { LeaveFlight(); }

// Both StopBall and OnDestroy come here; the flag makes the second call do nothing, so one ball is
// subtracted once.
void Ball::LeaveFlight() {
  if (!inFlightCount_) return;
  inFlightCount_ = false;
  if (mainscript* s = Session()) s->ballsInFlight = std::max(0, s->ballsInFlight - 1);
}

// Kind ---------------------------------------------------------------------------------------------

void Ball::SetItemKind(ItemKindPtr kind) {
  // A null kind is ignored and the ball keeps its current one.
  if (!kind) return;
  // The effect belongs to the kind being replaced, so it must be started before itemKind_ changes.
  // A ball that gets its first kind plays none.
  if (itemKind_ && !itemKind_->onDestroyEffect.empty() && engine().HasTemplate(itemKind_->onDestroyEffect)) {
    engine().Instantiate(itemKind_->onDestroyEffect, transform().position());
  }
  // Must come before sprite_ is read below, so that the new sprite lands on the child's renderer.
  if (kind->itemType == ItemTypes::Cub) PictureOnChild();
  if (engine::SpriteRenderer* sr = sprite_.get()) {
    auto* renderer = engine().GetSystem<engine::Renderer>();
    if (renderer && !kind->sprite.empty()) sr->sprite = renderer->GetSprite(kind->sprite);
    // With a prefab the visibility is left to AddPrefab and SetDestroyed, since a Replace
    // decoration hides the ball's own picture.
    if (kind->prefab.empty()) sr->SetEnabled(true);
  }
  // A row without a tag gives back the template's tag, so an opened cloud matches like a plain ball.
  const std::string previousTag = itemKind_ ? itemKind_->tag : std::string();
  // The parameter is empty after this move, so the lines below read itemKind_.
  itemKind_ = std::move(kind);
  if (!itemKind_->tag.empty()) {
    gameObject().SetTag(itemKind_->tag);
  } else if (!previousTag.empty() && gameObject().tag() == previousTag) {
    // Resets a tag only if the previous row set it; a tag that was changed elsewhere in the
    // meantime stays.
    gameObject().SetTag("Ball");
  }
  // petIdle_ keeps a second idle routine from starting when one pet kind follows another.
  if (itemKind_->itemType == ItemTypes::Cub && !petIdle_) petIdle_ = StartRoutine(PetIdle());
  AddPrefab();
  // Comes after AddPrefab because SetDestroyed looks at prefabList to decide whether the picture
  // is shown together with its decoration.
  SetDestroyed(false);
}

// NONE just stores the value; the kind and its decorations stay as they are. Another power
// switches to its own kind if the builder has a row for it.
void Ball::SetPower(Powerups powerup) {
  powerUp_ = powerup;
  if (powerup == Powerups::NONE) return;
  if (creatorBall* builder = Builder()) {
    ItemKindPtr row = builder->GetItemKindByPower(powerup);
    // The comparison avoids setting the same row again, which would play its destroy effect.
    if (row && row != itemKind_) SetItemKind(row);
  }
  // Covers the case where the row was missing or already set. After SetItemKind it adds nothing,
  // because AddPrefab finds the decoration by name.
  AddPrefab();
}

// Can be called repeatedly: a decoration is recognised by its object name and added once. Entries
// whose object has been freed are skipped, so a lost decoration is made again.
void Ball::AddPrefab() {
  if (!itemKind_ || itemKind_->prefab.empty() || !engine().HasTemplate(itemKind_->prefab)) return;
  const std::string& name = itemKind_->prefab;
  for (const auto& p : prefabList) {
    if (p && p->name() == name) return;
  }
  engine::GameObject* decoration = engine().Instantiate(name, &gameObject());
  if (!decoration) return;
  // The object must carry the template's name, since the loop above looks for that name on the
  // next call.
  decoration->SetName(name);
  decoration->transform().SetLocalPosition({0, 0, 0});
  decoration->transform().SetLocalScale(1);
  prefabList.emplace_back(decoration);
  // Decorations are ordered relative to the ball: with a ball at 3, Apply gives 23 and Behind
  // gives -17.
  const int base = sprite_ ? sprite_->sortingOrder : 0;
  switch (itemKind_->applyingPrefab) {
    case ApplyingPrefabTypes::Replace:
      if (sprite_) sprite_->SetEnabled(false);
      break;
    case ApplyingPrefabTypes::Apply:
    case ApplyingPrefabTypes::Behind:
      for (engine::SpriteRenderer* sr : decoration->GetComponentsInChildren<engine::SpriteRenderer>(true)) {
        if (sprite_) sr->sortingLayer = sprite_->sortingLayer;
        sr->sortingOrder =
            base + (itemKind_->applyingPrefab == ApplyingPrefabTypes::Apply ? kDecorationOrder : -kDecorationOrder);
      }
      break;
  }
}

// Puts the ball's picture at 0 and its decorations at 20, or at -20 for Behind. Unlike AddPrefab
// it uses fixed orders and doesn't build on the ball's former one; a Replace decoration gets 20 as
// well.
void Ball::SetOrderPrefabs() {
  if (sprite_) sprite_->sortingOrder = 0;
  if (!itemKind_) return;
  const int offset = itemKind_->applyingPrefab == ApplyingPrefabTypes::Behind ? -kDecorationOrder : kDecorationOrder;
  for (const auto& p : prefabList) {
    if (!p) continue;
    for (engine::SpriteRenderer* sr : p->GetComponentsInChildren<engine::SpriteRenderer>(true))
      sr->sortingOrder = offset;
  }
}

// Widens the box of a ball at the end of its row: the last column where the square's offset is 0
// or less, the first column in the other rows. The box is shifted by 0.2 toward the outer side and
// keeps its height; other balls are left alone.
void Ball::SetupCollider() {
  Square* sq = square.get();
  engine::BoxCollider2D* box = box_.get();
  if (!sq || !box) return;
  const bool evenRow = sq->offset <= 0;
  if (sq->col >= creatorBall::columns - 1 && evenRow) {
    box->SetOffset({0.2f, 0});
    box->SetSize({1.0f, box->size().y});
  } else if (sq->col == 0 && !evenRow) {
    box->SetOffset({-0.2f, 0});
    box->SetSize({1.0f, box->size().y});
  }
}

// Hides or restores the ball without freeing its object. Hiding destroys the decorations, and
// restoring doesn't bring them back, so AddPrefab has to run before SetDestroyed(false), as in
// SetItemKind.
void Ball::SetDestroyed(bool destroyed) {
  destroyed_ = destroyed;
  if (destroyed) {
    if (box_) box_->SetEnabled(false);
    if (sprite_) sprite_->SetEnabled(false);
    for (const auto& p : prefabList) {
      if (p) engine().Destroy(p.get());
    }
    prefabList.clear();
    return;
  }
  // A launcher ball flies on its circle alone; its box comes back when it joins the board.
  if (box_ && gameObject().layer() != engine::kLayerNewBall) box_->SetEnabled(true);
  // Handles just kinds with a decoration beside the picture. SetItemKind shows the picture of a
  // plain kind, and under Replace it has to stay hidden.
  if (sprite_ && !prefabList.empty() && itemKind_ && itemKind_->applyingPrefab != ApplyingPrefabTypes::Replace) {
    sprite_->SetEnabled(true);
  }
}

// Prepares a ball for one of two roles. A launcher ball is enabled, rides on the camera and gets a
// body without gravity; a board ball is disabled and gets a plain square box. row and kind matter
// for the board role alone.
void Ball::SetupBall(bool newball, int row, const ItemKindPtr& kind) {
  if (newball) {
    gameObject().SetLayer(engine::kLayerNewBall);
    SetEnabled(true);
    if (engine::Camera* camera = MainCamera(engine())) gameObject().SetParent(&camera->gameObject(), true);
    auto* body = GetComponent<engine::Rigidbody2D>();
    if (!body) body = gameObject().AddComponent<engine::Rigidbody2D>();
    body->SetGravityScale(0);
    body->SetFreezeRotation(true);
    rb = body;
    // Both colliders stay off while the ball waits in the launcher; StartBall turns the circle on.
    if (circle_) circle_->SetEnabled(false);
    if (box_) box_->SetEnabled(false);
    return;
  }
  // The disabled component is what HandleContact takes as the sign of a ball that can be hit.
  SetEnabled(false);
  const bool pet = kind && kind->itemType == ItemTypes::Cub;
  // Under the Top target the balls of row 0 count as targets; a pet counts in whatever row and
  // under whatever target.
  isTarget = (LevelTarget() == TargetType::Top && row == 0) || pet;
  // This overwrites the wider box of SetupCollider, so that method has to run after this one.
  if (box_) {
    box_->SetOffset({0, 0});
    box_->SetSize({kBoardBox, kBoardBox});
  }
}

// Tap check ------------------------------------------------------------------------------------------

void Ball::Update() {
  TapCheck();
  // Independently of input: leaving the world.
  const engine::Vec3 p = transform().position();
  if (p.y < kBelowWorld) {
    engine().Destroy(&gameObject());
    return;
  }
  // A ball that flew out at the top is pulled into the grid if it is higher than the first child
  // of Balls. With no balls left on the board there is nothing to attach to and it is removed.
  if (p.y > kAboveWorld && setTarget) {
    mainscript* s = Session();
    engine::GameObject* balls = s ? s->Balls.get() : nullptr;
    if (balls && !balls->children().empty()) {
      if (p.y > balls->children().front()->transform().position().y) StopBall(true, nullptr);
    } else if (s) {
      s->DestroySingle(&gameObject(), 0);
    }
  }
}

void Ball::LateUpdate() { prevPos = transform().position(); }

// Turns a release into a shot. Touch input needs a start seen outside the interface before the end
// counts; the mouse needs just the button release. Without a shot the method returns and changes
// little more than worldPos.
void Ball::TapCheck() {
  auto* input = engine().GetSystem<engine::Input>();
  if (!input) return;
  bool consider = false;
  engine::Vec2 screen;
  if (BoardUsesTouches()) {
    if (input->touchCount() > 0) {
      const engine::Touch& touch = input->GetTouch(0);
      if (IsPointerOverInterface(engine())) return;
      if (touch.phase == engine::TouchPhase::Began) {
        touchBegin = true;
        return;
      }
      if (touch.phase == engine::TouchPhase::Ended && touchBegin) {
        touchBegin = false;
        consider = true;
        screen = touch.position;
      }
    }
  } else if (input->GetMouseButtonUp(0) && !IsPointerOverInterface(engine())) {
    consider = true;
    screen = input->mousePosition();
  }
  if (!consider) return;
  // The press was the dialog's, or a dialog covers the board now.
  if (!DrawLine::ReleaseMayShoot(engine())) return;

  engine::Camera* camera = MainCamera(engine());
  mainscript* s = Session();
  if (!camera || !s) return;
  const engine::Vec2 p = camera->ScreenToWorldPoint(screen).xy();
  worldPos = p;
  const GameState status = GameEvent::Status();
  // newBall2 stays set from StartBall until the shot has ended, which blocks a second shot while
  // the first is under way.
  if (launched || setTarget || !newBall || s->newBall2 || s->gameOver || mainscript::StopControl) return;
  if (status != GameState::Playing && status != GameState::WaitForTarget2) return;
  // The tap must lie above the launcher band, whose edge scales with the camera's view size, and
  // below a fixed world height of 6.
  if (!(p.y > DrawLine::kLauncherBand * camera->orthographicSize && p.y < kTapTop)) return;
  // Path 0 is the path of the launcher ball itself; this shot is the one that costs a move.
  StartBall(p, s->ballOnLine[0].get(), s->touchTheBorder[0], true);
}

// Launch -------------------------------------------------------------------------------------------

void Ball::StartBall(engine::Vec2 worldPos_, Ball* targetBall_, bool touchTheBorder_, bool loseMove) {
  // targetBall_ is the ball predicted at the end of this path, or null; touchTheBorder_ says that
  // the path meets a wall first. loseMove is false for the extra balls, so a triple shot costs one
  // move.
  mainscript* s = Session();
  // BlockedGame holds back further taps until the shot ends. A win sequence keeps its own status.
  if (GameEvent::Status() != GameState::WinProccess) GameEvent::SetStatus(GameState::BlockedGame);
  if (loseMove) LevelData::SetLimitAmount(LevelData::LimitAmount() - 1);

  Square* catapult = s && s->boxCatapult ? s->boxCatapult->GetComponent<Square>() : nullptr;
  if (catapult && catapult->aim_boost_effect) catapult->aim_boost_effect->SetActive(false);
  if (s) s->destroyingBalls.clear();
  targetBall = targetBall_;
  touchTheBorder = touchTheBorder_;
  NotSorting = false;
  {
    // Works on a copy, because a listener may add or remove listeners while it runs, which would
    // invalidate the iteration.
    std::vector<ThrewListener> listeners = ThrewListeners();
    for (const ThrewListener& l : listeners) l.fn();
  }

  const engine::Vec3 here = transform().position();
  // The extra balls also carry TRIPLE but are not the session's launcher ball, so their own
  // StartBall doesn't split again.
  if (powerUp_ == Powerups::TRIPLE && s && s->lauchingBall.get() == this) {
    for (int k = 1; k <= 2; ++k) {
      creatorBall* builder = Builder();
      Ball* extra = builder ? builder->createBall(here, ItemColor::random, false, 1, nullptr) : nullptr;
      if (!extra) continue;
      // num ties the ball to its slot in ballOnLine, reverseMesh and the other per-path arrays, so
      // it must be set before the extra ball is launched.
      extra->num = k;
      extra->SetupBall(true, 1, itemKind_);
      extra->powerUp_ = Powerups::TRIPLE;
      if (extra->circle_) extra->circle_->SetEnabled(false);
      extra->StartBall(s->collidingPoints[static_cast<std::size_t>(k)],
                       s->ballOnLine[static_cast<std::size_t>(k)].get(), s->touchTheBorder[static_cast<std::size_t>(k)],
                       false);
    }
  }

  // A direct shot aims at the centre of the predicted ball; a shot that meets a wall first aims at
  // the given point.
  const engine::Vec2 aim = targetBall && !touchTheBorder ? targetBall->transform().position().xy() : worldPos_;
  worldPos = worldPos_;
  launched = true;
  PlayBoardSound("swish");

  const engine::Vec2 from = here.xy();
  mTouchOffsetX = aim.x - from.x;
  mTouchOffsetY = aim.y - from.y;
  // The angle yields a unit vector: an offset of (3, 4) becomes about (0.6, 0.8). A zero offset
  // gives (1, 0), with no division by zero.
  const float a = std::atan2(mTouchOffsetY, mTouchOffsetX);
  xOffset = std::cos(a);
  yOffset = std::sin(a);
  speed = {xOffset, yOffset};

  if (circle_) circle_->SetEnabled(true);
  target = {aim.x, aim.y, 0};
  setTarget = true;
  startTime = static_cast<float>(engine().time().time);
  forceVect = here;
  if (s) {
    s->newBall = &gameObject();
    s->newBall2 = &gameObject();
    // The flag pairs this increment with the single decrement in LeaveFlight, even if StartBall
    // were called twice.
    if (!inFlightCount_) {
      ++s->ballsInFlight;
      inFlightCount_ = true;
    }
  }
  auto* body = rb.get();
  if (!body) {
    body = GetComponent<engine::Rigidbody2D>();
    if (!body) {
      body = gameObject().AddComponent<engine::Rigidbody2D>();
      body->SetGravityScale(0);
      body->SetFreezeRotation(true);
    }
    rb = body;
  }
  // Clears leftover motion, so the force alone sets the direction.
  body->SetVelocity({0, 0});
  startPos = here;
  stepStart_ = from;
  // The force grows with the distance to the aim; FixedUpdate then brings the speed between
  // kMinSpeed and kMaxSpeed.
  body->AddForce((aim - from) * kLaunchForce, engine::ForceMode2D::Force);
  StartRoutine(DetectSquare(speed));
}

// Looks ahead along the flight every 0.2 seconds. It switches on the cells around the nearest ball
// in the way, so a landing place exists before the ball arrives, and records a free cell in
// targetSquare. A target of zero, as StopBall sets it, ends the loop.
engine::Routine Ball::DetectSquare(engine::Vec2 dir) {
  std::vector<engine::RaycastHit2D> pooled;
  while (!(target == engine::Vec3{})) {
    auto* physics = engine().GetSystem<engine::Physics2D>();
    if (!physics) co_return;
    if (engine::Rigidbody2D* body = rb.get()) {
      const engine::Vec2 v = body->velocity();
      // Follows the present velocity, because a wall bounce changes the direction. While the ball
      // has no speed yet, the last known direction is kept.
      if (v.SqrLength() > 0) dir = v;
    }
    const engine::Vec2 p = transform().position().xy();
    const engine::Vec2 origins[3] = {p, p + engine::Vec2{kDetectSide, 0}, p - engine::Vec2{kDetectSide, 0}};
    pooled.clear();
    for (const engine::Vec2& o : origins) {
      for (const engine::RaycastHit2D& hit : physics->RaycastAll(o, dir, kDetectRay, kBallMask)) pooled.push_back(hit);
    }
    // Sorts by the distance of ball centres, not of hit points. A ball struck by several rays
    // appears more than once, which does no harm since just the first entry is used.
    std::stable_sort(pooled.begin(), pooled.end(), [p](const engine::RaycastHit2D& a, const engine::RaycastHit2D& b) {
      return engine::Vec2::Distance(p, a.collider->transform().position().xy()) <
             engine::Vec2::Distance(p, b.collider->transform().position().xy());
    });
    if (!pooled.empty()) {
      Ball* ahead = pooled.front().collider->gameObject().GetComponent<Ball>();
      if (ahead && ahead->square) ahead->square->EnableMeshesAround();
    }
    bool found = false;
    for (const engine::Vec2& o : origins) {
      for (const engine::RaycastHit2D& hit : physics->RaycastAll(o, dir, kDetectRay, kMeshMask)) {
        // The centre ray is tried first, and the first cell without a ball ends both loops.
        Square* sq = hit.collider->gameObject().GetComponent<Square>();
        if (sq && !sq->Busy()) {
          targetSquare = sq;
          found = true;
          break;
        }
      }
      if (found) break;
    }
    co_await engine::Seconds(kDetectEvery);
  }
}

// Flight -------------------------------------------------------------------------------------------

void Ball::FixedUpdate() {
  // The index flips between 0 and 1, so the array holds the times of the last two physics steps.
  m_newTimeIndex = m_newTimeIndex == 0 ? 1 : 0;
  m_lastFixedUpdateTimes[static_cast<std::size_t>(m_newTimeIndex)] = static_cast<float>(engine().time().time);
  if (GameEvent::Status() == GameState::GameOver) return;

  // SetMesh raised this flag when it found a cell. The position is read from the cell again, as
  // the cell may have moved since; meshPos serves if the cell is gone.
  if (stopedBall) {
    engine::Vec3 to = meshPos;
    if (Square* cell = meshSquare_.get()) to = cell->transform().position();
    transform().SetPosition(to);
    stopedBall = false;
    if (newBall) {
      if (mainscript* s = Session()) s->checkBall = &gameObject();
    }
    BecomeBoardBall();
    return;
  }

  engine::Rigidbody2D* body = rb.get();
  mainscript* s = Session();
  // The speed limits are suspended while the game is paused and until the session's dropDownTime
  // has passed.
  const bool speedRules = !isPaused && (!s || engine().time().time >= s->dropDownTime);
  if (setTarget && body && speedRules && !(transform().position() == target)) {
    engine::Vec2 v = body->velocity();
    const float length = v.Length();
    if (length > kMaxSpeed) {
      v = v * (kMaxSpeed / length);
    } else if (length > 0 && length < kMinSpeed) {
      v = v * (kMinSpeed / length);
    }
    // Lifts a climb that is too flat, which would otherwise send the ball from wall to wall with
    // hardly any gain in height. A falling ball is not touched.
    if (v.y > 0 && v.y < kLiftBelow) v.y = kLiftTo;
    body->SetVelocity(v);
  }
  if (setTarget) {
    // The last step, up to the wall when it crossed one (the rest of it is reflected below).
    const engine::Vec2 from = stepStart_;
    engine::Vec2 to = transform().position().xy();
    for (float wall : {leftBorder, rightBorder}) {
      // A negative product means that the step crossed the wall. From x 2 to x 3 with a wall at
      // 2.5, the factor is 0.5 and the step is cut in half.
      if ((from.x - wall) * (to.x - wall) < 0) to = from + (to - from) * ((wall - from.x) / (to.x - from.x));
    }
    // Tested before the walls, so a ball that is reached ahead of the wall stops the flight and no
    // bounce follows.
    if (TouchTarget(from, to)) return;
    triggerEnter();
  }
  // Asked again, because triggerEnter may have ended the flight.
  if (setTarget) stepStart_ = transform().position().xy();
}

// Stops the ball if it reaches its predicted target on the stretch from one point to the other,
// and returns true then. A path with a cell in reverseMesh is bound for the ceiling and passes
// balls by.
bool Ball::TouchTarget(engine::Vec2 from, engine::Vec2 to) {
  Ball* aimed = targetBall.get();
  mainscript* s = Session();
  creatorBall* builder = Builder();
  if (!aimed || !setTarget || !builder || (s && s->reverseMesh[static_cast<std::size_t>(num)])) return false;
  const engine::Vec2 step = to - from;
  const float length = step.Length();
  // A stretch of almost no length has no direction of its own; straight up is used and the
  // division by zero avoided.
  const engine::Vec2 dir = length > 1e-6f ? step / length : engine::Vec2{0, 1};
  const std::optional<engine::Vec2> touch = builder->ContactPoint(*aimed, from, dir, length);
  if (!touch) return false;
  // The ball is set to the contact point before StopBall, which picks the landing cell from the
  // ball's position.
  if (engine::Rigidbody2D* body = rb.get()) body->SetPosition(*touch);
  StopBall(true, aimed);
  return true;
}

// Handles the edges of the field: leaving at the bottom ends the shot, a side wall turns the ball.
// The sign of target.x stands for the direction of travel, so a wall acts on a ball heading toward
// it and not on one that has just left it.
void Ball::triggerEnter() {
  const engine::Vec3 p = transform().position();
  if (p.y <= bottomBorder && target.y < 0) {
    ExplEffect();
    StopBall(false, nullptr);
    // A ball that can attach nowhere is gone; the shot ends so the game goes on.
    mainscript* s = Session();
    if (s) {
      s->ballOnLine[static_cast<std::size_t>(num)].Reset();
      if (s->newBall == &gameObject()) s->newBall.Reset();
      if (s->newBall2 == &gameObject()) s->newBall2.Reset();
      // StopBall has already taken this ball off the count, so 0 means that no other ball of the
      // shot is flying.
      if (s->ballsInFlight == 0 && GameEvent::Status() == GameState::BlockedGame) {
        GameEvent::SetStatus(GameState::Playing);
      }
    }
    engine().Destroy(&gameObject());
    return;
  }
  if (p.x <= leftBorder && target.x < 0) {
    SwitchVelocity(leftBorder);
  } else if (p.x >= rightBorder && target.x > 0) {
    SwitchVelocity(rightBorder);
  }
}

// Reflects the flight at a side wall, then tests the reflected stretch for contact, because
// FixedUpdate checked the step up to the wall and no further.
void Ball::SwitchVelocity(float wallX) {
  engine::Rigidbody2D* body = rb.get();
  if (!body) return;
  target = {-target.x, target.y, 0};
  engine::Vec2 v = body->velocity();
  v.x = -v.x;
  // The bounce happens on the wall line itself: the part of the last step beyond it is reflected, so
  // the path is the one the aim line drew.
  const engine::Vec2 p = transform().position().xy();
  const engine::Vec2 a = stepStart_;
  engine::Vec2 bounce = p;
  float over = 0;
  // t is the part of the step before the wall: from x 2 to x 3 with the wall at 2.8 it is 0.8, and
  // the remaining fifth of the length becomes over. A step that didn't cross the wall bounces
  // where the ball stands.
  if ((a.x - wallX) * (p.x - wallX) <= 0 && std::abs(p.x - a.x) > 1e-6f) {
    const float t = (wallX - a.x) / (p.x - a.x);
    bounce = a + (p - a) * t;
    over = engine::Vec2::Distance(p, bounce);
  }
  engine::Vec2 next;
  // With a predicted ball the flight leaves the wall straight for that ball's centre at launch
  // speed, in place of the mirrored direction.
  if (touchTheBorder && targetBall) {
    const engine::Vec2 aim = targetBall->transform().position().xy();
    target = {aim.x, aim.y, 0};
    const engine::Vec2 u = (aim - bounce).Normalized();
    v = u * kLaunchForce;
    next = bounce + u * over;
  } else {
    next = bounce + v.Normalized() * over;
  }
  // Never left on the wall line, where the same wall would turn it again.
  const float inside = wallX < 0 ? 1e-4f : -1e-4f;
  // The sign of wallX tells left from right, so the two borders must lie on either side of x = 0.
  if ((wallX < 0 && next.x <= wallX) || (wallX > 0 && next.x >= wallX)) next.x = wallX + inside;
  body->SetPosition(next);
  body->SetVelocity(v);
  // The next step is measured from the reflected point; measured from the old one it would seem to
  // cross the wall again.
  stepStart_ = next;
  TouchTarget(bounce, next);
}

// Contacts -------------------------------------------------------------------------------------------

void Ball::OnTriggerEnter2D(engine::Collider2D& other) { HandleContact(other); }

void Ball::OnCollisionEnter2D(const engine::Collision2D& collision) {
  if (collision.collider) HandleContact(*collision.collider);
}

// Triggers and collisions both end here. Balls are recognised by "ball" in the object name, and
// the hit one must have its component disabled, which leaves out balls that are waiting or flying.
void Ball::HandleContact(engine::Collider2D& other) {
  mainscript* s = Session();
  engine::GameObject& o = other.gameObject();
  const bool flying = setTarget;
  // Each path's own ceiling prediction decides whether its ball passes other balls.
  const bool toCeiling = s && s->reverseMesh[static_cast<std::size_t>(num)];
  if (o.name().find("ball") != std::string::npos && flying && !toCeiling) {
    Ball* hit = o.GetComponent<Ball>();
    if (!hit || hit->enabled()) return;
    if (o.CompareTag("black_hole") && GameEvent::Status() == GameState::Playing) {
      PlayBoardSound("black_hole");
      if (s) s->DestroySingle(&gameObject(), 0.1f);
    }
    // With a predicted target, contacts with other balls are ignored, so the ball ends where the
    // aim said it would.
    if (targetBall && targetBall.get() != hit) return;
    RewindToContact(other);
    StopBall(true, hit);
    return;
  }
  // findMesh is set once StopBall has run, so the ceiling doesn't stop the same ball twice.
  if (o.name() == "TopBorder" && flying && !findMesh) {
    const TargetType t = LevelTarget();
    if (t == TargetType::Top || t == TargetType::RescuePets) {
      RewindToContact(other);
      StopBall(true, nullptr);
    }
  }
}

// Contacts are noticed after the step, when the ball may already overlap the other collider. The
// last step is swept again and the ball set back to its first touch: with a step of 0.5 and a
// touch at 0.3, it moves to 0.3 from the start. Without a touch inside the step it stays where it
// is.
void Ball::RewindToContact(const engine::Collider2D& other) {
  engine::Rigidbody2D* body = rb.get();
  const engine::Vec2 p = transform().position().xy();
  const engine::Vec2 step = p - stepStart_;
  const float length = step.Length();
  if (length < 1e-6f) return;
  const engine::Vec2 u = step / length;
  const std::optional<float> t = SweepCircleToBox(stepStart_, u, kFlightRadius, other.bounds());
  if (!t || *t >= length) return;
  const engine::Vec2 at = stepStart_ + u * *t;
  if (body) {
    body->SetPosition(at);
  } else {
    transform().SetPosition({at.x, at.y, transform().position().z});
  }
}

// Ends the flight and, with pulltoMesh, starts the search for a cell. otherBall is null when the
// ball stopped at the ceiling or outside the field.
void Ball::StopBall(bool pulltoMesh, Ball* otherBall) {
  mainscript* s = Session();
  creatorBall* builder = Builder();
  launched = true;
  if (s) s->latestLaunchedBall = this;
  mainscript::lastBall = transform().position();

  Ball* predictedBall = s ? s->ballOnLine[static_cast<std::size_t>(num)].get() : nullptr;
  Square* around = predictedBall ? predictedBall->square.get() : (otherBall ? otherBall->square.get() : nullptr);
  // The cells need their colliders before pullToMesh queries them.
  if (around && builder) builder->EnableGridCollidersAroundSquare(around);

  // A zero target ends DetectSquare, and clearing setTarget makes a further contact in the same
  // step count for nothing.
  target = {};
  setTarget = false;
  if (engine::Rigidbody2D* body = rb.get()) body->SetVelocity({0, 0});
  findMesh = true;
  if (box_) {
    box_->SetOffset({0, 0});
    box_->SetSize({kStoppedBox, kStoppedBox});
  }
  // The cell is decided now, before the prediction is cleared below.
  engine::Ref<Square> predicted = s ? s->reverseMesh[static_cast<std::size_t>(num)] : engine::Ref<Square>();
  bool landing = false;
  // LandingSquare is asked just when the ball hit is the predicted one and no ceiling cell is
  // known; otherwise pullToMesh has to search.
  if (!predicted && otherBall && otherBall == targetBall.get() && builder) {
    predicted = builder->LandingSquare(*otherBall, transform().position().xy());
    landing = static_cast<bool>(predicted);
  }
  // The count falls here, before the routine reaches AfterStopBall, which relies on it to tell
  // whether the shot is over.
  LeaveFlight();
  if (pulltoMesh) {
    StartRoutine(pullToMesh(otherBall, {}, predicted, landing));
  }
  if (s) s->reverseMesh[static_cast<std::size_t>(num)].Reset();
}

// Attaching ----------------------------------------------------------------------------------------

Square* Ball::SetMesh(engine::Collider2D& obj, Square* busyMesh) {
  // Tries to take the collider's cell and returns it, or gives back busyMesh, the caller's best so
  // far. An object without a Square leads to the removal of the ball.
  auto* sq = obj.gameObject().GetComponent<Square>();
  if (!sq) {
    if (mainscript* s = Session()) s->DestroySingle(&gameObject(), 0.00001f);
    return busyMesh;
  }
  if (sq->Busy()) return busyMesh;
  findMesh = false;
  // Tells the next FixedUpdate to snap the ball; the findMesh cleared above ends the search loop.
  stopedBall = true;
  const engine::Vec3 at = sq->transform().position();
  // meshPos acts as a rising floor, so the highest cell wins: after one at height 2.0, another at
  // 1.5 is refused, while an equal height replaces it.
  if (at.y >= meshPos.y) {
    meshPos = at;
    meshSquare_ = sq;
    return sq;
  }
  return busyMesh;
}

// Looks in a tiny circle first, so a cell right at the ball is preferred; the wider radius is
// queried just when that yields nothing.
Square* Ball::SearchPass(float radius) {
  auto* physics = engine().GetSystem<engine::Physics2D>();
  if (!physics) return nullptr;
  const engine::Vec2 p = transform().position().xy();
  std::vector<engine::Collider2D*> hits;
  physics->OverlapCircleAll(p, kSearchNear, hits, kMeshMask);
  std::stable_sort(hits.begin(), hits.end(), [p](const engine::Collider2D* a, const engine::Collider2D* b) {
    return engine::Vec2::Distance(p, a->transform().position().xy()) <
           engine::Vec2::Distance(p, b->transform().position().xy());
  });
  Square* best = nullptr;
  for (engine::Collider2D* c : hits) best = SetMesh(*c, best);
  if (findMesh) {
    physics->OverlapCircleAll(p, radius, hits, kMeshMask);
    for (engine::Collider2D* c : hits) best = SetMesh(*c, best);
  }
  return best;
}

// Takes the stopped ball into the grid over several physics steps. The balls and cells come as Ref
// values because they may be freed while the routine waits, and a raw pointer would not show that.
engine::Routine Ball::pullToMesh(engine::Ref<Ball> otherBall, std::function<void()> callback,
                                 engine::Ref<Square> predicted, bool landingRule) {
  (void)otherBall;
  float r = kSearchStart;
  // Moves the ball from the camera's children to the builder's Meshes object, so it no longer
  // follows the camera.
  if (creatorBall* builder = Builder(); builder && builder->Meshes) gameObject().SetParent(builder->Meshes.get(), true);
  if (engine::Rigidbody2D* body = rb.get()) {
    // Disabled first, so the body takes no part in physics from this point on; rb is cleared so
    // that the flight code finds no body.
    body->SetEnabled(false);
    engine().Destroy(body);
  }
  rb.Reset();
  co_await engine::FixedStep();

  dropTarget = transform().position();
  Square* chosen = nullptr;
  bool searched = false;
  // The predicted cell is used if it is still free, as another ball of the same shot may have
  // taken it. Otherwise the search below decides.
  if (Square* cell = predicted.get(); cell && !cell->Busy() && cell->boxCollider) {
    chosen = SetMesh(*cell->boxCollider, nullptr);
    if (chosen) {
      // Claimed before the wait, so another ball that is attaching meanwhile sees the cell as
      // busy.
      chosen->SetBusy(this);
      if (auto* b = GetComponent<bouncer>()) b->offset = chosen->offset;
      // Let the next physics step snap the ball before the hand-over.
      co_await engine::FixedStep();
    }
  }
  if (!chosen) {
    searched = true;
    bool wide = false;
    while (findMesh) {
      if (Square* found = SearchPass(r)) {
        chosen = found;
        found->SetBusy(this);
        if (auto* b = GetComponent<bouncer>()) b->offset = found->offset;
      }
      if (findMesh) {
        r += kSearchStep;
        // After five empty passes the radius is 1.2, past the limit of 1.0, so the sixth pass sees
        // the whole grid. wide keeps the switch from being repeated.
        if (r > kSearchWide && !wide) {
          if (creatorBall* builder = Builder()) builder->EnableGridColliders();
          wide = true;
        }
      }
      // Waits after a successful pass too, so FixedUpdate can snap the ball before the neighbours
      // are linked.
      co_await engine::FixedStep();
    }
  }

  mainscript* s = Session();
  if (s) s->connectNearBallsGlobal();
  // Neighbours are pushed after a search or a landing beside the predicted ball. A ball that took
  // its ceiling cell directly pushes none.
  if ((searched && chosen) || landingRule) {
    if (s) s->animTable.clear();
    HitAnimation(transform().position());
  }
  // Runs before the wait, so the game goes on while the cell colliders stay switched on for
  // another half second.
  AfterStopBall();
  co_await engine::Seconds(kOffCollidersAfter);
  if (creatorBall* builder = Builder()) builder->OffGridColliders();
  if (callback) callback();
}

// Swaps the flying circle for the board box and moves the ball to the layer that kBallMask
// queries. Disabling the component lets later shots hit it.
void Ball::BecomeBoardBall() {
  gameObject().SetLayer(engine::kLayerBall);
  if (box_ && !destroyed_) box_->SetEnabled(true);
  if (circle_) circle_->SetEnabled(false);
  SetEnabled(false);
}

// Pushes the balls around the landing point 0.15 outward and back, 0.24 seconds in all. Balls
// already in animTable are passed over, and the table's limit caps the number of pushes.
void Ball::HitAnimation(engine::Vec3 at) {
  mainscript* s = Session();
  auto* physics = engine().GetSystem<engine::Physics2D>();
  if (!s || !physics) return;
  std::vector<engine::Collider2D*> hits;
  physics->OverlapCircleAll(at.xy(), kHitRadius, hits, kBallMask);
  for (engine::Collider2D* c : hits) {
    Ball* b = c->gameObject().GetComponent<Ball>();
    if (!b || b == this || s->animTable.size() >= mainscript::kMaxAnimations) continue;
    if (std::find(s->animTable.begin(), s->animTable.end(), engine::Ref<Ball>(b)) != s->animTable.end()) continue;
    engine::GameObject& object = b->gameObject();
    engine::GameObject* parent = object.parent();
    if (!parent) continue;
    // Home is the cell, so a push never leaves a ball off its place.
    const engine::Vec3 homeWorld = b->square ? b->square->transform().position() : object.transform().position();
    // Both ends are in the parent's local space, so the animation stays right while the parent
    // itself moves.
    const engine::Vec3 home = parent->transform().InverseTransformPoint(homeWorld);
    const engine::Vec2 away = (homeWorld.xy() - at.xy()).Normalized();
    const engine::Vec3 pushed = home + engine::Vec3{away.x * kHitStrength, away.y * kHitStrength, 0};
    // Must come before the ball is added to animTable, because the OnKill of an earlier push
    // removes the ball's entry.
    engine::tween::KillAll(object);
    s->animTable.emplace_back(b);
    // Captured as a Ref, because the ball may be freed before the sequence is killed; the callback
    // then clears out the empty entries.
    engine::Ref<Ball> handle = b;
    engine::tween::MakeSequence(engine())
        .Append(engine::tween::LocalMove(object, pushed, 0.08f).SetEase(engine::Ease::OutQuad))
        .Append(engine::tween::LocalMove(object, home, 0.16f).SetEase(engine::Ease::InOutQuad))
        .OnKill([handle] {
          mainscript* session = mainscript::Instance.get();
          if (!session) return;
          std::erase_if(session->animTable, [&handle](const engine::Ref<Ball>& r) { return !r || r == handle; });
        });
  }
}

// Removes the ball if it overlaps a border or another ball on the launcher layer. One such hit is
// enough.
void Ball::CheckBallCrossedBorder() {
  auto* physics = engine().GetSystem<engine::Physics2D>();
  if (!physics) return;
  const std::uint32_t mask =
      engine::LayerMask::Bit(engine::kLayerBorder) | engine::LayerMask::Bit(engine::kLayerNewBall);
  for (engine::Collider2D* c : physics->OverlapCircleAll(transform().position().xy(), kBorderOverlap, mask)) {
    // The ball may be on the launcher layer itself and would otherwise find its own collider.
    if (&c->gameObject() == &gameObject()) continue;
    if (mainscript* s = Session()) s->DestroySingle(&gameObject(), 0.00001f);
    return;
  }
}

void Ball::ExplEffect() {
  static constexpr const char* kEffect = "Particles/BubbleExplosion";
  if (!engine().HasTemplate(kEffect)) return;
  engine().Instantiate(kEffect, transform().position() + engine::Vec3{0, 0, -20});
}

// A hook replaces the default ending completely, so it also has to clear the shot's state and
// unblock the game.
void Ball::AfterStopBall() {
  if (const auto& hook = AfterStopBallHook()) {
    hook(*this);
    return;
  }
  EndShotWithoutMatching();
}

void Ball::EndShotWithoutMatching() {
  mainscript* s = Session();
  newBall = false;
  if (!s) return;
  // Each ball clears its own path slot; the shared state below waits until no ball of the shot is
  // flying.
  s->ballOnLine[static_cast<std::size_t>(num)].Reset();
  // The last ball of a shot ends it.
  if (s->ballsInFlight > 0) return;
  s->newBall.Reset();
  s->newBall2.Reset();
  s->checkBall.Reset();
  // Just the block set by StartBall is lifted; a win or a game over reached in the meantime stays.
  if (GameEvent::Status() == GameState::BlockedGame) GameEvent::SetStatus(GameState::Playing);
  s->SetColorsForNewBall();
  if (creatorBall* builder = Builder()) builder->MoveLevelDown();
}
