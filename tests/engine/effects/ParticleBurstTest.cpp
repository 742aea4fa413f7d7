/*
 * Steps an engine by fixed frames of 0.05 s and checks how a particle burst throws, ages, moves
 * and draws its particles, and when its object disappears. A burst takes its first particles in
 * the first step after it is added and destroys its whole object once the last one has died. It
 * needs the Effects system in the engine, which the fixture adds up front; the last test leaves it
 * out on purpose.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Engine.h"
#include "engine/effects/ParticleBurst.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"

namespace engine {
namespace {

// The engine is declared first because the initializer of the next member already uses it.
struct BurstFixture : ::testing::Test {
  Engine engine;
  Effects& effects = engine.AddSystem<Effects>();

  ParticleBurst* Burst(ParticleBurstDef def, Vec3 at = {}) {
    GameObject* o = engine.CreateObject("pop");
    o->transform().SetPosition(at);
    return o->AddComponent<ParticleBurst>(std::move(def));
  }
  // Alive counts after each of n frames of 0.05 s.
  std::vector<int> Counts(ParticleBurst* burst, int n) {
    // The object may be destroyed during any of these steps, so the count is read through a Ref,
    // which then tests false, and -1 is recorded. The raw pointer would dangle.
    std::vector<int> out;
    Ref<ParticleBurst> ref(burst);
    for (int i = 0; i < n; ++i) {
      engine.Step(0.05f);
      out.push_back(ref ? ref->aliveCount() : -1);
    }
    return out;
  }
};

TEST_F(BurstFixture, ABurstLivesItsLifetimeThenTheObjectGoes) {
  ParticleBurstDef def;
  def.count = 10;
  // 0.33 lies between two frame times: particles are 0.30 s old in frame 7 and 0.35 s in frame 8,
  // so float rounding cannot shift the frame in which they die.
  def.lifetimeMin = def.lifetimeMax = 0.33f;
  ParticleBurst* burst = Burst(def);
  EXPECT_EQ(burst->aliveCount(), 0);  // fires in the first Animate phase, not when added
  // Thrown in frame 1, they die when 0.33 s have passed: in frame 8. The object is swept at
  // the end of that frame (-1: gone).
  EXPECT_EQ(Counts(burst, 9), (std::vector<int>{10, 10, 10, 10, 10, 10, 10, -1, -1}));
  EXPECT_EQ(engine.Find("pop"), nullptr);
}

TEST_F(BurstFixture, RandomLifetimesThinTheBurstOutAndRunsRepeat) {
  ParticleBurstDef def;
  def.count = 12;
  def.lifetimeMin = 0.1f;
  def.lifetimeMax = 0.35f;
  std::vector<int> counts = Counts(Burst(def), 10);
  EXPECT_EQ(counts.front(), 12);
  // Sorted when read backwards means the count never rises, and the final -1 fits that order too.
  EXPECT_TRUE(std::is_sorted(counts.rbegin(), counts.rend()));
  // After five frames the particles are 0.20 s old, inside the 0.1 to 0.35 range, so some have
  // died and some have not.
  EXPECT_LT(counts[4], 12);
  EXPECT_GT(counts[4], 0);
  EXPECT_EQ(counts.back(), -1);

  // A second engine built from scratch has to draw the same random lifetimes, so the randomness
  // may not depend on the clock or on state left by the first run.
  Engine again;
  again.AddSystem<Effects>();
  ParticleBurst* twin = again.CreateObject("pop")->AddComponent<ParticleBurst>(def);
  Ref<ParticleBurst> ref(twin);
  std::vector<int> twinCounts;
  for (int i = 0; i < 10; ++i) {
    again.Step(0.05f);
    twinCounts.push_back(ref ? ref->aliveCount() : -1);
  }
  EXPECT_EQ(twinCounts, counts);
}

TEST_F(BurstFixture, ParticlesFlyInTheirConeAndFallWithGravity) {
  ParticleBurstDef def;
  def.count = 5;
  def.lifetimeMin = def.lifetimeMax = 2;
  // Equal speed limits and a spread of 0 take the randomness out, so that one computed path holds
  // for all five particles. Direction 90 is straight up.
  def.speedMin = def.speedMax = 2;
  def.direction = 90;
  def.spread = 0;
  def.gravity = {0, -4};
  ParticleBurst* burst = Burst(def, {1, 1, 0});
  engine.Step(0.05f);
  // The first step only throws the particles; they start to move in the second.
  for (const auto& p : burst->particles()) EXPECT_EQ(p.position, Vec2(1, 1));
  for (int i = 0; i < 5; ++i) engine.Step(0.05f);
  // Five steps of 0.05 s: speed 2 up, slowed by 4 per second each step before moving.
  float y = 1;
  float v = 2;
  // Velocity changes before position, and the order shows in the result: the speeds 1.8, 1.6, 1.4,
  // 1.2 and 1.0 add up to 7, times 0.05 gives y = 1.35. Moving first would give 1.40.
  for (int i = 0; i < 5; ++i) {
    v -= 4 * 0.05f;
    y += v * 0.05f;
  }
  ASSERT_EQ(burst->aliveCount(), 5);
  for (const auto& p : burst->particles()) {
    EXPECT_NEAR(p.position.x, 1, 1e-5);
    EXPECT_NEAR(p.position.y, y, 1e-5);
  }
}

TEST_F(BurstFixture, AStreamEmitsAtItsRateForItsDuration) {
  ParticleBurstDef def;
  // With no initial burst the object starts without particles, and it must not be taken for
  // finished while it is still due to emit.
  def.count = 0;
  def.emissionRate = 40;
  def.emissionDuration = 0.5f;
  def.lifetimeMin = def.lifetimeMax = 0.2f;
  std::vector<int> counts = Counts(Burst(def), 20);
  // About rate x lifetime alive while it streams, then it empties and goes.
  EXPECT_GE(counts[6], 6);
  EXPECT_LE(counts[6], 10);
  EXPECT_EQ(counts.back(), -1);
}

TEST_F(BurstFixture, AnInactiveBurstStandsStill) {
  ParticleBurstDef def;
  def.lifetimeMin = def.lifetimeMax = 0.1f;
  ParticleBurst* burst = Burst(def);
  engine.Step(0.05f);
  // The ten inactive steps last 0.5 s, five times the lifetime, so a burst that still aged would
  // be gone by the next check.
  burst->gameObject().SetActive(false);
  for (int i = 0; i < 10; ++i) engine.Step(0.05f);
  EXPECT_EQ(burst->aliveCount(), def.count);
  burst->gameObject().SetActive(true);
  for (int i = 0; i < 3; ++i) engine.Step(0.05f);
  EXPECT_EQ(engine.Find("pop"), nullptr);
}

TEST_F(BurstFixture, ParticlesDrawAsSquaresWithoutASprite) {
  LogCapture log;
  RendererDef rd;
  rd.width = 100;
  rd.height = 200;
  auto& renderer = engine.AddSystem<Renderer>(rd);
  ASSERT_TRUE(renderer.ok());
  renderer.SetRenderMode(RenderMode::OnDemand);
  GameObject* cam = engine.CreateObject("Main Camera");
  cam->SetTag("MainCamera");
  auto* camera = cam->AddComponent<Camera>();
  camera->orthographicSize = 5;  // 20 px per unit
  camera->backgroundColor = Color::Black();

  ParticleBurstDef def;
  def.count = 1;
  def.speedMin = def.speedMax = 0;
  // One unit is 20 px, so the square reaches 10 px from the centre at (50, 100). The second pixel
  // read is 20 px away and has to show the background.
  def.startSize = def.endSize = 1;
  def.startColor = def.endColor = Color{1, 0, 0, 1};
  // An unknown sprite name costs a warning, not the particles.
  def.spriteName = "no such dot";
  Burst(def);
  engine.Step(0.05f);
  renderer.RenderFrame();
  Color centre = renderer.ReadPixel(50, 100).value_or(Color::Clear());
  EXPECT_NEAR(centre.r, 1, 0.01);
  EXPECT_NEAR(centre.g, 0, 0.01);
  Color outside = renderer.ReadPixel(50, 80).value_or(Color::Clear());  // one unit above
  EXPECT_NEAR(outside.r, 0, 0.01);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "no such dot"));
}

TEST(ParticleBurst, WithoutTheEffectsSystemItWarnsOnce) {
  LogCapture log;
  Engine engine;
  auto* burst = engine.CreateObject("pop")->AddComponent<ParticleBurst>();
  // Disabling and enabling gives the component a second chance to complain; the count of 1 below
  // shows that it does not take it.
  burst->gameObject().SetActive(false);
  burst->gameObject().SetActive(true);
  engine.Step(0.05f);
  EXPECT_EQ(burst->aliveCount(), 0);
  EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
}

}  // namespace
}  // namespace engine
