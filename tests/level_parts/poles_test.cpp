// Retractable poles: a slot lights when a car drives in and its bollard rises 0.1 s after the
// last car of its group has left.
#include <gtest/gtest.h>

#include "level/pole.h"
#include "parts_world.h"

using namespace Bayline;
using PartsTest::LogCapture;
using PartsTest::PartsWorld;
using Engine::Vec3;

namespace {

bool Risen(const Pole& p) { return p._tweenDummy->localPosition().y > -0.01f; }
bool Retracted(const Pole& p) { return p._tweenDummy->localPosition() == Pole::_closePosition; }

TEST(Poles, SinglePoleRisesAfterTheCarHasLeftItsSlot) {
  PartsWorld w;
  w.AddCar({0, 0, -8});
  w.AddGoal({0, 0, 8});
  w.AddPole({0, 0, 0});
  w.Start();
  Pole& pole = *w.level->poles()[0];
  EXPECT_EQ(pole._collider->size().x, 1.5f);
  EXPECT_EQ(pole._collider->size().z, 1.5f);
  EXPECT_FALSE(pole._collider->enabled());
  EXPECT_TRUE(Retracted(pole));
  // The bollard's body starts in the slot, below the ground.
  EXPECT_LT(pole._rigidbody->position().y, -2.0f);

  w.Route(0, {{0, 0, -8}, {0, 0, 8}});
  w.level->Play();
  EXPECT_TRUE(pole._collider->enabled());
  ASSERT_TRUE(w.RunUntil([&] { return pole.pressed(); }, 60));
  EXPECT_EQ(pole._slitRenderer->sharedMaterial(), pole._triggeredSlitMaterial);
  EXPECT_TRUE(Retracted(pole));  // still down while the car is over it
  ASSERT_TRUE(w.RunUntil([&] { return pole.appearTimer() < Pole::kNever; }, 60));
  ASSERT_TRUE(w.RunUntil([&] { return Risen(pole); }, 60));
  w.Frames(30);  // past the 0.35 s rise and its overshoot
  EXPECT_NEAR(pole._tweenDummy->localPosition().y, 0, 1e-4f);
  EXPECT_NEAR(pole._rigidbody->position().y, 0, 0.01f);

  // A restore lowers it again and resets the slot.
  w.level->Restore();
  EXPECT_FALSE(pole._collider->enabled());
  EXPECT_FALSE(pole.pressed());
  EXPECT_EQ(pole._slitRenderer->sharedMaterial(), pole._normalSlitMaterial);
  w.Frames(30);
  EXPECT_NEAR(pole._tweenDummy->localPosition().y, Pole::_closePosition.y, 1e-4f);
}

TEST(Poles, GroupRisesOnlyAfterTheLastCarHasLeftTheLastSlot) {
  PartsWorld w;
  // The blue car starts further back: it is still in its slot when the red car leaves its own.
  w.AddCar({-3, 0, -8}, GameColor::Red);
  w.AddCar({3, 0, -10}, GameColor::Blue);
  w.AddGoal({-3, 0, 8}, GameColor::Red);
  w.AddGoal({3, 0, 8}, GameColor::Blue);
  w.AddPole({-3, 0, 0}, 0);
  w.AddPole({3, 0, 0}, 0);
  w.AddPole({0, 0, 6}, 1);  // another group: never pressed, never rises
  w.Start();
  Pole& a = *w.level->poles()[0];
  Pole& b = *w.level->poles()[1];
  Pole& other = *w.level->poles()[2];
  w.Route(0, {{-3, 0, -8}, {-3, 0, 8}});
  w.Route(1, {{3, 0, -10}, {3, 0, 8}});
  w.level->Play();

  auto count = [&] {
    auto it = w.level->poleGroupEnterCountMap().find(0);
    return it == w.level->poleGroupEnterCountMap().end() ? 0 : it->second;
  };
  // The first car in lights every slot of the group.
  ASSERT_TRUE(w.RunUntil([&] { return count() == 1; }, 60));
  EXPECT_TRUE(a.pressed());
  EXPECT_TRUE(b.pressed());
  EXPECT_FALSE(other.pressed());
  ASSERT_TRUE(w.RunUntil([&] { return count() == 2; }, 60));
  ASSERT_TRUE(w.RunUntil([&] { return count() == 1; }, 60));
  // One car has left; the other is still in: nothing rises.
  EXPECT_EQ(a.appearTimer(), Pole::kNever);
  EXPECT_EQ(b.appearTimer(), Pole::kNever);
  w.Frames(3);
  EXPECT_TRUE(Retracted(a));
  ASSERT_TRUE(w.RunUntil([&] { return count() == 0; }, 60));
  EXPECT_LE(a.appearTimer(), 0.1f);
  EXPECT_LE(b.appearTimer(), 0.1f);
  ASSERT_TRUE(w.RunUntil([&] { return Risen(a) && Risen(b); }, 60));
  EXPECT_TRUE(Retracted(other));
}

TEST(Poles, ACarPutInASlotByTheResetIsIgnored) {
  PartsWorld w;
  w.AddCar({0, 0, -8});
  w.AddCar({4, 0, -8}, GameColor::Blue);
  w.AddGoal({0, 0, 8});
  w.AddGoal({4, 0, 8}, GameColor::Blue);
  w.AddPole({0, 0, -8});  // under the red car's start
  w.AddPole({4, 0, 0});   // on the blue car's way
  w.Start();
  Pole& under = *w.level->poles()[0];
  Pole& onTheWay = *w.level->poles()[1];
  w.Route(1, {{4, 0, -8}, {4, 0, 8}});
  w.level->Play();
  w.Frames(60);
  EXPECT_FALSE(under.pressed());
  EXPECT_EQ(under.appearTimer(), Pole::kNever);
  EXPECT_TRUE(Retracted(under));
  EXPECT_TRUE(onTheWay.pressed());
  // And again after the replay's restore puts the car back on the slot.
  w.level->Play();
  w.Frames(60);
  EXPECT_FALSE(under.pressed());
  EXPECT_TRUE(Retracted(under));
}

TEST(Poles, ExitWithoutEnterWarnsAndNeverGoesNegative) {
  PartsWorld w;
  w.AddCar({0, 0, -8});
  w.AddPole({0, 0, 0}, 3);
  w.Start();
  LogCapture log;
  w.level->OnPoleExit(3);
  ASSERT_EQ(log.warnings.size(), 1u);
  EXPECT_EQ(log.warnings[0], "EnterしてないのにExitが呼ばれた: 3");
  EXPECT_EQ(w.level->poleGroupEnterCountMap().at(3), 0);

  w.level->OnPoleEnter(3);
  w.level->OnPoleExit(3);
  w.level->OnPoleExit(3);
  EXPECT_EQ(log.warnings.size(), 2u);
  EXPECT_EQ(w.level->poleGroupEnterCountMap().at(3), 0);
  // The single exit after the enter let the group rise.
  EXPECT_LE(w.level->poles()[0]->appearTimer(), 0.1f);
}

}  // namespace
