// Cost of the physics on the heaviest board: 11 x 70 balls plus their 770 cell triggers.

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/Physics2D.h"

namespace {

using namespace engine;

constexpr int kColumns = 11;
constexpr int kRows = 70;
constexpr float kStep = 0.02f;
const Vec2 kOrigin{-3.35f, 4.0f};

// Rows run downwards and odd rows sit 0.33 to the right, about half a column, so balls nest
// between those above. Row 1, column 2 gives x = -3.35 + 0.33 + 1.34 = -1.68 and y = 4 - 0.58 =
// 3.42.
Vec2 CellCentre(int row, int col) {
  return kOrigin + Vec2{(row % 2 ? 0.33f : 0.0f) + 0.67f * static_cast<float>(col), -0.58f * static_cast<float>(row)};
}

// Hooks that do a little work, as the game's ball does on every contact.
class Counter : public Component {
 public:
  int contacts = 0;
  void OnTriggerEnter2D(Collider2D&) override { ++contacts; }
  void OnTriggerStay2D(Collider2D&) override { ++contacts; }
  void OnTriggerExit2D(Collider2D&) override { ++contacts; }
};

struct Scene {
  // Must stay declared before physics: members are initialised in declaration order, and that
  // reference comes from a call on engine.
  Engine engine;
  Physics2D& physics;
  GameObject* board = nullptr;
  // The box trigger of every cell, row by row, kept so that a benchmark can switch them all
  // without searching the scene.
  std::vector<Collider2D*> cells;
  GameObject* ball = nullptr;
  Rigidbody2D* ballBody = nullptr;

  explicit Scene(bool withBall) : physics(engine.AddSystem<Physics2D>()) {
    Log::SetConsole(false);
    board = engine.CreateObject("Board");
    board->transform().SetPosition(Vec3(kOrigin));
    GameObject* meshes = engine.CreateObject("-Meshes", board);
    GameObject* balls = engine.CreateObject("-Ball", board);
    for (int row = 0; row < kRows; ++row) {
      for (int col = 0; col < kColumns; ++col) {
        // The board already stands at kOrigin, so the origin is taken off again here; otherwise it
        // would count twice in the world position.
        Vec2 local = CellCentre(row, col) - kOrigin;
        std::string suffix = std::to_string(row) + "_" + std::to_string(col);
        GameObject* b = engine.CreateObject("ball" + suffix, balls);
        b->transform().SetLocalPosition(Vec3(local));
        b->SetLayer(kLayerBall);
        b->AddComponent<CircleCollider2D>()->SetRadius(0.3f);
        b->AddComponent<Counter>();
        GameObject* cell = engine.CreateObject("cell" + suffix, meshes);
        cell->transform().SetLocalPosition(Vec3(local));
        // The scale equals the column and row spacing of CellCentre; change them together.
        cell->transform().SetLocalScale(Vec3(0.67f, 0.58f, 1));
        cell->SetLayer(kLayerMesh);
        auto* box = cell->AddComponent<BoxCollider2D>();
        box->SetTrigger(true);
        cells.push_back(box);
        cell->AddComponent<Counter>();
      }
    }
    // Without the shot, ball and ballBody stay null, which StepPhysics checks for.
    if (!withBall) return;
    // The shot: a trigger ball at full speed, straight up through the board and around again.
    ball = engine.CreateObject("shot");
    ball->SetLayer(kLayerNewBall);
    auto* circle = ball->AddComponent<CircleCollider2D>();
    circle->SetRadius(0.3f);
    circle->SetTrigger(true);
    ballBody = ball->AddComponent<Rigidbody2D>();
    ballBody->SetGravityScale(0);
    ballBody->SetBullet(true);
    ballBody->SetPosition(Bottom());
    // At 20 units a second and 0.02 s a step the shot moves 0.4 up per step, more than its own
    // radius of 0.3. The climb from y = -37.02 to above 5 takes about 106 steps, drifting some 1.3
    // to the right, so it stays among the columns.
    ballBody->SetVelocity({0.6f, 20});
    ball->AddComponent<Counter>();
  }

  Vec2 Bottom() const { return CellCentre(kRows - 1, 5) - Vec2{2.0f, 1.0f}; }

  void StepPhysics() {
    physics.FixedStep(engine, kStep);
    // Once the shot is more than 1 above the top row, at y = 5, it goes back to the start. Its
    // velocity is not touched, so it flies again, and the loop can run for any number of
    // iterations with the ball in play.
    if (ballBody && ballBody->position().y > CellCentre(0, 0).y + 1) ballBody->SetPosition(Bottom());
  }
};

void BM_StepBoardIdle(benchmark::State& state) {
  // The scene is built before the loop, so creating the 1540 board objects is not timed.
  Scene scene(false);
  for (auto _ : state) scene.StepPhysics();
}
BENCHMARK(BM_StepBoardIdle);

void BM_StepBallInFlight(benchmark::State& state) {
  Scene scene(true);
  for (auto _ : state) scene.StepPhysics();
  // This is the figure from the last step alone, not an average over the run.
  state.counters["substeps"] = scene.physics.lastSubsteps();
}
BENCHMARK(BM_StepBallInFlight);

// Every static collider moves each step, as while the board scrolls.
void BM_StepBallInFlightBoardScrolling(benchmark::State& state) {
  Scene scene(true);
  float dy = 0.01f;
  int n = 0;
  for (auto _ : state) {
    // The direction flips every 200 steps so the board never wanders off. Steps 1 to 199 raise it
    // to 1.99, the next 200 lower it to -0.01, and so on between those two heights. The shot's
    // turning point in StepPhysics does not move with it.
    scene.board->transform().Translate({0, (++n / 200) % 2 ? -dy : dy, 0});
    scene.StepPhysics();
  }
}
BENCHMARK(BM_StepBallInFlightBoardScrolling);

std::vector<Vec2> QueryPoints() {
  // The fixed seed makes repeated runs of one build query the same points.
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> row(0, kRows - 1);
  std::uniform_int_distribution<int> col(0, kColumns - 1);
  std::vector<Vec2> points;
  for (int i = 0; i < 1024; ++i) points.push_back(CellCentre(row(rng), col(rng)));
  return points;
}

void BM_OverlapCircleAll(benchmark::State& state) {
  Scene scene(false);
  // Benchmark arguments are whole numbers, so the radius is passed in tenths: 5 means 0.5 and 10
  // means 1.0.
  const float radius = static_cast<float>(state.range(0)) / 10.0f;
  const std::uint32_t mask = LayerMask::GetMask({"Ball"});
  std::vector<Vec2> points = QueryPoints();
  std::vector<Collider2D*> found;
  std::size_t i = 0;
  std::size_t total = 0;
  for (auto _ : state) {
    // The mask wraps the index after 1024 points, which works because that is a power of two;
    // QueryPoints must keep returning that many.
    total += scene.physics.OverlapCircleAll(points[i++ & 1023], radius, found, mask);
    benchmark::DoNotOptimize(found.data());
  }
  // kAvgIterations divides the sum by the iteration count, giving the mean hits per query.
  state.counters["hits"] = benchmark::Counter(static_cast<double>(total), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_OverlapCircleAll)->Arg(5)->Arg(10);

// The neighbour refresh after a shot: one radius-0.5 query per board ball.
void BM_NeighbourRefreshWholeBoard(benchmark::State& state) {
  Scene scene(false);
  const std::uint32_t mask = LayerMask::GetMask({"Ball"});
  std::vector<Collider2D*> found;
  for (auto _ : state) {
    for (int row = 0; row < kRows; ++row) {
      // With ball radius 0.3, a 0.5 query reaches balls whose centres are within 0.8. Neighbours
      // lie about 0.67 away, so an inner ball finds itself and six others.
      for (int col = 0; col < kColumns; ++col) scene.physics.OverlapCircleAll(CellCentre(row, col), 0.5f, found, mask);
    }
    benchmark::DoNotOptimize(found.data());
  }
}
BENCHMARK(BM_NeighbourRefreshWholeBoard)->Unit(benchmark::kMicrosecond);

// The same burst sharing one sync.
void BM_NeighbourRefreshWholeBoardBatched(benchmark::State& state) {
  Scene scene(false);
  const std::uint32_t mask = LayerMask::GetMask({"Ball"});
  std::vector<Collider2D*> found;
  for (auto _ : state) {
    // The batch lives for one pass of the loop, so each iteration covers its own 770 queries.
    // Moved outside the loop, it would span all iterations and measure something else.
    Physics2D::QueryBatch batch(scene.physics);
    for (int row = 0; row < kRows; ++row) {
      for (int col = 0; col < kColumns; ++col) scene.physics.OverlapCircleAll(CellCentre(row, col), 0.5f, found, mask);
    }
    benchmark::DoNotOptimize(found.data());
  }
}
BENCHMARK(BM_NeighbourRefreshWholeBoardBatched)->Unit(benchmark::kMicrosecond);

// After each shot the game switches the cell triggers off, and on again around the landing place.
// Here all 770 go off and on, each followed by the step that sees it.
void BM_ToggleAllCellColliders(benchmark::State& state) {
  Scene scene(false);
  for (auto _ : state) {
    // One iteration is 1540 switches and two steps. It ends with every trigger on, so the next one
    // starts from the same state.
    for (Collider2D* c : scene.cells) c->SetEnabled(false);
    scene.StepPhysics();
    for (Collider2D* c : scene.cells) c->SetEnabled(true);
    scene.StepPhysics();
  }
}
BENCHMARK(BM_ToggleAllCellColliders)->Unit(benchmark::kMicrosecond);

// The sync every query pays when nothing moved.
void BM_SyncUnchangedBoard(benchmark::State& state) {
  Scene scene(false);
  for (auto _ : state) scene.physics.SyncTransforms();
}
BENCHMARK(BM_SyncUnchangedBoard);

// From the launcher across the whole board, as the aim line and the cell search cast.
void BM_RaycastAllAcrossBoard(benchmark::State& state) {
  Scene scene(false);
  const std::uint32_t mask = LayerMask::GetMask({"Ball"});
  // The ray starts below and left of the bottom row and aims at the top right cell, so it crosses
  // all rows at a slant. Its length of 10000 reaches far past the board, which is about 40 high.
  Vec2 from = CellCentre(kRows - 1, 0) - Vec2{0.5f, 2};
  Vec2 dir = (CellCentre(0, kColumns - 1) - from).Normalized();
  std::size_t hits = 0;
  // The cast is the same each time, so the count kept from the last one stands for all.
  for (auto _ : state) hits = scene.physics.RaycastAll(from, dir, 10000, mask).size();
  state.counters["hits"] = static_cast<double>(hits);
}
BENCHMARK(BM_RaycastAllAcrossBoard);

void BM_LinecastAllAcrossBoard(benchmark::State& state) {
  Scene scene(false);
  // The inverted mask takes every layer except the cells' own, so the cell triggers are left out.
  const std::uint32_t notCells = ~LayerMask::GetMask({"Mesh"});
  Vec2 from = CellCentre(kRows - 1, 0) - Vec2{0.5f, 2};
  Vec2 to = CellCentre(0, kColumns - 1) + Vec2{0.5f, 2};
  std::size_t hits = 0;
  for (auto _ : state) hits = scene.physics.LinecastAll(from, to, notCells).size();
  state.counters["hits"] = static_cast<double>(hits);
}
BENCHMARK(BM_LinecastAllAcrossBoard);

void BM_RaycastNearest(benchmark::State& state) {
  Scene scene(false);
  const std::uint32_t mask = LayerMask::GetMask({"Ball"});
  // Starts 3 below the bottom row and leans slightly right, so the ray meets the board from
  // outside rather than starting within a ball.
  Vec2 from = CellCentre(kRows - 1, 5) - Vec2{0, 3};
  for (auto _ : state) benchmark::DoNotOptimize(scene.physics.Raycast(from, {0.1f, 1}, 10000, mask));
}
BENCHMARK(BM_RaycastNearest);

}  // namespace
