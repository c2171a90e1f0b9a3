// A level played through the event system: draw, replay, drive, park, clear.
#include <gtest/gtest.h>

#include "level/path_renderer.h"
#include "level/start_line.h"
#include "level_host.h"

using namespace Bayline;
using BaylineTest::LevelWorld;
using Engine::Vec3;

namespace {

TEST(LevelPlay, DrawnLineDrivesTheCarIntoItsGoalAndClearsTheLevel) {
  LevelWorld w;
  w.AddGround(0, 0, 12, 24);
  Car& car = w.AddCar({0, 0, -8});
  Goal& goal = w.AddGoal({0, 0, 8});
  w.Start();

  w.Drag(0, {{0, 0, -8}, {0, 0, 0}, {0, 0, 8.5f}});
  const Level::CarState* s = w.level->GetCarState(&car);
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->arrived);
  EXPECT_TRUE(car.isArrivedRoute);
  ASSERT_TRUE(car.vehicle()->HasRoute());
  // The line snapped onto the goal's centre; the smoothed route ends exactly there.
  EXPECT_EQ(car.vehicle()->route()->back(), goal.transform().position());
  EXPECT_TRUE(w.level->isPlayed());
  EXPECT_TRUE(s->routeLine->enabled());

  ASSERT_TRUE(w.RunUntil([&] { return !w.host->gameOvers.empty(); }, 180));
  EXPECT_TRUE(car.vehicle()->IsRunComplete());
  EXPECT_LT(glm::length(car.transform().position() - goal.transform().position()), 0.5f);
  EXPECT_EQ(w.host->firstGoal, 1);
  EXPECT_EQ(goal.arrivedCount(), 1);
  const auto& over = w.host->gameOvers.front();
  EXPECT_FALSE(over.isSkip);
  EXPECT_NEAR(over.evaluation.runLength, 16.0f, 1e-3f);
  EXPECT_TRUE(over.evaluation.itemCompleted);
  EXPECT_FALSE(w.level->inGame());
  // Cleared: time stops counting, and the level ends only once.
  const float t = w.level->time;
  w.Frames(30);
  EXPECT_EQ(w.level->time, t);
  EXPECT_EQ(w.host->gameOvers.size(), 1u);
  EXPECT_EQ(w.host->firstFailure, 0);
}

}  // namespace
