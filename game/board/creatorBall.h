#pragma once
// creatorBall: the board builder of the game screen (object "Creator"), registered process-wide as
// Instance; a second one destroys its own object.
//
// When it is created it loads the current level (LevelData), builds the cells of rows 0 ... 70 under
// "-Meshes", the level's balls under "-Ball", binds every ball to its cell and starts the scroll that
// brings the lowest balls into view. It makes every ball of the game (createBall) and answers the grid
// queries of the play code.
//
// Geometry: with (X0, Y0) the builder's place relative to "-Meshes", cell (row, col) is centred at
// x = X0 + offset + 0.67 col, y = Y0 - 0.58 row (offset 0.33 on odd rows) in the local space of
// "-Meshes", so cells, balls and the ceiling move together when the board scrolls.
//
// Grid queries take rows of the built grid (0 ... lastRow): balls attached below the rows a level
// declares are addressed like any other.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "game/board/ItemKind.h"
#include "game/board/LevelData.h"
#include "game/board/LevelEnums.h"

namespace engine {
class GameObject;
}
class Ball;
class Square;

class creatorBall : public engine::Component {
 public:
  static constexpr int columns = 11;
  static constexpr int rows = 70;
  static constexpr float kCellWidth = 0.67f;
  static constexpr float kRowHeight = 0.58f;
  // Template names: the ball and the cell.
  static constexpr const char* kBallTemplate = "ball";
  static constexpr const char* kCellTemplate = "Square";

  // The live builder; empty when no game screen is up.
  static engine::Ref<creatorBall> Instance;
  // Set by OpenLevel: the next builder loads this level instead of the progress module's.
  static std::optional<int> requestedLevel;

  // Cells, built row by row ------------------------------------------------------------------------
  void createMesh();
  // Creates the level's balls from the cell codes (Round levels six rows lower).
  void LoadMap(const std::array<int, LevelData::kMapSize>& pMap);
  // Appends a cell row below the lowest one.
  void AddMesh();

  // Balls --------------------------------------------------------------------------------------------
  // One ball at vec (depth of the template) inside "-Ball". colour random picks a level colour for a
  // board ball and a colour still on the board (else a level colour) for a launcher ball (newball).
  // With no item, the plain row of the colour; a random-colour plain item is replaced the same way.
  // nullptr (and an error) when the template or the colour's row is missing.
  Ball* createBall(engine::Vec3 vec, ItemColor color, bool newball, int row, ItemKindPtr itemKind);
  // Row j filled with 11 random-colour plain balls.
  void createRow(int j);
  // A plain ball of the item's colour at pos.
  Ball* CreateItem(engine::Vec3 pos, const ItemKindPtr& kind);
  // A uniformly chosen colour of the level's colour set; NONE when the level has none.
  ItemColor GetRandomColor();
  // The first Simple row of that colour; nullptr when there is none.
  ItemKindPtr GetItemKindByColor(ItemColor color) const;
  // The first Extra row carrying that power; nullptr when there is none.
  ItemKindPtr GetItemKindByPower(Powerups powerup) const;

  // Grid queries (pointers valid for the current call) -------------------------------------------
  // Row clamped to 0 ... lastRow, column to 0 ... maxCols - 1. nullptr before the grid exists.
  Square* GetSquare(int row, int col) const;
  // The cell and every cell within radius steps (radius 1: itself and up to six neighbours). A cell
  // reached twice in one step is listed twice.
  std::vector<Square*> GetSquaresAround(Square* sq, int radius);
  // firstCol / lastCol = the neighbour columns of sq in the rows above and below.
  void InitRanges(Square* sq, int radius);
  // The cells of the grid rectangle from origin to section (x = column, y = row), both included; an
  // empty cell is replaced by its left neighbour when that one holds a ball, unless withEmpty.
  std::vector<Square*> GetSquares(engine::Vec2 section, engine::Vec2 origin, bool withEmpty);
  // Rows of the built grid.
  int RowCount() const { return lastRow + 1; }
  // Where cell (row, col) sits in the local space of "-Meshes".
  engine::Vec3 CellLocalPosition(int row, int col) const;

  // Where the centre of a flying ball (radius Ball::kFlightRadius) first touches target's box when it
  // moves from `from` along the unit direction dir, within maxDistance; nullopt when it does not.
  std::optional<engine::Vec2> ContactPoint(const Ball& target, engine::Vec2 from, engine::Vec2 dir,
                                           float maxDistance) const;
  // The cell a shot lands in when it stops on target with its centre at touch: the free neighbour
  // of target that holds touch, a higher one within 0.1 of touch winning; failing those the free
  // neighbour nearest to touch. nullptr when target has no cell or no free neighbour. The flight and
  // the aim line both decide with it.
  Square* LandingSquare(const Ball& target, engine::Vec2 touch) const;

  // Cell colliders -----------------------------------------------------------------------------------
  void EnableGridColliders();
  void EnableGridCollidersAroundSquare(Square* sq);
  // Every enabled cell collider of a row below 0 off (none on a Round level).
  void OffGridColliders();

  // Scrolling ----------------------------------------------------------------------------------------
  // The scroll with the in-game check (after balls fell): the lowest ball ends at 0.2.
  void MoveLevelDown();
  // The scroll without it: the lowest ball ends at 1.2; logs "move up".
  void MoveLevelUp();
  static constexpr float kInGameLowest = 0.2f;
  static constexpr float kPlainLowest = 1.2f;
  // The ceiling height above which the board may come down, and below which it never goes.
  static constexpr float kCeilingMayDescend = 5.0f;
  static constexpr float kCeilingFloor = 6.0f;

  // The board was built (the level loaded).
  bool built() const { return built_; }

  std::string ball_hd = kBallTemplate;
  std::string ball_ld = kBallTemplate;
  std::string thePrefab = kCellTemplate;
  std::string ball;
  int lastRow = 0;
  float offsetStep = 0.33f;
  // The ball container, the scene object named "-Ball".
  engine::Ref<engine::GameObject> Meshes;
  // Every cell in creation order: cell (row, col) at col + 11 row.
  std::vector<engine::Ref<Square>> squares;
  std::array<int, LevelData::kMapSize> map{};
  int maxCols = 0;
  int maxRows = 0;
  bool levelMoving = false;
  int firstCol = 0;
  int lastCol = 0;

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  Square* MakeCell(int row, int col);
  engine::Routine MoveUpDownCor(bool inGameCheck);
  engine::Routine FillCells();
  bool InGrid(int row, int col) const;

  engine::Ref<engine::GameObject> cellContainer_;  // "-Meshes"
  engine::Vec3 origin_;                            // (X0, Y0, Z0) in the space of "-Meshes"
  bool built_ = false;
  int meshCount_ = 0;
};
