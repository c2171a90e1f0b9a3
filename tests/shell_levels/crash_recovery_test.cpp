// After a crash that throws the cars off the lot, a touch on a car's start marker brings the
// level back and a new line can be drawn from it, with undo and the automatic restore off, as
// a new player has them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/app.h"
#include "engine/input/event_system.h"
#include "level/car.h"
#include "level/level.h"
#include "level/level_template.h"
#include "level/start_line.h"
#include "level/vehicle.h"
#include "play/level_host.h"

using namespace Bayline;
using Engine::Vec3;

namespace {

// Two player cars nose to nose near the end of a small lot: the red one's line runs straight
// into the blue one, and the push of the crash throws both over the edge.
LevelTemplate HeadOnAtTheEdge() {
  LevelTemplate t;
  LevelTemplate::Ground g;
  g.position = {0, -0.5f, 0};
  g.scale = {8, 1, 16};
  t.ground.push_back(g);
  LevelTemplate::Car red;
  red.position = {0, 0, 1};
  red.color = GameColor::Red;
  t.cars.push_back(red);
  LevelTemplate::Car blue;
  blue.position = {0, 0, 6.5f};
  blue.rotationY = 180;
  blue.color = GameColor::Blue;
  t.cars.push_back(blue);
  LevelTemplate::Goal redGoal;
  redGoal.position = {-2.5f, 0, -5};
  redGoal.color = GameColor::Red;
  t.goals.push_back(redGoal);
  LevelTemplate::Goal blueGoal;
  blueGoal.position = {2.5f, 0, -5};
  blueGoal.color = GameColor::Blue;
  t.goals.push_back(blueGoal);
  return t;
}

struct CrashRecovery : ::testing::Test {
  Engine::AppSettings settings;
  Engine::App app{settings};
  LevelHost host;
  Level* level = nullptr;

  void SetUp() override {
    host.advanceDelay = -1;
    // A new player's settings: no undo button, no restore by itself.
    host.tuning().undoEnabled = false;
    host.tuning().autoCrashRestoreTime = 99999;
    host.UseTemplate(HeadOnAtTheEdge(), "HeadOn");
    level = host.Prepare(0);
    ASSERT_NE(level, nullptr);
    app.Frame();
  }
  Car* CarOf(GameColor c) const {
    for (Car* car : level->cars())
      if (car->bodyColor() == c) return car;
    return nullptr;
  }
  void Stroke(int id, const std::vector<Vec3>& points) {
    auto& ev = app.events();
    ev.InjectPointerDownAtWorld(id, points.front());
    app.Frame();
    for (size_t i = 1; i < points.size(); ++i) {
      ev.InjectPointerMoveAtWorld(id, points[i]);
      app.Frame();
    }
    ev.InjectPointerUpAtWorld(id, points.back());
    app.Frame();
  }
  static std::vector<Vec3> Straight(const Vec3& from, const Vec3& to, int steps) {
    std::vector<Vec3> out;
    for (int i = 0; i <= steps; ++i) out.push_back(from + (to - from) * (float(i) / float(steps)));
    return out;
  }
};

TEST_F(CrashRecovery, ATouchOnTheStartMarkerOfACarThrownOffTheLotRestoresAndANewLineCanBeDrawn) {
  Car* red = CarOf(GameColor::Red);
  ASSERT_NE(red, nullptr);
  const Vec3 start = red->vehicle()->startPosition();
  // Straight at the blue car and on past it.
  Stroke(0, Straight({start.x, 0, start.z}, {start.x, 0, 7.8f}, 24));
  ASSERT_TRUE(level->isPlayed());
  for (int i = 0; i < 600 && !red->vehicle()->crashed(); ++i) app.Frame();
  ASSERT_TRUE(red->vehicle()->crashed());
  // Let the wreck settle or fall.
  app.RunFrames(240);
  const Level::CarState* s = level->GetCarState(red);
  ASSERT_NE(s, nullptr);
  ASSERT_NE(s->startLine, nullptr);
  EXPECT_TRUE(s->startLine->isShown());
  // The marker waits in front of where the car started, whatever happened to the car.
  const Vec3 marker = s->startLine->transform().position();
  EXPECT_NEAR(marker.x, start.x, 0.05f);
  EXPECT_NEAR(marker.z, start.z + StartLine::_vehicleOffset, 0.05f);
  EXPECT_LT(red->vehicle()->transform().position().y, -1.0f) << "the crash did not throw the car off the lot";

  // A touch on the marker brings the level back and starts the red car's new line.
  Stroke(1, Straight({marker.x, 0, marker.z}, {-2.5f, 0, -5}, 30));
  app.RunFrames(30);
  EXPECT_FALSE(red->vehicle()->crashed());
  ASSERT_GE(s->points.size(), 2u) << "the touch on the marker did not start a line";
  EXPECT_EQ(s->points.front(), start);
  EXPECT_TRUE(red->vehicle()->HasRoute());
  EXPECT_TRUE(level->isPlayed());
}

}  // namespace
