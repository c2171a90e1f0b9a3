// The level's bookkeeping: colours, the evaluation's text, the clear test, the replay cycle,
// the camera box.
#include <gtest/gtest.h>

#include "looks/game_color.h"
#include "level_host.h"

using namespace Bayline;
using BaylineTest::LevelWorld;
using Engine::Vec3;

namespace {

TEST(GameColors, DisplayColoursAndUnknownValues) {
  EXPECT_EQ(GameColorExtension::GetColor(GameColor::Blue), Engine::Color(0.149f, 0.149f, 1, 1));
  EXPECT_EQ(GameColorExtension::GetColor(GameColor::Yellow), Engine::Color(1, 0.92156863f, 0.015686275f, 1));
  EXPECT_EQ(GameColorExtension::GetColor(GameColor::Bulldozer), Engine::Color(1, 0.95f, 0.8f, 1));
  EXPECT_EQ(GameColorExtension::GetColor(GameColor(17)), Engine::Color(1, 0, 0, 1));
  EXPECT_EQ(GameColorExtension::GetColor(GameColor(-1)), Engine::Color(1, 0, 0, 1));
}

TEST(LevelEvaluationText, HasNoCommaBeforeItemCompleted) {
  LevelEvaluation e;
  e.runLength = 12.5f;
  e.hintLength = 0;
  e.itemCompleted = true;
  EXPECT_EQ(e.ToString(), "{ runLength:12.5, hintLength:0 itemCompleted:True}");
  e.runLength = 0.1f;
  e.itemCompleted = false;
  EXPECT_EQ(e.ToString(), "{ runLength:0.1, hintLength:0 itemCompleted:False}");
}

// A car parked by hand: its route is the point it stands on, so its run is complete.
void Park(Car& car, const Vec3& at) {
  car.transform().SetPosition(at);
  car.vehicle()->SetRoute({at});
}

TEST(LevelClear, EveryGoalNeedsItsOwnFinishedCarCloserThanHalfAUnit) {
  LevelWorld w;
  w.AddGround(0, 0, 12, 24);
  Car& a = w.AddCar({-3, 0, -8});
  Car& b = w.AddCar({3, 0, -8});
  w.AddGoal({-3, 0, 8});
  w.AddGoal({3, 0, 8});
  w.Start();

  // Both cars finish nearest to the same goal: the other goal stays open.
  Park(a, {-3, 0, 8});
  Park(b, {-2.8f, 0, 8});
  EXPECT_FALSE(w.level->CheckClear());
  Park(b, {3, 0, 8});
  EXPECT_TRUE(w.level->CheckClear());
  // 0.5 away does not count; just under it does.
  Park(b, {3.5f, 0, 8});
  EXPECT_FALSE(w.level->CheckClear());
  Park(b, {3.49f, 0, 8});
  EXPECT_TRUE(w.level->CheckClear());
  // A car on its spot whose run is not complete does not count either.
  b.vehicle()->SetRoute({{3.49f, 0, 8}, {3, 0, 12}});
  EXPECT_FALSE(w.level->CheckClear());
}

TEST(LevelClear, EnemyCarsNeverCountAndBulldozersHaveNoGoal) {
  LevelWorld w;
  w.AddGround(0, 0, 12, 24);
  Car& enemy = w.AddCar({-3, 0, -8}, GameColor::Blue, 0, true, true);
  Car& dozer = w.AddCar({3, 0, -8}, GameColor::Bulldozer);
  w.AddGoal({-3, 0, 8}, GameColor::Blue);
  w.Start();
  Park(enemy, {-3, 0, 8});
  Park(dozer, {3, 0, 8});
  EXPECT_FALSE(w.level->CheckClear());
  EXPECT_EQ(w.level->CountManualCar(), 0);
}

TEST(LevelReplay, PlayWhileAReplayIsPendingDoesNothing) {
  LevelWorld w;
  w.AddGround(0, 0, 12, 24);
  Car& car = w.AddCar({0, 0, -8});
  w.AddGoal({0, 0, 8});
  w.Start();
  int runs = 0;
  car.vehicle()->_onPlay.AddListener([&](Vehicle&) { ++runs; });
  car.vehicle()->SetRoute({{0, 0, -8}, {0, 0, -4}});

  w.level->Play();  // nothing has run since the last restore: starts at once
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(w.level->isPlayed());
  w.Frames(10);

  w.level->Play();  // after a run: restore now, start 0.25 s later
  EXPECT_FALSE(w.level->isPlayed());
  EXPECT_TRUE(w.level->isReplayPending());
  EXPECT_FALSE(car.vehicle()->enabled());
  w.Frames(5);
  w.level->Play();
  w.level->Play();
  EXPECT_EQ(runs, 1);
  ASSERT_TRUE(w.RunUntil([&] { return runs > 1; }, 30));
  EXPECT_EQ(runs, 2);
  EXPECT_FALSE(w.level->isReplayPending());
  EXPECT_TRUE(w.level->isPlayed());
  // The car starts from its start, not from where the restore tween had brought it.
  EXPECT_LT(glm::length(car.transform().position() - Vec3(0, 0, -8)), 0.4f);
  w.Frames(20);
  EXPECT_EQ(runs, 2);
}

TEST(LevelBounds, AtLeastTheDefaultBoxAndWidenedByGroundAndPoles) {
  LevelWorld w;
  w.Start();
  std::vector<Vec3> box = w.level->GetBoundingPoints();
  ASSERT_EQ(box.size(), 8u);
  EXPECT_EQ(box[0], Vec3(-6, 0, -12));
  EXPECT_EQ(box[3], Vec3(6, 0, 12));
  EXPECT_EQ(box[7], Vec3(6, 1, 12));
}

}  // namespace

// Listeners that change the list while it is being called: the call goes to those present when
// it started; what they add hears the next call, and a removal takes effect when the call ends.
TEST(LevelEvents, ListenersChangedDuringACall) {
  Bayline::LevelEvent<int> e;
  std::vector<std::string> heard;
  e.AddListener([&](int v) {
    heard.push_back("a" + std::to_string(v));
    if (v == 1) e.AddListener([&](int w) { heard.push_back("late" + std::to_string(w)); });
  });
  e.AddListener([&](int v) { heard.push_back("b" + std::to_string(v)); });
  e.Invoke(1);
  EXPECT_EQ(heard, (std::vector<std::string>{"a1", "b1"}));
  EXPECT_EQ(e.listenerCount(), 3);
  heard.clear();
  e.Invoke(2);
  EXPECT_EQ(heard, (std::vector<std::string>{"a2", "b2", "late2"}));

  Bayline::LevelEvent<> clearing;
  int calls = 0;
  clearing.AddListener([&] {
    ++calls;
    clearing.RemoveAllListeners();
    clearing.AddListener([&] { calls += 10; });  // added after the removal: it stays
  });
  clearing.AddListener([&] { ++calls; });
  clearing.Invoke();
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(clearing.listenerCount(), 1);
  clearing.Invoke();
  EXPECT_EQ(calls, 12);
}
