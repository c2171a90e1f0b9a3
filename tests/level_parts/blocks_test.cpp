// Blocks: free bodies a car can push during a run, back at their place after a restore.
#include <gtest/gtest.h>

#include "level/block.h"
#include "parts_world.h"

using namespace Bayline;
using PartsTest::PartsWorld;
using Engine::Vec3;

namespace {

TEST(Blocks, PushedDuringARunAndBackAtTheStartAfterARestore) {
  PartsWorld w;
  w.AddCar({0, 0, -8});
  w.AddBlock({0, 0.5f, 0});
  w.t.cars[0].crashBlock = false;  // the car pushes the block instead of crashing into it
  w.Start();
  Block& block = *w.level->blocks()[0];
  Engine::Rigidbody& rb = *block._rigidbody;
  const Vec3 start = block.transform().localPosition();
  EXPECT_TRUE(rb.isKinematic());

  w.Route(0, {{0, 0, -8}, {0, 0, 6}}, /*toGoal=*/false);
  w.level->Play();
  EXPECT_FALSE(rb.isKinematic());
  w.Frames(60);
  EXPECT_GT(block.transform().localPosition().z, start.z + 2);

  w.level->Restore();
  EXPECT_TRUE(rb.isKinematic());
  w.Frames(20);  // the 0.25 s way back
  EXPECT_NEAR(glm::length(block.transform().localPosition() - start), 0, 1e-3f);
  EXPECT_LT(Engine::Math::Angle(block.transform().localRotation(), Engine::Math::Identity), 0.1f);

  // The next run starts it from its place, at rest.
  w.level->Play();
  EXPECT_EQ(block.transform().localPosition(), start);
  EXPECT_EQ(rb.velocity(), Vec3(0));
}

}  // namespace
