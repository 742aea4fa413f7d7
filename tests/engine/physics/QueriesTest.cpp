// Overlap, ray and line queries on the game's full 11 x 70 offset board.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <set>

#include "tests/engine/physics/PhysicsTestKit.h"

namespace physics_test {
namespace {

// Distance from p to a box (centre, half sizes), 0 inside.
double DistanceToBox(Vec2 p, Vec2 centre, double hx, double hy) {
  double dx = std::max(std::fabs(double(p.x) - centre.x) - hx, 0.0);
  double dy = std::max(std::fabs(double(p.y) - centre.y) - hy, 0.0);
  return std::sqrt(dx * dx + dy * dy);
}

// Queries that leave the board as it is share one full board; the others build a smaller one.
class BoardQueries : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    shared_ = new World;
    sharedBoard_ = new Board(BuildBoard(shared_->engine));
  }
  static void TearDownTestSuite() {
    delete sharedBoard_;
    delete shared_;
  }

  explicit BoardQueries(World* world = nullptr, Board* board = nullptr)
      : world(world ? *world : *shared_), board(board ? *board : *sharedBoard_), physics(this->world.physics) {}

  World& world;
  Board& board;
  Physics2D& physics;

  // The objects whose shapes a circle at p of radius r overlaps, worked out geometrically.
  // borderline is set when a shape lies so close to the edge that float rounding could decide.
  std::set<GameObject*> Expected(Vec2 p, float r, bool cells, bool* borderline = nullptr) {
    std::set<GameObject*> out;
    for (int row = 0; row < board.rows; ++row) {
      if (std::fabs(board.Centre(row, 0).y - p.y) > r + 1) continue;  // too far to matter
      for (int col = 0; col < kColumns; ++col) {
        Vec2 c = board.Centre(row, col);
        double d = cells ? DistanceToBox(p, c, kPitchX / 2.0, kPitchY / 2.0)
                         : std::hypot(double(p.x) - c.x, double(p.y) - c.y) - kBallRadius;
        if (std::fabs(d - r) < 1e-4) {
          if (!borderline) ADD_FAILURE() << "borderline case at row " << row << " col " << col;
          if (borderline) *borderline = true;
        }
        if (d <= r) out.insert(cells ? board.Cell(row, col) : board.Ball(row, col));
      }
    }
    return out;
  }

  std::set<GameObject*> Found(Vec2 p, float r, std::uint32_t mask) {
    std::set<GameObject*> out;
    for (Collider2D* c : physics.OverlapCircleAll(p, r, mask)) out.insert(&c->gameObject());
    return out;
  }

 private:
  static World* shared_;
  static Board* sharedBoard_;
};

World* BoardQueries::shared_ = nullptr;
Board* BoardQueries::sharedBoard_ = nullptr;

// A fresh board of 20 rows for every test that moves, disables or destroys things.
struct OwnBoard {
  World ownWorld;
  Board ownBoard = BuildBoard(ownWorld.engine, 20);
};

class ChangingBoard : private OwnBoard, public BoardQueries {
 protected:
  ChangingBoard() : BoardQueries(&ownWorld, &ownBoard) {}
};

TEST_F(BoardQueries, OverlapCircleFindsExactlyTheNeighboursOfABall) {
  const std::uint32_t balls = LayerMask::GetMask({"Ball"});
  struct Case {
    int row, col;
    float radius;
    std::size_t count;  // the ball itself, its ring(s) of neighbours
  };
  const Case cases[] = {
      {10, 5, 0.5f, 7}, {11, 5, 0.5f, 7}, {10, 5, 0.9f, 13}, {11, 5, 1.0f, 13},
      {0, 0, 0.5f, 3},  {1, 10, 0.5f, 4}, {0, 0, 1.0f, 5},   {69, 10, 0.9f, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "row " << c.row << " col " << c.col << " r " << c.radius);
    Vec2 at = board.Centre(c.row, c.col);
    std::set<GameObject*> expected = Expected(at, c.radius, false);
    EXPECT_EQ(Found(at, c.radius, balls), expected);
    EXPECT_EQ(expected.size(), c.count);
  }
}

TEST_F(BoardQueries, OverlapCircleMatchesGeometryAnywhereOnTheBoard) {
  std::mt19937 rng(1234);
  std::uniform_real_distribution<float> x(board.origin.x - 1, board.origin.x + 7.7f);
  std::uniform_real_distribution<float> y(board.origin.y - 41, board.origin.y + 1);
  const std::uint32_t balls = LayerMask::GetMask({"Ball"});
  const std::uint32_t cells = LayerMask::GetMask({"Mesh"});
  int checked = 0;
  for (int i = 0; i < 60; ++i) {
    Vec2 p{x(rng), y(rng)};
    for (float r : {0.5f, 0.9f, 1.0f}) {
      SCOPED_TRACE(::testing::Message() << "at " << p.x << "," << p.y << " r " << r);
      bool borderline = false;
      std::set<GameObject*> expectedBalls = Expected(p, r, false, &borderline);
      std::set<GameObject*> expectedCells = Expected(p, r, true, &borderline);
      if (borderline) continue;
      EXPECT_EQ(Found(p, r, balls), expectedBalls);
      EXPECT_EQ(Found(p, r, cells), expectedCells);
      ++checked;
    }
  }
  EXPECT_GT(checked, 150);
}

TEST_F(BoardQueries, OverlapOrderIsRepeatableAndMasksCombine) {
  Vec2 at = board.Centre(20, 4);
  std::vector<Collider2D*> first = physics.OverlapCircleAll(at, 0.9f);
  EXPECT_EQ(physics.OverlapCircleAll(at, 0.9f), first);
  std::set<GameObject*> both = Expected(at, 0.9f, false);
  std::set<GameObject*> cells = Expected(at, 0.9f, true);
  both.insert(cells.begin(), cells.end());
  EXPECT_EQ(Found(at, 0.9f, kAllLayers), both);
  EXPECT_TRUE(physics.OverlapCircleAll(at, 0.9f, LayerMask::Bit(kLayerBorder)).empty());
  // OverlapCircle gives the first of the same order.
  EXPECT_EQ(physics.OverlapCircle(at, 0.9f), first.front());
}

TEST_F(BoardQueries, OverlapPointFindsTheShapeUnderThePoint) {
  Vec2 centre = board.Centre(7, 3);
  Collider2D* ball = physics.OverlapPoint(centre + Vec2{0.29f, 0}, LayerMask::Bit(kLayerBall));
  ASSERT_NE(ball, nullptr);
  EXPECT_EQ(&ball->gameObject(), board.Ball(7, 3));
  // Between balls there is no ball, but a cell covers every point of the board.
  Vec2 gap = centre + Vec2{0.34f, 0};
  EXPECT_EQ(physics.OverlapPoint(gap, LayerMask::Bit(kLayerBall)), nullptr);
  EXPECT_NE(physics.OverlapPoint(gap, LayerMask::Bit(kLayerMesh)), nullptr);
  EXPECT_TRUE(ball->OverlapPoint(centre));
  EXPECT_FALSE(ball->OverlapPoint(gap));
}

TEST_F(BoardQueries, RaycastAllAlongARowReturnsHitsInDistanceOrder) {
  const int row = 12;
  Vec2 origin = board.Centre(row, 0) - Vec2{1.0f, 0};
  struct Case {
    std::uint32_t mask;
    std::size_t count;
  };
  for (Case c : {Case{LayerMask::GetMask({"Ball"}), 11}, Case{LayerMask::GetMask({"Mesh"}), 11},
                 Case{LayerMask::GetMask({"Ball", "Mesh"}), 22}}) {
    std::vector<RaycastHit2D> hits = physics.RaycastAll(origin, {1, 0}, 100, c.mask);
    ASSERT_EQ(hits.size(), c.count);
    for (std::size_t i = 0; i < hits.size(); ++i) {
      const RaycastHit2D& h = hits[i];
      if (i > 0) {
        EXPECT_LT(hits[i - 1].distance, h.distance);
      }
      EXPECT_NE(c.mask & LayerMask::Bit(h.collider->gameObject().layer()), 0u);
      EXPECT_NEAR(h.fraction, h.distance / 100, 1e-6);
      EXPECT_NEAR(h.normal.x, -1, 1e-5);
      EXPECT_NEAR(h.normal.y, 0, 1e-5);
      EXPECT_EQ(h.rigidbody, nullptr);
    }
  }
  // With both layers the cell in front of each ball comes first: cell, ball, cell, ball...
  std::vector<RaycastHit2D> hits = physics.RaycastAll(origin, {1, 0}, 100, LayerMask::GetMask({"Ball", "Mesh"}));
  for (int col = 0; col < kColumns; ++col) {
    const RaycastHit2D& cell = hits[static_cast<std::size_t>(2 * col)];
    const RaycastHit2D& ball = hits[static_cast<std::size_t>(2 * col + 1)];
    EXPECT_EQ(&cell.collider->gameObject(), board.Cell(row, col));
    EXPECT_EQ(&ball.collider->gameObject(), board.Ball(row, col));
    EXPECT_NEAR(cell.distance, 1.0f - kPitchX / 2 + kPitchX * col, 1e-4);
    EXPECT_NEAR(ball.distance, 1.0f - kBallRadius + kPitchX * col, 1e-4);
    EXPECT_NEAR(ball.point.x, board.Centre(row, col).x - kBallRadius, 1e-4);
  }
}

TEST_F(BoardQueries, OutParameterCastsMatchAndReuseTheCallersBuffer) {
  const Vec2 origin = board.Centre(12, 0) - Vec2{1.0f, 0};
  const std::uint32_t mask = LayerMask::GetMask({"Ball"});
  std::vector<RaycastHit2D> out(40);  // stale content is cleared
  ASSERT_EQ(physics.RaycastAll(origin, {1, 0}, 100, out, mask), 11u);
  const RaycastHit2D* storage = out.data();
  std::vector<RaycastHit2D> expected = physics.RaycastAll(origin, {1, 0}, 100, mask);
  ASSERT_EQ(out.size(), expected.size());
  for (std::size_t i = 0; i < out.size(); ++i) EXPECT_EQ(out[i].collider, expected[i].collider);
  ASSERT_EQ(physics.LinecastAll(origin, origin + Vec2{3.0f, 0}, out, mask), physics.LinecastAll(origin, origin + Vec2{3.0f, 0}, mask).size());
  EXPECT_EQ(out.data(), storage);
  EXPECT_EQ(physics.RaycastAll(origin, {0, 0}, 100, out, mask), 0u);
  EXPECT_TRUE(out.empty());
}

TEST_F(BoardQueries, DiagonalRaycastAllMatchesRayCircleGeometry) {
  Vec2 origin = board.Centre(40, 0) + Vec2{-0.7f, -0.1f};
  Vec2 dir = Vec2{0.97f, 1.0f}.Normalized();  // grazes several balls, none within rounding of its edge
  std::vector<RaycastHit2D> hits = physics.RaycastAll(origin, dir, 50, LayerMask::Bit(kLayerBall));
  // Every ball whose centre lies within the radius of the line, ahead of the origin.
  std::vector<std::pair<double, GameObject*>> expected;
  for (int row = 0; row < kRows; ++row) {
    for (int col = 0; col < kColumns; ++col) {
      Vec2 s = board.Centre(row, col) - origin;
      double along = Vec2::Dot(s, dir);
      double off2 = s.SqrLength() - along * along;
      double r2 = double(kBallRadius) * kBallRadius;
      ASSERT_GT(std::fabs(off2 - r2), 2e-3) << "grazing case: float rounding could decide";
      if (off2 < r2 && along > 0) expected.emplace_back(along - std::sqrt(r2 - off2), board.Ball(row, col));
    }
  }
  std::sort(expected.begin(), expected.end());
  ASSERT_EQ(hits.size(), expected.size());
  ASSERT_GT(hits.size(), 5u);
  for (std::size_t i = 0; i < hits.size(); ++i) {
    EXPECT_EQ(&hits[i].collider->gameObject(), expected[i].second);
    EXPECT_NEAR(hits[i].distance, expected[i].first, 1e-4);
    Vec2 centre = hits[i].collider->transform().position().xy();
    EXPECT_NEAR(Vec2::Distance(hits[i].point, centre), kBallRadius, 1e-4);
    EXPECT_NEAR(Vec2::Dot(hits[i].normal, (hits[i].point - centre).Normalized()), 1.0f, 1e-4);
  }
  // Raycast gives the nearest of them.
  auto first = physics.Raycast(origin, dir, 50, LayerMask::Bit(kLayerBall));
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->collider, hits.front().collider);
}

TEST_F(BoardQueries, RayStartingInsideAColliderHitsItAtDistanceZero) {
  Vec2 inside = board.Centre(30, 6) + Vec2{0.1f, 0.05f};
  std::vector<RaycastHit2D> hits = physics.RaycastAll(inside, {0, 1}, 3, LayerMask::Bit(kLayerBall));
  ASSERT_GE(hits.size(), 2u);
  EXPECT_EQ(&hits[0].collider->gameObject(), board.Ball(30, 6));
  EXPECT_EQ(hits[0].distance, 0);
  EXPECT_EQ(hits[0].point, inside);
  EXPECT_EQ(hits[0].normal, Vec2(0, -1));
  EXPECT_GT(hits[1].distance, 0);
  auto line = physics.Linecast(inside, inside + Vec2{5, 0}, LayerMask::Bit(kLayerBall));
  ASSERT_TRUE(line.has_value());
  EXPECT_EQ(&line->collider->gameObject(), board.Ball(30, 6));
  EXPECT_EQ(line->distance, 0);
  // A zero-length line finds what contains its point.
  auto still = physics.Linecast(inside, inside, LayerMask::Bit(kLayerMesh));
  ASSERT_TRUE(still.has_value());
  EXPECT_EQ(&still->collider->gameObject(), board.Cell(30, 6));
}

TEST_F(BoardQueries, LinecastStopsAtItsEndAndReturnsContactPoints) {
  Vec2 start = board.Centre(50, 2) + Vec2{0, -0.7f};
  Vec2 end = board.Centre(46, 2) + Vec2{0, 0.1f};
  // Straight up column 2 through the even rows' centres; the odd rows are shifted by 0.33, more than
  // a radius, so the line passes between their balls.
  std::vector<RaycastHit2D> all = physics.LinecastAll(start, end, LayerMask::Bit(kLayerBall));
  ASSERT_FALSE(all.empty());
  for (std::size_t i = 1; i < all.size(); ++i) EXPECT_LE(all[i - 1].distance, all[i].distance);
  EXPECT_EQ(&all.front().collider->gameObject(), board.Ball(50, 2));
  EXPECT_NEAR(all.front().point.y, board.Centre(50, 2).y - kBallRadius, 1e-4);
  for (const RaycastHit2D& h : all) {
    EXPECT_LE(h.distance, Vec2::Distance(start, end) + 1e-5);
    EXPECT_GE(h.collider->transform().position().y, board.Centre(50, 2).y - 1e-3);
    EXPECT_LE(h.collider->transform().position().y, board.Centre(46, 2).y + 1e-3);
  }
  auto first = physics.Linecast(start, end, LayerMask::Bit(kLayerBall));
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->collider, all.front().collider);
  EXPECT_NEAR(first->fraction, first->distance / Vec2::Distance(start, end), 1e-6);
  // A line that ends before the first ball finds nothing.
  EXPECT_FALSE(physics.Linecast(start, start + Vec2{0, 0.3f}, LayerMask::Bit(kLayerBall)).has_value());
  // Every layer but "Mesh", as the aim line casts.
  auto noCells = physics.LinecastAll(start, end, ~LayerMask::Bit(kLayerMesh));
  EXPECT_EQ(noCells.size(), all.size());
}

TEST_F(BoardQueries, BadQueryInputFindsNothing) {
  const float nan = std::nanf("");
  EXPECT_TRUE(physics.OverlapCircleAll({0, 0}, -1).empty());
  EXPECT_TRUE(physics.OverlapCircleAll({nan, 0}, 1).empty());
  EXPECT_FALSE(physics.Raycast(board.Centre(0, 0), {0, 0}).has_value());
  EXPECT_FALSE(physics.Raycast(board.Centre(0, 0), {nan, 1}).has_value());
  EXPECT_TRUE(physics.LinecastAll({0, 0}, {nan, 0}).empty());
  // An infinite distance is cut to the longest cast.
  EXPECT_FALSE(physics.RaycastAll(board.Centre(0, 0) + Vec2{0, 2}, {0, -1}, INFINITY).empty());
}

TEST_F(ChangingBoard, CollidersMovedByTheirParentAreFoundAtTheirNewPlaceWithoutStepping) {
  const std::uint32_t balls = LayerMask::Bit(kLayerBall);
  GameObject* ball = board.Ball(12, 5);
  Vec2 before = board.Centre(12, 5);
  ASSERT_EQ(&physics.OverlapPoint(before, balls)->gameObject(), ball);
  // The board scrolls by moving the parent of "-Meshes" and "-Ball".
  board.meshes->parent()->transform().Translate({0.1f, 2.9f, 0});
  Vec2 after = before + Vec2{0.1f, 2.9f};
  Collider2D* found = physics.OverlapPoint(after, balls);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(&found->gameObject(), ball);
  Collider2D* old = physics.OverlapPoint(before, balls);
  EXPECT_TRUE(old == nullptr || &old->gameObject() != ball);
  auto hit = physics.Raycast(after + Vec2{-5, 0}, {1, 0}, 10, LayerMask::Bit(kLayerMesh));
  ASSERT_TRUE(hit.has_value());
  EXPECT_NEAR(hit->point.y, after.y, 1e-4);
  Vec2 boundsCentre = ball->GetComponent<Collider2D>()->bounds().center();
  EXPECT_NEAR(boundsCentre.x, after.x, 1e-4);
  EXPECT_NEAR(boundsCentre.y, after.y, 1e-4);

  // One ball moved by itself, then a parent rotated and scaled.
  ball->transform().SetLocalPosition(ball->transform().localPosition() + Vec3{0, 100, 0});
  EXPECT_EQ(&physics.OverlapPoint(after + Vec2{0, 100}, balls)->gameObject(), ball);
  GameObject* root = board.meshes->parent();
  root->transform().SetPosition({0, 0, 0});
  root->transform().SetRotation(90);
  root->transform().SetLocalScale(2);
  // Cell (0, 0) sits at the root's origin; cell (0, 1) is 0.67 to the right in the root's frame,
  // so 1.34 up after the turn and the doubling. Its ball now has radius 0.6.
  Collider2D* turned = physics.OverlapPoint({0.0f, 1.34f + 0.55f}, balls);
  ASSERT_NE(turned, nullptr);
  EXPECT_EQ(&turned->gameObject(), board.Ball(0, 1));
}

TEST_F(ChangingBoard, DisabledCollidersAndInactiveObjectsAreSeenByNoQuery) {
  const std::uint32_t balls = LayerMask::Bit(kLayerBall);
  struct Case {
    const char* name;
    void (*off)(GameObject*);
    void (*on)(GameObject*);
  };
  const Case cases[] = {
      {"collider disabled", [](GameObject* o) { o->GetComponent<Collider2D>()->SetEnabled(false); },
       [](GameObject* o) { o->GetComponent<Collider2D>()->SetEnabled(true); }},
      {"object inactive", [](GameObject* o) { o->SetActive(false); }, [](GameObject* o) { o->SetActive(true); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameObject* ball = board.Ball(13, 7);
    Vec2 at = board.Centre(13, 7);
    auto seen = [&] {
      int n = 0;
      for (Collider2D* col : physics.OverlapCircleAll(at, 0.5f, balls)) n += &col->gameObject() == ball;
      Collider2D* p = physics.OverlapPoint(at, balls);
      n += p && &p->gameObject() == ball;
      for (const RaycastHit2D& h : physics.RaycastAll(at - Vec2{2, 0}, {1, 0}, 4, balls)) n += &h.collider->gameObject() == ball;
      auto line = physics.Linecast(at - Vec2{0, 0.31f}, at, balls);
      n += line && &line->collider->gameObject() == ball;
      return n;
    };
    EXPECT_EQ(seen(), 4);
    c.off(ball);
    EXPECT_EQ(seen(), 0);
    world.Step();
    EXPECT_EQ(seen(), 0);
    c.on(ball);
    EXPECT_EQ(seen(), 4);
  }
  // A whole subtree deactivated.
  board.ballRoot->SetActive(false);
  EXPECT_TRUE(physics.OverlapCircleAll(board.Centre(5, 5), 2, balls).empty());
  EXPECT_EQ(physics.OverlapCircleAll(board.Centre(5, 5), 0.1f, LayerMask::Bit(kLayerMesh)).size(), 1u);
}

TEST_F(ChangingBoard, QueriesInABatchShareTheSyncMadeWhenItStarted) {
  const std::uint32_t balls = LayerMask::Bit(kLayerBall);
  GameObject* ball = board.Ball(4, 4);
  Vec2 at = board.Centre(4, 4);
  ball->transform().Translate({0, 50, 0});
  {
    Physics2D::QueryBatch batch(physics);
    Collider2D* moved = physics.OverlapPoint(at + Vec2{0, 50}, balls);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(&moved->gameObject(), ball);
    // Moved again inside the batch: still seen where the batch found it.
    ball->transform().Translate({0, 50, 0});
    Physics2D::QueryBatch inner(physics);
    EXPECT_EQ(physics.OverlapPoint(at + Vec2{0, 50}, balls), moved);
  }
  EXPECT_EQ(physics.OverlapPoint(at + Vec2{0, 50}, balls), nullptr);
  EXPECT_NE(physics.OverlapPoint(at + Vec2{0, 100}, balls), nullptr);
}

// Moving objects that hold no collider costs the sync nothing; once such an object becomes a
// collider's parent, its moves carry the collider like any other parent's.
TEST_F(ChangingBoard, AnObjectWithoutCollidersIsFollowedOnceItCarriesOne) {
  const std::uint32_t balls = LayerMask::Bit(kLayerBall);
  GameObject* ball = board.Ball(6, 2);
  const Vec2 at = board.Centre(6, 2);
  GameObject* holder = world.engine.CreateObject("holder");
  holder->transform().Translate({30, 0, 0});
  ASSERT_NE(physics.OverlapPoint(at, balls), nullptr);
  ball->SetParent(holder, true);
  EXPECT_EQ(&physics.OverlapPoint(at, balls)->gameObject(), ball);
  holder->transform().Translate({0, -40, 0});
  Collider2D* carried = physics.OverlapPoint(at + Vec2{0, -40}, balls);
  ASSERT_NE(carried, nullptr);
  EXPECT_EQ(&carried->gameObject(), ball);
  // A step with nothing watched moving in between changes nothing of that.
  world.engine.CreateObject("other")->transform().Translate({1, 1, 0});
  world.Step();
  holder->transform().Translate({0, 20, 0});
  EXPECT_EQ(&physics.OverlapPoint(at + Vec2{0, -20}, balls)->gameObject(), ball);
}

// Shapes made, reshaped or dropped inside a batch are seen so by its next query, as anywhere else.
TEST_F(ChangingBoard, ShapesAddedOrChangedInABatchAreSeenByItsNextQuery) {
  const std::uint32_t balls = LayerMask::Bit(kLayerBall);
  const Vec2 far{40, 40};
  Physics2D::QueryBatch batch(physics);
  GameObject* extra = world.engine.CreateObject("extra");
  extra->SetLayer(kLayerBall);
  extra->transform().SetPosition({far.x, far.y, 0});
  auto* circle = extra->AddComponent<CircleCollider2D>();
  circle->SetTrigger(true);
  circle->SetRadius(0.25f);
  EXPECT_EQ(physics.OverlapPoint(far + Vec2{0.2f, 0}, balls), circle);
  circle->SetRadius(0.1f);
  EXPECT_EQ(physics.OverlapPoint(far + Vec2{0.2f, 0}, balls), nullptr);
  EXPECT_EQ(physics.OverlapPoint(far, balls), circle);
  circle->SetEnabled(false);
  EXPECT_EQ(physics.OverlapPoint(far, balls), nullptr);
  circle->SetEnabled(true);
  EXPECT_EQ(physics.OverlapPoint(far, balls), circle);
  EXPECT_TRUE(circle->OverlapPoint(far));
}

// A burst of circle queries in one batch answers exactly as the same queries one by one, also
// after a shape is dropped or a body moves in the middle of it.
TEST_F(ChangingBoard, BatchedCircleQueriesAnswerAsSingleOnes) {
  const std::uint32_t any = ~0u;
  GameObject* ballObject = MakeBall(world.engine, "mover", board.Centre(5, 5) + Vec2{0.1f, 0.1f}, 0.3f, kLayerNewBall);
  std::mt19937 random(7);
  std::uniform_real_distribution<float> x(-4, 4), y(board.Centre(board.rows - 1, 0).y - 1, board.Centre(0, 0).y + 1),
      r(0, 1.2f);
  struct Query {
    Vec2 p;
    float r;
    std::uint32_t mask;
  };
  std::vector<Query> queries;
  const std::uint32_t masks[] = {any, LayerMask::Bit(kLayerBall), LayerMask::Bit(kLayerMesh), LayerMask::Bit(kLayerNewBall)};
  for (int i = 0; i < 300; ++i) queries.push_back({{x(random), y(random)}, r(random), masks[i % 4]});
  std::vector<std::vector<Collider2D*>> alone;
  for (const Query& q : queries) alone.push_back(physics.OverlapCircleAll(q.p, q.r, q.mask));

  Physics2D::QueryBatch batch(physics);
  for (std::size_t i = 0; i < queries.size(); ++i) {
    EXPECT_EQ(physics.OverlapCircleAll(queries[i].p, queries[i].r, queries[i].mask), alone[i]) << "query " << i;
  }
  // A ball dropped and the body moved in the batch: seen so at once.
  GameObject* dropped = board.Ball(6, 6);
  const Vec2 at = board.Centre(6, 6);
  ASSERT_NE(Found(at, 0.05f, LayerMask::Bit(kLayerBall)).count(dropped), 0u);
  dropped->GetComponent<Collider2D>()->SetEnabled(false);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(Found(at, 0.05f, LayerMask::Bit(kLayerBall)).count(dropped), 0u);
  // A ball moved to another layer: the masks see it so at once.
  GameObject* relayered = board.Ball(7, 7);
  const Vec2 seven = board.Centre(7, 7);
  for (int i = 0; i < 20; ++i) ASSERT_EQ(Found(seven, 0.05f, LayerMask::Bit(kLayerBall)).count(relayered), 1u);
  relayered->SetLayer(kLayerFalling);
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(Found(seven, 0.05f, LayerMask::Bit(kLayerBall)).count(relayered), 0u);
    EXPECT_EQ(Found(seven, 0.05f, LayerMask::Bit(kLayerFalling)).count(relayered), 1u);
  }
  ballObject->GetComponent<Rigidbody2D>()->SetPosition({30, 30});
  EXPECT_EQ(Found({30, 30}, 0.1f, LayerMask::Bit(kLayerNewBall)), (std::set<GameObject*>{ballObject}));
  EXPECT_TRUE(Found(board.Centre(5, 5), 0.1f, LayerMask::Bit(kLayerNewBall)).empty());
  // A body made in the batch, and its collider switched off.
  GameObject* late = MakeBall(world.engine, "late", {-30, 30}, 0.3f, kLayerNewBall);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(Found({-30, 30}, 0.1f, LayerMask::Bit(kLayerNewBall)), (std::set<GameObject*>{late}));
  late->GetComponent<Collider2D>()->SetEnabled(false);
  EXPECT_TRUE(Found({-30, 30}, 0.1f, LayerMask::Bit(kLayerNewBall)).empty());
}

// A burst of circle queries bins the static shapes its mask sees once, also when the mask sees
// none of them (the flying ball's layer sees only bodies): an empty grid is a valid grid, and the
// answers stay those of single queries.
TEST_F(ChangingBoard, ABurstBinsTheStaticShapesOnceEvenWhenItsMaskSeesNone) {
  GameObject* flyer = MakeBall(world.engine, "flyer", board.Centre(3, 3), 0.3f, kLayerNewBall);
  struct Case {
    const char* name;
    std::uint32_t mask;
    std::set<GameObject*> atFlyer;  // what a small circle on the flying ball finds
  };
  const Case cases[] = {
      {"balls: static shapes only", LayerMask::Bit(kLayerBall), {board.Ball(3, 3)}},
      {"flying layer: a body, no static shape", LayerMask::Bit(kLayerNewBall), {flyer}},
      {"an unused layer: nothing at all", LayerMask::Bit(25), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::uint64_t before = physics.overlapGridBuilds();
    Physics2D::QueryBatch batch(physics);
    for (int i = 0; i < 200; ++i) {
      ASSERT_EQ(Found(board.Centre(3, 3), 0.05f, c.mask), c.atFlyer) << "query " << i;
    }
    EXPECT_EQ(physics.overlapGridBuilds() - before, 1u);
  }
}

// A cell moved and then the board under it, in one frame: the cell and the balls the board carried
// are all found where they are.
TEST_F(ChangingBoard, ACellAndTheBoardMovedTogetherAreAllFoundWhereTheyAre) {
  world.Step();
  GameObject* moved = board.Cell(2, 2);
  GameObject* carried = board.Ball(3, 3);
  const Vec2 movedAt = board.Centre(2, 2);
  const Vec2 carriedAt = board.Centre(3, 3);
  moved->transform().SetLocalPosition(moved->transform().localPosition() + Vec3{0, 40, 0});
  board.meshes->parent()->transform().Translate({1, 0, 0});
  world.Step();
  Collider2D* a = physics.OverlapPoint(movedAt + Vec2{1, 40}, LayerMask::Bit(kLayerMesh));
  Collider2D* b = physics.OverlapPoint(carriedAt + Vec2{1, 0}, LayerMask::Bit(kLayerBall));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(&a->gameObject(), moved);
  EXPECT_EQ(&b->gameObject(), carried);
}

TEST_F(ChangingBoard, LayerChangesAreSeenByTheNextQuery) {
  GameObject* ball = board.Ball(3, 3);
  ball->SetLayer(kLayerFalling);
  Vec2 at = board.Centre(3, 3);
  Collider2D* found = physics.OverlapPoint(at, LayerMask::Bit(kLayerFalling));
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(&found->gameObject(), ball);
  EXPECT_EQ(physics.OverlapPoint(at, LayerMask::Bit(kLayerBall)), nullptr);
}

TEST_F(ChangingBoard, DestroyedBallsAreGoneAfterTheSweepOnly) {
  GameObject* ball = board.Ball(8, 8);
  Vec2 at = board.Centre(8, 8);
  world.engine.Destroy(ball);
  // Destruction waits for the end of the frame; until then the ball is still found.
  EXPECT_NE(world.physics.OverlapPoint(at, LayerMask::Bit(kLayerBall)), nullptr);
  world.Step();
  EXPECT_EQ(world.physics.OverlapPoint(at, LayerMask::Bit(kLayerBall)), nullptr);
  EXPECT_EQ(world.physics.colliderCount(), 2u * kColumns * 20 - 1);
}

// A disabled static collider gives up its place in the physics; whatever its parents did meanwhile
// (moved, scaled, reparented), it is found where it is once enabled again, and a leaf left behind by
// its parent's moves is brought up to date when it gains a child.
TEST(StaticColliders, DisabledWhileTheirParentsChangeAreFoundWhereTheyAreWhenEnabled) {
  using namespace engine;
  Engine e;
  Physics2D& ph = e.AddSystem<Physics2D>();
  GameObject& root = *e.CreateObject("root");
  GameObject& mid = *e.CreateObject("mid");
  mid.transform().SetParent(&root.transform());
  std::array<Collider2D*, 3> cells{};
  for (int i = 0; i < 3; ++i) {
    GameObject* cell = e.CreateObject("c");
    cell->transform().SetParent(&mid.transform());
    cell->transform().SetLocalPosition({static_cast<float>(i), 0, 0});
    auto* circle = cell->AddComponent<CircleCollider2D>();
    circle->SetRadius(0.3f);
    cells[static_cast<std::size_t>(i)] = circle;
  }
  e.Step(0.02f);
  EXPECT_EQ(ph.OverlapPoint({1, 0}), cells[1]);

  cells[1]->SetEnabled(false);
  EXPECT_EQ(ph.OverlapPoint({1, 0}), nullptr);
  for (int k = 0; k < 5; ++k) {
    root.transform().Translate({0, 1, 0});
    e.Step(0.02f);
  }
  EXPECT_EQ(ph.OverlapPoint({0, 5}), cells[0]);
  cells[1]->SetEnabled(true);
  EXPECT_EQ(ph.OverlapPoint({1, 5}), cells[1]);
  EXPECT_EQ(ph.OverlapPoint({1, 0}), nullptr);

  for (int k = 0; k < 3; ++k) {
    root.transform().Translate({0, 1, 0});
    e.Step(0.02f);
  }
  GameObject& child = *e.CreateObject("child");
  child.transform().SetParent(&cells[2]->gameObject().transform(), false);
  child.transform().SetLocalPosition({0, 0.5f, 0});
  auto* small = child.AddComponent<CircleCollider2D>();
  small->SetRadius(0.1f);
  EXPECT_EQ(ph.OverlapPoint({2, 8.5f}), small);
  root.transform().Translate({1, 0, 0});
  EXPECT_EQ(ph.OverlapPoint({3, 8.5f}), small);

  cells[0]->SetEnabled(false);
  mid.transform().SetLocalScale(2);
  e.Step(0.02f);
  cells[0]->SetEnabled(true);
  EXPECT_EQ(ph.OverlapPoint({1.55f, 8}), cells[0]);

  cells[0]->SetEnabled(false);
  cells[0]->gameObject().transform().SetParent(&root.transform(), true);
  e.Step(0.02f);
  root.transform().Translate({0, 1, 0});
  e.Step(0.02f);
  cells[0]->SetEnabled(true);
  EXPECT_EQ(ph.OverlapPoint({1, 9}), cells[0]);
}

}  // namespace
}  // namespace physics_test
