/*
 * Keeps a Box2D world in step with the scene's transforms and reports its contacts to component
 * hooks. Colliders become fixtures on their nearest body, or on a static body shared by the static
 * colliders under one parent; reference-counted nodes mirror the transforms above static
 * colliders. FixedStep syncs transforms, refreshes filters, runs the sub-steps, writes poses back
 * and only then delivers the contact events gathered by the Box2D callbacks. Structural changes
 * set syncNeeded, so the next sync cannot be skipped. Fixtures must not be made or destroyed while
 * the world is stepping, which is why hooks run last.
 */
#include "engine/physics/Physics2D.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/PhysicsInternal.h"

namespace engine {

using detail::BindingOf;
using detail::BodyBinding;
using detail::ColliderBinding;
using detail::ContactData;
using detail::ContactEvent;
using detail::ContactKey;
using detail::ContactPhase;
using detail::ContactRecord;
using detail::FromB2;
using detail::ShapeGeom;
using detail::StaticGroup;
using detail::ToB2;
using detail::TransformNode;

namespace {

constexpr int kVelocityIterations = 8;
constexpr int kPositionIterations = 3;
constexpr int kMaxSubsteps = 8;
// A body may travel this share of its smallest shape size per sub-step, so no trigger is skipped.
constexpr float kTravelPerSubstep = 0.5f;
// Floor for circle radii and box half extents, so a zero size or zero scale still gives Box2D a
// shape with some area.
constexpr float kMinShapeSize = 0.001f;
// Box2D clamps a body's travel per step at b2_maxTranslation; stay below it.
constexpr float kMaxTravelPerSubstep = 0.9f * b2_maxTranslation;
constexpr float kDefaultFriction = 0.4f;

bool Valid(int layer) { return layer >= 0 && layer < kLayerCount; }

// Removes in constant time by moving the last element into the gap and correcting the index it
// stores: removing index 0 from [a, b, c] leaves [c, b] with c's index at 0. Order is not kept. A
// negative index means "not in the list" and is ignored.
template <class T>
void SwapRemove(std::vector<T*>& list, int& index, int T::*field) {
  if (index < 0) return;
  auto at = static_cast<std::size_t>(index);
  if (at + 1 != list.size()) {
    list[at] = list.back();
    list[at]->*field = index;
  }
  list.pop_back();
  index = -1;
}

bool IsSensorContact(const b2Contact& contact) {
  return contact.GetFixtureA()->IsSensor() || contact.GetFixtureB()->IsSensor();
}

float MaxAbs(float a, float b) { return std::max(std::fabs(a), std::fabs(b)); }

ShapeGeom BaseGeom(const Collider2D& collider, float scaleX, float scaleY) {
  ShapeGeom g;
  g.kind = collider.shape();
  // The offset keeps the sign of the scale, so a negative scale mirrors the centre, while the
  // sizes below use absolute values. With scale (2, -3), offset (0, 1) goes to (0, -3) and a 1 by
  // 1 box gets half extents 1 and 1.5.
  g.centre = {collider.offset().x * scaleX, collider.offset().y * scaleY};
  if (collider.shape() == Collider2D::Shape::Circle) {
    const auto& circle = static_cast<const CircleCollider2D&>(collider);
    g.radius = std::max(circle.radius() * MaxAbs(scaleX, scaleY), kMinShapeSize);
  } else {
    const auto& box = static_cast<const BoxCollider2D&>(collider);
    g.halfExtents = {std::max(box.size().x * std::fabs(scaleX) * 0.5f, kMinShapeSize),
                     std::max(box.size().y * std::fabs(scaleY) * 0.5f, kMinShapeSize)};
    g.radius = box.edgeRadius() * MaxAbs(scaleX, scaleY);
  }
  return g;
}

// Calls hook on every component of the object that is still alive, in order. A hook may add or
// remove components, so the list is taken first.
template <class Fn>
void SendToObject(GameObject& object, const char* hook, Fn&& fn) {
  std::vector<Ref<Component>> targets;
  targets.reserve(object.components().size());
  for (const auto& c : object.components()) targets.emplace_back(c.get());
  for (const Ref<Component>& ref : targets) {
    Component* c = ref.get();
    // A component destroyed by an earlier hook of this same round is skipped; one added by a hook
    // is not in the list and hears nothing until the next event.
    if (!c) continue;
    Engine::Guard(*c, hook, [&] { fn(*c); });
  }
}

}  // namespace

GameObject& Collision2D::gameObject() const { return collider->gameObject(); }

// Impl: construction -------------------------------------------------------------------------------

Physics2D::Impl::Impl() : world(b2Vec2(0.0f, -9.81f)) {
  // Every pair of layers touches until IgnoreLayerCollision clears its bits.
  matrix.fill(kAllLayers);
  world.SetContactListener(this);
  world.SetContactFilter(this);
  // Sleeping bodies would miss triggers that move onto them; the game has only a few bodies.
  world.SetAllowSleeping(false);
  // Forces are cleared once after all sub-steps of a fixed step.
  world.SetAutoClearForces(false);
}

// Watched transforms hold a raw pointer to this object, set in AcquireNode, so each live node's
// watcher is cleared before the Impl goes away.
Physics2D::Impl::~Impl() {
  world.SetContactListener(nullptr);
  world.SetContactFilter(nullptr);
  for (TransformNode& node : nodes) {
    if (node.object) node.object->transform().SetWatcher(nullptr, -1);
  }
}

// Runs through the watcher set in AcquireNode. It only records the node; the work waits for the
// next sync. The touched flag keeps a transform that changes many times between syncs from being
// queued again, until SyncNodes clears it.
void Physics2D::Impl::TransformChanged(int node) {
  ++watchedVersion;
  TransformNode& n = nodes[static_cast<std::size_t>(node)];
  if (n.touched) return;
  n.touched = true;
  touchedNodes.push_back(node);
}

// Impl: colliders ----------------------------------------------------------------------------------

BodyBinding* Physics2D::Impl::NearestBody(const GameObject& object) {
  // The search starts at the object itself and goes up. A Rigidbody2D without a body_ is passed
  // over, and both RegisterBody and UnregisterBody rely on this: they set or reset body_ before
  // they ask again who owns a collider.
  for (const GameObject* o = &object; o; o = o->parent()) {
    for (const auto& c : o->components()) {
      if (auto* rb = dynamic_cast<Rigidbody2D*>(c.get()); rb && rb->body_) return rb->body_.get();
    }
  }
  return nullptr;
}

ShapeGeom Physics2D::Impl::StaticGeom(const Collider2D& collider, const TransformNode& node) const {
  // In the group's frame (the parent's position and rotation, not its scale). Built from the local
  // values and the parent's scale only, so moving or turning the parent leaves it bit for bit alike.
  ShapeGeom g = BaseGeom(collider, node.scaleX, node.scaleY);
  Vec2 o = collider.offset();
  float vx = o.x * node.localScale.x;
  float vy = o.y * node.localScale.y;
  float cx = node.cosR * vx - node.sinR * vy + node.localPosition.x;
  float cy = node.sinR * vx + node.cosR * vy + node.localPosition.y;
  // With parent scale 2, local position (3, 0), a local turn of 90 degrees and offset (1, 0), the
  // offset turns to (0, 1), cx and cy are 3 and 1, and the centre becomes (6, 2). The parent's own
  // position and rotation are carried by the group's body instead.
  g.centre = {cx * node.parentScaleX, cy * node.parentScaleY};
  g.angle = node.localRotation * kDegToRad;
  return g;
}

// Finds or makes the static body shared by colliders whose objects have the same parent, and
// counts one reference per collider. Objects without a parent share the group under the null key,
// which has no node and whose body stays at the origin.
StaticGroup& Physics2D::Impl::AcquireGroup(GameObject* parentObject) {
  syncNeeded = true;
  if (auto it = groupOf.find(parentObject); it != groupOf.end()) {
    ++it->second->refs;
    return *it->second;
  }
  auto owned = std::make_unique<StaticGroup>();
  StaticGroup& group = *owned;
  group.parentObject = parentObject;
  group.refs = 1;
  group.index = static_cast<int>(groups.size());
  b2BodyDef def;
  def.type = b2_staticBody;
  if (parentObject) {
    group.node = AcquireNode(parentObject);
    // A new stamp makes ResolveNode read the transforms again instead of trusting a result from an
    // earlier sync.
    ++stamp;
    ResolveNode(group.node);
    const TransformNode& node = nodes[static_cast<std::size_t>(group.node)];
    def.position = {node.tx, node.ty};
    def.angle = node.rotation * kDegToRad;
    group.syncedVersion = node.version;
  }
  group.body = world.CreateBody(&def);
  groupOf[parentObject] = &group;
  groups.push_back(std::move(owned));
  return group;
}

void Physics2D::Impl::ReleaseGroup(StaticGroup& group) {
  syncNeeded = true;

  if (--group.refs > 0) return;
  world.DestroyBody(group.body);
  // Once ObjectRemoved has unmapped the group, its key may already belong to another group at the
  // same address, so the map is left alone.
  if (group.mapped) groupOf.erase(group.parentObject);
  if (group.node >= 0) ReleaseNode(group.node);
  int index = group.index;
  auto at = static_cast<std::size_t>(index);
  if (at + 1 != groups.size()) {
    // Only the owning pointers are swapped. The groups themselves stay where they are, so the raw
    // group pointers held by bindings remain valid.
    std::swap(groups[at], groups.back());
    groups[at]->index = index;
  }
  groups.pop_back();  // frees the group
}

// Takes a binding out of its node's list and its group. The order matters: unlinking needs
// binding.node, and releasing the group may free it, so the binding's pointers are cleared first.
// A binding in no group, such as a new one or one whose body was just unregistered, is left as it
// is.
void Physics2D::Impl::LeaveStatic(ColliderBinding& binding) {
  syncNeeded = true;

  if (!binding.group) return;
  UnlinkStatic(binding);
  ReleaseNode(binding.node);
  binding.node = -1;
  StaticGroup* group = binding.group;
  binding.group = nullptr;
  binding.body = nullptr;
  ReleaseGroup(*group);
}

ShapeGeom Physics2D::Impl::AttachedGeom(const Collider2D& collider, const BodyBinding& body) const {
  const Transform& own = collider.transform();
  Vec3 scale = own.lossyScale();
  GameObject& bodyObject = body.rigidbody->gameObject();
  // On the body's own object the Box2D body already carries position and rotation, so the scaled
  // offset alone places the shape.
  if (&collider.gameObject() == &bodyObject) return BaseGeom(collider, scale.x, scale.y);
  // A collider on a child: its shape in the frame of the body's object.
  ShapeGeom g = BaseGeom(collider, scale.x, scale.y);
  Vec2 worldCentre = own.TransformPoint(Vec3(collider.offset())).xy();
  const Transform& bodyTransform = bodyObject.transform();
  // Undoes the body's position and rotation but not its scale, because Box2D bodies have none. For
  // a body at (10, 0) turned by 90 degrees, a shape centred at (10, 2) in the world lies at (2, 0)
  // in the body's frame.
  Vec2 local = Rotate(worldCentre - bodyTransform.position().xy(), -bodyTransform.rotation());
  g.centre = ToB2(local);
  g.angle = (own.rotation() - bodyTransform.rotation()) * kDegToRad;
  return g;
}

void Physics2D::Impl::CreateFixture(ColliderBinding& binding) {
  binding.layer = binding.collider->gameObject().layer();
  // A disabled static collider has no fixture, so moving its group moves only live shapes.
  if (!binding.enabled && !binding.owner) return;
  // A body's fixture is made at once because callers run ApplyMass right after and need its shape.
  // A static one is queued for FlushFixtures, so setting trigger, offset and size in a row builds
  // one fixture instead of three.
  if (binding.owner) {
    MakeFixture(binding);
  } else if (binding.pendingIndex < 0) {
    binding.pendingIndex = static_cast<int>(pendingFixtures.size());
    pendingFixtures.push_back(&binding);
  }
}

void Physics2D::Impl::FlushFixtures() {
  if (pendingFixtures.empty()) return;
  // Index loop: nothing made here adds more, but keep to the recorded order.
  for (std::size_t i = 0; i < pendingFixtures.size(); ++i) {
    ColliderBinding* binding = pendingFixtures[i];
    if (!binding) continue;
    // Cleared before the fixture is made, so a later DestroyFixture does not write into a slot of
    // a list that has since been emptied.
    binding->pendingIndex = -1;
    binding->layer = binding->collider->gameObject().layer();
    MakeFixture(*binding);
  }
  pendingFixtures.clear();
}

void Physics2D::Impl::MakeFixture(ColliderBinding& binding) {
  assert(!world.IsLocked());
  // Static and body shapes have separate version counters, and the owner picks which one moves.
  // The owner must therefore already be set to match binding.body.
  ++(binding.owner ? bodyVersion : staticVersion);
  b2FixtureDef def;
  def.density = 1;
  def.friction = kDefaultFriction;
  def.restitution = 0;
  def.isSensor = binding.collider->isTrigger();
  // The Box2D callbacks get back to the collider through this pointer, so the binding must stay at
  // its address and outlive the fixture.
  def.userData.pointer = reinterpret_cast<std::uintptr_t>(&binding);
  const ShapeGeom& g = binding.geom;
  if (g.kind == Collider2D::Shape::Circle) {
    b2CircleShape circle;
    circle.m_p = g.centre;
    circle.m_radius = g.radius;
    def.shape = &circle;
    // CreateFixture clones the shape, so a local one is enough.
    binding.fixture = binding.body->CreateFixture(&def);
  } else {
    b2PolygonShape box;
    box.SetAsBox(g.halfExtents.x, g.halfExtents.y, g.centre, g.angle);
    // Replaces Box2D's default polygon skin: 0 gives a sharp box, and the scaled edge radius a
    // rounded one.
    box.m_radius = g.radius;
    def.shape = &box;
    binding.fixture = binding.body->CreateFixture(&def);
  }
}

// Drops a queued fixture or a made one. Box2D ends the fixture's contacts inside this call and so
// runs EndContact, which reads the binding; call it while the binding is alive and before its
// owner or body changes.
void Physics2D::Impl::DestroyFixture(ColliderBinding& binding) {
  assert(!world.IsLocked());
  if (binding.pendingIndex >= 0) {
    // The slot is emptied rather than erased, so the pendingIndex of the bindings queued after it
    // stays right.
    pendingFixtures[static_cast<std::size_t>(binding.pendingIndex)] = nullptr;
    binding.pendingIndex = -1;
  }
  if (binding.fixture) {
    ++(binding.owner ? bodyVersion : staticVersion);
    binding.body->DestroyFixture(binding.fixture);
  }
  binding.fixture = nullptr;
}

void Physics2D::Impl::UpdateMinExtent(BodyBinding& body) {
  // 0 stands for "no collider yet", which works because BaseGeom keeps each size above 0. A circle
  // of radius 0.5 and a box with half extents 0.25 and 1 give 0.25. SubstepCount uses the result
  // to limit travel per sub-step.
  float extent = 0;
  for (const ColliderBinding* c : body.colliders) {
    const ShapeGeom& g = c->geom;
    float size = g.kind == Collider2D::Shape::Circle ? g.radius
                                                      : std::min(g.halfExtents.x, g.halfExtents.y) + g.radius;
    extent = extent == 0 ? size : std::min(extent, size);
  }
  body.minExtent = extent;
}

// Moves a binding to a body, or to the static group of its object's parent when owner is null. It
// fully leaves the old place first, so it also serves new bindings and rebuilding a static
// collider in place. It edits body and node lists, so code walking those lists must collect the
// bindings and attach them afterwards.
void Physics2D::Impl::Attach(ColliderBinding& binding, BodyBinding* owner) {
  syncNeeded = true;

  // Leave the current body.
  DestroyFixture(binding);
  if (binding.owner) {
    BodyBinding* old = binding.owner;
    std::erase(old->colliders, &binding);
    // Box2D recomputes a body's mass from its shapes when a fixture goes or comes, so the
    // configured mass has to be put back each time.
    ApplyMass(*old);
    UpdateMinExtent(*old);
  } else {
    LeaveStatic(binding);
  }
  binding.body = nullptr;
  binding.owner = owner;

  if (owner) {
    binding.body = owner->body;
    owner->colliders.push_back(&binding);
    binding.geom = AttachedGeom(*binding.collider, *owner);
    CreateFixture(binding);
    ApplyMass(*owner);
    UpdateMinExtent(*owner);
    return;
  }
  binding.node = AcquireNode(&binding.collider->gameObject());
  ++stamp;
  ResolveNode(binding.node);
  // parentObject is read after ResolveNode, which corrects it if the object has been moved to
  // another parent since the node was made.
  StaticGroup& group = AcquireGroup(nodes[static_cast<std::size_t>(binding.node)].parentObject);
  // Looked up only now, because AcquireGroup may add nodes and move the array.
  const TransformNode& node = nodes[static_cast<std::size_t>(binding.node)];
  binding.nodeChain = node.chain;
  binding.group = &group;
  binding.body = group.body;
  binding.geom = StaticGeom(*binding.collider, node);
  CreateFixture(binding);
  LinkStatic(binding);
}

// Puts the binding at the head of its node's linked list of static colliders. liveStatics counts
// just the enabled ones, and SetColliderEnabled keeps it current while the binding stays linked.
void Physics2D::Impl::LinkStatic(ColliderBinding& binding) {
  syncNeeded = true;

  TransformNode& node = nodes[static_cast<std::size_t>(binding.node)];
  binding.nextInNode = node.firstStatic;
  node.firstStatic = &binding;
  ++node.statics;
  if (binding.enabled) ++node.liveStatics;
}

void Physics2D::Impl::UnlinkStatic(ColliderBinding& binding) {
  syncNeeded = true;

  TransformNode& node = nodes[static_cast<std::size_t>(binding.node)];
  ColliderBinding** at = &node.firstStatic;
  while (*at && *at != &binding) at = &(*at)->nextInNode;
  // A binding that is not in the list leaves the counts untouched.
  if (!*at) return;
  *at = binding.nextInNode;
  binding.nextInNode = nullptr;
  --node.statics;
  if (binding.enabled) --node.liveStatics;
}

void Physics2D::Impl::RegisterCollider(Collider2D& collider, Physics2D& system) {
  syncNeeded = true;

  if (collider.binding_) return;
  collider.binding_ = std::make_unique<ColliderBinding>();
  collider.physics_ = &system;
  ColliderBinding& binding = *collider.binding_;
  binding.collider = &collider;
  // Serials only rise. They order the two sides of a contact and form its key, so a contact keeps
  // its record when a collider's fixture is remade.
  binding.serial = nextSerial++;
  binding.allIndex = static_cast<int>(colliders.size());
  colliders.push_back(&binding);
  Attach(binding, NearestBody(collider.gameObject()));
}

// A static collider gains or loses its fixture, while a body's collider keeps it and is filtered
// out instead. A disabled collider on a body therefore still counts in the body's mass
// distribution and smallest extent.
void Physics2D::Impl::SetColliderEnabled(ColliderBinding& binding, bool enabled) {
  syncNeeded = true;
  ++bodyVersion;

  if (binding.enabled == enabled) return;
  // Set before CreateFixture, which refuses a disabled static collider.
  binding.enabled = enabled;
  if (!binding.owner && binding.body) {
    // Static: the fixture goes with the collider's enabled state (its contacts end at once and
    // are reported as ended at the next step).
    TransformNode& node = nodes[static_cast<std::size_t>(binding.node)];
    node.liveStatics += enabled ? 1 : -1;
    if (enabled) {
      // The node may have slept through moves: place it now, as the sync would have.
      ++stamp;
      ResolveNode(binding.node);
      binding.geom = StaticGeom(*binding.collider, nodes[static_cast<std::size_t>(binding.node)]);
      CreateFixture(binding);
    } else {
      DestroyFixture(binding);
      binding.layer = binding.collider->gameObject().layer();
    }
    return;
  }
  // Contacts end (or start) at the next step, where the filter is asked again.
  binding.layer = binding.collider->gameObject().layer();
  if (binding.fixture) binding.fixture->Refilter();
}

// The fixture goes first, while the binding its contacts point to still exists, and the binding is
// freed last. Contact records stay behind; ComponentRemoved lets FlushContacts deal with them.
void Physics2D::Impl::UnregisterCollider(Collider2D& collider) {
  syncNeeded = true;

  if (!collider.binding_) return;
  ColliderBinding& binding = *collider.binding_;
  DestroyFixture(binding);
  if (binding.owner) {
    std::erase(binding.owner->colliders, &binding);
    ApplyMass(*binding.owner);
    UpdateMinExtent(*binding.owner);
  } else {
    LeaveStatic(binding);
  }
  SwapRemove(colliders, binding.allIndex, &ColliderBinding::allIndex);
  collider.binding_.reset();
}

void Physics2D::Impl::RebuildCollider(ColliderBinding& binding) {
  syncNeeded = true;

  DestroyFixture(binding);
  if (binding.owner) {
    binding.geom = AttachedGeom(*binding.collider, *binding.owner);
    CreateFixture(binding);
    ApplyMass(*binding.owner);
    UpdateMinExtent(*binding.owner);
  } else {
    // A static collider goes through a full Attach, which reads its node again and moves it to a
    // body if one is now above it.
    Attach(binding, NearestBody(binding.collider->gameObject()));
  }
}

// Impl: bodies -------------------------------------------------------------------------------------

void Physics2D::Impl::ApplyMass(BodyBinding& body) {
  // Gives a dynamic body its configured mass while its shapes decide the centre and how the mass
  // is spread. Call it after each fixture change, since Box2D resets the mass data then.
  b2Body* b = body.body;
  if (b->GetType() != b2_dynamicBody) return;
  b->ResetMassData();
  b2MassData data;
  b->GetMassData(&data);
  float mass = body.rigidbody->mass_;
  if (data.mass > 0 && !body.colliders.empty()) {
    // Keep the shapes' distribution, at the body's own mass.
    data.I *= mass / data.mass;
  } else {
    data.center.SetZero();
    data.I = 0;
  }
  data.mass = mass;
  b->SetMassData(&data);
}

// Creates the Box2D body from the component's stored settings and the transform's current pose,
// then takes over the colliders below it. body_ is set before that last part because NearestBody
// only sees bodies that have it.
void Physics2D::Impl::RegisterBody(Rigidbody2D& rb, Physics2D& system) {
  syncNeeded = true;
  ++bodyVersion;

  if (rb.body_) return;
  Transform& t = rb.transform();
  Vec3 position = t.position();
  float rotation = t.rotation();
  b2BodyDef def;
  def.type = rb.type_ == RigidbodyType2D::Dynamic ? b2_dynamicBody : b2_kinematicBody;
  def.position = {position.x, position.y};
  def.angle = rotation * kDegToRad;
  def.linearVelocity = ToB2(rb.velocity_);
  def.angularVelocity = rb.freezeRotation_ ? 0.0f : rb.angularVelocity_ * kDegToRad;
  def.gravityScale = rb.gravityScale_;
  def.fixedRotation = rb.freezeRotation_;
  def.bullet = rb.bullet_;
  def.enabled = rb.simulated_;
  def.allowSleep = false;

  rb.body_ = std::make_unique<BodyBinding>();
  rb.physics_ = &system;
  BodyBinding& body = *rb.body_;
  body.rigidbody = &rb;
  body.body = world.CreateBody(&def);
  // Two records of the pose are kept. The synced values are what the transform last reported, and
  // SyncBodies compares them to notice moves from outside; the written values are Box2D's own, and
  // WriteBack compares them to notice moves by the simulation.
  body.syncedPosition = position.xy();
  body.syncedRotation = rotation;
  body.syncedScale = t.lossyScale();
  body.writtenPosition = def.position;
  body.writtenAngle = def.angle;
  body.index = static_cast<int>(bodies.size());
  bodies.push_back(&body);
  ApplyMass(body);

  // Colliders below this body that had no nearer body now move with it.
  for (Collider2D* c : rb.gameObject().GetComponentsInChildren<Collider2D>(true)) {
    if (!c->binding_ || c->binding_->owner == &body) continue;
    // Colliders nearer to another body keep it, and those owned by a body further up change over
    // to this one.
    if (NearestBody(c->gameObject()) == &body) Attach(*c->binding_, &body);
  }
}

void Physics2D::Impl::UnregisterBody(Rigidbody2D& rb) {
  syncNeeded = true;
  ++bodyVersion;

  if (!rb.body_) return;
  BodyBinding& body = *rb.body_;
  b2Body* b = body.body;
  // Saved to the component, so a body registered again later goes on with the same motion.
  rb.velocity_ = FromB2(b->GetLinearVelocity());
  rb.angularVelocity_ = b->GetAngularVelocity() * kRadToDeg;
  // A copy, because the body and its list are destroyed before the colliders find a new home.
  std::vector<ColliderBinding*> moved = body.colliders;
  for (ColliderBinding* c : moved) {
    // Each fixture is destroyed one by one before DestroyBody, which would otherwise free them and
    // leave the bindings with dangling pointers.
    DestroyFixture(*c);
    c->owner = nullptr;
    c->body = nullptr;
  }
  body.colliders.clear();
  world.DestroyBody(b);
  SwapRemove(bodies, body.index, &BodyBinding::index);
  // Must come before the Attach calls, or NearestBody would find this body again.
  rb.body_.reset();
  // Its colliders go to the next body up, or become static.
  for (ColliderBinding* c : moved) Attach(*c, NearestBody(c->collider->gameObject()));
}

// Impl: transform nodes ----------------------------------------------------------------------------

int Physics2D::Impl::AcquireNode(GameObject* object) {
  // Returns the node that mirrors an object's transform, creating it and the nodes of its
  // ancestors as needed. A new node holds one reference on its parent; asking again for a known
  // object only raises that object's own count. Two colliders on a child give the child two
  // references but add only one to its parent.
  syncNeeded = true;

  if (auto it = nodeOf.find(object); it != nodeOf.end()) {
    ++nodes[static_cast<std::size_t>(it->second)].refs;
    return it->second;
  }
  // Parent first, so that parents mostly come before their children in the array.
  GameObject* parentObject = object->parent();
  int parent = parentObject ? AcquireNode(parentObject) : -1;
  int index;
  if (!freeNodes.empty()) {
    index = freeNodes.back();
    freeNodes.pop_back();
  } else {
    index = static_cast<int>(nodes.size());
    nodes.emplace_back();
  }
  nodeOf[object] = index;
  // A new node is in no touched list, so the next sync has to go over the whole array to find it.
  nodesNeedScan = true;
  object->transform().SetWatcher(this, index);
  TransformNode& node = nodes[static_cast<std::size_t>(index)];
  // The emptied vector is carried across the reset to keep its allocated memory for the slot's
  // next use.
  std::vector<int> kids = std::move(node.kids);
  kids.clear();
  node = TransformNode{};
  node.kids = std::move(kids);
  node.object = object;
  node.parentObject = parentObject;
  node.parent = parent;
  node.refs = 1;
  if (parent >= 0) nodes[static_cast<std::size_t>(parent)].kids.push_back(index);
  return index;
}

// Drops one reference. A node that reaches zero is freed and in turn gives up its reference on its
// parent, so the loop climbs until it meets a node still in use. The slot is blanked and reused
// through freeNodes.
void Physics2D::Impl::ReleaseNode(int index) {
  syncNeeded = true;

  while (index >= 0) {
    TransformNode& node = nodes[static_cast<std::size_t>(index)];
    if (--node.refs > 0) return;
    int parent = node.parent;
    if (node.object) {
      if (auto it = nodeOf.find(node.object); it != nodeOf.end() && it->second == index) nodeOf.erase(it);
      node.object->transform().SetWatcher(nullptr, -1);
    }
    std::vector<int> kids = std::move(node.kids);
    kids.clear();
    node = TransformNode{};
    node.kids = std::move(kids);
    freeNodes.push_back(index);
    // Done before the loop moves up, while the parent's slot still belongs to the parent.
    if (parent >= 0) std::erase(nodes[static_cast<std::size_t>(parent)].kids, index);
    index = parent;
  }
}

// Brings a node and its ancestors up to date, at most once per stamp unless its placement was left
// stale. version rises when the world placement is recomputed, and chain when the line of parents
// changes. Nodes whose static shapes may differ go to changedNodes, which the next SyncNodes works
// off. It indexes nodes afresh after calls that can add some, as references may not survive them.
void Physics2D::Impl::ResolveNode(int index) {
  auto at = static_cast<std::size_t>(index);
  if (nodes[at].stamp == stamp && !nodes[at].placementStale) return;
  nodes[at].stamp = stamp;
  // The object is alive while it is set: ObjectRemoved clears it.
  GameObject* object = nodes[at].object;
  if (!object) return;
  GameObject* parentObject = object->parent();
  bool chainChanged = false;
  bool dirty = !nodes[at].computed || nodes[at].placementStale;
  if (parentObject != nodes[at].parentObject) {
    // The new parent is acquired before the old one is released, so ancestors they share never
    // drop to zero references and get rebuilt.
    int newParent = parentObject ? AcquireNode(parentObject) : -1;
    int oldParent = nodes[at].parent;
    nodes[at].parent = newParent;
    nodes[at].parentObject = parentObject;
    if (newParent >= 0) nodes[static_cast<std::size_t>(newParent)].kids.push_back(index);
    if (oldParent >= 0) {
      std::erase(nodes[static_cast<std::size_t>(oldParent)].kids, index);
      ReleaseNode(oldParent);
    }
    chainChanged = true;
    dirty = true;
  }
  int parent = nodes[at].parent;
  if (parent >= 0) {
    ResolveNode(parent);
    const TransformNode& p = nodes[static_cast<std::size_t>(parent)];
    if (p.version != nodes[at].seenParentVersion) dirty = true;
    // A change of parent higher up reaches each descendant this way, since the node then takes a
    // new chain number of its own.
    if (p.chain != nodes[at].seenParentChain) chainChanged = true;
  }
  TransformNode& n = nodes[at];
  const Transform& t = object->transform();
  Vec3 lp = t.localPosition();
  float lr = t.localRotation();
  Vec3 ls = t.localScale();
  n.localStamp = t.changeStamp();
  // What a static collider's shape depends on: its own local values, its parent's scale, its parent.
  bool shapeChanged = chainChanged || !n.computed;
  if (!(lp == n.localPosition && ls == n.localScale && lr == n.localRotation)) {
    dirty = true;
    shapeChanged = true;
  }
  if (parent >= 0) {
    const TransformNode& p = nodes[static_cast<std::size_t>(parent)];
    // The shape is built at the parent's scale, so a scale change matters here, while a parent
    // that only moved or turned leaves the shape alone.
    if (p.scaleX != n.parentScaleX || p.scaleY != n.parentScaleY) shapeChanged = true;
  } else if (n.parentScaleX != 1 || n.parentScaleY != 1) {
    shapeChanged = true;
  }
  if (object->layer() != n.layer) {
    n.layer = object->layer();
    shapeChanged = true;
  }
  if (chainChanged) {
    n.chain = nextVersion++;
    if (parent >= 0) n.seenParentChain = nodes[static_cast<std::size_t>(parent)].chain;
  }
  // Queued before the early return below because a layer change alone does not make the placement
  // dirty.
  if (shapeChanged && n.firstStatic) changedNodes.push_back(index);
  if (!dirty) return;
  if (lr != n.localRotation || !n.computed) {
    n.cosR = std::cos(lr * kDegToRad);
    n.sinR = std::sin(lr * kDegToRad);
    if (lr == 0) {
      n.cosR = 1;
      n.sinR = 0;
    }
  }
  n.localPosition = lp;
  n.localRotation = lr;
  n.localScale = ls;
  // Local matrix: rotation times scale, as Transform::TransformPoint applies them.
  float l00 = n.cosR * ls.x, l01 = -n.sinR * ls.y;
  float l10 = n.sinR * ls.x, l11 = n.cosR * ls.y;
  if (parent >= 0) {
    const TransformNode& p = nodes[static_cast<std::size_t>(parent)];
    // For an unturned parent at (10, 0) with scale 2 and a child at (3, 1) with scale 0.5, m00 is
    // 1 and the translation is (2 * 3 + 10, 2 * 1) = (16, 2). scaleX and scaleY are plain products
    // of the scales and take no account of rotation.
    n.m00 = p.m00 * l00 + p.m01 * l10;
    n.m01 = p.m00 * l01 + p.m01 * l11;
    n.m10 = p.m10 * l00 + p.m11 * l10;
    n.m11 = p.m10 * l01 + p.m11 * l11;
    n.tx = p.m00 * lp.x + p.m01 * lp.y + p.tx;
    n.ty = p.m10 * lp.x + p.m11 * lp.y + p.ty;
    n.rotation = p.rotation + lr;
    n.scaleX = p.scaleX * ls.x;
    n.scaleY = p.scaleY * ls.y;
    n.parentScaleX = p.scaleX;
    n.parentScaleY = p.scaleY;
    n.seenParentVersion = p.version;
  } else {
    n.m00 = l00;
    n.m01 = l01;
    n.m10 = l10;
    n.m11 = l11;
    n.tx = lp.x;
    n.ty = lp.y;
    n.rotation = lr;
    n.scaleX = ls.x;
    n.scaleY = ls.y;
    n.parentScaleX = 1;
    n.parentScaleY = 1;
    n.seenParentVersion = 0;
  }
  n.computed = true;
  n.placementStale = false;
  // Children and groups compare this number with the one they last saw, so it is renewed only when
  // the placement was recomputed.
  n.version = nextVersion++;
}

// Impl: stepping -----------------------------------------------------------------------------------

void Physics2D::Impl::SyncTransforms(bool forStep) {
  // Runs in three stages: find what moved, make the queued fixtures, then move the group bodies.
  // groupsBehind brings the last stage back even when no node changed, for groups that an earlier
  // step left where they were.
  const bool nodesSynced = SyncPlacements();
  // The sync itself may remake fixtures of moved or reshaped colliders.
  FlushFixtures();
  // Last, with every shape made: whether a step needs a group where it is depends on them.
  if (nodesSynced || groupsBehind) PlaceGroups(forStep);
}

bool Physics2D::Impl::SyncPlacements() {
  // Nothing moved and nothing was added or rebound since the last sync: the queries of a frame
  // share one sync.
  const std::uint64_t changes = Transform::ChangeCount();
  if (!syncNeeded && changes == syncedChanges) return false;
  syncedChanges = changes;
  // Only the bodies can have moved when no watched transform did (nodes are watched while they exist).
  std::vector<ColliderBinding*> rebind;
  const bool nodes = syncNeeded || !touchedNodes.empty();
  if (nodes) {
    SyncNodes(rebind, nodesNeedScan);
    // Cleared after the pass: nodes that ResolveNode adds on the way are resolved right there and
    // need no further scan.
    nodesNeedScan = false;
  }
  syncNeeded = false;
  SyncBodies(rebind);
  // Attaching waits until both passes are over because it changes the node and body lists they
  // walk. It also sets syncNeeded again, so the next sync is a full one.
  for (ColliderBinding* binding : rebind) Attach(*binding, NearestBody(binding->collider->gameObject()));
  return nodes;
}

void Physics2D::Impl::SyncNode(int index) {
  TransformNode& n = nodes[static_cast<std::size_t>(index)];
  if (!n.object || n.stamp == stamp || n.dormant()) return;
  // Fast path: the transform's stamp says its local values, parent and layer are as last read, and
  // the parent node is unchanged (already resolved: parents mostly come first).
  const Transform& t = n.object->transform();
  if (n.computed && t.changeStamp() == n.localStamp) {
    const TransformNode* p = n.parent < 0 ? nullptr : &nodes[static_cast<std::size_t>(n.parent)];
    bool parentResolved = !p || (p->stamp == stamp && p->chain == n.seenParentChain);
    // An unchanged parent version means the stored placement still holds. A stale node may stay
    // stale only while it is a leaf, since children compute their own placement from its matrix.
    if (parentResolved && (!p || p->version == n.seenParentVersion) && (!n.placementStale || n.leaf())) {
      n.stamp = stamp;
      return;
    }
    // A leaf whose parent moved at the same scale: its shapes are alike in the group's frame.
    if (parentResolved && n.leaf() && p->scaleX == n.parentScaleX && p->scaleY == n.parentScaleY) {
      n.stamp = stamp;
      // The matrix is now out of date. ResolveNode sees the flag and recomputes it, even under the
      // same stamp, once something needs this node's placement.
      n.placementStale = true;
      return;
    }
  }
  ResolveNode(index);
}

// Visits the node before its children, so each child finds its parent already resolved.
void Physics2D::Impl::SyncSubtree(int index) {
  SyncNode(index);
  // Index loop: the node array may grow while its nodes are resolved.
  for (std::size_t k = 0; k < nodes[static_cast<std::size_t>(index)].kids.size(); ++k) {
    SyncSubtree(nodes[static_cast<std::size_t>(index)].kids[k]);
  }
}

void Physics2D::Impl::SyncNodes(std::vector<ColliderBinding*>& rebind, bool all) {
  ++stamp;
  if (all) {
    // One pass over the nodes finds what moved; only moved groups and changed colliders are touched.
    const std::size_t count = nodes.size();
    // The count is taken once; nodes appended during the pass were resolved when they were
    // acquired. The prefetch looks 8 nodes ahead and affects speed only.
    for (std::size_t i = 0; i < count; ++i) {
      if (i + 8 < count && nodes[i + 8].object) __builtin_prefetch(&nodes[i + 8].object->transform());
      SyncNode(static_cast<int>(i));
    }
  } else {
    // Nothing was added, removed or rebound: only what the changed transforms carry can have moved.
    // A node already resolved (as the parent of another) still has its subtree looked at.
    for (std::size_t i = 0; i < touchedNodes.size(); ++i) SyncSubtree(touchedNodes[i]);
  }
  for (const int node : touchedNodes) nodes[static_cast<std::size_t>(node)].touched = false;
  touchedNodes.clear();
  for (std::size_t k = 0; k < changedNodes.size(); ++k) {
    const TransformNode& node = nodes[static_cast<std::size_t>(changedNodes[k])];
    for (ColliderBinding* binding = node.firstStatic; binding; binding = binding->nextInNode) {
      if (node.parentObject != binding->group->parentObject) {
        // A new parent: another group, or a body.
        rebind.push_back(binding);
        continue;
      }
      // The direct parent is the same but something above it was moved. A body may now be among
      // the ancestors, in which case the collider leaves its static group.
      if (node.chain != binding->nodeChain) {
        binding->nodeChain = node.chain;
        if (NearestBody(binding->collider->gameObject())) {
          rebind.push_back(binding);
          continue;
        }
      }
      // Without a fixture there is nothing to refilter, and CreateFixture or FlushFixtures reads
      // the layer when one is made.
      if (binding->fixture && binding->layer != node.layer) {
        binding->layer = node.layer;
        binding->fixture->Refilter();
      }
      ShapeGeom geom = StaticGeom(*binding->collider, node);
      // An exact comparison is enough because StaticGeom gives identical bits for identical input,
      // so unchanged shapes keep their fixtures and contacts.
      if (!(geom == binding->geom)) {
        DestroyFixture(*binding);
        binding->geom = geom;
        // Only queued here; SyncTransforms flushes the queue right after the placements.
        CreateFixture(*binding);
      }
    }
  }
  changedNodes.clear();
}

void Physics2D::Impl::PlaceGroups(bool forStep) {
  // Moving a group moves every shape in it in Box2D's tree, which is most of the cost of scrolling
  // the board. A step needs a group where it is only when a moving body may touch one of its shapes;
  // else it stays behind until a query or such a step.
  const std::uint32_t reach = forStep ? StepReach() : ~0u;
  groupsBehind = false;
  for (const auto& group : groups) {
    if (group->node < 0) continue;
    const TransformNode& node = nodes[static_cast<std::size_t>(group->node)];
    if (!node.object || node.version == group->syncedVersion) continue;
    // With the default matrix, one live collider on a dynamic body already reaches all 32 layers,
    // so the mask equals ~0u and nothing is left behind. The saving starts once layers ignore each
    // other.
    if (reach != ~0u && !(GroupLayers(*group) & reach)) {
      groupsBehind = true;
      continue;
    }
    group->syncedVersion = node.version;
    // A group without fixtures moves no shapes, so the static version stays as it is.
    if (group->body->GetFixtureList()) ++staticVersion;
    group->body->SetTransform({node.tx, node.ty}, node.rotation * kDegToRad);
  }
}

std::uint32_t Physics2D::Impl::StepReach() const {
  // Only a dynamic body makes contacts with static shapes, and only through its live shapes.
  std::uint32_t reach = 0;
  for (const BodyBinding* body : bodies) {
    if (!body->body->IsEnabled() || body->body->GetType() != b2_dynamicBody) continue;
    for (const ColliderBinding* c : body->colliders) {
      if (c->enabled && c->fixture) reach |= matrix[static_cast<std::size_t>(c->layer)];
    }
  }
  return reach;
}

std::uint32_t Physics2D::Impl::GroupLayers(const StaticGroup& group) const {
  std::uint32_t layers = 0;
  for (const b2Fixture* f = group.body->GetFixtureList(); f; f = f->GetNext()) {
    // A disabled static collider has no fixture, so its layer does not count here.
    layers |= LayerMask::Bit(BindingOf(const_cast<b2Fixture*>(f))->layer);
  }
  return layers;
}

void Physics2D::Impl::SyncBodies(std::vector<ColliderBinding*>& rebind) {
  for (BodyBinding* body : bodies) {
    Transform& t = body->rigidbody->transform();
    Vec3 position = t.position();
    float rotation = t.rotation();
    if (position.xy() != body->syncedPosition || rotation != body->syncedRotation) {
      // Moved from outside (a tween, a snap, a moving parent): teleport.
      body->body->SetTransform({position.x, position.y}, rotation * kDegToRad);
      body->syncedPosition = position.xy();
      body->syncedRotation = rotation;
      // Read back from Box2D so that WriteBack does not take this teleport for a simulated move
      // and write it to the transform again.
      body->writtenPosition = body->body->GetPosition();
      body->writtenAngle = body->body->GetAngle();
    }
    Vec3 scale = t.lossyScale();
    bool rescaled = !(scale == body->syncedScale);
    body->syncedScale = scale;
    for (ColliderBinding* c : body->colliders) {
      // A child can move relative to the body without any change of the body itself, so its shape
      // is measured on each pass. A collider on the body's own object only needs this when the
      // scale changed.
      bool child = &c->collider->gameObject() != &body->rigidbody->gameObject();
      if (child && NearestBody(c->collider->gameObject()) != body) {
        rebind.push_back(c);
        continue;
      }
      if (!child && !rescaled) continue;
      ShapeGeom geom = AttachedGeom(*c->collider, *body);
      if (!(geom == c->geom)) {
        DestroyFixture(*c);
        c->geom = geom;
        CreateFixture(*c);
        ApplyMass(*body);
        UpdateMinExtent(*body);
      }
    }
  }
}

void Physics2D::Impl::RefreshFilters() {
  // Static colliders' layers are watched by the transform sync; bodies' colliders are few.
  auto refresh = [](ColliderBinding& binding, bool always) {
    int layer = binding.collider->gameObject().layer();
    // Refiltering costs contact and pair updates in Box2D, so an unchanged layer is skipped unless
    // the matrix itself changed.
    if (layer == binding.layer && !always) return;
    binding.layer = layer;
    if (binding.fixture) binding.fixture->Refilter();
  };
  if (matrixDirty) {
    matrixDirty = false;
    for (ColliderBinding* binding : colliders) refresh(*binding, true);
    return;
  }
  for (BodyBinding* body : bodies) {
    for (ColliderBinding* binding : body->colliders) refresh(*binding, false);
  }
}

// Picks how many equal parts a fixed step is cut into, from the fastest enabled body and its
// smallest shape. The answer lies between 1 and kMaxSubsteps.
int Physics2D::Impl::SubstepCount(float dt) const {
  int count = 1;
  b2Vec2 gravity = world.GetGravity();
  for (const BodyBinding* body : bodies) {
    const b2Body* b = body->body;
    if (!b->IsEnabled()) continue;
    b2Vec2 v = body->hasMoveTarget ? (1.0f / dt) * (body->moveTarget - b->GetPosition()) : b->GetLinearVelocity();
    bool dynamic = b->GetType() == b2_dynamicBody;
    if (dynamic) {
      float invMass = b->GetMass() > 0 ? 1.0f / b->GetMass() : 0.0f;
      // Adds the speed that gravity and pending forces will bring during this step, so a body
      // starting from rest under a strong push is cut finely enough at once.
      v += dt * (b->GetGravityScale() * gravity + invMass * body->pendingForce);
    }
    float travel = v.Length() * dt;
    int needed = static_cast<int>(std::ceil(travel / kMaxTravelPerSubstep));
    if (dynamic && body->minExtent > 0) {
      // With a smallest extent of 0.25 a body may travel 0.125 per sub-step, so a travel of 0.5
      // asks for 4.
      needed = std::max(needed, static_cast<int>(std::ceil(travel / (kTravelPerSubstep * body->minExtent))));
    }
    // Past the cap the limits on travel no longer hold for that body; the cap bounds the cost of
    // one step.
    count = std::max(count, std::min(needed, kMaxSubsteps));
  }
  return count;
}

void Physics2D::Impl::WriteBack() {
  for (BodyBinding* body : bodies) {
    b2Body* b = body->body;
    if (!b->IsEnabled()) continue;
    b2Vec2 p = b->GetPosition();
    float angle = b->GetAngle();
    // A body that did not move leaves its transform alone, so it does not count as changed and
    // cause sync work.
    if (p == body->writtenPosition && angle == body->writtenAngle) continue;
    body->writtenPosition = p;
    body->writtenAngle = angle;
    Transform& t = body->rigidbody->transform();
    t.SetPosition(Vec3(p.x, p.y, t.position().z));
    t.SetRotation(angle * kRadToDeg);
    // Read back rather than copied from p, because a trip through the parent's transform can round
    // the value. A mismatch here would look like a move from outside at the next sync.
    body->syncedPosition = t.position().xy();
    body->syncedRotation = t.rotation();
  }
}

ContactData Physics2D::Impl::ReadContact(b2Contact& contact, const ColliderBinding& low) const {
  ContactData data;
  b2Body* a = contact.GetFixtureA()->GetBody();
  b2Body* b = contact.GetFixtureB()->GetBody();
  bool flipped = BindingOf(contact.GetFixtureA()) != &low;
  b2Vec2 va = a->GetLinearVelocity();
  b2Vec2 vb = b->GetLinearVelocity();
  // The result is the velocity of the high side relative to the low side, whichever of them Box2D
  // made fixture A. The normal below is likewise turned to point from low to high, and Dispatch
  // flips both for the receiver.
  data.relativeVelocity = flipped ? va - vb : vb - va;
  // Box2D computes no contact points for sensors, so a trigger's data holds the relative velocity
  // alone.
  if (IsSensorContact(contact)) return data;
  b2WorldManifold manifold;
  contact.GetWorldManifold(&manifold);
  data.count = contact.GetManifold()->pointCount;
  // Box2D's normal points from fixture A to fixture B.
  data.normal = flipped ? -manifold.normal : manifold.normal;
  for (int i = 0; i < data.count; ++i) {
    data.points[static_cast<std::size_t>(i)] = manifold.points[i];
    data.separations[static_cast<std::size_t>(i)] = manifold.separations[i];
  }
  return data;
}

void Physics2D::Impl::BeginContact(b2Contact* contact) {
  ColliderBinding* a = BindingOf(contact->GetFixtureA());
  ColliderBinding* b = BindingOf(contact->GetFixtureB());
  if (!a || !b) return;
  ColliderBinding* low = a->serial < b->serial ? a : b;
  ColliderBinding* high = low == a ? b : a;
  bool trigger = IsSensorContact(*contact);
  // The key includes the trigger flag, so a pair whose collider turns into a trigger gets a
  // separate record: the old contact exits and a new one enters. A pair that parts and meets again
  // before delivery finds its existing record.
  auto [it, added] = contacts.try_emplace(ContactKey{low->serial, high->serial, trigger});
  ContactRecord& record = it->second;
  if (added) {
    record.low = low->collider;
    record.high = high->collider;
    record.trigger = trigger;
  }
  record.touching = true;
  record.touchedThisStep = true;
  record.contact = contact;
  if (!record.delivered && !record.hasEnterData) {
    // Taken now, before the solver changes the velocities.
    record.enter = ReadContact(*contact, *low);
    record.hasEnterData = true;
  }
}

// Only marks the record, which Deliver needs for the exit event. The pointer is dropped because
// Box2D destroys or reuses the contact after this; the call can also come from DestroyFixture
// outside a step.
void Physics2D::Impl::EndContact(b2Contact* contact) {
  ColliderBinding* a = BindingOf(contact->GetFixtureA());
  ColliderBinding* b = BindingOf(contact->GetFixtureB());
  if (!a || !b) return;
  ColliderBinding* low = a->serial < b->serial ? a : b;
  ColliderBinding* high = low == a ? b : a;
  auto it = contacts.find(ContactKey{low->serial, high->serial, IsSensorContact(*contact)});
  if (it == contacts.end()) return;
  it->second.touching = false;
  it->second.contact = nullptr;
}

bool Physics2D::Impl::ShouldCollide(b2Fixture* a, b2Fixture* b) {
  const ColliderBinding* ca = BindingOf(a);
  const ColliderBinding* cb = BindingOf(b);
  if (!ca || !cb || !ca->enabled || !cb->enabled) return false;
  // One lookup is enough because IgnoreLayerCollision keeps the matrix symmetric.
  return (matrix[static_cast<std::size_t>(ca->layer)] & LayerMask::Bit(cb->layer)) != 0;
}

// Turns the contact records into events and sends them only when the whole list is built. Hooks
// may destroy colliders, which erases records through FlushContacts and would break a loop still
// walking the map.
void Physics2D::Impl::Deliver() {
  std::vector<ContactEvent> events;
  events.reserve(contacts.size());
  for (auto it = contacts.begin(); it != contacts.end();) {
    ContactRecord& r = it->second;
    // touchedThisStep catches a contact that began and ended between two deliveries: it gets its
    // Enter here and its Exit just below, in the same round. A delivered contact that broke and
    // formed again in between reports a Stay.
    if (!r.delivered && (r.touching || r.touchedThisStep)) {
      events.push_back({ContactPhase::Enter, r.trigger, r.low, r.high, r.enter});
      r.delivered = true;
    } else if (r.delivered && r.touching && r.contact) {
      const Collider2D* low = r.low.get();
      // If the low collider is gone the event carries empty data, and Dispatch then drops it.
      ContactData data = low && low->binding_ ? ReadContact(*r.contact, *low->binding_) : ContactData{};
      events.push_back({ContactPhase::Stay, r.trigger, r.low, r.high, data});
    }
    if (!r.touching) {
      if (r.delivered) events.push_back({ContactPhase::Exit, r.trigger, r.low, r.high, {}});
      it = contacts.erase(it);
      continue;
    }
    r.touchedThisStep = false;
    r.hasEnterData = false;
    ++it;
  }
  for (const ContactEvent& event : events) Dispatch(event, true, true);
}

void Physics2D::Impl::Dispatch(const ContactEvent& event, bool toLow, bool toHigh) {
  static constexpr const char* kTriggerHooks[] = {"OnTriggerEnter2D", "OnTriggerStay2D", "OnTriggerExit2D"};
  static constexpr const char* kCollisionHooks[] = {"OnCollisionEnter2D", "OnCollisionStay2D",
                                                     "OnCollisionExit2D"};
  // Indexes the hook names above, so both arrays must keep the order of ContactPhase.
  auto phase = static_cast<std::size_t>(event.phase);
  for (int side = 0; side < 2; ++side) {
    bool receiverIsLow = side == 0;
    if (receiverIsLow ? !toLow : !toHigh) continue;
    // Checked before each side: the first side's hooks may have changed anything.
    Collider2D* low = event.low.get();
    Collider2D* high = event.high.get();
    if (!low || !high) return;
    Collider2D& receiver = receiverIsLow ? *low : *high;
    Collider2D& other = receiverIsLow ? *high : *low;
    if (event.trigger) {
      SendToObject(receiver.gameObject(), kTriggerHooks[phase], [&](Component& c) {
        switch (event.phase) {
          case ContactPhase::Enter: c.OnTriggerEnter2D(other); break;
          case ContactPhase::Stay: c.OnTriggerStay2D(other); break;
          case ContactPhase::Exit: c.OnTriggerExit2D(other); break;
        }
      });
      continue;
    }
    Collision2D collision;
    collision.collider = &other;
    collision.rigidbody = other.attachedRigidbody();
    collision.otherCollider = &receiver;
    collision.otherRigidbody = receiver.attachedRigidbody();
    // Stored data is seen from the low side. For the high receiver the relative velocity changes
    // sign, so it stays "other relative to receiver".
    float sign = receiverIsLow ? 1.0f : -1.0f;
    collision.relativeVelocity = FromB2(event.data.relativeVelocity) * sign;
    collision.contactCount = event.data.count;
    // The stored normal points from low to high; the receiver wants it pointing at itself.
    Vec2 normal = FromB2(event.data.normal) * -sign;
    for (int i = 0; i < event.data.count; ++i) {
      auto k = static_cast<std::size_t>(i);
      collision.contacts[k] = {FromB2(event.data.points[k]), normal, event.data.separations[k]};
    }
    SendToObject(receiver.gameObject(), kCollisionHooks[phase], [&](Component& c) {
      switch (event.phase) {
        case ContactPhase::Enter: c.OnCollisionEnter2D(collision); break;
        case ContactPhase::Stay: c.OnCollisionStay2D(collision); break;
        case ContactPhase::Exit: c.OnCollisionExit2D(collision); break;
      }
    });
  }
}

void Physics2D::Impl::FlushContacts(Collider2D& collider) {
  // The collider is about to be freed: its partners hear of the end now, while it still exists.
  std::vector<ContactEvent> exits;
  std::vector<bool> toLow;
  for (auto it = contacts.begin(); it != contacts.end();) {
    ContactRecord& r = it->second;
    // Records are matched through their Ref handles, so this has to run while the collider still
    // exists. Its binding may already be gone.
    bool isLow = r.low.get() == &collider;
    if (!isLow && r.high.get() != &collider) {
      ++it;
      continue;
    }
    if (r.delivered) {
      exits.push_back({ContactPhase::Exit, r.trigger, r.low, r.high, {}});
      // Only the partner is told: when the leaving collider is the low side, the event goes to the
      // high side, and the other way round.
      toLow.push_back(!isLow);
    }
    it = contacts.erase(it);
  }
  // Sent after the loop, as hooks may change the contact map. Each Dispatch checks again that both
  // colliders are alive.
  for (std::size_t i = 0; i < exits.size(); ++i) Dispatch(exits[i], toLow[i], !toLow[i]);
}

// Physics2D ----------------------------------------------------------------------------------------

Physics2D::Physics2D() : impl_(std::make_unique<Impl>()) {}

Physics2D::~Physics2D() = default;

Vec2 Physics2D::gravity() const { return FromB2(impl_->world.GetGravity()); }

void Physics2D::SetGravity(Vec2 gravity) { impl_->world.SetGravity(ToB2(gravity)); }

void Physics2D::IgnoreLayerCollision(int layerA, int layerB, bool ignore) {
  if (!Valid(layerA) || !Valid(layerB)) {
    Log::Error("Physics2D::IgnoreLayerCollision: layers must be 0..31, got " + std::to_string(layerA) + " and " +
               std::to_string(layerB));
    return;
  }
  auto a = static_cast<std::size_t>(layerA);
  auto b = static_cast<std::size_t>(layerB);
  if (ignore) {
    // Both rows are written to keep the matrix symmetric: ignoring layers 9 and 14 clears bit 14
    // in row 9 and bit 9 in row 14.
    impl_->matrix[a] &= ~LayerMask::Bit(layerB);
    impl_->matrix[b] &= ~LayerMask::Bit(layerA);
  } else {
    impl_->matrix[a] |= LayerMask::Bit(layerB);
    impl_->matrix[b] |= LayerMask::Bit(layerA);
  }
  // Existing contacts are not touched here; RefreshFilters has each fixture filtered again at the
  // next fixed step.
  impl_->matrixDirty = true;
}

bool Physics2D::GetIgnoreLayerCollision(int layerA, int layerB) const {
  if (!Valid(layerA) || !Valid(layerB)) return false;
  return (impl_->matrix[static_cast<std::size_t>(layerA)] & LayerMask::Bit(layerB)) == 0;
}

std::uint32_t Physics2D::GetLayerCollisionMask(int layer) const {
  return Valid(layer) ? impl_->matrix[static_cast<std::size_t>(layer)] : 0;
}

void Physics2D::SyncTransforms() { impl_->SyncTransforms(false); }

std::size_t Physics2D::colliderCount() const { return impl_->colliders.size(); }

std::size_t Physics2D::bodyCount() const { return impl_->bodies.size(); }

int Physics2D::lastSubsteps() const { return impl_->lastSubsteps; }

std::uint64_t Physics2D::overlapGridBuilds() const { return impl_->gridBuilds; }

void Physics2D::FixedStep(Engine& /*engine*/, float dt) {
  // Written this way round so that NaN is turned away along with zero and negative times, which
  // the divisions by dt below could not take.
  if (!(dt > 0)) return;
  Impl& w = *impl_;
  w.SyncTransforms(true);
  w.RefreshFilters();
  for (BodyBinding* body : w.bodies) {
    if (!body->hasMoveTarget) continue;
    b2Body* b = body->body;
    // The limit is 8 * 0.9 = 7.2 times b2_maxTranslation, the furthest the capped sub-steps can
    // carry a body. A jump clears the target, so the body keeps its own velocity.
    if ((body->moveTarget - b->GetPosition()).Length() > kMaxSubsteps * kMaxTravelPerSubstep) {
      // Too far to travel in one step: a jump.
      b->SetTransform(body->moveTarget, b->GetAngle());
      body->hasMoveTarget = false;
      continue;
    }
    // The body borrows the velocity that reaches the target in exactly dt, so it meets others on
    // the way. The saved velocity is put back after the sub-steps.
    body->velocityBeforeMove = b->GetLinearVelocity();
    b->SetLinearVelocity((1.0f / dt) * (body->moveTarget - b->GetPosition()));
  }
  int substeps = w.SubstepCount(dt);
  w.lastSubsteps = substeps;
  float h = dt / static_cast<float>(substeps);
  for (int i = 0; i < substeps; ++i) w.world.Step(h, kVelocityIterations, kPositionIterations);
  // A zero step only updates the contacts, so the hooks see the shapes where they ended.
  w.world.Step(0, kVelocityIterations, kPositionIterations);
  // Automatic clearing is off, so forces act through each sub-step and end here. pendingForce,
  // which mirrors them for SubstepCount, is zeroed with them.
  w.world.ClearForces();
  for (BodyBinding* body : w.bodies) {
    body->pendingForce.SetZero();
    if (!body->hasMoveTarget) continue;
    body->hasMoveTarget = false;
    body->body->SetLinearVelocity(body->velocityBeforeMove);
  }
  // Must come before Deliver, so hooks read transforms that match the contacts they are told
  // about. Deliver stays last because hooks may add or remove bodies and colliders.
  w.WriteBack();
  w.Deliver();
}

void Physics2D::ComponentRemoved(Component& component) {
  if (auto* collider = detail::ComponentAs<Collider2D>(&component)) {
    // Unregistering first ends the contacts in Box2D, and flushing then tells the partners while
    // the collider can still be reached. By then it has no binding, so its attachedRigidbody is
    // null in those exit hooks.
    impl_->UnregisterCollider(*collider);
    impl_->FlushContacts(*collider);
  } else if (auto* rb = detail::ComponentAs<Rigidbody2D>(&component)) {
    impl_->UnregisterBody(*rb);
  }
}

void Physics2D::ObjectRemoved(GameObject& object) {
  impl_->syncNeeded = true;

  // A node may outlive its object for a moment (its children were moved away); it must not be
  // found again for a new object at the same address.
  if (auto group = impl_->groupOf.find(&object); group != impl_->groupOf.end()) {
    // Tells ReleaseGroup that the map entry is already gone. The group itself lives on until its
    // last collider leaves.
    group->second->mapped = false;
    impl_->groupOf.erase(group);
  }
  auto it = impl_->nodeOf.find(&object);
  if (it == impl_->nodeOf.end()) return;
  // A node without an object is skipped by the sync and keeps its last placement until its
  // references run out.
  impl_->nodes[static_cast<std::size_t>(it->second)].object = nullptr;
  impl_->nodeOf.erase(it);
  impl_->nodesNeedScan = true;
  object.transform().SetWatcher(nullptr, -1);
}

}  // namespace engine
