#pragma once
// Internal to engine/physics: the Box2D side of the components and the system. Only the .cpp files
// of this folder include it; the game and the public headers never see Box2D.

#include <box2d/box2d.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/physics/Physics2D.h"

namespace engine::detail {

inline b2Vec2 ToB2(Vec2 v) { return {v.x, v.y}; }
inline Vec2 FromB2(b2Vec2 v) { return {v.x, v.y}; }

// A collider's shape in its body's frame, with the object's scale applied.
struct ShapeGeom {
  Collider2D::Shape kind = Collider2D::Shape::Circle;
  b2Vec2 centre{0, 0};
  float angle = 0;           // box: radians, relative to the body
  b2Vec2 halfExtents{0, 0};  // box: half size without the edge radius
  float radius = 0;          // circle: radius; box: edge radius

  bool operator==(const ShapeGeom& o) const {
    return kind == o.kind && centre == o.centre && angle == o.angle && halfExtents == o.halfExtents &&
           radius == o.radius;
  }
};

// A collider's shape in world space.
struct WorldShape {
  Collider2D::Shape kind = Collider2D::Shape::Circle;
  b2Vec2 centre{0, 0};
  b2Rot rotation{0};
  b2Vec2 halfExtents{0, 0};
  float radius = 0;
};

struct ColliderBinding;

// The world placement of one object that carries static colliders (or of one of its parents).
// Nodes are shared by siblings, so an unmoved hierarchy costs a few compares per object.
struct TransformNode {
  // What the per-step pass reads comes first.
  // nullptr for a free node, or once the object is gone (the node then only waits for its last
  // child to notice the move away).
  GameObject* object = nullptr;
  ColliderBinding* firstStatic = nullptr;  // static colliders on this very object
  std::uint64_t stamp = 0;
  std::uint64_t localStamp = 0;  // Transform::changeStamp() when the local values were read
  // version grows when the placement changes; chain when a parent link changes anywhere above.
  std::uint64_t version = 0;
  std::uint64_t chain = 0;
  std::uint64_t seenParentVersion = 0;
  std::uint64_t seenParentChain = 0;
  int parent = -1;
  int refs = 0;
  // Static colliders linked here, and how many of them are enabled. A node whose colliders are all
  // disabled and that nothing else refers to is dormant: the sync skips it until one is enabled.
  int statics = 0;
  int liveStatics = 0;
  bool computed = false;
  // The world placement is behind a parent's move. Only a leaf is left so: its shapes live in the
  // group's frame, so nothing reads its placement until it gains a child or a group.
  bool placementStale = false;
  int layer = 0;  // the object's layer at the last sync
  float scaleX = 1, scaleY = 1;
  float parentScaleX = 1, parentScaleY = 1;
  GameObject* parentObject = nullptr;
  // Local values the world placement was computed from.
  Vec3 localPosition{};
  float localRotation = 0;
  Vec3 localScale{1, 1, 1};
  float cosR = 1;
  float sinR = 0;
  // World placement: p_world = m * p_local + t.
  float m00 = 1, m01 = 0, m10 = 0, m11 = 1;
  float tx = 0, ty = 0;
  float rotation = 0;  // degrees

  // Child nodes, and whether the object's transform changed since the last sync.
  std::vector<int> kids;
  bool touched = false;

  // Nothing but its own static colliders refers to it.
  bool leaf() const { return refs == statics; }
  bool dormant() const { return firstStatic && liveStatics == 0 && leaf(); }
};

struct BodyBinding;

// One static Box2D body for all static colliders on the children of one object (or on root objects,
// for the group without a parent). The body sits at the parent's world position and rotation, so
// moving or turning the parent (scrolling the board) moves one body; the shapes are in its frame.
struct StaticGroup {
  GameObject* parentObject = nullptr;
  int node = -1;  // the parent's transform node
  b2Body* body = nullptr;
  int refs = 0;
  std::uint64_t syncedVersion = 0;
  int index = -1;       // index in Impl::groups
  bool mapped = true;   // still found by its parent in Impl::groupOf
};

struct ColliderBinding {
  Collider2D* collider = nullptr;
  // The body it moves with, or nullptr for a static collider (in a group).
  BodyBinding* owner = nullptr;
  StaticGroup* group = nullptr;
  b2Body* body = nullptr;
  b2Fixture* fixture = nullptr;
  // A static collider's fixture is made at the next sync or query (Impl::pendingFixtures), so the
  // shape edits that follow adding a collider cost no fixture each.
  int pendingIndex = -1;
  int node = -1;         // static colliders: their object's transform node
  ColliderBinding* nextInNode = nullptr;
  std::uint64_t nodeChain = 0;
  int allIndex = -1;     // index in Impl::colliders
  int layer = 0;         // the layer the fixture is filtered with
  // A disabled collider touches and is seen by nothing. On a body it keeps its fixture; a static
  // one drops it, so a moving group carries only its live shapes.
  bool enabled = true;
  ShapeGeom geom;
  // Registration order: repeatable order of overlap results, and the key of contact records.
  std::uint32_t serial = 0;
};

struct BodyBinding {
  Rigidbody2D* rigidbody = nullptr;
  b2Body* body = nullptr;
  int index = -1;  // index in Impl::bodies
  std::vector<ColliderBinding*> colliders;
  // The object's world pose as last read or written by the physics; anything else is a teleport.
  Vec2 syncedPosition{};
  float syncedRotation = 0;
  Vec3 syncedScale{1, 1, 1};
  // The body pose last written to the transform.
  b2Vec2 writtenPosition{0, 0};
  float writtenAngle = 0;
  b2Vec2 pendingForce{0, 0};
  bool hasMoveTarget = false;
  b2Vec2 moveTarget{0, 0};
  b2Vec2 velocityBeforeMove{0, 0};
  float minExtent = 0;  // smallest size of its shapes: decides the sub-steps
};

struct ContactKey {
  std::uint32_t low = 0;
  std::uint32_t high = 0;
  bool trigger = false;
  bool operator<(const ContactKey& o) const {
    if (low != o.low) return low < o.low;
    if (high != o.high) return high < o.high;
    return trigger < o.trigger;
  }
};

// Contact data, oriented from the lower-serial collider ("low") to the other ("high").
struct ContactData {
  b2Vec2 normal{0, 0};
  std::array<b2Vec2, 2> points{};
  std::array<float, 2> separations{};
  int count = 0;
  b2Vec2 relativeVelocity{0, 0};  // v(high) - v(low)
};

struct ContactRecord {
  Ref<Collider2D> low;
  Ref<Collider2D> high;
  bool trigger = false;
  b2Contact* contact = nullptr;  // while touching
  bool touching = false;
  bool touchedThisStep = false;
  bool delivered = false;  // Enter was sent and Exit not yet
  bool hasEnterData = false;
  ContactData enter;
};

enum class ContactPhase { Enter, Stay, Exit };

struct ContactEvent {
  ContactPhase phase = ContactPhase::Enter;
  bool trigger = false;
  Ref<Collider2D> low;
  Ref<Collider2D> high;
  ContactData data;
};

}  // namespace engine::detail

namespace engine {

struct Physics2D::Impl final : public b2ContactListener, public b2ContactFilter, public Transform::Watcher {
  Impl();
  ~Impl() override;

  // A watched transform (a node's object's) changed: the next sync looks at that node.
  void TransformChanged(int node) override;

  // Colliders and bodies.
  void RegisterCollider(Collider2D& collider, Physics2D& system);
  void SetColliderEnabled(detail::ColliderBinding& binding, bool enabled);
  void UnregisterCollider(Collider2D& collider);
  void RebuildCollider(detail::ColliderBinding& binding);
  // Moves a collider onto a body (or back to static when owner is nullptr).
  void Attach(detail::ColliderBinding& binding, detail::BodyBinding* owner);
  void RegisterBody(Rigidbody2D& rigidbody, Physics2D& system);
  void UnregisterBody(Rigidbody2D& rigidbody);
  void ApplyMass(detail::BodyBinding& body);
  // The nearest registered body on the object or a parent.
  static detail::BodyBinding* NearestBody(const GameObject& object);

  // Shapes.
  detail::ShapeGeom StaticGeom(const Collider2D& collider, const detail::TransformNode& node) const;
  detail::StaticGroup& AcquireGroup(GameObject* parentObject);
  void ReleaseGroup(detail::StaticGroup& group);
  void LeaveStatic(detail::ColliderBinding& binding);
  detail::ShapeGeom AttachedGeom(const Collider2D& collider, const detail::BodyBinding& body) const;
  void CreateFixture(detail::ColliderBinding& binding);
  void MakeFixture(detail::ColliderBinding& binding);
  void DestroyFixture(detail::ColliderBinding& binding);
  // Makes the fixtures of static colliders added or changed since the last call, in that order.
  void FlushFixtures();
  void UpdateMinExtent(detail::BodyBinding& body);

  // Transform nodes.
  int AcquireNode(GameObject* object);
  void ReleaseNode(int index);
  void ResolveNode(int index);
  void LinkStatic(detail::ColliderBinding& binding);
  void UnlinkStatic(detail::ColliderBinding& binding);

  // Step parts.
  // For a step (forStep) or for a query, which sees every shape where it is.
  void SyncTransforms(bool forStep);
  // Nodes, changed static colliders and bodies; true when the nodes were looked at.
  bool SyncPlacements();
  // Every node (all), or only those whose transforms changed and what hangs from them.
  void SyncNodes(std::vector<detail::ColliderBinding*>& rebind, bool all);
  void SyncNode(int index);
  void SyncSubtree(int index);
  void PlaceGroups(bool forStep);
  // The layers a moving body may touch in the coming step, and the layers of a group's shapes.
  std::uint32_t StepReach() const;
  std::uint32_t GroupLayers(const detail::StaticGroup& group) const;
  void SyncBodies(std::vector<detail::ColliderBinding*>& rebind);
  void RefreshFilters();
  int SubstepCount(float dt) const;
  void WriteBack();
  void Deliver();
  void Dispatch(const detail::ContactEvent& event, bool toLow, bool toHigh);
  void FlushContacts(Collider2D& collider);
  detail::ContactData ReadContact(b2Contact& contact, const detail::ColliderBinding& low) const;

  // b2ContactListener and b2ContactFilter; called by Box2D inside the step (and inside fixture or
  // body removal for EndContact). They only record.
  void BeginContact(b2Contact* contact) override;
  void EndContact(b2Contact* contact) override;
  bool ShouldCollide(b2Fixture* a, b2Fixture* b) override;

  b2World world;
  std::vector<detail::ColliderBinding*> colliders;
  std::vector<std::unique_ptr<detail::StaticGroup>> groups;
  std::unordered_map<const GameObject*, detail::StaticGroup*> groupOf;
  std::vector<detail::BodyBinding*> bodies;
  std::vector<detail::TransformNode> nodes;
  std::vector<int> freeNodes;
  std::unordered_map<const GameObject*, int> nodeOf;
  // Grows whenever a static fixture is made, dropped or moved (its group placed): the overlap grid
  // is valid while it stays the same.
  std::uint64_t staticVersion = 1;
  // The static shapes a layer mask sees, binned by their boxes, for bursts of circle queries in one
  // batch (Box2D's tree walk from the root costs more than the few shapes near a point). Valid
  // while no static fixture changed and no watched transform did (layers and parents included).
  struct OverlapGrid {
    std::uint64_t version = 0;  // staticVersion when built; 0: none
    std::uint64_t watched = 0;  // watchedVersion when built
    std::uint32_t mask = 0;
    float x0 = 0, y0 = 0, cell = 1;
    int cols = 0, rows = 0;
    // The shapes, each with its box and world shape as built (nothing they depend on changes while
    // the grid is valid), and when a query last looked at it.
    struct Shape {
      detail::ColliderBinding* binding;
      b2AABB box;
      detail::WorldShape shape;
    };
    std::vector<Shape> shapes;
    std::vector<std::uint32_t> seen;
    std::uint32_t stamp = 0;
    std::vector<int> start;  // shapes of cell i: shapes[items[start[i] .. start[i + 1])]
    std::vector<int> items;
  };
  std::array<OverlapGrid, 4> grids;
  // Grows whenever a body or a body's collider comes, goes, or is switched on or off. The colliders
  // on bodies that a mask sees, for the same bursts: valid while that and every transform (layers
  // included) are as they were.
  std::uint64_t bodyVersion = 1;
  struct BodyShapes {
    std::uint32_t mask = 0;
    std::uint64_t version = 0;
    std::uint64_t changes = 0;
    std::vector<detail::ColliderBinding*> list;
  } bodyShapes;
  const std::vector<detail::ColliderBinding*>& BodyShapesFor(std::uint32_t mask);
  std::size_t nextGrid = 0;
  std::uint64_t gridBuilds = 0;
  // Circle queries in batches since staticVersion or the watched transforms last changed.
  std::uint64_t countedVersion = 0;
  std::uint64_t countedWatched = 0;
  int queriesSinceChange = 0;
  // The valid grid for mask, built when a burst has gone on long enough; nullptr: use the tree.
  OverlapGrid* GridFor(std::uint32_t mask);
  bool BuildGrid(OverlapGrid& grid, std::uint32_t mask);
  // Static colliders waiting for their fixture (nullptr: no longer waiting).
  std::vector<detail::ColliderBinding*> pendingFixtures;
  // Nodes whose objects' transforms changed since the last sync.
  std::vector<int> touchedNodes;
  // Nodes with static colliders whose placement or parent chain changed since the last sync.
  std::vector<int> changedNodes;
  std::uint64_t stamp = 0;
  std::uint64_t nextVersion = 1;
  // Transform::ChangeCount() at the last sync; with no change since and no colliders, bodies or
  // nodes added, removed or rebound (syncNeeded), the sync has nothing to do. With no node touched
  // (touchedNodes empty) only the bodies are looked at.
  std::uint64_t syncedChanges = 0;
  // Grows at every change of a watched transform (TransformChanged).
  std::uint64_t watchedVersion = 0;
  bool syncNeeded = true;
  // Nodes came or objects went: the next sync looks at every node, not only the changed ones (the
  // other changes resolve their nodes at once or change a watched transform).
  bool nodesNeedScan = true;
  // A step left a moved group's body behind its parent (PlaceGroups).
  bool groupsBehind = false;
  std::array<std::uint32_t, kLayerCount> matrix{};
  bool matrixDirty = false;
  std::map<detail::ContactKey, detail::ContactRecord> contacts;
  std::uint32_t nextSerial = 1;
  int lastSubsteps = 1;
};

}  // namespace engine

namespace engine::detail {

// The binding a fixture was created for (its user data).
inline ColliderBinding* BindingOf(b2Fixture* fixture) {
  return reinterpret_cast<ColliderBinding*>(fixture->GetUserData().pointer);
}

}  // namespace engine::detail
