// The queries of Physics2D: Box2D's broad-phase tree finds candidates, ShapeMath.h decides.

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "engine/physics/Physics2D.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/ShapeMath.h"

namespace engine {

using detail::BindingOf;
using detail::ColliderBinding;
using detail::DistanceToShape;
using detail::FromB2;
using detail::RayResult;
using detail::RayShape;
using detail::ToB2;
using detail::WorldShapeOf;

namespace {

// False for NaN and for either infinity, so one check keeps both out of the box and ray
// arithmetic.
bool Finite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// Registered, enabled, on an active object, on a layer of the mask.
bool Sees(const ColliderBinding& binding, std::uint32_t mask) {
  // A static collider has no fixture until pending ones are flushed, which is why queries call
  // SyncForQuery before anything reaches this test.
  if (!binding.enabled || !binding.fixture) return false;
  const Collider2D& c = *binding.collider;
  return (mask & LayerMask::Bit(c.gameObject().layer())) != 0 && c.isActiveAndEnabled();
}

// Serials follow registration, so sorting by them hides the order in which the tree or the grid
// happened to find the shapes.
bool BySerial(const ColliderBinding* a, const ColliderBinding* b) { return a->serial < b->serial; }

// Circle queries in one batch with nothing changed before the static shapes are binned.
constexpr int kGridAfterQueries = 16;

// The grid cells a box covers, clamped to the grid.
struct CellRange {
  // First and last column and row, both inclusive, so loops over them use <=.
  int c0, r0, c1, r1;
};
// A box outside the grid lands in the edge cells instead of yielding an empty range, so callers
// still have to compare boxes. With x0 = -2 and cell = 0.5, a box from x = -1 to 0.2 covers
// columns 2 to 4.
CellRange CellsOf(const Physics2D::Impl::OverlapGrid& g, const b2AABB& box) {
  return {std::clamp(static_cast<int>((box.lowerBound.x - g.x0) / g.cell), 0, g.cols - 1),
          std::clamp(static_cast<int>((box.lowerBound.y - g.y0) / g.cell), 0, g.rows - 1),
          std::clamp(static_cast<int>((box.upperBound.x - g.x0) / g.cell), 0, g.cols - 1),
          std::clamp(static_cast<int>((box.upperBound.y - g.y0) / g.cell), 0, g.rows - 1)};
}

// Keeps the binding rather than the collider because ties in distance are settled by its serial;
// ToHit converts the survivors.
struct Hit {
  ColliderBinding* binding = nullptr;
  RayResult ray;
};

class CircleCollector final : public b2QueryCallback {
 public:
  CircleCollector(b2Vec2 point, float radius, std::uint32_t mask, std::vector<ColliderBinding*>& out)
      : point_(point), radius_(radius), mask_(mask), out_(out) {}

  // The tree reports fixtures by their boxes, so the exact distance is measured here. A shape that
  // just touches the circle counts, and a radius of 0 leaves the shapes at distance 0.
  bool ReportFixture(b2Fixture* fixture) override {
    ColliderBinding* binding = BindingOf(fixture);
    if (binding && Sees(*binding, mask_) && DistanceToShape(WorldShapeOf(*binding), point_) <= radius_) {
      out_.push_back(binding);
    }
    // True tells Box2D to go on; false would end the query at the first candidate.
    return true;
  }

 private:
  b2Vec2 point_;
  float radius_;
  std::uint32_t mask_;
  std::vector<ColliderBinding*>& out_;
};

// Collects every hit, or keeps only the nearest (clipping the ray as it goes).
class RayCollector {
 public:
  RayCollector(const b2BroadPhase& broadPhase, b2Vec2 origin, b2Vec2 dir, float length, std::uint32_t mask,
               bool nearestOnly, std::vector<Hit>& hits)
      : broadPhase_(broadPhase), origin_(origin), dir_(dir), length_(length), mask_(mask),
        nearestOnly_(nearestOnly), hits_(hits) {}

  // Called by the broad phase for each proxy the ray may cross. A negative result leaves the ray
  // as it is, a positive one becomes the new maxFraction, and 0 would end the cast.
  float RayCastCallback(const b2RayCastInput& input, int32 proxyId) {
    auto* proxy = static_cast<b2FixtureProxy*>(broadPhase_.GetUserData(proxyId));
    ColliderBinding* binding = BindingOf(proxy->fixture);
    if (!binding || !Sees(*binding, mask_)) return -1;
    // A little slack so a tie with the nearest hit so far is still looked at.
    float maxT = input.maxFraction * length_ * (1 + 1e-6f) + 1e-6f;
    RayResult ray;
    // The slack must not reach past the end of the ray, hence the min with length_.
    if (!RayShape(WorldShapeOf(*binding), origin_, dir_, std::min(maxT, length_), ray)) return -1;
    if (!nearestOnly_) {
      hits_.push_back({binding, ray});
      return -1;
    }
    // In nearest mode hits_ holds at most one entry, the best so far, so it must be empty when the
    // cast starts.
    if (hits_.empty()) {
      hits_.push_back({binding, ray});
    } else {
      Hit& best = hits_.front();
      // On equal distances the lower serial wins, so the answer doesn't depend on the order in
      // which the tree visits shapes.
      if (ray.t < best.ray.t || (ray.t == best.ray.t && binding->serial < best.binding->serial)) best = {binding, ray};
    }
    // Clips the ray to the best hit: with length 10 and a hit at 4 it returns 0.4, and farther
    // boxes are skipped. A hit at distance 0 would return 0 and stop the cast before a tie with a
    // lower serial is seen, so FLT_MIN stands in for it.
    return std::max(hits_.front().ray.t / length_, FLT_MIN);
  }

 private:
  const b2BroadPhase& broadPhase_;
  b2Vec2 origin_;
  b2Vec2 dir_;
  float length_;
  std::uint32_t mask_;
  bool nearestOnly_;
  std::vector<Hit>& hits_;
};

// Colliders containing the point, as hits at distance 0.
void PointHits(b2World& world, b2Vec2 point, b2Vec2 dir, std::uint32_t mask, std::vector<Hit>& hits) {
  std::vector<ColliderBinding*> found;
  CircleCollector collector(point, 0, mask, found);
  // The small margin only gives the tree a box with some area to search; the collector's radius of
  // 0 still decides.
  b2AABB box;
  box.lowerBound = point - b2Vec2(1e-4f, 1e-4f);
  box.upperBound = point + b2Vec2(1e-4f, 1e-4f);
  world.QueryAABB(&collector, box);
  // There is no surface crossing to take a normal from, so it points back against the ray. For a
  // line of zero length dir is zero, and so is the normal.
  for (ColliderBinding* binding : found) hits.push_back({binding, RayResult{0, -dir}});
}

void Cast(b2World& world, Vec2 origin, Vec2 dir, float length, std::uint32_t mask, bool nearestOnly,
          std::vector<Hit>& hits) {
  b2Vec2 o = ToB2(origin);
  b2Vec2 d = ToB2(dir);
  // A ray this short has no usable direction for the tree, and the collector divides by the
  // length, so it becomes a point test.
  if (length < 1e-6f) {
    PointHits(world, o, d, mask, hits);
  } else {
    b2RayCastInput input;
    input.p1 = o;
    // d is a unit vector, so a fraction of this segment times length is a distance in world units.
    input.p2 = o + length * d;
    input.maxFraction = 1;
    RayCollector collector(world.GetContactManager().m_broadPhase, o, d, length, mask, nearestOnly, hits);
    world.GetContactManager().m_broadPhase.RayCast(&collector, input);
  }
  std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
    return a.ray.t != b.ray.t ? a.ray.t < b.ray.t : a.binding->serial < b.binding->serial;
  });
  // The ray path already keeps one hit, but PointHits adds every collider at the point; after the
  // sort the first is the one with the lowest serial.
  if (nearestOnly && hits.size() > 1) hits.resize(1);
}

// One buffer reused by the all-hits casts, so a cast per frame allocates nothing once it has grown;
// casts never run inside each other.
std::vector<Hit>& ScratchHits() {
  // Callers get a reference to the shared buffer, so its hits last only until the next call and
  // must be converted with ToHit before then.
  static std::vector<Hit> hits;
  hits.clear();
  return hits;
}

// Distance is in world units and fraction is relative to the length actually cast: a hit at 2 on a
// length of 8 gives 0.25. A zero length gives fraction 0 instead of dividing by zero.
RaycastHit2D ToHit(const Hit& hit, Vec2 origin, Vec2 dir, float length) {
  RaycastHit2D out;
  out.collider = hit.binding->collider;
  out.rigidbody = out.collider->attachedRigidbody();
  out.point = origin + dir * hit.ray.t;
  out.normal = FromB2(hit.ray.normal);
  out.distance = hit.ray.t;
  out.fraction = length > 0 ? hit.ray.t / length : 0;
  return out;
}

// The unit direction and the length to cast, or false when nothing can be hit.
bool RaySetup(Vec2 origin, Vec2 direction, float distance, Vec2& dir, float& length) {
  // Only NaN is refused for the distance; infinity is allowed and clamped below.
  if (!Finite(origin) || !Finite(direction) || std::isnan(distance)) return false;
  float len = direction.Length();
  if (!(len > 1e-12f)) return false;
  dir = direction / len;
  // A distance of -3 becomes 0, which Cast handles as a point test at the origin, and infinity
  // becomes kMaxCastDistance.
  length = std::clamp(distance, 0.0f, Physics2D::kMaxCastDistance);
  return true;
}

// Unlike RaySetup it accepts a zero length: equal ends give a zero direction and a point test at
// start. A longer line than kMaxCastDistance is cut there, and fractions then refer to the cut
// length.
bool LineSetup(Vec2 start, Vec2 end, Vec2& dir, float& length) {
  if (!Finite(start) || !Finite(end)) return false;
  Vec2 delta = end - start;
  length = std::min(delta.Length(), Physics2D::kMaxCastDistance);
  dir = length > 0 ? delta / delta.Length() : Vec2{};
  return true;
}

}  // namespace

void Physics2D::SyncForQuery() {
  // New shapes are seen at once, also inside a batch or without the transform sync.
  impl_->FlushFixtures();
  // Inside a batch the transforms were synced when it opened, so moves made during the batch are
  // not picked up by its queries.
  if (autoSync_ && batchDepth_ == 0) impl_->SyncTransforms(false);
}

// The sync has to come before the increment, since SyncForQuery skips the transforms once
// batchDepth_ is above 0. A nested batch therefore doesn't sync them again.
Physics2D::QueryBatch::QueryBatch(Physics2D& physics) : physics_(physics) {
  physics_.SyncForQuery();
  ++physics_.batchDepth_;
}

Physics2D::QueryBatch::~QueryBatch() { --physics_.batchDepth_; }

bool Physics2D::Impl::BuildGrid(OverlapGrid& g, std::uint32_t mask) {
  ++gridBuilds;
  // staticVersion starts at 1, so 0 matches nothing: if the build gives up halfway, GridFor won't
  // hand out this slot.
  g.version = 0;
  g.mask = mask;
  g.shapes.clear();
  for (ColliderBinding* b : colliders) {
    // Colliders on bodies are left out, as BodyShapesFor supplies them separately. Sees also
    // guarantees the fixture that is dereferenced here.
    if (!b->owner && Sees(*b, mask)) g.shapes.push_back({b, b->fixture->GetAABB(0), WorldShapeOf(*b)});
  }
  if (g.shapes.empty()) {
    // Nothing static the mask sees: one empty cell, valid like any other grid, so the burst does
    // not walk every collider again at each query.
    g.x0 = g.y0 = 0;
    g.cell = 1;
    g.cols = g.rows = 1;
    // Two equal starts make cell 0 an empty range, so the query loop runs over it without a
    // special case.
    g.start.assign(2, 0);
    g.items.clear();
    g.seen.clear();
    g.stamp = 0;
    g.version = staticVersion;
    g.watched = watchedVersion;
    return true;
  }
  b2AABB all = g.shapes.front().box;
  for (const OverlapGrid::Shape& s : g.shapes) all.Combine(s.box);
  constexpr int kMaxCells = 1 << 16;
  g.cell = 0.5f;
  const b2Vec2 size = all.upperBound - all.lowerBound;
  // Doubles the cell until the grid fits. An area of 400 by 400 needs 801 x 801 cells at 0.5, 401
  // x 401 at 1 and 201 x 201 = 40401 at 2, so the cell becomes 2. Doubles keep the product from
  // overflowing an int.
  while ((static_cast<double>(size.x) / g.cell + 1) * (static_cast<double>(size.y) / g.cell + 1) > kMaxCells) {
    g.cell *= 2;
    if (g.cell > 1e6f) return false;
  }
  g.x0 = all.lowerBound.x;
  g.y0 = all.lowerBound.y;
  g.cols = static_cast<int>(size.x / g.cell) + 1;
  g.rows = static_cast<int>(size.y / g.cell) + 1;
  const std::size_t cells = static_cast<std::size_t>(g.cols) * static_cast<std::size_t>(g.rows);
  // Two passes, counting then filling, so every cell's shapes are contiguous.
  g.start.assign(cells + 1, 0);
  for (int pass = 0; pass < 2; ++pass) {
    for (std::size_t n = 0; n < g.shapes.size(); ++n) {
      const CellRange range = CellsOf(g, g.shapes[n].box);
      for (int r = range.r0; r <= range.r1; ++r) {
        for (int c = range.c0; c <= range.c1; ++c) {
          const std::size_t i = static_cast<std::size_t>(r) * static_cast<std::size_t>(g.cols) + static_cast<std::size_t>(c);
          if (pass == 0) {
            // Counted one slot ahead, so the running sum below turns the counts into start
            // offsets.
            ++g.start[i + 1];
          } else {
            // start[i] serves as the write position of cell i while filling.
            g.items[static_cast<std::size_t>(g.start[i]++)] = static_cast<int>(n);
          }
        }
      }
    }
    if (pass == 0) {
      // Counts of 2, 0 and 3 are stored as 0, 2, 0, 3 and sum to 0, 2, 2, 5; the last entry is the
      // total number of items. Filling leaves 2, 2, 5, 5, which the shift turns back into 0, 2, 2,
      // 5.
      for (std::size_t i = 0; i < cells; ++i) g.start[i + 1] += g.start[i];
      g.items.assign(static_cast<std::size_t>(g.start[cells]), 0);
    } else {
      // Filling moved each start to the next cell's: shift back.
      for (std::size_t i = cells; i > 0; --i) g.start[i] = g.start[i - 1];
      g.start[0] = 0;
    }
  }
  g.seen.assign(g.shapes.size(), 0);
  g.stamp = 0;
  // Set last, because these two values are what make the grid valid for GridFor.
  g.version = staticVersion;
  g.watched = watchedVersion;
  return true;
}

Physics2D::Impl::OverlapGrid* Physics2D::Impl::GridFor(std::uint32_t mask) {
  const std::uint64_t watched = watchedVersion;
  // Any change to static shapes or watched transforms starts the count anew, so scenes that keep
  // changing stay with the tree rather than paying for builds.
  if (countedVersion != staticVersion || countedWatched != watched) {
    countedVersion = staticVersion;
    countedWatched = watched;
    queriesSinceChange = 0;
  }
  for (OverlapGrid& g : grids) {
    if (g.mask == mask && g.version == staticVersion && g.watched == watched) return &g;
  }
  // Misses of all masks share this count. The first 15 return nullptr and the 16th builds; from
  // then on another mask gets its grid at its first query, until something changes.
  if (++queriesSinceChange < kGridAfterQueries) return nullptr;
  OverlapGrid* g = nullptr;
  // A stale grid for the same mask is rebuilt in place, so one mask doesn't fill several slots;
  // otherwise slots are replaced in turn.
  for (OverlapGrid& candidate : grids) {
    if (candidate.mask == mask) g = &candidate;
  }
  if (!g) {
    g = &grids[nextGrid];
    nextGrid = (nextGrid + 1) % grids.size();
  }
  return BuildGrid(*g, mask) ? g : nullptr;
}

const std::vector<ColliderBinding*>& Physics2D::Impl::BodyShapesFor(std::uint32_t mask) {
  BodyShapes& shapes = bodyShapes;
  const std::uint64_t changes = Transform::ChangeCount();
  // One list is cached, for the last mask asked for. The change count covers every transform, so
  // any move or layer change rebuilds it.
  if (shapes.mask == mask && shapes.version == bodyVersion && shapes.changes == changes) return shapes.list;
  shapes.mask = mask;
  shapes.version = bodyVersion;
  shapes.changes = changes;
  shapes.list.clear();
  for (const detail::BodyBinding* body : bodies) {
    // Box2D drops the proxies of a disabled body, so the tree wouldn't report its shapes and
    // GetAABB(0) would have nothing to read.
    if (!body->body->IsEnabled()) continue;
    for (ColliderBinding* b : body->colliders) {
      if (Sees(*b, mask)) shapes.list.push_back(b);
    }
  }
  return shapes.list;
}

std::size_t Physics2D::OverlapCircleAll(Vec2 point, float radius, std::vector<Collider2D*>& out,
                                        std::uint32_t layerMask) {
  // Cleared before the checks, so invalid input leaves an empty result and not the previous one.
  out.clear();
  if (!Finite(point) || !std::isfinite(radius) || radius < 0) return 0;
  SyncForQuery();
  // Reused between calls: the collector never calls out, so no query runs inside another.
  static std::vector<ColliderBinding*> found;
  found.clear();
  CircleCollector collector(ToB2(point), radius, layerMask, found);
  b2AABB box;
  box.lowerBound = ToB2(point) - b2Vec2(radius, radius);
  box.upperBound = ToB2(point) + b2Vec2(radius, radius);
  Impl& w = *impl_;
  // In a batch nothing moves, so after a few queries the static shapes are binned once and each
  // query looks only at the shapes near its point; the few bodies are looked at one by one. The
  // same test decides, so the answers are Box2D's.
  Impl::OverlapGrid* grid = batchDepth_ > 0 ? w.GridFor(layerMask) : nullptr;
  if (grid) {
    Impl::OverlapGrid& g = *grid;
    // A new stamp marks all shapes as unseen without touching the array. When the counter wraps to
    // 0, old marks could match again, so they are wiped and counting restarts at 1.
    if (++g.stamp == 0) {
      std::fill(g.seen.begin(), g.seen.end(), 0);
      g.stamp = 1;
    }
    const CellRange range = CellsOf(g, box);
    const b2Vec2 centre = ToB2(point);
    for (int r = range.r0; r <= range.r1; ++r) {
      for (int c = range.c0; c <= range.c1; ++c) {
        const std::size_t i = static_cast<std::size_t>(r) * static_cast<std::size_t>(g.cols) + static_cast<std::size_t>(c);
        for (int k = g.start[i]; k < g.start[i + 1]; ++k) {
          const auto n = static_cast<std::size_t>(g.items[static_cast<std::size_t>(k)]);
          // A shape is listed in every cell its box covers; this tests it once per query and keeps
          // duplicates out of found.
          if (g.seen[n] == g.stamp) continue;
          g.seen[n] = g.stamp;
          // Listed because the mask sees it (and nothing has changed since).
          const Impl::OverlapGrid::Shape& s = g.shapes[n];
          // The box test is cheap and discards shapes that merely share a cell, including those
          // reached by clamping a circle outside the grid.
          if (b2TestOverlap(s.box, box) && DistanceToShape(s.shape, centre) <= radius) found.push_back(s.binding);
        }
      }
    }
    for (ColliderBinding* b : w.BodyShapesFor(layerMask)) {
      if (b2TestOverlap(b->fixture->GetAABB(0), box) && DistanceToShape(WorldShapeOf(*b), centre) <= radius) {
        found.push_back(b);
      }
    }
  } else {
    w.world.QueryAABB(&collector, box);
  }
  // Grid and tree find shapes in different orders; sorting makes the result the same whichever was
  // used.
  std::sort(found.begin(), found.end(), BySerial);
  out.reserve(found.size());
  for (ColliderBinding* binding : found) out.push_back(binding->collider);
  return out.size();
}

std::vector<Collider2D*> Physics2D::OverlapCircleAll(Vec2 point, float radius, std::uint32_t layerMask) {
  std::vector<Collider2D*> out;
  OverlapCircleAll(point, radius, out, layerMask);
  return out;
}

// Returns the overlapping collider registered first, not the one nearest to the point.
Collider2D* Physics2D::OverlapCircle(Vec2 point, float radius, std::uint32_t layerMask) {
  std::vector<Collider2D*> found;
  OverlapCircleAll(point, radius, found, layerMask);
  return found.empty() ? nullptr : found.front();
}

Collider2D* Physics2D::OverlapPoint(Vec2 point, std::uint32_t layerMask) { return OverlapCircle(point, 0, layerMask); }

std::optional<RaycastHit2D> Physics2D::Raycast(Vec2 origin, Vec2 direction, float distance, std::uint32_t layerMask) {
  Vec2 dir;
  float length = 0;
  // Checked before the sync, so a ray that can't hit anything costs no sync.
  if (!RaySetup(origin, direction, distance, dir, length)) return std::nullopt;
  SyncForQuery();
  std::vector<Hit>& hits = ScratchHits();
  Cast(impl_->world, origin, dir, length, layerMask, true, hits);
  if (hits.empty()) return std::nullopt;
  return ToHit(hits.front(), origin, dir, length);
}

std::vector<RaycastHit2D> Physics2D::RaycastAll(Vec2 origin, Vec2 direction, float distance, std::uint32_t layerMask) {
  std::vector<RaycastHit2D> out;
  RaycastAll(origin, direction, distance, out, layerMask);
  return out;
}

// Hits come nearest first, ties by registration order. The results are copied into out, so they
// outlive the shared scratch buffer.
std::size_t Physics2D::RaycastAll(Vec2 origin, Vec2 direction, float distance, std::vector<RaycastHit2D>& out,
                                  std::uint32_t layerMask) {
  out.clear();
  Vec2 dir;
  float length = 0;
  if (!RaySetup(origin, direction, distance, dir, length)) return 0;
  SyncForQuery();
  std::vector<Hit>& hits = ScratchHits();
  Cast(impl_->world, origin, dir, length, layerMask, false, hits);
  for (const Hit& hit : hits) out.push_back(ToHit(hit, origin, dir, length));
  return out.size();
}

std::optional<RaycastHit2D> Physics2D::Linecast(Vec2 start, Vec2 end, std::uint32_t layerMask) {
  Vec2 dir;
  float length = 0;
  if (!LineSetup(start, end, dir, length)) return std::nullopt;
  SyncForQuery();
  std::vector<Hit>& hits = ScratchHits();
  Cast(impl_->world, start, dir, length, layerMask, true, hits);
  if (hits.empty()) return std::nullopt;
  // Distance and fraction run from start: for a line from (0, 0) to (10, 0), a hit at x = 4 gives
  // 4 and 0.4.
  return ToHit(hits.front(), start, dir, length);
}

std::vector<RaycastHit2D> Physics2D::LinecastAll(Vec2 start, Vec2 end, std::uint32_t layerMask) {
  std::vector<RaycastHit2D> out;
  LinecastAll(start, end, out, layerMask);
  return out;
}

// When start equals end, the result is every collider the mask sees at that point, each at
// distance 0 and in registration order.
std::size_t Physics2D::LinecastAll(Vec2 start, Vec2 end, std::vector<RaycastHit2D>& out, std::uint32_t layerMask) {
  out.clear();
  Vec2 dir;
  float length = 0;
  if (!LineSetup(start, end, dir, length)) return 0;
  SyncForQuery();
  std::vector<Hit>& hits = ScratchHits();
  Cast(impl_->world, start, dir, length, layerMask, false, hits);
  for (const Hit& hit : hits) out.push_back(ToHit(hit, start, dir, length));
  return out.size();
}

}  // namespace engine
