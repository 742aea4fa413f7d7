/*
 * Checks how an object's world placement, active state and sibling order follow from its place in
 * the hierarchy. Each test builds a small tree in a fresh engine, changes one node and reads the
 * result from that node or a relative.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"

namespace engine {
namespace {

// Compares with a tolerance because a 90 degree rotation in float does not give exact zeros and
// ones.
void ExpectNear(Vec3 a, Vec3 b) {
  EXPECT_NEAR(a.x, b.x, 1e-4f);
  EXPECT_NEAR(a.y, b.y, 1e-4f);
  EXPECT_NEAR(a.z, b.z, 1e-4f);
}

TEST(Transform, WorldPositionGoesThroughParents) {
  Engine engine;
  GameObject* board = engine.CreateObject("-Meshes");
  GameObject* cell = engine.CreateObject("cell", board);
  cell->transform().SetLocalPosition({1, 0, 0});
  board->transform().SetPosition({0, 5, 0});
  ExpectNear(cell->transform().position(), {1, 5, 0});

  board->transform().SetLocalRotation(90);
  // The local offset (1, 0, 0) is scaled, then rotated, then moved: rotation turns it into (0, 1,
  // 0), and adding the board's (0, 5, 0) gives (0, 6, 0). With scale 2 below it becomes (0, 2, 0),
  // hence 7.
  ExpectNear(cell->transform().position(), {0, 6, 0});
  board->transform().SetLocalScale(2);
  ExpectNear(cell->transform().position(), {0, 7, 0});
  EXPECT_FLOAT_EQ(cell->transform().lossyScale().x, 2);

  // Setting a world position has to undo the parent's move, rotation and scale; here the local
  // position becomes (-1, -1.5, 0).
  cell->transform().SetPosition({3, 3, 0});
  ExpectNear(cell->transform().position(), {3, 3, 0});
  ExpectNear(board->transform().InverseTransformPoint(board->transform().TransformPoint({0.5f, -1, 0})), {0.5f, -1, 0});
}

TEST(Transform, ReparentingKeepsOrResetsWorldPlacement) {
  Engine engine;
  GameObject* a = engine.CreateObject("A");
  a->transform().SetPosition({10, 0, 0});
  GameObject* ball = engine.CreateObject("Ball");
  ball->transform().SetPosition({1, 1, 0});
  // With true the world position is kept and the local one recomputed, 1 - 10 = -9. With false
  // below, the local position is kept and becomes the world position at the root.
  ball->SetParent(a, true);
  ExpectNear(ball->transform().position(), {1, 1, 0});
  ExpectNear(ball->transform().localPosition(), {-9, 1, 0});
  ball->SetParent(nullptr, false);
  ExpectNear(ball->transform().position(), {-9, 1, 0});
  EXPECT_EQ(a->children().size(), 0u);
}

TEST(Transform, ReparentingUnderAnInactiveParentDeactivates) {
  Engine engine;
  GameObject* hidden = engine.CreateObject("Hidden");
  hidden->SetActive(false);
  GameObject* obj = engine.CreateObject("Obj");
  obj->SetParent(hidden);
  EXPECT_FALSE(obj->activeInHierarchy());
  obj->SetParent(nullptr);
  EXPECT_TRUE(obj->activeInHierarchy());
}

TEST(Transform, SiblingOrderCanBeChanged) {
  Engine engine;
  GameObject* parent = engine.CreateObject("P");
  GameObject* a = engine.CreateObject("A", parent);
  GameObject* b = engine.CreateObject("B", parent);
  GameObject* c = engine.CreateObject("C", parent);
  a->SetAsLastSibling();
  EXPECT_EQ(parent->children(), (std::vector<GameObject*>{b, c, a}));
  c->SetAsFirstSibling();
  EXPECT_EQ(parent->children(), (std::vector<GameObject*>{c, b, a}));
  // An index past the end is clamped to the last place, so the order becomes c, a, b.
  b->SetSiblingIndex(99);
  EXPECT_EQ(b->siblingIndex(), 2u);
  EXPECT_EQ(parent->transform().GetChild(0), &c->transform());
}

}  // namespace
}  // namespace engine
