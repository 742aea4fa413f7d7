/*
 * Turns the held pointer into aim paths by casting lines through the physics world, and lays a
 * fixed pool of dots along them. Each frame Update reads press and release, then runs Draw for
 * path 0 and, with a triple ball, for paths 1 and 2. Draw finds what the path meets, WallCase adds
 * the bounce, and GeneratePositionsPoints moves the dots, which LinePoint then glides towards
 * their neighbours. PredictLanding works from the session fields those passes wrote, so its answer
 * is as fresh as the last pass. Start must finish before Update does anything.
 */
#include "game/board/DrawLine.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteRenderer.h"
#include "game/board/Ball.h"
#include "game/board/LevelData.h"
#include "game/board/Square.h"
#include "game/board/creatorBall.h"
#include "game/play/BoostVariables.h"
#include "game/play/GameEvent.h"
#include "game/play/mainscript.h"

std::array<engine::Vec2, 3> DrawLine::waypoints{};

namespace {

constexpr float kCastLength = 100;
constexpr float kMissLength = 10;
// How far the bounce looks for a ball, and how long the second segment is when it finds none. The
// drawn row is shorter than either: 25 dots set 0.5 apart end 12 units from the wall.
constexpr float kBounceRay = 1000;
constexpr float kBounceLength = 100;

mainscript* Session() { return mainscript::Instance.get(); }

engine::Camera* MainCamera(engine::Engine& e) {
  auto* renderer = e.GetSystem<engine::Renderer>();
  return renderer ? renderer->mainCamera() : nullptr;
}

Square* CatapultSlot(const mainscript* s) {
  engine::GameObject* slot = s ? s->boxCatapult.get() : nullptr;
  return slot ? slot->GetComponent<Square>() : nullptr;
}

// The unsigned angle in degrees between two vectors.
float AngleBetween(engine::Vec2 a, engine::Vec2 b) {
  const float la = a.Length();
  const float lb = b.Length();
  // A vector this short has no usable direction, so the angle is 0 instead of the result of a
  // division by almost zero.
  if (la < 1e-6f || lb < 1e-6f) return 0;
  // Rounding can push the cosine just past 1 for parallel vectors, and acos would then return NaN.
  const float c = std::clamp(engine::Vec2::Dot(a, b) / (la * lb), -1.0f, 1.0f);
  return std::acos(c) * engine::kRadToDeg;
}

}  // namespace

// LinePoint ------------------------------------------------------------------------------------------

void LinePoint::SetDraw(DrawLine* draw_) { drawLine = draw_; }

void LinePoint::Awake() { picture_ = GetComponent<engine::SpriteRenderer>(); }

void LinePoint::Start() { transform().SetPosition({DrawLine::waypoints[0].x, DrawLine::waypoints[0].y, 0}); }

void LinePoint::Update() {
  DrawLine* owner = drawLine.get();
  // The dots rest while the line is not drawn: the line wakes them when it is again.
  if (!owner || !owner->draw) {
    StopUpdates();
    return;
  }
  // PlaceDot leaves the last dot of a row pointing at itself, and so are the dots stacked on the
  // end of the first segment. They have nowhere to glide, so their picture goes off at their next
  // update. A plain second row of three dots therefore shows two moving ones.
  if (startPoint == nextPoint) {
    if (engine::SpriteRenderer* sr = picture_.get()) sr->SetEnabled(false);
  }
  const engine::Vec2 p = transform().position().xy();
  const engine::Vec2 delta = nextPoint - p;
  // At the default 5 units a second, a dot crosses the first row's spacing of 2/3 in about 0.13
  // seconds.
  const float step = speed * engine().time().deltaTime;
  engine::Vec2 next = p + delta.Normalized() * step;
  // Arrived: back to its own place, so the row seems to flow outwards.
  if (delta.Length() <= step) next = startPoint;
  transform().SetPosition({next.x, next.y, 0});
}

// DrawLine -------------------------------------------------------------------------------------------

std::function<bool()>& DrawLine::BoardCovered() {
  // Being local to the function, the hook is constructed on first use, so it can be installed at
  // any point of start-up.
  static std::function<bool()> covered;
  return covered;
}

bool DrawLine::IsBoardCovered() {
  const auto& covered = BoardCovered();
  return covered && covered();
}

bool DrawLine::ReleaseMayShoot(const engine::Engine& engine) {
  if (IsBoardCovered()) return false;
  engine::GameObject* object = engine.Find("DrawLine");
  const DrawLine* line = object ? object->GetComponent<DrawLine>() : nullptr;
  // Without an aim line there is no record of how the press began, so the release may shoot.
  return !line || !line->pressBeganCovered();
}

void DrawLine::Start() {
  // HidePoints skips paths marked as hidden, so the new dots are marked as shown to make it act on
  // them.
  shown_.fill(true);
  if (engine::GameObject* catapult = engine().Find("boxCatapult")) {
    // The launcher's place is read once here; a catapult moved later would not move the start of
    // the paths.
    waypoints[0] = catapult->transform().position().xy();
  }
  // A placeholder path straight up gives the first placement a direction. HidePoints takes it off
  // the screen again in the loop below.
  waypoints[1] = waypoints[0] + engine::Vec2{0, 5};
  waypoints[2] = waypoints[1];
  for (int k = 0; k < kPaths; ++k) {
    GeneratePoints(k);
    GeneratePositionsPoints(waypoints, k);
    HidePoints(k);
  }
  // Set last, because Update does nothing before it and UsePictures ignores its same-colour
  // shortcut until then.
  setUp_ = true;
}

// Fills both rows of one path with copies of the dot template, parented to this object. When the
// template yields no LinePoint the entry stays null, so code that walks the rows has to check each
// one.
void DrawLine::GeneratePoints(int num) {
  const auto k = static_cast<std::size_t>(num);
  auto make = [this]() -> LinePoint* {
    engine::GameObject* dot =
        engine().Instantiate(kDotTemplate, transform().position(), transform().rotation(), &gameObject());
    auto* point = dot ? dot->GetComponent<LinePoint>() : nullptr;
    if (!point) return nullptr;
    if (point->light) point->light->SetActive(false);
    point->SetDraw(this);
    return point;
  };
  for (auto& dot : pointers[k]) dot = make();
  for (auto& dot : pointers2[k]) dot = make();
}

int DrawLine::GetAimPoints() const { return BoostVariables::AimBoost ? kSecondDots : kSecondDotsPlain; }

void DrawLine::HidePoints(int num) {
  const auto k = static_cast<std::size_t>(num);
  // Update calls this every frame while nothing is pressed, and the flag spares it the walk over
  // the dots. Code that switches dots or their lights on must set the flag, or they would stay on
  // screen.
  if (!shown_[k]) return;
  shown_[k] = false;
  auto hide = [](const engine::Ref<LinePoint>& ref) {
    LinePoint* dot = ref.get();
    if (!dot) return;
    if (engine::SpriteRenderer* sr = dot->picture()) sr->SetEnabled(false);
    if (engine::GameObject* light = dot->light.get(); light && light->activeSelf()) light->SetActive(false);
  };
  for (const auto& dot : pointers[k]) hide(dot);
  for (const auto& dot : pointers2[k]) hide(dot);
}

void DrawLine::WakeDots(int num) {
  const auto k = static_cast<std::size_t>(num);
  for (const auto& dot : pointers[k]) {
    // A dot stops its own updates once draw is off; without this it would be placed again but
    // stand still.
    if (dot) dot->ResumeUpdates();
  }
  for (const auto& dot : pointers2[k]) {
    if (dot) dot->ResumeUpdates();
  }
}

void DrawLine::HideAllPoints() {
  for (int k = 0; k < kPaths; ++k) HidePoints(k);
}

void DrawLine::EnableBoostLight() {
  // The lights go on outside a drawing pass, so the paths are marked as shown for HidePoints to
  // put them out later.
  shown_.fill(true);
  for (int k = 0; k < kPaths; ++k) {
    for (const auto& dot : pointers[static_cast<std::size_t>(k)]) {
      if (dot && dot->light) dot->light->SetActive(true);
    }
    for (const auto& dot : pointers2[static_cast<std::size_t>(k)]) {
      if (dot && dot->light) dot->light->SetActive(true);
    }
  }
}

engine::Vec2 DrawLine::PointerWorld() const {
  auto* input = engine().GetSystem<engine::Input>();
  engine::Camera* camera = MainCamera(engine());
  if (!input || !camera) return {};
  // A touch takes precedence over the mouse position while a finger is down.
  const engine::Vec2 screen = input->touchCount() > 0 ? input->GetTouch(0).position : input->mousePosition();
  return camera->ScreenToWorldPoint(screen).xy();
}

void DrawLine::Update() {
  auto* input = engine().GetSystem<engine::Input>();
  if (!input || !setUp_) return;
  const bool touchBegan = input->touchCount() > 0 && input->GetTouch(0).phase == engine::TouchPhase::Began;
  const bool touchEnded = input->touchCount() > 0 && (input->GetTouch(0).phase == engine::TouchPhase::Ended ||
                                                      input->GetTouch(0).phase == engine::TouchPhase::Canceled);
  if (input->GetMouseButtonDown(0) || touchBegan) {
    draw = true;
    // Remembered for the whole press: draw is set even for a covered press, and this flag is what
    // keeps it from drawing.
    pressCovered_ = IsBoardCovered();
    WakeDots(0);
    // A press where the last one was still places the dots it hid on release.
    lastMousePos = {std::nanf(""), 0, 0};
  } else if (input->GetMouseButtonUp(0) || touchEnded) {
    draw = false;
  }
  if (!draw) {
    HideAllPoints();
    return;
  }
  // A press of the dialog's, or a dialog over the board now: the dots are neither placed nor hidden.
  if (pressCovered_ || IsBoardCovered()) return;
  // Returning here neither places nor hides, so dots already on screen stay while control is
  // stopped or the game is not being played.
  if (mainscript::StopControl || GameEvent::Status() != GameState::Playing) return;
  // Path 0 has to go first: it alone compares the pointer with its last place and sets startAnim,
  // which the side paths reuse in the same frame.
  Draw(waypoints, 0);
  mainscript* s = Session();
  Ball* launching = s ? s->lauchingBall.get() : nullptr;
  if (launching && launching->PowerUp() == Powerups::TRIPLE) {
    // The side paths' dots rest until a triple shot shows them.
    WakeDots(1);
    WakeDots(2);
    Draw(waypoints, 1);
    Draw(waypoints, 2);
  }
}

void DrawLine::Draw(std::array<engine::Vec2, 3>& w, int num) {
  mainscript* s = Session();
  auto* physics = engine().GetSystem<engine::Physics2D>();
  engine::Camera* camera = MainCamera(engine());
  if (!s || !physics || !camera) return;
  const auto k = static_cast<std::size_t>(num);
  engine::Vec2 m = PointerWorld();
  // The band scales with the camera: at a half-height of 6.9 a pointer lower than about -3.59
  // hides the dots.
  if (m.y < kLauncherBand * camera->orthographicSize) {
    HideAllPoints();
    return;
  }
  // The aim point is shifted, not the angle. With the pointer at x = 0.5 the side paths aim at 2.0
  // and -1.0, so the spread narrows as the pointer moves away from the launcher.
  if (num == 1) m.x += kSideAimOffset;
  if (num == 2) m.x -= kSideAimOffset;
  if (mainscript::StopControl) return;
  if (num == 0) {
    const engine::Vec3 mouse{m.x, m.y, 0};
    startAnim = mouse == lastMousePos;
    lastMousePos = mouse;
  }
  const engine::Vec2 d = (m - w[0]).Normalized();
  // A pointer exactly on the launcher gives no direction, so the waypoints and predictions keep
  // their last values.
  if (d.SqrLength() == 0) return;

  // Cells are left out of the cast. A cell hit would fall through to the last branch of the loop
  // and reset the path to a stub.
  const std::uint32_t mask = engine::kAllLayers & ~engine::LayerMask::Bit(engine::kLayerMesh);
  physics->LinecastAll(w[0], w[0] + d * kCastLength, pathHits_, mask);
  for (const engine::RaycastHit2D& hit : pathHits_) {
    engine::GameObject& object = hit.collider->gameObject();
    // Which way the wall turns the path is decided by the side of the wall this hit is on.
    addAngle = hit.point.x < 0 ? 10.0f : 180.0f;
    if (object.layer() == engine::kLayerBorder && object.name() != "GameOverBorder" &&
        object.name() != "borderForRoundedLevels") {
      WallCase(hit, w, num);
      break;
    }
    if (object.layer() == engine::kLayerBall) {
      // A ball ends the path at once. With w[2] equal to w[1] the second segment has no length,
      // and its row gets no dots.
      s->reverseMesh[k].Reset();
      s->ballOnLine[k] = object.GetComponent<Ball>();
      s->touchTheBorder[k] = false;
      w[1] = w[2] = hit.point;
      break;
    }
    // Neither a wall nor a ball, for example GameOverBorder: a provisional path of 10 units is set
    // and the walk goes on, so a wall or ball further along overwrites it.
    s->ballOnLine[k].Reset();
    s->reverseMesh[k].Reset();
    s->touchTheBorder[k] = false;
    w[1] = w[2] = w[0] + d * kMissLength;
  }
  // Dots are placed again only when the pointer has moved. Doing it every frame would put them
  // back at their start points and stop the glide; the predictions above are refreshed either way.
  if (!startAnim) GeneratePositionsPoints(w, num);
}

void DrawLine::WallCase(const engine::RaycastHit2D& hit, std::array<engine::Vec2, 3>& w, int num) {
  mainscript* s = Session();
  auto* physics = engine().GetSystem<engine::Physics2D>();
  const auto k = static_cast<std::size_t>(num);
  const engine::Vec2 p = hit.point;
  const bool ceiling = hit.collider->gameObject().name() == "TopBorder";
  // A Round target has no ceiling cell to predict, so it takes the branch that clears reverseMesh.
  if (ceiling && LevelData::GetTarget() != TargetType::Round) {
    GetReversSquare(p, w[0], num);
  } else {
    s->reverseMesh[k].Reset();
  }
  // Kept for PredictLanding, which starts the second leg of the flight from this point.
  s->collidingPoints[k] = p;
  s->ballOnLine[k].Reset();
  s->touchTheBorder[k] = false;
  w[1] = w[2] = p;
  // The ceiling ends the path: the ball stops under it.
  if (ceiling) return;

  const engine::Vec2 back = w[0] - p;
  // The angle is taken clockwise from straight up, since sine gives x and cosine gives y. Launcher
  // at (0, 0) and a right wall hit at (3, 3): back is (-3, -3), theta is 135, addAngle 180, so
  // alpha is 315 degrees and v is about (-70.7, 70.7), up and to the left.
  const float theta = AngleBetween(back, p.x <= 0 ? engine::Vec2{0, -1} : engine::Vec2{0, 1});
  const float alpha = (theta + addAngle) * engine::kDegToRad;
  const engine::Vec2 v{kBounceLength * std::sin(alpha), kBounceLength * std::cos(alpha)};
  // Only the ball layer is searched, so the far wall neither ends the second segment nor bends it
  // again.
  const std::optional<engine::RaycastHit2D> beyond =
      physics->Raycast(p, v, kBounceRay, engine::LayerMask::Bit(engine::kLayerBall));
  if (beyond) {
    s->ballOnLine[k] = beyond->collider->gameObject().GetComponent<Ball>();
    s->touchTheBorder[k] = true;
    w[2] = beyond->point;
  } else {
    w[2] = p + v;
  }
}

void DrawLine::GetReversSquare(engine::Vec2 firstPos, engine::Vec2 endPos, int num) {
  mainscript* s = Session();
  auto* physics = engine().GetSystem<engine::Physics2D>();
  if (!s || !physics) return;
  const auto k = static_cast<std::size_t>(num);
  s->reverseMesh[k].Reset();
  // Its own buffer: this runs while the path's hits are being walked.
  physics->LinecastAll(firstPos, endPos, cellHits_, engine::LayerMask::Bit(engine::kLayerMesh));
  for (const engine::RaycastHit2D& hit : cellHits_) {
    Square* sq = hit.collider->gameObject().GetComponent<Square>();
    if (sq && !sq->Busy()) {
      s->reverseMesh[k] = sq;
      return;
    }
  }
}

engine::Color DrawLine::DotColor(const Ball* ball) {
  const ItemKind* kind = ball ? ball->itemKind().get() : nullptr;
  if (!kind) return engine::Color::White();
  // The item's own colour decides first; an item without one of the six colours falls through to
  // its power-up, and to white when it has none.
  switch (kind->color) {
    case ItemColor::BLUE:
      return engine::Color::Hex(0x2FA8FF);
    case ItemColor::GREEN:
      return engine::Color::Hex(0x35C94A);
    case ItemColor::RED:
      return engine::Color::Hex(0xFF3D6E);
    case ItemColor::VIOLET:
      return engine::Color::Hex(0xB04BD6);
    case ItemColor::YELLOW:
      return engine::Color::Hex(0xFFCC2E);
    case ItemColor::ORANGE:
      return engine::Color::Hex(0xFF7A1A);
    default:
      break;
  }
  switch (ball->PowerUp()) {
    case Powerups::FIRE:
      return engine::Color::Hex(0xFF7A1A);
    case Powerups::GROW:
      return engine::Color::Hex(0x35C94A);
    case Powerups::WATER:
      return engine::Color::Hex(0x2FA8FF);
    case Powerups::TRIPLE:
      return engine::Color::Hex(0xF25CB4);
    case Powerups::NONE:
      break;
  }
  return engine::Color::White();
}

const char* DrawLine::DotPicture(ItemColor color) {
  switch (color) {
    case ItemColor::BLUE:
      return "aim_dot_blue";
    case ItemColor::GREEN:
      return "aim_dot_green";
    case ItemColor::RED:
      return "aim_dot_red";
    case ItemColor::VIOLET:
      return "aim_dot_violet";
    case ItemColor::YELLOW:
      return "aim_dot_yellow";
    case ItemColor::ORANGE:
      return "aim_dot_orange";
    default:
      return "aim_dot";
  }
}

const char* DrawLine::GlowPicture(ItemColor color) {
  switch (color) {
    case ItemColor::BLUE:
      return "aim_glow_blue";
    case ItemColor::GREEN:
      return "aim_glow_green";
    case ItemColor::RED:
      return "aim_glow_red";
    case ItemColor::VIOLET:
      return "aim_glow_violet";
    case ItemColor::YELLOW:
      return "aim_glow_yellow";
    case ItemColor::ORANGE:
      return "aim_glow_orange";
    default:
      return "aim_glow";
  }
}

void DrawLine::UsePictures(ItemColor color) {
  // The pictures are looked up and handed out only when the colour changes, because this runs with
  // each placement.
  if (color == pictureColor_ && setUp_) return;
  pictureColor_ = color;
  auto* renderer = engine().GetSystem<engine::Renderer>();
  if (!renderer) return;
  std::shared_ptr<engine::Sprite> dot = renderer->GetSprite(DotPicture(color));
  std::shared_ptr<engine::Sprite> glow = renderer->GetSprite(GlowPicture(color));
  // False when the coloured picture is missing, so that PlaceDot falls back to tinting with col.
  coloredPicture_ = IsBallColor(color) && dot;
  auto apply = [&](const engine::Ref<LinePoint>& ref) {
    LinePoint* point = ref.get();
    if (!point) return;
    if (engine::SpriteRenderer* sr = point->picture(); sr && dot) sr->sprite = dot;
    if (engine::GameObject* light = point->light.get()) {
      if (auto* sr = light->GetComponent<engine::SpriteRenderer>(); sr && glow) sr->sprite = glow;
    }
  };
  for (const auto& row : pointers) {
    for (const auto& ref : row) apply(ref);
  }
  for (const auto& row : pointers2) {
    for (const auto& ref : row) apply(ref);
  }
}

// Puts a dot at its place and links the row: the dot first points at itself, and placing the next
// one redirects it there.
void DrawLine::PlaceDot(LinePoint* dot, LinePoint* previous, engine::Vec2 at, bool boost) {
  if (!dot) return;
  // The coloured pictures carry the colour (and their white core) themselves.
  const engine::Color tint = coloredPicture_ ? engine::Color::White() : col;
  if (engine::SpriteRenderer* sr = dot->picture()) {
    sr->SetEnabled(true);
    sr->color = tint;
  }
  if (engine::GameObject* light = dot->light.get()) {
    if (light->activeSelf() != boost) light->SetActive(boost);
    if (auto* glow = light->GetComponent<engine::SpriteRenderer>()) glow->color = tint;
  }
  dot->transform().SetPosition({at.x, at.y, 0});
  dot->startPoint = at;
  dot->nextPoint = at;
  if (previous) previous->nextPoint = at;
}

void DrawLine::GeneratePositionsPoints(const std::array<engine::Vec2, 3>& w, int num) {
  const auto k = static_cast<std::size_t>(num);
  // With no ball in the catapult, col and the pictures of the last one stay in use.
  if (Square* catapult = CatapultSlot(Session())) {
    if (Ball* ball = catapult->Busy()) {
      col = DotColor(ball).WithAlpha(1);
      UsePictures(ball->itemKind() ? ball->itemKind()->color : ItemColor::NONE);
    }
  }
  // The new second row may be shorter than the old one, so leftovers are hidden first. HidePoints
  // clears the flag, which is why it is set again after the call.
  HidePoints(num);
  shown_[k] = true;
  const bool boost = BoostVariables::AimBoost;

  const engine::Vec2 d1 = (w[1] - w[0]).Normalized();
  const float length1 = engine::Vec2::Distance(w[0], w[1]);
  LinePoint* previous = nullptr;
  for (int i = 0; i < kFirstDots; ++i) {
    const float s = static_cast<float>(i) * kFirstSpacing;
    // Dots past the end are stacked on it. On a segment 3.5 long, dot 5 sits at 3.33 and dots 6 to
    // 19 share the end point, where LinePoint switches their pictures off.
    const engine::Vec2 at = s >= length1 ? w[1] : w[0] + d1 * s;
    LinePoint* dot = pointers[k][static_cast<std::size_t>(i)].get();
    PlaceDot(dot, previous, at, boost);
    previous = dot;
  }

  const engine::Vec2 d2 = (w[2] - w[1]).Normalized();
  const float length2 = engine::Vec2::Distance(w[1], w[2]);
  previous = nullptr;
  const int shown = std::min(GetAimPoints(), kSecondDots);
  for (int j = 0; j < shown; ++j) {
    const float s = static_cast<float>(j) * kSecondSpacing;
    // Unlike the first row, this one stops at the end of its segment; the remaining dots stay
    // hidden.
    if (s >= length2) break;
    LinePoint* dot = pointers2[k][static_cast<std::size_t>(j)].get();
    PlaceDot(dot, previous, w[1] + d2 * s, boost);
    previous = dot;
  }
}

Square* DrawLine::PredictLanding(int num) const {
  mainscript* s = Session();
  creatorBall* builder = creatorBall::Instance.get();
  if (!s || !builder || num < 0 || num >= kPaths) return nullptr;
  const auto k = static_cast<std::size_t>(num);
  // A ceiling cell is already the answer, so no flight has to be worked out.
  if (Square* cell = s->reverseMesh[k].get()) return cell;
  Ball* target = s->ballOnLine[k].get();
  if (!target) return nullptr;
  // The flight: straight at the ball's centre; or along the aim to the wall, where it may already
  // touch the ball, and from the bounce straight at the ball's centre.
  const engine::Vec2 centre = target->transform().position().xy();
  engine::Vec2 from = waypoints[0];
  if (s->touchTheBorder[k]) {
    const engine::Vec2 bounce = s->collidingPoints[k];
    const engine::Vec2 leg = bounce - from;
    if (auto touch = builder->ContactPoint(*target, from, leg.Normalized(), leg.Length())) {
      return builder->LandingSquare(*target, *touch);
    }
    from = bounce;
  }
  const engine::Vec2 towards = centre - from;
  const auto touch = builder->ContactPoint(*target, from, towards.Normalized(), towards.Length());
  // If the last leg reports no contact, its starting point stands in for the touch.
  return builder->LandingSquare(*target, touch.value_or(from));
}
