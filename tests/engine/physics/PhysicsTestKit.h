#pragma once
// Shared set-up for the physics tests: an engine with Physics2D, the game's offset board of ball and
// cell colliders, and a component that records the contact hooks it receives.

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/physics/Physics2D.h"

namespace physics_test {

using namespace engine;

inline constexpr int kColumns = 11;
inline constexpr int kRows = 70;
inline constexpr float kPitchX = 0.67f;
inline constexpr float kPitchY = 0.58f;
inline constexpr float kOddShift = 0.33f;
inline constexpr float kBallRadius = 0.3f;
inline constexpr float kStep = 0.02f;

// An engine with the physics system, stepped one fixed step per frame.
struct World {
  Engine engine;
  Physics2D& physics;
  World() : physics(engine.AddSystem<Physics2D>()) {}
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) engine.Step(kStep);
  }
};

// The board: "-Meshes" holds the cells and "-Ball" the balls, both moved together by scrolling.
struct Board {
  GameObject* meshes = nullptr;
  GameObject* ballRoot = nullptr;
  std::vector<GameObject*> balls;  // index col + kColumns * row
  std::vector<GameObject*> cells;
  Vec2 origin{-3.35f, 4.0f};
  int rows = 0;

  // Local centre of cell (row, col) in the board's frame.
  static Vec2 LocalCentre(int row, int col) {
    return {(row % 2 ? kOddShift : 0.0f) + kPitchX * static_cast<float>(col), -kPitchY * static_cast<float>(row)};
  }
  Vec2 Centre(int row, int col) const { return origin + LocalCentre(row, col); }
  GameObject* Ball(int row, int col) const { return balls[static_cast<std::size_t>(col + kColumns * row)]; }
  GameObject* Cell(int row, int col) const { return cells[static_cast<std::size_t>(col + kColumns * row)]; }
};

// Balls: circle colliders of radius 0.3 on layer "Ball". Cells: unit box triggers on layer "Mesh",
// scaled to the grid pitch by their object, as the game's cell template is.
inline Board BuildBoard(Engine& engine, int rows = kRows, bool withCells = true) {
  Board board;
  board.rows = rows;
  GameObject* root = engine.CreateObject("Board");
  root->transform().SetPosition(Vec3(board.origin));
  board.meshes = engine.CreateObject("-Meshes", root);
  board.ballRoot = engine.CreateObject("-Ball", root);
  for (int row = 0; row < rows; ++row) {
    for (int col = 0; col < kColumns; ++col) {
      Vec2 local = Board::LocalCentre(row, col);
      std::string suffix = std::to_string(row) + "_" + std::to_string(col);
      GameObject* ball = engine.CreateObject("ball" + suffix, board.ballRoot);
      ball->transform().SetLocalPosition(Vec3(local));
      ball->SetLayer(kLayerBall);
      ball->AddComponent<CircleCollider2D>()->SetRadius(kBallRadius);
      board.balls.push_back(ball);
      if (!withCells) continue;
      GameObject* cell = engine.CreateObject("cell" + suffix, board.meshes);
      cell->transform().SetLocalPosition(Vec3(local));
      cell->transform().SetLocalScale(Vec3(kPitchX, kPitchY, 1));
      cell->SetLayer(kLayerMesh);
      auto* box = cell->AddComponent<BoxCollider2D>();
      box->SetTrigger(true);
      board.cells.push_back(cell);
    }
  }
  return board;
}

// Records every contact hook as "<frame> <Hook> <other object's name>".
class ContactLog : public Component {
 public:
  std::vector<std::string> events;
  // Pointers inside are valid only during the hook; the tests read the plain fields.
  std::vector<Collision2D> collisions;
  // Also receives every event, for tests whose objects are freed before they look.
  std::vector<std::string>* mirror = nullptr;

  void OnTriggerEnter2D(Collider2D& other) override { Add("TriggerEnter", other); }
  void OnTriggerStay2D(Collider2D& other) override { Add("TriggerStay", other); }
  void OnTriggerExit2D(Collider2D& other) override { Add("TriggerExit", other); }
  void OnCollisionEnter2D(const Collision2D& c) override { AddCollision("CollisionEnter", c); }
  void OnCollisionStay2D(const Collision2D& c) override { AddCollision("CollisionStay", c); }
  void OnCollisionExit2D(const Collision2D& c) override { AddCollision("CollisionExit", c); }

  // Events whose text (without the frame) is exactly "<Hook> <name>".
  int Count(const std::string& hookAndName) const {
    int n = 0;
    for (const std::string& e : events) {
      if (e.substr(e.find(' ') + 1) == hookAndName) ++n;
    }
    return n;
  }

 private:
  void Add(const char* hook, Collider2D& other) {
    events.push_back(std::to_string(engine().time().frameCount) + " " + hook + " " + other.gameObject().name());
    if (mirror) mirror->push_back(events.back());
  }
  void AddCollision(const char* hook, const Collision2D& c) {
    Add(hook, *c.collider);
    collisions.push_back(c);
  }
};

// A dynamic ball without gravity.
inline GameObject* MakeBall(Engine& engine, const std::string& name, Vec2 at, float radius, int layer = kLayerNewBall,
                            bool trigger = false) {
  GameObject* ball = engine.CreateObject(name);
  ball->transform().SetPosition(Vec3(at));
  ball->SetLayer(layer);
  auto* circle = ball->AddComponent<CircleCollider2D>();
  circle->SetRadius(radius);
  circle->SetTrigger(trigger);
  auto* rb = ball->AddComponent<Rigidbody2D>();
  rb->SetGravityScale(0);
  return ball;
}

}  // namespace physics_test
