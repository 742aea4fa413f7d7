/*
 * Builds the staggered board on waking, then answers neighbour and landing queries and scrolls it.
 * Awake loads the level, lays the cells and creates balls at the cells' positions; FillCells then
 * ties balls to cells by physics overlap. The queries share one list, squares, in which a cell
 * stands at col + columns * row, so cells must be appended row by row, once each. Scrolling runs
 * as a routine that moves the cell container and may first add a row at the bottom.
 */
#include "game/board/creatorBall.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/SpriteRenderer.h"
#include "game/board/Ball.h"
#include "game/board/BoardGeometry.h"
#include "game/board/LevelEditorBase.h"
#include "game/board/Square.h"
#include "game/play/GameEvent.h"
#include "game/play/mainscript.h"

engine::Ref<creatorBall> creatorBall::Instance;
std::optional<int> creatorBall::requestedLevel;

namespace {

constexpr float kFillRadius = 0.2f;
constexpr float kFillSeconds = 0.5f;
constexpr float kRoundLift = 3.0f;
constexpr int kRoundRowShift = 6;
// Candidate cells within this distance of the first touch: the highest one wins.
constexpr float kLandingTolerance = 0.1f;

mainscript* Session() { return mainscript::Instance.get(); }

// A level without a target is handled as RescuePets, so it gets neither the Top nor the Round
// special cases.
TargetType LevelTarget() { return LevelData::GetTarget().value_or(TargetType::RescuePets); }

// The box a cell covers in the world (its collider's shape, even while the collider is off).
engine::Rect CellBox(const Square& sq) {
  const engine::Vec3 p = sq.transform().position();
  const engine::Vec3 s = sq.transform().lossyScale();
  const float w = std::abs(s.x);
  const float h = std::abs(s.y);
  return {p.x - w / 2, p.y - h / 2, w, h};
}

}  // namespace

void creatorBall::Awake() {
  // A second board destroys its own object and leaves Instance alone. OnDestroy clears Instance
  // only for its owner, so the duplicate's end does not reset it.
  if (Instance && Instance.get() != this) {
    engine().Destroy(&gameObject());
    return;
  }
  Instance = this;
  ball = ball_hd;
  Meshes = engine().Find("-Ball");
  cellContainer_ = engine().Find("-Meshes");
  const engine::Vec3 here = transform().position();
  // Kept in the container's local space, and read before the Round lift below. Read after the
  // lift, the inverse transform would cancel it and the cells would not rise with the container.
  origin_ = cellContainer_ ? cellContainer_->transform().InverseTransformPoint(here) : here;

  mainscript* session = Session();
  LoadResult result = LoadResult::Ok();
  if (requestedLevel) {
    const int level = *requestedLevel;
    // The request is used up here, so a later Awake without a new one goes through LoadLevel.
    requestedLevel.reset();
    if (session) session->currentLevel = level;
    result = LevelData::LoadDataFromLocal(level, engine().random());
  } else {
    result = LevelData::LoadLevel(
        [this](int r, int c) {
          maxRows = r;
          maxCols = c;
        },
        engine().random());
  }
  // On failure nothing is built: Awake leaves before the cells, the balls and the scroll routine,
  // and built_ is not set.
  if (!result) {
    engine::Log::Error("No board: " + result.Message());
    return;
  }
  maxRows = LevelData::Current().maxRows;
  maxCols = LevelData::Current().maxCols;
  map = LevelData::Current().map;

  if (LevelTarget() == TargetType::Round) {
    if (engine::GameObject* top = engine().Find("TopBorder")) {
      top->SetParent(nullptr, true);
      for (engine::Drawable* d : top->GetComponentsInChildren<engine::Drawable>(true)) d->SetEnabled(false);
    }
    if (cellContainer_) cellContainer_->transform().Translate({0, kRoundLift, 0});
    // The rotating board of Round levels has no behaviour of its own yet.
    engine::Log::Error(" PreTutorial.show");
  } else {
    // Started before the balls exist, but the routine waits 0.1 s before it looks at them, and by
    // then the calls below have made them.
    StartRoutine(MoveUpDownCor(true));
  }
  createMesh();
  LoadMap(map);
  if (session) session->connectNearBallsGlobal();
  StartRoutine(FillCells());
  built_ = true;
}

void creatorBall::OnDestroy() {
  if (Instance.get() == this) Instance.Reset();
}

// Cells -------------------------------------------------------------------------------------------

engine::Vec3 creatorBall::CellLocalPosition(int row, int col) const {
  // Odd rows shift right by offsetStep and rows go downward. Row 3, column 2 lies at origin_.x +
  // offsetStep + 2 * kCellWidth and origin_.y - 3 * kRowHeight.
  const float offset = row % 2 != 0 ? offsetStep : 0.0f;
  return {origin_.x + offset + kCellWidth * static_cast<float>(col), origin_.y - kRowHeight * static_cast<float>(row),
          origin_.z};
}

Square* creatorBall::MakeCell(int row, int col) {
  engine::GameObject* object = engine().Instantiate(thePrefab, cellContainer_.get());
  if (!object) return nullptr;
  object->transform().SetLocalPosition(CellLocalPosition(row, col));
  object->SetTag("Mesh");
  // meshCount_ runs on across rows and later AddMesh calls, so no two cells of this board share a
  // name.
  object->SetName(thePrefab + std::to_string(++meshCount_));
  auto* sq = object->GetComponent<Square>();
  if (!sq) return nullptr;
  sq->thisName = object->name();
  // InitRanges reads this offset to tell shifted rows from plain ones, so it must follow the same
  // parity rule as CellLocalPosition.
  sq->offset = row % 2 != 0 ? offsetStep : 0.0f;
  sq->row = row;
  sq->col = col;
  squares.emplace_back(sq);
  return sq;
}

void creatorBall::createMesh() {
  squares.clear();
  squares.reserve(static_cast<std::size_t>((rows + 1) * columns));
  // The bound is inclusive: the grid gets one row more than the map has.
  for (int row = 0; row <= rows; ++row) {
    for (int col = 0; col < columns; ++col) MakeCell(row, col);
    lastRow = row;
  }
  OffGridColliders();
}

void creatorBall::AddMesh() {
  const int row = lastRow + 1;
  for (int col = 0; col < columns; ++col) {
    Square* sq = MakeCell(row, col);
    // New rows sit below the board, where no shot attaches yet.
    if (sq && sq->boxCollider && LevelTarget() != TargetType::Round) sq->boxCollider->SetEnabled(false);
  }
  // Raised only after the row's cells are in the list, because InGrid and GetSquare take rows up
  // to lastRow as existing.
  lastRow = row;
}

bool creatorBall::InGrid(int row, int col) const {
  // Rejects positions outside the grid, where GetSquare clamps them to the nearest edge cell
  // instead. The size test also covers a list shorter than lastRow implies.
  return row >= 0 && row <= lastRow && col >= 0 && col < columns &&
         static_cast<std::size_t>(col + columns * row) < squares.size();
}

void creatorBall::LoadMap(const std::array<int, LevelData::kMapSize>& pMap) {
  const LevelEditorBase* table = LevelEditorBase::THIS;
  if (!table) {
    engine::Log::Error("No item table: the level's balls were not made");
    return;
  }
  const TargetType target = LevelTarget();
  // On Round levels map row 0 fills grid row 6, row 1 fills row 7, and so on. Map rows pushed past
  // lastRow fail InGrid below and make no balls.
  const int shift = target == TargetType::Round ? kRoundRowShift : 0;
  for (int row = 0; row < rows; ++row) {
    for (int col = 0; col < columns; ++col) {
      const int v = pMap[static_cast<std::size_t>(col + columns * row)];
      // Zero means no ball. On Top levels an empty cell in row 0 gets a star instead, provided the
      // template exists.
      if (v == 0) {
        if (target == TargetType::Top && row == 0 && engine().HasTemplate("Prefabs/TargetStar")) {
          if (Square* sq = GetSquare(0, col)) engine().Instantiate("Prefabs/TargetStar", sq->transform().position());
        }
        continue;
      }
      ItemKindPtr item = table->GetItem(v);
      if (!item || !InGrid(row + shift, col)) continue;
      Square* sq = squares[static_cast<std::size_t>(col + columns * (row + shift))].get();
      if (sq) createBall(sq->transform().position(), item->color, false, row, item);
    }
  }
}

engine::Routine creatorBall::FillCells() {
  if (auto* physics = engine().GetSystem<engine::Physics2D>()) {
    engine::Physics2D::QueryBatch batch(*physics);
    std::vector<engine::Collider2D*> hits;
    for (engine::GameObject* cell : engine().FindGameObjectsWithTag("Mesh")) {
      auto* sq = cell->GetComponent<Square>();
      if (!sq) continue;
      // Searches the ball layer around the cell's centre, so it works although most cell colliders
      // are off at this point. If several balls lie within the radius, the last hit stays in the
      // cell.
      physics->OverlapCircleAll(cell->transform().position().xy(), kFillRadius, hits,
                                engine::LayerMask::Bit(engine::kLayerBall));
      for (engine::Collider2D* hit : hits) {
        if (Ball* b = hit->gameObject().GetComponent<Ball>()) sq->SetBusy(b);
      }
    }
  }
  co_await engine::Seconds(kFillSeconds);
}

// Balls --------------------------------------------------------------------------------------------

ItemColor creatorBall::GetRandomColor() {
  const auto& colors = LevelData::Current().colorsDict;
  // NONE normally matches no plain item, so createBall then logs an error and returns nullptr.
  if (colors.empty()) return ItemColor::NONE;
  auto it = colors.begin();
  std::advance(it, engine().random().Range(0, static_cast<int>(colors.size())));
  return it->second;
}

ItemKindPtr creatorBall::GetItemKindByColor(ItemColor color) const {
  if (!LevelEditorBase::THIS) return nullptr;
  for (const ItemKindPtr& item : LevelEditorBase::THIS->items) {
    if (item->color == color && item->itemType == ItemTypes::Simple) return item;
  }
  return nullptr;
}

ItemKindPtr creatorBall::GetItemKindByPower(Powerups powerup) const {
  if (!LevelEditorBase::THIS) return nullptr;
  for (const ItemKindPtr& item : LevelEditorBase::THIS->items) {
    if (item->itemType == ItemTypes::Extra && item->powerUp == powerup) return item;
  }
  return nullptr;
}

// Settles the colour first, then the item kind, then instantiates, so a colour without a plain
// ball fails before any object is made. Callers must expect nullptr.
Ball* creatorBall::createBall(engine::Vec3 vec, ItemColor color, bool newball, int row, ItemKindPtr itemKind) {
  ItemColor c = color;
  if (c == ItemColor::random && !newball) c = GetRandomColor();
  // For a launcher ball the colour argument is ignored: it is drawn from the colours in
  // mainscript::colorsDict, and from the level's own list only when that is empty.
  if (newball) {
    const auto& onBoard = mainscript::colorsDict;
    if (!onBoard.empty()) {
      auto it = onBoard.begin();
      std::advance(it, engine().random().Range(0, static_cast<int>(onBoard.size())));
      c = it->second;
    } else {
      c = GetRandomColor();
    }
  }
  // A given kind is kept unless it is the plain "random" item, which is replaced by the plain ball
  // of the colour chosen above.
  if (!itemKind || (itemKind->color == ItemColor::random && itemKind->itemType == ItemTypes::Simple)) {
    itemKind = GetItemKindByColor(c);
  }
  if (!itemKind) {
    engine::Log::Error("createBall: no plain ball of colour " + std::string(ToString(c)));
    return nullptr;
  }
  engine::GameObject* object = engine().Instantiate(ball, {vec.x, vec.y, 0}, 0, Meshes.get());
  if (!object) return nullptr;
  auto* b = object->GetComponent<Ball>();
  if (!b) {
    engine::Log::Error("createBall: the template \"" + ball + "\" has no Ball");
    engine().Destroy(object);
    return nullptr;
  }
  b->SetItemKind(itemKind);
  if (itemKind->itemType == ItemTypes::Extra) b->SetPower(itemKind->powerUp);
  if (itemKind->itemType == ItemTypes::Rotation) object->SetTag("centerball");
  b->AddPrefab();
  object->SetName(object->name() + std::to_string(engine().FindGameObjectsWithTag("Ball").size()));
  b->SetupBall(newball, row, itemKind);
  return b;
}

void creatorBall::createRow(int j) {
  for (int col = 0; col < columns; ++col) {
    if (Square* sq = GetSquare(j, col)) createBall(sq->transform().position(), ItemColor::random, false, 1, nullptr);
  }
}

Ball* creatorBall::CreateItem(engine::Vec3 pos, const ItemKindPtr& kind) {
  if (!kind) return nullptr;
  // Passes on only the kind's colour; with no kind given, createBall looks up the plain ball of
  // that colour.
  return createBall(pos, kind->color, false, 1, nullptr);
}

// Grid queries ---------------------------------------------------------------------------------------

Square* creatorBall::GetSquare(int row, int col) const {
  if (squares.empty()) return nullptr;
  const int colCount = std::clamp(maxCols, 1, columns);
  // Positions outside the board are pulled to its edge, so row -1 gives row 0 and column -1 gives
  // column 0. Callers that must tell outside from inside need InGrid.
  row = std::clamp(row, 0, lastRow);
  col = std::clamp(col, 0, colCount - 1);
  const auto index = static_cast<std::size_t>(col + columns * row);
  return index < squares.size() ? squares[index].get() : nullptr;
}

void creatorBall::InitRanges(Square* sq, int radius) {
  if (!sq) return;
  // A shifted row touches its own column and the next one in the rows above and below; an
  // unshifted row touches the previous one and its own. With radius 1, column 4 gives 4 to 5 when
  // shifted and 3 to 4 when not. The result goes into firstCol and lastCol, which the next call
  // overwrites.
  if (sq->offset > 0) {
    firstCol = sq->col;
    lastCol = sq->col + radius;
  } else {
    firstCol = sq->col - radius;
    lastCol = sq->col;
  }
}

std::vector<Square*> creatorBall::GetSquaresAround(Square* sq, int radius) {
  std::vector<Square*> result;
  if (!sq) return result;
  // One ring is the centre itself plus up to six neighbours. For row 2, column 4 it gives columns
  // 3 and 4 of rows 1 and 3, and columns 3 to 5 of row 2; cells off the grid are left out.
  auto ring = [this](Square* centre, std::vector<Square*>& out) {
    for (int r = centre->row - 1; r <= centre->row + 1; ++r) {
      int from = centre->col - 1;
      int to = centre->col + 1;
      // Rows of the other parity are shifted half a cell: their two touching columns.
      if ((r % 2 != 0) != (centre->row % 2 != 0)) {
        InitRanges(centre, 1);
        from = firstCol;
        to = lastCol;
      }
      for (int c = from; c <= to; ++c) {
        if (InGrid(r, c)) out.push_back(squares[static_cast<std::size_t>(c + columns * r)].get());
      }
    }
  };
  ring(sq, result);
  std::vector<Square*> around;
  for (int step = 1; step < radius; ++step) {
    // Growth works from a copy, because result gets longer inside the loop; each step widens the
    // area by one ring.
    const std::vector<Square*> copy = result;
    for (Square* cell : copy) {
      around.clear();
      ring(cell, around);
      for (Square* next : around) {
        if (std::find(copy.begin(), copy.end(), next) == copy.end()) result.push_back(next);
      }
    }
  }
  return result;
}

// Walks from origin to section, both ends included, in whichever direction they lie. Origin (2, 0)
// and section (4, 1) give columns 2 to 4 of row 0, then of row 1.
std::vector<Square*> creatorBall::GetSquares(engine::Vec2 section, engine::Vec2 origin, bool withEmpty) {
  std::vector<Square*> out;
  if (squares.empty()) return out;
  section.x = std::clamp(section.x, 0.0f, static_cast<float>(std::clamp(maxCols, 1, columns)));
  section.y = std::clamp(section.y, 0.0f, static_cast<float>(RowCount()));
  const int row0 = static_cast<int>(origin.y);
  const int row1 = static_cast<int>(section.y);
  const int col0 = static_cast<int>(origin.x);
  const int col1 = static_cast<int>(section.x);
  const int rowStep = row1 >= row0 ? 1 : -1;
  const int colStep = col1 >= col0 ? 1 : -1;
  for (int r = row0;; r += rowStep) {
    for (int c = col0;; c += colStep) {
      Square* sq = GetSquare(r, c);
      // Unless empty cells are wanted, an empty cell is replaced by its left neighbour when that
      // one holds a ball, so the same cell can appear twice. In column 0 the clamp returns the
      // cell itself and nothing changes.
      if (sq && !sq->Busy() && !withEmpty) {
        Square* left = GetSquare(r, c - 1);
        if (left && left->Busy()) sq = left;
      }
      if (sq) out.push_back(sq);
      if (c == col1) break;
    }
    if (r == row1) break;
  }
  return out;
}

// Landing ------------------------------------------------------------------------------------------

std::optional<engine::Vec2> creatorBall::ContactPoint(const Ball& target, engine::Vec2 from, engine::Vec2 dir,
                                                      float maxDistance) const {
  const engine::Vec2 centre = target.transform().position().xy();
  engine::Rect box{centre.x - Ball::kBoardBox / 2, centre.y - Ball::kBoardBox / 2, Ball::kBoardBox, Ball::kBoardBox};
  if (const engine::BoxCollider2D* collider = target.boxCollider()) box = collider->bounds();
  const std::optional<float> t = SweepCircleToBox(from, dir, Ball::kFlightRadius, box);
  // The distance is counted in lengths of dir, so dir must be a unit vector for the limit to be in
  // world units. The point returned is the flying ball's centre at the touch, not the spot on the
  // box.
  if (!t || *t > maxDistance) return std::nullopt;
  return from + dir * *t;
}

Square* creatorBall::LandingSquare(const Ball& target, engine::Vec2 touch) const {
  Square* home = target.square.get();
  if (!home) return nullptr;
  // The cell the flying ball's centre is in when it touches, or one above it within the tolerance;
  // failing those, the free neighbour nearest to the touch.
  Square* best = nullptr;
  float bestY = 0;
  float bestDistance = 0;
  Square* nearest = nullptr;
  float nearestDistance = 0;
  // GetSquaresAround is not const because it writes firstCol and lastCol; the cells and the list
  // stay unchanged.
  auto* self = const_cast<creatorBall*>(this);
  for (Square* sq : self->GetSquaresAround(home, 1)) {
    if (sq == home || sq->Busy()) continue;
    const float boxDistance = DistanceToBox(touch, CellBox(*sq));
    const engine::Vec2 centre = sq->transform().position().xy();
    const float centreDistance = engine::Vec2::Distance(touch, centre);
    if (boxDistance <= kLandingTolerance) {
      // Height decides first, and the distance to the centre only between cells level within 1e-4.
      // Among cells in tolerance, one a row higher wins even if its centre is farther from the
      // touch.
      if (!best || centre.y > bestY + 1e-4f || (std::abs(centre.y - bestY) <= 1e-4f && centreDistance < bestDistance)) {
        best = sq;
        bestY = centre.y;
        bestDistance = centreDistance;
      }
    }
    if (!nearest || centreDistance < nearestDistance) {
      nearest = sq;
      nearestDistance = centreDistance;
    }
  }
  // This is nullptr when every neighbour is occupied.
  return best ? best : nearest;
}

// Cell colliders -------------------------------------------------------------------------------------

void creatorBall::EnableGridColliders() {
  for (const auto& ref : squares) {
    if (Square* sq = ref.get(); sq && sq->boxCollider) sq->boxCollider->SetEnabled(true);
  }
}

void creatorBall::EnableGridCollidersAroundSquare(Square* sq) {
  for (Square* cell : GetSquaresAround(sq, 1)) {
    if (cell->boxCollider) cell->boxCollider->SetEnabled(true);
  }
}

void creatorBall::OffGridColliders() {
  if (LevelTarget() == TargetType::Round) return;
  for (const auto& ref : squares) {
    Square* sq = ref.get();
    // Row 0 keeps its colliders, so a ball can still attach along the top. Round levels left above
    // with all of theirs untouched.
    if (!sq || sq->row <= 0) continue;
    if (engine::BoxCollider2D* box = sq->boxCollider.get(); box && box->enabled()) box->SetEnabled(false);
  }
}

// Scrolling ------------------------------------------------------------------------------------------

void creatorBall::MoveLevelDown() { StartRoutine(MoveUpDownCor(true)); }

void creatorBall::MoveLevelUp() {
  engine::Log::Info("move up");
  StartRoutine(MoveUpDownCor(false));
}

// With inGameCheck the board follows the balls up or down during play; without it, it only rises
// and the status becomes WaitForPopup first. Every exit has to clear levelMoving again.
engine::Routine creatorBall::MoveUpDownCor(bool inGameCheck) {
  co_await engine::Seconds(0.1f);
  if (!inGameCheck) GameEvent::SetStatus(GameState::WaitForPopup);
  levelMoving = true;
  if (mainscript* blocker = Session()) blocker->BlockGame(static_cast<ItemColor>(3));

  mainscript* session = Session();
  // Handles, re-read after every wait.
  engine::Ref<engine::GameObject> top =
      session && session->TopBorder ? session->TopBorder.get() : engine().Find("TopBorder");
  auto topY = [top] { return top ? top->transform().position().y : 0.0f; };
  engine::GameObject* balls = Meshes.get();
  if (!cellContainer_ || !balls) {
    levelMoving = false;
    co_return;
  }

  bool collected = false;
  bool needRow = false;
  float lowest = 0;
  for (engine::GameObject* child : balls->children()) {
    Ball* b = child->GetComponent<Ball>();
    if (!b) continue;
    if (inGameCheck && b->Destroyed()) continue;
    const float y = child->transform().position().y;
    bool take = false;
    if (inGameCheck) {
      // While the ceiling is high enough to descend, each ball above -1.3 counts, which lets the
      // board come down. Otherwise only balls below -0.3 count, and these also call for a new row.
      if (y > -1.3f && topY() > kCeilingMayDescend) {
        take = true;
      } else if (y < -0.3f) {
        take = true;
        needRow = true;
      }
    } else {
      take = y < -1.3f;
    }
    if (take) {
      // The first ball taken sets the value outright. Starting from 0 would be wrong for a board
      // wholly above it: with one ball at y 2, the distance would be 0.2 instead of -1.8.
      lowest = collected ? std::min(lowest, y) : y;
      collected = true;
    }
  }
  if (!collected) {
    levelMoving = false;
    co_return;
  }
  if (needRow) AddMesh();

  // Positive moves the board up. In play, a lowest ball at -2.3 gives 1.5 + 1.0 = 2.5, and one at
  // 1.0 gives 1.5 - 2.3 = -0.8, which the next step limits by the ceiling.
  float distance = (inGameCheck ? 1.5f : 2.5f) + (-1.3f - lowest);
  // The board comes down only as far as its ceiling may go.
  if (inGameCheck && distance < 0) distance = std::min(0.0f, std::max(distance, kCeilingFloor - topY()));
  if (distance == 0) {
    levelMoving = false;
    co_return;
  }
  const engine::Vec3 start = cellContainer_->transform().position();
  const engine::Vec3 goal = start + engine::Vec3{0, distance, 0};
  // This acts as a duration, not a speed: t is the elapsed time divided by it, and it grows by two
  // thirds of each frame's time. After 0.3 s t is about 0.3 / 0.7 = 0.43, and it reaches 1 after
  // about 1.5 s, so the move slows toward its end.
  float speed = 0.5f;
  const double startTime = engine().time().time;
  for (bool first = true;; first = false) {
    speed += engine().time().deltaTime / 1.5f;
    const float t = static_cast<float>(engine().time().time - startTime) / speed;
    // The container can be destroyed between frames, so it is tested again on each pass.
    if (!cellContainer_) break;
    cellContainer_->transform().SetPosition(engine::Vec3::Lerp(start, goal, std::min(t, 1.0f)));
    // On the way down the ceiling's actual height can end the move before t reaches 1. The first
    // pass skips this test.
    if (!first && distance < 0 && inGameCheck && topY() <= kCeilingFloor) break;
    if (t >= 1) break;
    co_await engine::NextFrame();
  }
  levelMoving = false;
}
