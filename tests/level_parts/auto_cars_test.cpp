// Automatic and enemy cars: routes from the level's hint lines, parking like player cars,
// enemies that never count.
#include <gtest/gtest.h>

#include "level/goal.h"
#include "level/path_renderer.h"
#include "level/start_line.h"
#include "parts_world.h"

using namespace Bayline;
using PartsTest::PartsWorld;
using Engine::Vec3;

namespace {

// The car has a goal of its own colour but no route to it, so the level has to stay open: neither
// cleared nor reported as over.
TEST(AutoCars, WithoutAHintLineStandsStillAndBlocksTheClear) {
  PartsWorld w;
  w.AddCar({0, 0, -8}, GameColor::Red, /*isAuto=*/true);
  w.AddGoal({0, 0, 8});
  w.AddHint({{0.6f, -8}, {0.6f, 8}});  // more than 0.5 off the start: not its line
  w.Start();
  Car& car = w.car(0);
  EXPECT_FALSE(car.vehicle()->HasRoute());
  const Vec3 start = car.transform().position();
  w.level->Play();
  w.Frames(90);
  EXPECT_LT(glm::length(car.transform().position() - start), 0.05f);
  EXPECT_FALSE(w.level->CheckClear());
  EXPECT_TRUE(w.host->gameOvers.empty());
  EXPECT_FALSE(w.level->GetCarState(&car)->startLine->isShown());
}

TEST(AutoCars, ParksOnItsMarkedGoalAndClearsTheLevelAfterThePlayersCar) {
  PartsWorld w;
  w.AddCar({-3, 0, -10}, GameColor::Red, /*isAuto=*/true);
  w.AddCar({3, 0, -2}, GameColor::Blue);
  w.AddGoal({-3, 0, 8}, GameColor::Red);
  w.AddGoal({3, 0, 8}, GameColor::Blue);
  w.AddHint({{-3, -10}, {-3, 0}, {-3, 8}});
  auto autoSprite = Engine::Sprite::Create(Engine::Texture::Solid({1, 1, 1, 1}), "auto");
  w.Start(false, autoSprite);

  Car& autoCar = w.car(0);
  Goal& red = *w.level->goals()[0];
  Goal& blue = *w.level->goals()[1];
  ASSERT_TRUE(autoCar.vehicle()->HasRoute());
  // Already true before Play: the route is taken from the hint line during Start, and that line
  // ends on the red goal.
  EXPECT_TRUE(autoCar.isArrivedRoute);
  // Hint points are ground-plane pairs, the second number being z, so the last point {-3, 8}
  // becomes (-3, 0, 8).
  EXPECT_NEAR(glm::length(autoCar.vehicle()->route()->back() - Vec3(-3, 0, 8)), 0, 1e-4f);
  // Its spot is marked as an automatic car's, the other keeps its colour.
  EXPECT_EQ(red._mark->sprite, autoSprite);
  EXPECT_EQ(red.fillMaterialCopied()->color, Engine::Color(0.8f, 0.8f, 0.8f, 1));
  EXPECT_EQ(blue.fillMaterialCopied()->color, GameColorExtension::GetColor(GameColor::Blue));
  // Its line shows, grey.
  const Level::CarState* s = w.level->GetCarState(&autoCar);
  EXPECT_TRUE(s->routeLine->enabled());

  // Only the player's car is routed by hand. It has 10 units to drive, from z -2 to 8, against 18
  // for the automatic car.
  w.Route(1, {{3, 0, -2}, {3, 0, 8}});
  w.level->Play();
  ASSERT_TRUE(w.RunUntil([&] { return w.car(1).vehicle()->IsRunComplete(); }, 120));
  // Remembers the frame on which the player's car finished, to show below that the clear waited
  // for the automatic car as well.
  const int64_t playerDone = Engine::Time::frameCount;
  EXPECT_TRUE(w.host->gameOvers.empty());
  ASSERT_TRUE(w.RunUntil([&] { return !w.host->gameOvers.empty(); }, 120));
  EXPECT_GT(w.host->gameOvers[0].frame, playerDone);
  EXPECT_EQ(red.arrivedCount(), 1);
  // Only the player's route counts as driven; the automatic line is no hint.
  EXPECT_NEAR(w.host->gameOvers[0].evaluation.runLength, 10, 1e-3f);
  EXPECT_EQ(w.host->gameOvers[0].evaluation.hintLength, 0);
  // Keeps running after the clear to catch a second game over report.
  w.Frames(30);
  EXPECT_EQ(w.host->gameOvers.size(), 1u);
}

TEST(AutoCars, EnemyCrashingAloneNeverStartsTheRestoreTimer) {
  PartsWorld w;
  w.host->tuning.autoCrashRestoreTime = 0.5f;
  w.AddCar({0, 0, -8}, GameColor::Red, /*isAuto=*/true, /*enemy=*/true);
  w.AddCar({4, 0, -8}, GameColor::Blue);
  w.AddGoal({4, 0, 8}, GameColor::Blue);
  w.AddHint({{0, -8}, {0, 8}});
  // The block lies at the middle of the enemy's line. The blue car gets no route and stands 4
  // units to the side, so the enemy is the one that crashes.
  w.AddBlock({0, 0.5f, 0});
  w.Start();
  Vehicle& enemy = *w.car(0).vehicle();
  w.level->Play();
  ASSERT_TRUE(w.RunUntil([&] { return enemy.crashed(); }, 60));
  // 90 frames are 1.5 s, three times the restore time. The timer is read after every frame because
  // one that started and was reset again would escape a single check at the end.
  for (int i = 0; i < 90; ++i) {
    w.Frames(1);
    ASSERT_EQ(w.level->afterCrashRestoreTimer(), 0) << "frame " << i;
  }
  EXPECT_TRUE(enemy.crashed());
  EXPECT_TRUE(w.level->isPlayed());
  // An enemy never fails the level either.
  EXPECT_FALSE(w.level->onceFailed);
}

TEST(AutoCars, EnemyHittingAPlayerCarLetsThePlayersCrashRestoreTheLevel) {
  PartsWorld w;
  w.host->tuning.autoCrashRestoreTime = 0.5f;
  w.AddCar({-6, 0, 0}, GameColor::Red, /*isAuto=*/true, /*enemy=*/true);
  w.AddCar({0, 0, -6}, GameColor::Blue);
  w.AddGoal({0, 0, 8}, GameColor::Blue);
  // The enemy drives along x and the player along z, and both start 6 units from the crossing at
  // the origin, so that they meet there.
  w.AddHint({{-6, 0}, {6, 0}});
  w.Start();
  Vehicle& player = *w.car(1).vehicle();
  w.Route(1, {{0, 0, -6}, {0, 0, 8}});
  w.level->Play();
  ASSERT_TRUE(w.RunUntil([&] { return player.crashed(); }, 60));
  // Nothing here calls Restore, so leaving the played state has to come from the crash timer. 240
  // frames are 4 s, ample for the crash and the 0.5 s wait.
  ASSERT_TRUE(w.RunUntil([&] { return !w.level->isPlayed(); }, 240));
  EXPECT_FALSE(player.crashed());
}

}  // namespace
