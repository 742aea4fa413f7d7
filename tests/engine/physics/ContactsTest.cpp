// Contact hooks: triggers and collisions, who gets them and when, and hooks that change the world.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "tests/engine/physics/PhysicsTestKit.h"

namespace physics_test {
namespace {

// Builds small worlds of overlapping or moving shapes and checks which contact hooks run, in which
// frame and on which object. Mostly a static box from MakeCell meets a dynamic circle from
// MakeBall; a ContactLog writes down each hook as text led by the frame number, and About or Count
// picks out the lines for one partner. Hooks run inside World::Step, so a test changes something,
// steps, then reads the logs. Reaction makes its changes from inside a hook instead. One fixed
// step runs per frame, so frame numbers in the expected texts are also step numbers.
GameObject* MakeCell(Engine& engine, const std::string& name, Vec2 at, Vec2 size, bool trigger = true,
                     int layer = kLayerMesh) {
  GameObject* cell = engine.CreateObject(name);
  cell->transform().SetPosition(Vec3(at));
  cell->SetLayer(layer);
  auto* box = cell->AddComponent<BoxCollider2D>();
  box->SetSize(size);
  box->SetTrigger(trigger);
  return cell;
}

// Matches the end of the event, where ContactLog puts the other object's name, and keeps the order
// of the log. The size test comes first because the subtraction would wrap around for an event
// shorter than the name. A name that ends another, as "cell" ends "bigcell", would match both.
std::vector<std::string> About(const ContactLog& log, const std::string& name) {
  std::vector<std::string> out;
  for (const std::string& e : log.events) {
    if (e.size() > name.size() && e.compare(e.size() - name.size(), name.size(), name) == 0) out.push_back(e);
  }
  return out;
}

// Runs a callback from a contact hook.
class Reaction : public Component {
 public:
  // Both callbacks are optional: calling an empty std::function throws, so each hook tests its own
  // first. The component passes itself in, which lets a callback reach the engine and its own
  // object without capturing them.
  std::function<void(Reaction&, Collider2D&)> onTriggerEnter;
  std::function<void(Reaction&, const Collision2D&)> onCollisionEnter;
  void OnTriggerEnter2D(Collider2D& other) override {
    if (onTriggerEnter) onTriggerEnter(*this, other);
  }
  void OnCollisionEnter2D(const Collision2D& c) override {
    if (onCollisionEnter) onCollisionEnter(*this, c);
  }
};

TEST(Contacts, TriggerEntersOnceStaysEachStepAndExitsOnceOnBothObjects) {
  World world;
  const float cellX[] = {0.0f, 1.5f, 3.0f};
  std::vector<GameObject*> cells;
  for (int i = 0; i < 3; ++i) {
    cells.push_back(MakeCell(world.engine, "cell" + std::to_string(i), {cellX[i], 0}, {0.5f, 0.5f}));
    cells.back()->AddComponent<ContactLog>();
  }
  // The odd start keeps the steps clear of the 0.45 limit, where rounding could decide. Against
  // cell0 the ball is 0.513 away at step 5 and 0.413 at step 6, then 0.387 at step 14 and 0.487 at
  // step 15: enter at 6, exit at 15.
  const float startX = -1.013f;
  GameObject* ball = MakeBall(world.engine, "ball", {startX, 0}, 0.2f);
  auto* first = ball->AddComponent<ContactLog>();
  auto* second = ball->AddComponent<ContactLog>();
  ball->GetComponent<Rigidbody2D>()->SetVelocity({5, 0});

  const int frames = 60;
  world.Step(frames);

  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    std::string name = "cell" + std::to_string(i);
    // The shapes overlap while the centres are at most 0.25 + 0.2 apart; the ball moves 0.1 a step.
    std::vector<std::string> forBall;
    std::vector<std::string> forCell;
    bool was = false;
    for (int f = 1; f <= frames; ++f) {
      bool now = std::fabs(startX + 0.1f * f - cellX[i]) <= 0.45f;
      // Derives the hook from the overlap in this step and in the last: both make a stay, only
      // this one an enter, only the last an exit, and neither gives no hook.
      const char* hook = now ? (was ? "TriggerStay" : "TriggerEnter") : (was ? "TriggerExit" : nullptr);
      if (hook) {
        forBall.push_back(std::to_string(f) + " " + hook + " " + name);
        forCell.push_back(std::to_string(f) + " " + hook + " ball");
      }
      was = now;
    }
    ASSERT_EQ(forBall.size(), 10u);  // enter, 8 stays, exit
    EXPECT_EQ(About(*first, name), forBall);
    EXPECT_EQ(About(*second, name), forBall);
    EXPECT_EQ(cells[static_cast<std::size_t>(i)]->GetComponent<ContactLog>()->events, forCell);
  }
}

// Moving a parent carries its shapes. A step may leave them behind while nothing moving can touch
// them, but a query, or a body that can, finds them where they are.
TEST(Contacts, ShapesCarriedByTheirParentAreMetWhereTheyAreNow) {
  World world;
  // The ghost's layer must ignore the cell's, or carrying the cell onto the ghost would fill the
  // log that has to stay empty.
  world.physics.IgnoreLayerCollision(kLayerFalling, kLayerMesh);
  GameObject* board = world.engine.CreateObject("board");
  GameObject* cell = MakeCell(world.engine, "cell", {0, 0}, {0.5f, 0.5f});
  cell->SetParent(board, true);
  auto* log = cell->AddComponent<ContactLog>();
  // A body that ignores cells, resting where the cell is carried to.
  MakeBall(world.engine, "ghost", {3, 0}, 0.2f, kLayerFalling);
  world.Step(2);
  board->transform().Translate({3, 0, 0});
  world.Step(2);
  EXPECT_TRUE(log->events.empty());
  Collider2D* found = world.physics.OverlapPoint({3, 0}, LayerMask::Bit(kLayerMesh));
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(&found->gameObject(), cell);

  // Carried on in a step with only the ghost about; then a body that touches cells comes.
  board->transform().Translate({3, 0, 0});
  world.Step();
  MakeBall(world.engine, "ball", {6, 0}, 0.2f, kLayerNewBall);
  world.Step();
  ASSERT_EQ(log->events.size(), 1u);
  EXPECT_NE(log->events.front().find("TriggerEnter ball"), std::string::npos) << log->events.front();
}

TEST(Contacts, SolidContactReportsPointsNormalsAndImpactVelocity) {
  World world;
  GameObject* floor = MakeCell(world.engine, "floor", {0, 0}, {4, 0.2f}, false, kLayerBorder);
  auto* floorLog = floor->AddComponent<ContactLog>();
  GameObject* ball = MakeBall(world.engine, "ball", {0, 1}, 0.25f, kLayerFalling);
  auto* rb = ball->GetComponent<Rigidbody2D>();
  rb->SetGravityScale(1);
  auto* ballLog = ball->AddComponent<ContactLog>();

  world.Step(60);
  // The floor's top is at 0.2 / 2 = 0.1 and the radius is 0.25, so the centre rests at 0.35.
  EXPECT_NEAR(ball->transform().position().y, 0.35f, 0.02f);
  EXPECT_EQ(ballLog->Count("CollisionEnter floor"), 1);
  EXPECT_EQ(floorLog->Count("CollisionEnter ball"), 1);
  EXPECT_GT(ballLog->Count("CollisionStay floor"), 10);
  EXPECT_EQ(ballLog->Count("CollisionExit floor"), 0);

  // The first recorded collision is the enter. These references point into the logs' vectors,
  // which may reallocate when another hook is recorded, so they must be read before the next step;
  // the floor's log also dies with the floor.
  const Collision2D& onBall = ballLog->collisions.front();
  const Collision2D& onFloor = floorLog->collisions.front();
  // rigidbody is the other side's body, null for a floor that has none; otherRigidbody is the
  // receiver's own.
  EXPECT_EQ(onBall.rigidbody, nullptr);
  EXPECT_EQ(onBall.otherRigidbody, rb);
  EXPECT_EQ(onFloor.rigidbody, rb);
  ASSERT_GE(onBall.contactCount, 1);
  EXPECT_NEAR(onBall.contacts[0].normal.y, 1, 1e-4);  // from the floor towards the ball
  EXPECT_NEAR(onFloor.contacts[0].normal.y, -1, 1e-4);
  EXPECT_NEAR(onBall.contacts[0].point.y, 0.1f, 0.05f);
  // Before the impact the ball fell at about g * t; seen from the ball the floor comes up.
  EXPECT_GT(onBall.relativeVelocity.y, 2.5f);
  EXPECT_EQ(onFloor.relativeVelocity, -onBall.relativeVelocity);

  // The floor goes: the ball hears of it at the end of that frame and falls again.
  world.engine.Destroy(floor);
  world.Step();
  EXPECT_EQ(ballLog->Count("CollisionExit floor"), 1);
  float restY = ball->transform().position().y;
  world.Step(5);
  EXPECT_LT(ball->transform().position().y, restY - 0.01f);
  EXPECT_EQ(ballLog->Count("CollisionExit floor"), 1);
}

TEST(Contacts, OnlyPairsWithADynamicBodyTouch) {
  enum class Kind { Static, Kinematic, Dynamic };
  struct Case {
    const char* name;
    Kind a, b;
    bool aTrigger;
    bool touches;
  };
  const Case cases[] = {
      {"static trigger, static solid", Kind::Static, Kind::Static, true, false},
      {"static solid, static solid", Kind::Static, Kind::Static, false, false},
      {"kinematic, static trigger", Kind::Kinematic, Kind::Static, true, false},
      {"kinematic, kinematic", Kind::Kinematic, Kind::Kinematic, true, false},
      {"kinematic trigger, dynamic", Kind::Kinematic, Kind::Dynamic, true, true},
      {"dynamic, static trigger", Kind::Dynamic, Kind::Static, true, true},
      {"dynamic, static solid", Kind::Dynamic, Kind::Static, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World world;
    // Gravity would pull the dynamic boxes away. Unit boxes at x = 0 and 0.5 overlap by 0.5 from
    // the start, so a missing hook can only come from the kinds in the pair.
    world.physics.SetGravity({0, 0});
    auto make = [&](const char* name, Kind kind, bool trigger, Vec2 at) {
      GameObject* o = MakeCell(world.engine, name, at, {1, 1}, trigger, kLayerDefault);
      if (kind != Kind::Static) {
        o->AddComponent<Rigidbody2D>()->SetKinematic(kind == Kind::Kinematic);
      }
      return o->AddComponent<ContactLog>();
    };
    ContactLog* a = make("a", c.a, c.aTrigger, {0, 0});
    ContactLog* b = make("b", c.b, false, {0.5f, 0});
    world.Step(3);
    EXPECT_EQ(!a->events.empty(), c.touches);
    EXPECT_EQ(!b->events.empty(), c.touches);
  }
}

TEST(Contacts, DisablingDeactivatingOrDestroyingSendsExit) {
  struct Case {
    const char* name;
    std::function<void(World&, GameObject*)> end;
    int framesToExit;  // 1: at the next step; 0: at the end of this frame
  };
  const Case cases[] = {
      {"collider disabled", [](World&, GameObject* cell) { cell->GetComponent<Collider2D>()->SetEnabled(false); }, 1},
      {"object deactivated", [](World&, GameObject* cell) { cell->SetActive(false); }, 1},
      {"collider destroyed", [](World& w, GameObject* cell) { w.engine.Destroy(cell->GetComponent<Collider2D>()); }, 0},
      {"object destroyed", [](World& w, GameObject* cell) { w.engine.Destroy(cell); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World world;
    GameObject* cell = MakeCell(world.engine, "cell", {0, 0}, {1, 1});
    auto* cellLog = cell->AddComponent<ContactLog>();
    auto* ballLog = MakeBall(world.engine, "ball", {0, 0}, 0.3f)->AddComponent<ContactLog>();
    world.Step(2);
    ASSERT_EQ(ballLog->Count("TriggerEnter cell"), 1);
    c.end(world, cell);
    // Both branches step once. The second also shows that the call itself sends nothing, and it
    // reads the cell's log, which no longer exists once the whole object is destroyed.
    if (c.framesToExit == 0) {
      world.Step();
      EXPECT_EQ(ballLog->Count("TriggerExit cell"), 1);
    } else {
      EXPECT_EQ(ballLog->Count("TriggerExit cell"), 0);
      world.Step();
      EXPECT_EQ(ballLog->Count("TriggerExit cell"), 1);
      EXPECT_EQ(cellLog->Count("TriggerExit ball"), 1);
    }
    // After its exit the pair must be forgotten: a second exit or a late stay would lengthen the
    // log.
    std::size_t seen = ballLog->events.size();
    world.Step(3);
    EXPECT_EQ(ballLog->events.size(), seen);
  }
}

TEST(Contacts, DestroyingObjectsInsideHooksIsSafe) {
  World world;
  std::vector<GameObject*> cells;
  for (int i = 0; i < 3; ++i) {
    // Centres at -0.2, 0 and 0.2 put all three boxes under the ball of radius 0.3, so a single
    // step finds three enters.
    cells.push_back(MakeCell(world.engine, "cell" + std::to_string(i), {-0.2f + 0.2f * i, 0}, {0.3f, 0.3f}));
    cells.back()->AddComponent<ContactLog>();
  }
  GameObject* ball = MakeBall(world.engine, "ball", {0, 0}, 0.3f);
  std::vector<std::string> seen;
  ball->AddComponent<ContactLog>()->mirror = &seen;
  // The ball destroys every cell it touches; the first cell destroys the ball back.
  ball->AddComponent<Reaction>()->onTriggerEnter = [](Reaction& self, Collider2D& other) {
    self.engine().Destroy(&other.gameObject());
  };
  // Whichever hook runs first, cell0 is marked for destruction twice, by the ball and by itself,
  // so repeated requests must count as one.
  cells[0]->AddComponent<Reaction>()->onTriggerEnter = [](Reaction& self, Collider2D& other) {
    self.engine().Destroy(&other.gameObject());
    self.engine().Destroy(&self.gameObject());
  };
  Ref<GameObject> ballRef = ball;
  world.Step();
  // Every hook of the step still ran: destroyed objects live until the end of the frame.
  for (int i = 0; i < 3; ++i) {
    std::string cell = "cell" + std::to_string(i);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "1 TriggerEnter " + cell), 1) << cell;
  }
  EXPECT_FALSE(ballRef);
  EXPECT_EQ(world.physics.colliderCount(), 0u);
  // Steps on with nothing left, where a contact still pointing at a freed collider would be met.
  world.Step(3);
}

TEST(Contacts, HooksMayDisableAndMoveThingsMidDelivery) {
  World world;
  GameObject* a = MakeCell(world.engine, "a", {0, 0}, {1, 1});
  GameObject* b = MakeCell(world.engine, "b", {0.3f, 0}, {1, 1});
  auto* aLog = a->AddComponent<ContactLog>();
  auto* bLog = b->AddComponent<ContactLog>();
  GameObject* ball = MakeBall(world.engine, "ball", {0.1f, 0}, 0.3f);
  auto* log = ball->AddComponent<ContactLog>();
  // On the first contact the ball turns off every other cell and jumps away, as a stopping ball does.
  ball->AddComponent<Reaction>()->onTriggerEnter = [a, b](Reaction& self, Collider2D& other) {
    // The callback runs for both enters: the one for a disables b and the one for b disables a, so
    // both cells end up off.
    GameObject* rest = &other.gameObject() == a ? b : a;
    rest->GetComponent<Collider2D>()->SetEnabled(false);
    self.transform().SetPosition({50, 50, 0});
  };
  world.Step();
  // Both enters were found by the same step and are both delivered.
  EXPECT_EQ(log->Count("TriggerEnter a"), 1);
  EXPECT_EQ(log->Count("TriggerEnter b"), 1);
  world.Step();
  EXPECT_EQ(log->Count("TriggerExit a"), 1);
  EXPECT_EQ(log->Count("TriggerExit b"), 1);
  EXPECT_EQ(aLog->Count("TriggerExit ball"), 1);
  EXPECT_EQ(bLog->Count("TriggerExit ball"), 1);
  // The jump was made through the transform; the body must have taken it over rather than pulled
  // the ball back.
  EXPECT_NEAR(ball->GetComponent<Rigidbody2D>()->position().x, 50, 1e-4);
}

TEST(Contacts, LayerMatrixDecidesWhoTouchesAndLayerChangesTakeEffectNextStep) {
  World world;
  Physics2D& physics = world.physics;
  // Ignoring is symmetric: it is set as NewBall with Mesh and read back below as Mesh with
  // NewBall.
  physics.IgnoreLayerCollision(kLayerNewBall, kLayerMesh);
  EXPECT_TRUE(physics.GetIgnoreLayerCollision(kLayerMesh, kLayerNewBall));
  EXPECT_FALSE(physics.GetIgnoreLayerCollision(kLayerBall, kLayerMesh));
  EXPECT_EQ(physics.GetLayerCollisionMask(kLayerMesh), ~LayerMask::Bit(kLayerNewBall));
  {
    LogCapture capture;
    physics.IgnoreLayerCollision(3, 40);
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "0..31"));
  }

  GameObject* cell = MakeCell(world.engine, "cell", {0, 0}, {1, 1});
  GameObject* ball = MakeBall(world.engine, "ball", {0, 0}, 0.3f, kLayerNewBall);
  auto* log = ball->AddComponent<ContactLog>();
  world.Step(3);
  EXPECT_TRUE(log->events.empty());

  ball->SetLayer(kLayerBall);
  world.Step();
  // Three steps came before, so the layer change shows in frame 4, and comparing the whole list
  // rules out any other event.
  EXPECT_EQ(log->events, std::vector<std::string>{"4 TriggerEnter cell"});
  ball->SetLayer(kLayerNewBall);
  world.Step();
  EXPECT_EQ(log->Count("TriggerExit cell"), 1);

  // Changing the matrix itself is seen at the next step too.
  physics.IgnoreLayerCollision(kLayerNewBall, kLayerMesh, false);
  world.Step();
  EXPECT_EQ(log->Count("TriggerEnter cell"), 2);
  // The cell's new layer and the new rule are both set before one step, so the contact ends only
  // if that step looks the pair up by its current layers.
  cell->SetLayer(kLayerBorder);
  physics.IgnoreLayerCollision(kLayerNewBall, kLayerBorder);
  world.Step();
  EXPECT_EQ(log->Count("TriggerExit cell"), 2);
}

TEST(Contacts, TriggerFlagChangeEndsOneKindOfContactAndStartsTheOther) {
  World world;
  GameObject* cell = MakeCell(world.engine, "cell", {0, 0}, {1, 1});
  auto* log = MakeBall(world.engine, "ball", {0, 0}, 0.3f)->AddComponent<ContactLog>();
  world.Step();
  ASSERT_EQ(log->Count("TriggerEnter cell"), 1);
  // The ball sits at the cell's centre throughout, so nothing but the flag can end the contact.
  // The old kind must end and the new one begin within the same step.
  cell->GetComponent<Collider2D>()->SetTrigger(false);
  world.Step();
  EXPECT_EQ(log->Count("TriggerExit cell"), 1);
  EXPECT_EQ(log->Count("CollisionEnter cell"), 1);
}

TEST(Contacts, ColliderWithoutPhysicsSystemLogsAnError) {
  Engine engine;
  LogCapture capture;
  GameObject* o = engine.CreateObject("lonely");
  auto* c = o->AddComponent<CircleCollider2D>();
  o->AddComponent<Rigidbody2D>();
  EXPECT_TRUE(capture.Contains(LogLevel::Error, "no Physics2D"));
  EXPECT_FALSE(c->isRegistered());
  // Nothing is asserted here: the frame just has to run with a collider and a body that found no
  // physics system.
  engine.Step(kStep);
}

}  // namespace
}  // namespace physics_test
