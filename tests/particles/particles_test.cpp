// Particle systems: emission counts, lifetimes, pooling, the distance trail and drawing.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/app.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particles.h"

using namespace Engine;

namespace {

// Checks a particle system by stepping its simulation by hand and counting what is alive. Tests
// build a system from settings through Make, start it with Play (timed emission) or Emit (a direct
// count), advance it with Run or Simulate, then read counts, particle fields or the built mesh.
// Time moves only through those direct calls, so the expected numbers follow from frames times the
// step. The App is created before a test's objects and dropped after them.
class Particles : public ::testing::Test {
 protected:
  void SetUp() override { app_ = std::make_unique<App>(); }
  void TearDown() override { app_.reset(); }

  // The settings are assigned after the component is attached, so they have to take effect at
  // Play, Emit or Simulate, not at attachment.
  ParticleSystem& Make(const ParticleSettings& s) {
    Object* o = Object::Create("Effect");
    auto& ps = o->AddComponent<ParticleSystem>();
    ps.settings = s;
    return ps;
  }
  static void Run(ParticleSystem& ps, int frames, float dt = 1.0f / 60) {
    for (int i = 0; i < frames; ++i) ps.Simulate(dt);
  }

  std::unique_ptr<App> app_;
};

}  // namespace

TEST_F(Particles, RateOverTimeEmitsItsCountAndStopsAfterOneCycle) {
  ParticleSettings s;
  s.duration = 1;
  s.rateOverTime = 10;
  // Outlives the two simulated seconds, so the counts below measure emission alone, with no deaths
  // mixed in.
  s.startLifetime = 5;
  ParticleSystem& ps = Make(s);
  ps.Play();
  Run(ps, 30);
  EXPECT_EQ(ps.particleCount(), 5);
  Run(ps, 30);
  EXPECT_EQ(ps.particleCount(), 10);
  EXPECT_FALSE(ps.isEmitting());
  EXPECT_TRUE(ps.isPlaying());  // its particles are still in flight
  // A second cycle would have raised the count to 20.
  Run(ps, 60);
  EXPECT_EQ(ps.particleCount(), 10);
}

TEST_F(Particles, LoopingKeepsEmittingAndBurstsFireOncePerCycle) {
  ParticleSettings s;
  s.duration = 0.5f;
  s.looping = true;
  s.startLifetime = 10;
  // Time and count: three at the cycle's start and two at 0.25 s, so a full 0.5 s cycle gives
  // five.
  s.bursts = {{0, 3}, {0.25f, 2}};
  ParticleSystem& ps = Make(s);
  ps.Play();
  Run(ps, 1);
  EXPECT_EQ(ps.particleCount(), 3);
  // 59 frames in all stop just short of 1 s, where the third cycle would add its burst of three.
  Run(ps, 58);  // to 0.98 s: two cycles
  EXPECT_EQ(ps.particleCount(), 10);
  EXPECT_TRUE(ps.isEmitting());
  // A single long frame that crosses several cycles still fires each burst once per cycle.
  ps.Simulate(1.0f);
  // The long step runs from 0.98 s to 1.98 s and passes the bursts at 1.0, 1.25, 1.5 and 1.75 s: 3
  // + 2 + 3 + 2 more.
  EXPECT_EQ(ps.particleCount(), 20);
}

TEST_F(Particles, ParticlesDieAtTheEndOfTheirLifetimeAndThenTheSystemStops) {
  ParticleSettings s;
  // Equal ends of the range pin the random lifetime to exactly half a second.
  s.startLifetime = {0.5f, 0.5f};
  ParticleSystem& ps = Make(s);
  ps.Emit(7);
  EXPECT_EQ(ps.particleCount(), 7);
  EXPECT_TRUE(ps.isPlaying());
  // The checks fall at 29 and 31 frames, either side of the 0.5 s limit, so float rounding at
  // frame 30 cannot decide the result.
  Run(ps, 29);  // 0.483 s
  EXPECT_EQ(ps.particleCount(), 7);
  Run(ps, 2);  // 0.517 s
  EXPECT_EQ(ps.particleCount(), 0);
  EXPECT_FALSE(ps.isPlaying());
}

TEST_F(Particles, PoolNeverGrowsPastItsSizeAndReusesItsStorage) {
  ParticleSettings s;
  s.maxParticles = 16;
  s.startLifetime = 0.2f;
  ParticleSystem& ps = Make(s);
  ps.Emit(100);
  EXPECT_EQ(ps.particleCount(), 16);
  const Particle* storage = ps.particles().data();
  for (int round = 0; round < 5; ++round) {
    // 20 frames are 0.33 s, longer than the 0.2 s lifetime, so the pool empties before each
    // refill.
    Run(ps, 20);
    EXPECT_EQ(ps.particleCount(), 0);
    ps.Emit(16);
    ps.UpdateMesh();
  }
  EXPECT_EQ(ps.particles().data(), storage);
}

TEST_F(Particles, ClearStopAndTimeRestartTheBurst) {
  ParticleSettings s;
  s.duration = 1;
  s.startLifetime = 3;
  s.bursts = {{0, 4}};
  ParticleSystem& ps = Make(s);
  ps.Play();
  Run(ps, 6);
  EXPECT_EQ(ps.particleCount(), 4);
  EXPECT_NEAR(ps.time(), 0.1f, 1e-4f);
  // What a pooled burst does when it is reused: clear, rewind, play.
  ps.Clear();
  // The burst sits at time 0 and the clock has reached 0.1 s, so the rewind puts the burst ahead
  // again.
  ps.SetTime(0);
  ps.Play();
  Run(ps, 1);
  EXPECT_EQ(ps.particleCount(), 4);
  // A plain Stop ends emission but lets living particles finish, so the system still counts as
  // playing; passing true removes them as well.
  ps.Stop();
  Run(ps, 1);
  EXPECT_EQ(ps.particleCount(), 4);
  EXPECT_TRUE(ps.isPlaying());
  ps.Stop(true);
  EXPECT_EQ(ps.particleCount(), 0);
  EXPECT_FALSE(ps.isPlaying());
}

TEST_F(Particles, TrailEmitsPerDistanceMovedAlongTheWayItCame) {
  ParticleSettings s;
  s.rateOverDistance = 4;
  s.looping = true;
  // Without speed the particles stay where they were emitted, so their positions record the path.
  s.startSpeed = 0;
  s.startLifetime = 10;
  ParticleSystem& ps = Make(s);
  ps.Play();
  Run(ps, 1);
  EXPECT_EQ(ps.particleCount(), 0);  // standing still leaves nothing
  for (int i = 1; i <= 10; ++i) {
    ps.transform().SetPosition({0.25f * float(i), 0, 0});
    ps.Simulate(1.0f / 60);
  }
  EXPECT_EQ(ps.particleCount(), 10);  // 2.5 units at 4 a unit
  // A jump of one unit in one frame spreads its four particles over the unit.
  ps.transform().SetPosition({3.5f, 0, 0});
  ps.Simulate(1.0f / 60);
  ASSERT_EQ(ps.particleCount(), 14);
  float lo = 99, hi = -99;
  for (size_t i = 10; i < 14; ++i) lo = std::min(lo, ps.particles()[i].position.x), hi = std::max(hi, ps.particles()[i].position.x);
  // The last particle was left at 2.5, so the next four fall every 0.25 units: 2.75, 3.0, 3.25 and
  // 3.5.
  EXPECT_NEAR(lo, 2.75f, 1e-4f);
  EXPECT_NEAR(hi, 3.5f, 1e-4f);
}

TEST_F(Particles, StartRangesGravityAndColoursAreHonoured) {
  ParticleSettings s;
  s.startSpeed = {2, 3};
  s.startSize = {0.1f, 0.2f};
  s.startLifetime = {1, 2};
  s.startColorA = {1, 0, 0, 1};
  s.startColorB = {1, 1, 0, 1};
  s.shape = ParticleShape::Hemisphere;
  s.gravityModifier = 1;
  s.randomSeed = 7;
  ParticleSystem& ps = Make(s);
  ps.transform().SetPosition({1, 2, 3});
  ps.Emit(50);
  for (const Particle& p : ps.particles()) {
    EXPECT_GE(glm::length(p.velocity), 2 - 1e-4f);
    EXPECT_LE(glm::length(p.velocity), 3 + 1e-4f);
    EXPECT_GE(p.velocity.y, 0);  // the hemisphere opens upward
    EXPECT_GE(p.size, 0.1f);
    EXPECT_LE(p.size, 0.2f);
    EXPECT_GE(p.lifetime, 1);
    EXPECT_LE(p.lifetime, 2);
    // Both start colours have full red and no blue, so any mix keeps these two channels; only
    // green may vary.
    EXPECT_EQ(p.color.r, 1);
    EXPECT_EQ(p.color.b, 0);
    EXPECT_EQ(p.position, Vec3(1, 2, 3));
  }
  // Copied before the step below, because gravity changes the velocities in place.
  const Vec3 tenth = ps.particles()[10].velocity;
  const float vy = ps.particles()[0].velocity.y;
  ps.Simulate(0.1f);
  EXPECT_NEAR(ps.particles()[0].velocity.y, vy - 0.981f, 1e-4f);

  // The same seed gives the same particles.
  ParticleSystem& again = Make(s);
  again.Emit(50);
  // Only velocity is compared, since the second system was not moved to the first one's position.
  EXPECT_EQ(again.particles()[10].velocity, tenth);
}

TEST_F(Particles, QuadsAreBuiltForTheLivingParticlesOnly) {
  ParticleSettings s;
  // With no speed the three quads lie on top of each other, so the mesh bounds below equal the
  // size of a single quad.
  s.startSpeed = 0;
  s.startSize = 0.5f;
  s.renderMode = ParticleRenderMode::Horizontal;
  ParticleSystem& ps = Make(s);
  ps.Emit(3);
  ps.UpdateMesh();
  auto* filter = ps.gameObject().GetComponent<MeshFilter>();
  ASSERT_NE(filter, nullptr);
  ASSERT_NE(ps.gameObject().GetComponent<MeshRenderer>(), nullptr);
  // Four corners a particle, and two triangles of three indices each: 3 x 4 = 12 and 3 x 6 = 18.
  EXPECT_EQ(filter->mesh->vertices.size(), 12u);
  EXPECT_EQ(filter->mesh->triangles().size(), 18u);
  // Flat on the ground, half a unit across.
  auto [lo, hi] = filter->mesh->Bounds();
  EXPECT_NEAR(hi.x - lo.x, 0.5f, 1e-5f);
  EXPECT_NEAR(hi.z - lo.z, 0.5f, 1e-5f);
  EXPECT_NEAR(hi.y - lo.y, 0, 1e-5f);
  ps.Clear();
  ps.UpdateMesh();
  EXPECT_TRUE(filter->mesh->vertices.empty());
}

TEST_F(Particles, CopiesDrawTheirOwnMesh) {
  ParticleSettings s;
  ParticleSystem& ps = Make(s);
  ps.Emit(2);
  ps.UpdateMesh();
  // Copied after the first mesh is built, when the original's filter already holds a mesh that the
  // copy could end up sharing.
  Object* copy = Instantiate(ps.gameObject());
  auto* other = copy->GetComponent<ParticleSystem>();
  ASSERT_NE(other, nullptr);
  other->Emit(1);
  other->UpdateMesh();
  EXPECT_NE(copy->GetComponent<MeshFilter>()->mesh, ps.gameObject().GetComponent<MeshFilter>()->mesh);
  // Still two quads of four corners: the copy's own update did not overwrite the original's mesh.
  EXPECT_EQ(ps.gameObject().GetComponent<MeshFilter>()->mesh->vertices.size(), 8u);
}
