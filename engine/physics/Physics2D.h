#pragma once
// Physics2D: the 2D physics system of one Engine (over Box2D, which never shows in these headers).
//
//   engine.AddSystem<Physics2D>();                       // before any collider is created
//   auto* physics = engine.GetSystem<Physics2D>();
//   for (Collider2D* c : physics->OverlapCircleAll(p, 0.5f, LayerMask::GetMask({"Ball"}))) ...
//
// Each fixed step: static colliders and bodies whose transforms were moved from outside are placed
// anew, layer changes take effect, the world steps (in up to 8 sub-steps while a body moves fast, so
// that no trigger is skipped), bodies write their places to their transforms, then the contact hooks
// are sent to every component of both objects. Hooks come after the whole step: a ball that touched a
// trigger mid-step has gone on to where the step ended. Enter is sent once, Stay every later step
// while the shapes touch, Exit once when they part or one side is disabled, deactivated or destroyed
// (an Exit caused by disabling arrives at the next step; one caused by destruction at once, to the
// survivor). Only pairs with a dynamic body touch, and only on layers the matrix lets touch.
//
// Nothing is created or destroyed inside Box2D's callbacks. Hooks may destroy, disable or move
// anything: every hook found by a step is still delivered (destroyed objects live until the end of
// the frame), each one after checking that both colliders still exist.
//
// Queries see triggers, skip disabled colliders and inactive objects, and see every collider at its
// object's current transform (moved objects are re-synced before the query). Result pointers are
// valid until the end of the frame; keep Ref handles beyond that.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/System.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Collision2D.h"
#include "engine/physics/Layers.h"
#include "engine/physics/Rigidbody2D.h"

namespace engine {

struct RaycastHit2D {
  Collider2D* collider = nullptr;
  // The collider's body; nullptr for a static collider.
  Rigidbody2D* rigidbody = nullptr;
  // Where the ray enters the shape, and the shape's outward normal there. A ray that starts inside a
  // shape hits it at its start, at distance 0, with the normal against the ray.
  Vec2 point;
  Vec2 normal;
  float distance = 0;
  // distance divided by the length of the cast.
  float fraction = 0;
};

class Physics2D final : public EngineSystem {
 public:
  // Longest ray a cast follows; longer distances (and infinity) are cut to it.
  static constexpr float kMaxCastDistance = 100000.0f;

  Physics2D();
  ~Physics2D() override;
  Physics2D(const Physics2D&) = delete;
  Physics2D& operator=(const Physics2D&) = delete;

  // World gravity, (0, -9.81) by default.
  Vec2 gravity() const;
  void SetGravity(Vec2 gravity);

  // Collision matrix: every pair of layers touches unless ignored. Layers outside 0..31 log an error.
  void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
  bool GetIgnoreLayerCollision(int layerA, int layerB) const;
  // Mask of the layers that touch the given layer.
  std::uint32_t GetLayerCollisionMask(int layer) const;

  // Overlap queries: colliders whose shape overlaps the circle (touching counts), in an unspecified
  // but repeatable order. A negative or non-finite radius finds nothing.
  std::vector<Collider2D*> OverlapCircleAll(Vec2 point, float radius, std::uint32_t layerMask = kAllLayers);
  // Same, into a caller's vector (cleared first) so a hot loop allocates nothing; returns the count.
  std::size_t OverlapCircleAll(Vec2 point, float radius, std::vector<Collider2D*>& out,
                               std::uint32_t layerMask = kAllLayers);
  Collider2D* OverlapCircle(Vec2 point, float radius, std::uint32_t layerMask = kAllLayers);
  Collider2D* OverlapPoint(Vec2 point, std::uint32_t layerMask = kAllLayers);

  // Casts from origin along direction (need not be unit; a zero direction finds nothing) for distance.
  std::optional<RaycastHit2D> Raycast(Vec2 origin, Vec2 direction, float distance = kMaxCastDistance,
                                      std::uint32_t layerMask = kAllLayers);
  // Every collider on the ray, one hit each, nearest first (ties in a repeatable order).
  std::vector<RaycastHit2D> RaycastAll(Vec2 origin, Vec2 direction, float distance = kMaxCastDistance,
                                       std::uint32_t layerMask = kAllLayers);
  // Same, into a caller's vector (cleared first) so an aim line allocates nothing per frame.
  std::size_t RaycastAll(Vec2 origin, Vec2 direction, float distance, std::vector<RaycastHit2D>& out,
                         std::uint32_t layerMask = kAllLayers);
  // The segment from start to end; a zero-length segment finds the colliders containing start.
  std::optional<RaycastHit2D> Linecast(Vec2 start, Vec2 end, std::uint32_t layerMask = kAllLayers);
  std::vector<RaycastHit2D> LinecastAll(Vec2 start, Vec2 end, std::uint32_t layerMask = kAllLayers);
  std::size_t LinecastAll(Vec2 start, Vec2 end, std::vector<RaycastHit2D>& out, std::uint32_t layerMask = kAllLayers);

  // Places static colliders and bodies at their objects' current transforms. Queries and steps do it
  // themselves while autoSyncTransforms is on (the default); with it off, call it after moving things.
  // It reads the transform of every object with colliders (about 11 us for the full 11 x 70 board
  // with its cells on a desktop), so bursts of queries should share one sync through a QueryBatch.
  void SyncTransforms();
  bool autoSyncTransforms() const { return autoSync_; }
  void SetAutoSyncTransforms(bool on) { autoSync_ = on; }

  // While a batch lives, queries share the sync made when it started (batches nest). For a burst of
  // queries with nothing moved in between, such as one overlap query per board ball; a collider
  // moved inside the batch is seen at its old place until the batch ends.
  class QueryBatch {
   public:
    explicit QueryBatch(Physics2D& physics);
    ~QueryBatch();
    QueryBatch(const QueryBatch&) = delete;
    QueryBatch& operator=(const QueryBatch&) = delete;

   private:
    Physics2D& physics_;
  };

  // Colliders the physics holds (disabled ones included) and bodies (for tests and measurements).
  std::size_t colliderCount() const;
  std::size_t bodyCount() const;
  // Sub-steps the last fixed step was cut into (1 unless a body moved fast).
  int lastSubsteps() const;
  // How many times the static shapes were binned for a burst of circle queries (for tests and
  // measurements: a burst with nothing changed bins them once).
  std::uint64_t overlapGridBuilds() const;

  // EngineSystem.
  void FixedStep(Engine& engine, float dt) override;
  void ComponentRemoved(Component& component) override;
  void ObjectRemoved(GameObject& object) override;

  struct Impl;

 private:
  friend class Collider2D;
  friend class Rigidbody2D;

  // Syncs before a query unless switched off or inside a batch.
  void SyncForQuery();

  std::unique_ptr<Impl> impl_;
  bool autoSync_ = true;
  int batchDepth_ = 0;
};

}  // namespace engine
