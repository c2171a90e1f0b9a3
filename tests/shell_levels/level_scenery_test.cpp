// The level host dresses every level in the play screen's scenery: the background and light of
// the level's place in the bundle, the asphalt ground, the player's car skin, coin bursts,
// gravel behind a drawing finger, and a camera that frames the lot and glides to the next one.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/app.h"
#include "engine/input/event_system.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particles.h"
#include "level/background.h"
#include "level/car.h"
#include "looks/car_skin.h"
#include "level/coin_get_effect_manager.h"
#include "level/ground_mesh_generator.h"
#include "level/level.h"
#include "level/level_fx.h"
#include "level/light_configurator.h"
#include "level/vehicle.h"
#include "play/camera_controller.h"
#include "play/level_host.h"
#include "play/level_scenery.h"

using namespace Bayline;

namespace {

// Members are built in the order they are declared and destroyed in reverse, so the settings exist
// before the app that takes them, and the host is gone before the app is.
struct Scenery : ::testing::Test {
  Engine::AppSettings settings;
  Engine::App app{settings};
  LevelHost host;
  void SetUp() override {
    host.advanceDelay = -1;
    host.UseBundle("55C");
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) app.Frame();
  }
};

TEST(LevelSceneryIndex, BackgroundsSwitchEveryIntervalAndWrapAround) {
  struct Case {
    int level, interval, count, expected;
  };
  // The expected index is level / interval, wrapped by count: 29 / 5 = 5 is the last of six, 31 /
  // 5 = 6 wraps to 0, and 7 / 2 = 3 wraps to 0 of 3. A negative level or an empty set of
  // backgrounds gives 0.
  const Case cases[] = {
      {0, 5, 6, 0},  {4, 5, 6, 0},  {5, 5, 6, 1}, {29, 5, 6, 5}, {30, 5, 6, 0}, {31, 5, 6, 0},
      {9, 0, 6, 1},  {9, -3, 6, 1},  // an interval below 1 is the default 5
      {3, 1, 6, 3},  {7, 2, 3, 0},  {-1, 5, 6, 0}, {12, 5, 0, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LevelScenery::BackgroundIndex(c.level, c.interval, c.count), c.expected)
        << c.level << " / " << c.interval << " of " << c.count;
}

// The normal pictures take indices 0 to 5, so the bonus picture is index 6, one past them. The
// light configuration is expected to use the same index as the picture.
TEST_F(Scenery, BackgroundAndLightFollowTheLevelAndBonusLevelsGetTheBonusPicture) {
  Background* bg = host.scenery().background();
  ASSERT_NE(bg, nullptr);
  ASSERT_EQ(bg->NormalCount(), 6);
  host.Prepare(0);
  EXPECT_EQ(bg->currentIndex, 0);
  host.Prepare(7);  // the bundle switches every 5 levels
  EXPECT_EQ(bg->currentIndex, 1);
  EXPECT_EQ(bg->lightConfigurator->currentConfigurationIndex, 1);
  // By the interval alone this level would get 10 / 5 = 2, so a 6 here shows that the bonus type
  // overrides the count.
  Level* bonus = host.Prepare(10);  // Level_041
  ASSERT_NE(bonus, nullptr);
  ASSERT_EQ(bonus->type(), Level::Type::Bonus);
  EXPECT_EQ(bg->currentIndex, 6);
  EXPECT_EQ(bg->lightConfigurator->currentConfigurationIndex, 6);
  // 11 / 5 = 2: the level after a bonus one goes back to its normal picture, so the bonus choice
  // must not stick.
  host.Prepare(11);
  EXPECT_EQ(bg->currentIndex, 2);
}

TEST_F(Scenery, GroundWearsTheAsphaltAndPlayerCarsTheSelectedSkin) {
  Level* level = host.Prepare(4);
  ASSERT_NE(level, nullptr);
  auto grounds = level->gameObject().GetComponentsInChildren<GroundMeshGenerator>();
  ASSERT_FALSE(grounds.empty());
  for (auto* g : grounds) {
    auto* r = g->gameObject().GetComponent<Engine::MeshRenderer>();
    ASSERT_NE(r, nullptr);
    ASSERT_TRUE(r->sharedMaterial());
    EXPECT_TRUE(r->sharedMaterial()->mainTexture) << "the ground has no texture";
  }
  // Lists the skin ids of the cars the player drives, leaving out automatic ones. A car without a
  // skin gives -1, which matches no expected id and so fails the comparison instead of
  // dereferencing null.
  auto skinIds = [&](Level* l) {
    std::vector<int> ids;
    for (Car* c : l->cars())
      if (c->vehicle() && !c->vehicle()->isAuto()) ids.push_back(c->carSkin() ? c->carSkin()->id() : -1);
    return ids;
  };
  for (int id : skinIds(level)) EXPECT_EQ(id, 10001);

  // The id is set before Prepare, and only the cars of the level prepared afterwards are checked
  // for it.
  host.SetCarSkinId(10004);
  level = host.Prepare(5);
  for (int id : skinIds(level)) EXPECT_EQ(id, 10004);

  // A skin the catalogue does not know falls back to the default car.
  host.SetCarSkinId(424242);
  // The fallback is 10001 and not 10004, the skin that was selected just before.
  level = host.Prepare(6);
  for (int id : skinIds(level)) EXPECT_EQ(id, 10001);
}

TEST_F(Scenery, PickUpsBurstFromThePool) {
  ASSERT_NE(host.coinGetEffectManager(), nullptr);
  host.Prepare(0);
  Frames(1);
  host.coinGetEffectManager()->Play({1, 0.5f, 2});
  CoinGetEffectManager* pool = host.scenery().coinGetEffectManager();
  ASSERT_FALSE(pool->_instances.empty());
  // Pool slots may be null or inactive, so only active, playing systems count. One Play call must
  // start exactly one burst.
  int playing = 0;
  for (auto& ps : pool->_instances)
    if (ps && ps->gameObject().activeSelf() && ps->isPlaying()) ++playing;
  EXPECT_EQ(playing, 1);
  Frames(2);
  EXPECT_GT(pool->_instances[0]->particleCount(), 0);
}

TEST_F(Scenery, GravelFliesOnlyWhileAFingerDraws) {
  Level* level = host.Prepare(4);
  ASSERT_NE(level, nullptr);
  Frames(2);
  Car* car = level->cars()[0];
  const Level::CarState* state = level->GetCarState(car);
  ASSERT_NE(state, nullptr);
  ASSERT_NE(state->gravelEffect, nullptr);
  auto* gravel = state->gravelEffect->gameObject().GetComponent<Engine::ParticleSystem>();
  ASSERT_NE(gravel, nullptr);

  // The press lands on the car itself, then the finger moves 20 times by 0.35, about 7 units along
  // z. Each move gets its own frame, so the drag is handled step by step instead of as one jump.
  Engine::Vec3 p = car->transform().position();
  app.events().InjectPointerDownAtWorld(0, p);
  for (int i = 0; i < 20; ++i) {
    p.z += 0.35f;
    app.events().InjectPointerMoveAtWorld(0, p);
    app.Frame();
  }
  EXPECT_TRUE(state->dragging);
  EXPECT_TRUE(gravel->isEmitting());
  EXPECT_GT(gravel->particleCount(), 0);

  app.events().InjectPointerUpAtWorld(0, p);
  // Lifting the finger has to stop the emission, and the 60 frames give the gravel already in the
  // air time to die out, so the count can be compared with exactly 0.
  Frames(60);
  EXPECT_FALSE(gravel->isEmitting());
  EXPECT_EQ(gravel->particleCount(), 0);
}

TEST_F(Scenery, TheCameraFramesTheLotFromAboveAndGlidesToTheNextLevel) {
  Level* level = host.Prepare(0);
  ASSERT_NE(level, nullptr);
  Engine::Camera* cam = host.camera();
  // Looking down at 60 degrees.
  const Engine::Vec3 f = cam->transform().forward();
  // The forward vector has unit length, so its downward part is the sine of the pitch: at 60
  // degrees f.y is about -0.866.
  EXPECT_NEAR(std::asin(-f.y) * 180 / 3.14159265f, 60, 0.5f);
  // Each bounding point must fall inside the screen's width and between the bottom and top margins
  // of its height. The 0.001 slack absorbs float rounding for points that lie right on an edge.
  for (const Engine::Vec3& p : level->GetBoundingPoints()) {
    const Engine::Vec3 v = cam->WorldToViewportPoint(p);
    EXPECT_GE(v.x, -0.001f);
    EXPECT_LE(v.x, 1.001f);
    EXPECT_GE(v.y, LevelRunner::kBottomMargin - 0.001f);
    EXPECT_LE(v.y, 1 - LevelRunner::kTopMargin + 0.001f);
  }
  // A new goal is reached over a few frames, not at once.
  const Engine::Vec3 before = host.cameraController().controlTransform().position();
  // The goal is 5 units away. One frame must cover more than 0.1 but less than 4 of them, which
  // rules out both a stuck camera and a jump; 120 frames later it must have settled within 0.01.
  host.cameraController().SetPositionGoal(before + Engine::Vec3(0, 0, 5));
  Frames(1);
  const Engine::Vec3 oneFrame = host.cameraController().controlTransform().position();
  EXPECT_GT(oneFrame.z, before.z + 0.1f);
  EXPECT_LT(oneFrame.z, before.z + 4.0f);
  Frames(120);
  EXPECT_NEAR(host.cameraController().controlTransform().position().z, before.z + 5, 0.01f);
}

}  // namespace
