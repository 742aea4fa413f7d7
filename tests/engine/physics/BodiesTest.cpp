// Rigid bodies: forces, gravity, rotation, fast balls, and bodies coming and going.

#include <gtest/gtest.h>

#include <cmath>

#include "tests/engine/physics/PhysicsTestKit.h"

namespace physics_test {
namespace {

// Must sit on an object that also has a Rigidbody2D, since the result of GetComponent is used
// unchecked.
class StopOnTrigger : public Component {
 public:
  void OnTriggerEnter2D(Collider2D&) override { GetComponent<Rigidbody2D>()->SetVelocity({0, 0}); }
};

// No Rigidbody2D is added, and that is what makes the collider static.
GameObject* MakeStatic(Engine& engine, const std::string& name, Vec2 at, bool trigger, float radius) {
  GameObject* o = engine.CreateObject(name);
  o->transform().SetPosition(Vec3(at));
  o->SetLayer(kLayerBall);
  auto* c = o->AddComponent<CircleCollider2D>();
  c->SetRadius(radius);
  c->SetTrigger(trigger);
  return o;
}

// Static like MakeStatic's circles, but on the border layer. The object's name matters: the
// fast-ball test looks for "wall" in the contact log.
GameObject* MakeWall(Engine& engine, Vec2 at, Vec2 size, bool trigger) {
  GameObject* o = engine.CreateObject("wall");
  o->transform().SetPosition(Vec3(at));
  o->SetLayer(kLayerBorder);
  auto* box = o->AddComponent<BoxCollider2D>();
  box->SetSize(size);
  box->SetTrigger(trigger);
  return o;
}

TEST(Bodies, ForceForOneStepChangesVelocityByForceTimesStepOverMass) {
  struct Case {
    float mass;
    Vec2 force;
    Vec2 startVelocity;
  };
  const Case cases[] = {
      {1, {10, 0}, {0, 0}},
      {2, {10, 4}, {0, 0}},
      {0.5f, {-3, 6}, {0, 0}},
      // Fast enough to be cut into sub-steps: the force still acts for exactly one fixed step.
      {1, {10, 0}, {0, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "mass " << c.mass << " force " << c.force.x << "," << c.force.y);
    World world;
    auto* rb = MakeBall(world.engine, "ball", {0, 0}, 0.3f)->GetComponent<Rigidbody2D>();
    rb->SetMass(c.mass);
    rb->SetVelocity(c.startVelocity);
    rb->AddForce(c.force);
    world.Step();
    // With a step of 0.02, mass 2 and force (10, 4) the velocity gains (0.1, 0.04).
    Vec2 expected = c.startVelocity + c.force * (kStep / c.mass);
    EXPECT_NEAR(rb->velocity().x, expected.x, 1e-5);
    EXPECT_NEAR(rb->velocity().y, expected.y, 1e-5);
    if (c.startVelocity.y > 0) {
      EXPECT_GT(world.physics.lastSubsteps(), 1);
    }
    // No force is added before this second step, so an unchanged velocity shows that the first one
    // was used up and does not keep pushing.
    world.Step();
    EXPECT_NEAR(rb->velocity().x, expected.x, 1e-5);
    EXPECT_NEAR(rb->velocity().y, expected.y, 1e-5);
  }
}

TEST(Bodies, ImpulseChangesVelocityAtOnce) {
  World world;
  auto* rb = MakeBall(world.engine, "ball", {0, 0}, 0.3f)->GetComponent<Rigidbody2D>();
  rb->SetMass(4);
  rb->AddForce({8, -2}, ForceMode2D::Impulse);
  // 8 / 4 = 2 and -2 / 4 = -0.5, readable without a step: an impulse is divided by the mass but
  // not multiplied by the step time.
  EXPECT_EQ(rb->velocity(), Vec2(2, -0.5f));
  // Kinematic bodies ignore forces.
  rb->SetKinematic(true);
  rb->AddForce({100, 0}, ForceMode2D::Impulse);
  // Turning kinematic keeps the velocity the body had; only the new impulse is ignored.
  EXPECT_EQ(rb->velocity(), Vec2(2, -0.5f));
}

TEST(Bodies, GravityScaleMultipliesGravityAndZeroMeansNone) {
  for (float scale : {0.0f, 0.5f, 1.0f, 2.0f}) {
    SCOPED_TRACE(scale);
    World world;
    GameObject* ball = MakeBall(world.engine, "ball", {0, 10}, 0.3f);
    auto* rb = ball->GetComponent<Rigidbody2D>();
    rb->SetGravityScale(scale);
    world.Step(10);
    // Ten steps are 0.2 s, so a scale of 0.5 gives -9.81 * 0.5 * 0.2 = -0.981.
    EXPECT_NEAR(rb->velocity().y, -9.81f * scale * 10 * kStep, 1e-4);
    // Without gravity nothing moves the ball, so the height can be compared exactly.
    if (scale == 0) {
      EXPECT_EQ(ball->transform().position().y, 10);
    }
  }
  World world;
  EXPECT_EQ(world.physics.gravity(), Vec2(0, -9.81f));
  // The scale multiplies the world's gravity, so a scale of 1 has no effect once that is zero.
  world.physics.SetGravity({0, 0});
  auto* rb = MakeBall(world.engine, "ball", {0, 0}, 0.3f)->GetComponent<Rigidbody2D>();
  rb->SetGravityScale(1);
  world.Step(5);
  EXPECT_EQ(rb->velocity(), Vec2(0, 0));
}

TEST(Bodies, FrozenRotationKeepsTheBodyUpright) {
  for (bool frozen : {false, true}) {
    SCOPED_TRACE(frozen);
    World world;
    // The peg lies 0.4 to the side of the box's centre line, so a hit on it would turn the box as
    // well as the spin set below.
    MakeStatic(world.engine, "peg", {0.4f, 0}, false, 0.1f);
    GameObject* box = world.engine.CreateObject("box");
    box->transform().SetPosition({0, 1, 0});
    box->AddComponent<BoxCollider2D>();
    auto* rb = box->AddComponent<Rigidbody2D>();
    rb->SetFreezeRotation(frozen);
    // The spin is set after freezing, so the frozen case also shows that a later angular velocity
    // does not get through. The unfrozen run proves that the same setup really turns a box.
    rb->SetAngularVelocity(90);
    world.Step(40);
    if (frozen) {
      EXPECT_EQ(box->transform().rotation(), 0);
      EXPECT_EQ(rb->angularVelocity(), 0);
    } else {
      EXPECT_GT(std::fabs(box->transform().rotation()), 5);
    }
  }
}

TEST(Bodies, FastBallsDoNotPassThroughWhatTheyShouldHit) {
  // At speed 20 a ball travels 0.4 per step and would be at y = 12 after the 30 steps, far past
  // the targets at y = 5. The thin wall shows why whole steps are not enough: a ball of radius
  // 0.05 touches it only between 4.925 and 5.075, while the steps end at 4.8 and 5.2.
  struct Case {
    const char* name;
    float ballRadius;
    float startX;
    bool trigger;
    bool stopOnTrigger;
    bool wall;
    std::vector<Vec2> targets;  // static balls of radius 0.3 (or one thin wall at the first point)
    const char* expectedContact;
    float limit;  // the ball's centre never gets above this
  };
  // In the gap cases the ball first touches the right target at about y = 4.48, inside the step
  // from 4.4 to 4.8, so even one that stops after that step stays below 5. The limit of 100 for
  // the solid grazing ball is out of reach on purpose: there only the contact counts, as the ball
  // may glance off and fly on.
  const Case cases[] = {
      // Two board balls 0.67 apart leave a gap narrower than a ball; aimed at the edge of the gap.
      {"solid balls, one-ball gap", 0.3f, 0.03f, false, false, false, {{-0.335f, 5}, {0.335f, 5}}, "CollisionEnter", 5},
      {"trigger balls, one-ball gap", 0.3f, 0.03f, true, true, false, {{-0.335f, 5}, {0.335f, 5}}, "TriggerEnter", 5},
      // Touches for 0.22 of its path only: whole steps of 0.4 land before and after it.
      // Hooks come after the whole fixed step: a stopped ball ends that step's travel (0.4) first.
      {"trigger ball, grazed", 0.3f, 0.0f, true, true, false, {{0.59f, 5}}, "TriggerEnter", 5.11f + 0.4f},
      {"solid ball, grazed", 0.3f, 0.0f, false, false, false, {{0.59f, 5}}, "CollisionEnter", 100},
      {"thin solid wall", 0.05f, 0.0f, false, false, true, {{0, 5}}, "CollisionEnter", 5},
      {"thin trigger wall", 0.05f, 0.0f, true, true, true, {{0, 5}}, "TriggerEnter", 5.075f + 0.4f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World world;
    for (Vec2 t : c.targets) {
      if (c.wall) {
        MakeWall(world.engine, t, {4, 0.05f}, c.trigger);
      } else {
        MakeStatic(world.engine, "target", t, c.trigger, 0.3f);
      }
    }
    GameObject* ball = MakeBall(world.engine, "shot", {c.startX, 0}, c.ballRadius);
    auto* rb = ball->GetComponent<Rigidbody2D>();
    rb->SetBullet(true);
    auto* log = ball->AddComponent<ContactLog>();
    // Triggers do not hold a ball back, so without this component it would fly on and break the
    // height limit.
    if (c.stopOnTrigger) ball->AddComponent<StopOnTrigger>();
    rb->SetVelocity({0, 20});
    float highest = 0;
    for (int i = 0; i < 30; ++i) {
      world.Step();
      // Heights are sampled after whole steps; a position inside a step is not seen.
      highest = std::max(highest, ball->transform().position().y);
    }
    // Log entries consist of the event and the other object's name, so these words must match the
    // names that the targets were created with.
    std::string hit = std::string(c.expectedContact) + (c.wall ? " wall" : " target");
    // At least one, because in the gap cases the ball may touch both targets.
    EXPECT_GE(log->Count(hit), 1) << ::testing::PrintToString(log->events);
    EXPECT_LT(highest, c.limit);
  }
}

TEST(Bodies, RemovingTheBodyMakesItsCollidersStaticAgain) {
  World world;
  GameObject* ball = MakeBall(world.engine, "ball", {1, 2}, 0.3f, kLayerBall);
  // The child has a collider but no body of its own, so it belongs to the body of its parent.
  GameObject* child = world.engine.CreateObject("child", ball);
  child->transform().SetLocalPosition({0.5f, 0, 0});
  auto* childBox = child->AddComponent<BoxCollider2D>();
  auto* rb = ball->GetComponent<Rigidbody2D>();
  auto* circle = ball->GetComponent<Collider2D>();
  EXPECT_EQ(circle->attachedRigidbody(), rb);
  EXPECT_EQ(childBox->attachedRigidbody(), rb);
  rb->SetGravityScale(1);
  world.Step(10);
  Vec3 fallen = ball->transform().position();
  // Ten steps of free fall cover about 0.2, from y = 2 to about 1.8.
  EXPECT_LT(fallen.y, 1.9f);
  // The child's collider came along.
  EXPECT_EQ(world.physics.OverlapPoint(fallen.xy() + Vec2{0.5f, 0}), childBox);

  // The body still moves in the frame it is destroyed in; it goes at the end of that frame.
  world.engine.Destroy(rb);
  world.Step();
  // Read again, because the body fell for one more step before it went; the checks below need the
  // final resting place.
  fallen = ball->transform().position();
  EXPECT_EQ(circle->attachedRigidbody(), nullptr);
  EXPECT_EQ(childBox->attachedRigidbody(), nullptr);
  EXPECT_EQ(world.physics.bodyCount(), 0u);
  world.Step(5);
  EXPECT_EQ(ball->transform().position(), fallen);
  // The mask asks for the ball's layer because the child's box, 1 wide and centred 0.5 to the
  // right, begins exactly at the ball's centre.
  EXPECT_EQ(world.physics.OverlapPoint(fallen.xy(), LayerMask::Bit(kLayerBall)), circle);
  ball->transform().SetPosition({-4, -4, 0});
  // Without a body the colliders must still follow their transforms: the circle to (-4, -4) and
  // the child, 0.5 further right, to (-3.5, -4).
  EXPECT_EQ(world.physics.OverlapPoint({-4, -4}, LayerMask::Bit(kLayerBall)), circle);
  EXPECT_EQ(world.physics.OverlapPoint({-3.5f, -4}), childBox);

  // Adding a body again takes the colliders back.
  auto* again = ball->AddComponent<Rigidbody2D>();
  EXPECT_EQ(circle->attachedRigidbody(), again);
  EXPECT_EQ(childBox->attachedRigidbody(), again);
  world.Step(3);
  // The new body has to fall from where the object was put, not from where the old body ended.
  EXPECT_LT(ball->transform().position().y, -4.0f);
}

TEST(Bodies, ReparentingMovesCollidersOntoAndOffBodies) {
  World world;
  GameObject* holder = MakeBall(world.engine, "holder", {0, 0}, 0.2f);
  auto* rb = holder->GetComponent<Rigidbody2D>();
  GameObject* box = world.engine.CreateObject("box");
  box->transform().SetPosition({3, 0, 0});
  auto* collider = box->AddComponent<BoxCollider2D>();
  EXPECT_EQ(collider->attachedRigidbody(), nullptr);
  // Under the body's object the collider moves with the body, from the next sync on.
  box->SetParent(holder);
  // No step has run since the new parent was set: the query itself brings the colliders up to
  // date, which is why the body can be checked right after it.
  EXPECT_EQ(world.physics.OverlapPoint({3, 0}), collider);
  EXPECT_EQ(collider->attachedRigidbody(), rb);
  rb->SetVelocity({0, 5});
  world.Step(10);
  // Ten steps at speed 5 carry the holder up by 1, and the box goes with it from (3, 0) to (3, 1).
  EXPECT_EQ(world.physics.OverlapPoint({3, 1}), collider);
  // Taken off again it is static where it is.
  box->SetParent(nullptr);
  world.Step();
  EXPECT_EQ(collider->attachedRigidbody(), nullptr);
  // Taken after the step that detaches the collider. The holder keeps moving during the next five
  // steps, so finding the box here shows that it no longer follows.
  Vec2 left = box->transform().position().xy();
  world.Step(5);
  EXPECT_EQ(world.physics.OverlapPoint(left), collider);

  // A static collider whose old parent is destroyed right after it moved away.
  GameObject* oldParent = world.engine.CreateObject("old");
  GameObject* newParent = world.engine.CreateObject("new");
  GameObject* cell = world.engine.CreateObject("cell", oldParent);
  cell->transform().SetPosition({-5, 0, 0});
  auto* cellBox = cell->AddComponent<BoxCollider2D>();
  world.Step();
  // The move and the destruction fall into the same frame, so the collider must be handed over
  // before whatever belonged to the old parent goes.
  cell->SetParent(newParent);
  world.engine.Destroy(oldParent);
  world.Step();
  newParent->transform().Translate({0, 2, 0});
  // At its old place the box reaches only up to y = 0.5, so a hit at y = 2 proves that it follows
  // the new parent.
  EXPECT_EQ(world.physics.OverlapPoint({-5, 2}), cellBox);
}

TEST(Bodies, KinematicBodiesMoveByVelocityAndMovePosition) {
  World world;
  GameObject* o = MakeBall(world.engine, "k", {0, 0}, 0.3f);
  auto* rb = o->GetComponent<Rigidbody2D>();
  rb->SetKinematic(true);
  rb->SetGravityScale(1);
  rb->SetVelocity({1, 0});
  world.Step(10);
  // Ten steps at speed 1 make 0.2. Gravity stays without effect although the scale is 1, as the
  // unchanged y shows.
  EXPECT_NEAR(o->transform().position().x, 0.2f, 1e-5);
  EXPECT_NEAR(o->transform().position().y, 0, 1e-6);
  rb->MovePosition({3, 4});
  world.Step();
  // One step covers the whole way to the target. The body's own velocity adds nothing to it: its
  // 0.02 would exceed the tolerance.
  EXPECT_NEAR(rb->position().x, 3, 1e-4);
  EXPECT_NEAR(rb->position().y, 4, 1e-4);
  EXPECT_NEAR(o->transform().position().y, 4, 1e-4);
  // The fast move must not remain as velocity, or the body would shoot on in the next step.
  EXPECT_EQ(rb->velocity(), Vec2(1, 0));
}

TEST(Bodies, MovingTheTransformTeleportsTheBody) {
  World world;
  GameObject* camera = world.engine.CreateObject("Camera");
  // The camera's depth of -10 is there for the z check further down.
  camera->transform().SetPosition({0, 0, -10});
  GameObject* ball = MakeBall(world.engine, "ball", {0, -3}, 0.3f);
  ball->SetParent(camera);
  auto* rb = ball->GetComponent<Rigidbody2D>();
  rb->SetVelocity({0, 1});
  // A tween moves the ball; the body follows at the next query or step.
  ball->transform().SetPosition({2, -3, 0});
  EXPECT_EQ(world.physics.OverlapPoint({2, -3}), ball->GetComponent<Collider2D>());
  world.Step();
  EXPECT_NEAR(rb->position().x, 2, 1e-5);
  // The teleport keeps the velocity, so the step adds 0.02 to the new place: -3 becomes -2.98.
  EXPECT_NEAR(rb->position().y, -3 + kStep, 1e-5);
  // Moving the parent carries the body too.
  camera->transform().Translate({0, 5, 0});
  world.Step();
  // -2.98 plus the parent's 5 plus another step of 0.02 gives 2.04. A body that ignored its parent
  // would be at -2.96.
  EXPECT_NEAR(rb->position().y, 2 + 2 * kStep, 1e-4);
  EXPECT_EQ(rb->velocity(), Vec2(0, 1));
  // Bodies know only x and y, so writing their position back must leave the depth of the object
  // alone, even under a parent at -10.
  EXPECT_EQ(ball->transform().position().z, 0);
  // In this direction no step is needed: the transform shows the new place at once.
  rb->SetPosition({7, 7});
  EXPECT_NEAR(ball->transform().position().x, 7, 1e-5);
  EXPECT_EQ(rb->position(), Vec2(7, 7));
}

TEST(Bodies, BodiesThatAreNotSimulatedTakePartInNothing) {
  World world;
  GameObject* ball = MakeBall(world.engine, "ball", {0, 0}, 0.3f);
  auto* rb = ball->GetComponent<Rigidbody2D>();
  rb->SetGravityScale(1);
  rb->SetSimulated(false);
  world.Step(5);
  EXPECT_EQ(ball->transform().position().y, 0);
  // Leaving the simulation takes the colliders out of queries too, not only the body out of
  // motion.
  EXPECT_EQ(world.physics.OverlapPoint({0, 0}), nullptr);
  rb->SetSimulated(true);
  // Queries find the ball again at once, before any step has run.
  EXPECT_NE(world.physics.OverlapPoint({0, 0}), nullptr);
  world.Step();
  EXPECT_LT(ball->transform().position().y, 0);
}

TEST(Bodies, BadMassIsRefused) {
  World world;
  auto* rb = MakeBall(world.engine, "ball", {0, 0}, 0.3f)->GetComponent<Rigidbody2D>();
  // Has to exist before the bad calls, to catch the errors they log.
  LogCapture capture;
  rb->SetMass(0);
  rb->SetMass(std::nanf(""));
  EXPECT_EQ(capture.Count(LogLevel::Error), 2u);
  // A refused value leaves the old mass in place, here the initial 1. NaN has to be caught as well
  // as zero, since it would spread into every velocity computed from it.
  EXPECT_EQ(rb->mass(), 1);
}

TEST(Bodies, ObjectScaleMultipliesShapeSizes) {
  World world;
  GameObject* o = world.engine.CreateObject("scaled");
  o->transform().SetLocalScale(Vec3{2, 3, 1});
  auto* circle = o->AddComponent<CircleCollider2D>();
  circle->SetRadius(0.5f);
  // The larger axis decides a circle's radius: 1.5.
  EXPECT_TRUE(circle->OverlapPoint({1.45f, 0}));
  EXPECT_FALSE(circle->OverlapPoint({1.55f, 0}));
  // The bounds use the same radius: 2 * 1.5 = 3 wide, although the x scale is only 2.
  Rect b = circle->bounds();
  EXPECT_NEAR(b.w, 3, 1e-5);
  circle->SetEnabled(false);
  auto* box = o->AddComponent<BoxCollider2D>();
  // The offset is scaled like the size: 0.1 * 2 moves the centre to x = 0.2, so a box of size 1
  // ends at 0.2 + 1 = 1.2 to the right and at 1.5 on top. The points lie 0.05 to either side of
  // these edges.
  box->SetOffset({0.1f, 0});
  EXPECT_TRUE(box->OverlapPoint({1.15f, 1.45f}));
  EXPECT_FALSE(box->OverlapPoint({1.25f, 0}));
  EXPECT_FALSE(box->OverlapPoint({0, 1.55f}));
  // Edge radius rounds the box: the corner point lies outside, a ray past the corner meets the rounding.
  GameObject* rounded = world.engine.CreateObject("rounded");
  rounded->transform().SetPosition({10, 0, 0});
  auto* roundedBox = rounded->AddComponent<BoxCollider2D>();
  roundedBox->SetSize({2, 3});
  // The edge radius is added outside the size: the right side moves from x = 11 to 11.1. The point
  // (11.09, 1.59) is within 0.1 of the box on each axis but about 0.127 from the corner (11, 1.5),
  // so it lies outside the rounding.
  roundedBox->SetEdgeRadius(0.1f);
  EXPECT_TRUE(roundedBox->OverlapPoint({11.05f, 0}));
  EXPECT_FALSE(roundedBox->OverlapPoint({11.09f, 1.59f}));
  auto hit = world.physics.Raycast({15, 0}, {-1, 0});
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->collider, roundedBox);
  EXPECT_NEAR(hit->distance, 15 - 11.1f, 1e-4);
  auto corner = world.physics.Raycast({11.05f, 5}, {0, -1});
  ASSERT_TRUE(corner.has_value());
  // The ray passes 0.05 to the right of the corner, so it meets the arc of radius 0.1 at a height
  // of sqrt(0.1² - 0.05²), about 0.087 above 1.5. The normal there has x = 0.05 / 0.1 = 0.5; a
  // flat top would give 0.
  EXPECT_NEAR(corner->point.y, 1.5f + std::sqrt(0.01f - 0.0025f), 1e-4);
  EXPECT_GT(corner->normal.x, 0.4f);
}

}  // namespace
}  // namespace physics_test
