// Hints: faint ribbons along the solution lines and a trail of coin bursts every tenth point,
// counted across the lines.
#include <gtest/gtest.h>

#include "level/hint.h"
#include "level/path_renderer.h"
#include "parts_world.h"

using namespace Bayline;
using PartsTest::PartsWorld;
using Engine::Vec2;
using Engine::Vec3;

namespace {

std::vector<PathRenderer*> HintRibbons(const Engine::Object& root) {
  std::vector<PathRenderer*> out;
  for (PathRenderer* r : root.GetComponentsInChildren<PathRenderer>(true))
    if (r->gameObject().name() == "HintLine") out.push_back(r);
  return out;
}

std::vector<Vec2> SevenPoints(float x) {
  std::vector<Vec2> p;
  for (int k = 0; k < 7; ++k) p.emplace_back(x, -6.0f + float(k));
  return p;
}

TEST(Hints, BurstsCountAcrossLinesAndSkipAutomaticAndEmptyLines) {
  PartsWorld w;
  w.AddCar({-3, 0, -6});
  w.AddCar({0, 0, -6}, GameColor::Blue);
  w.AddCar({3, 0, -6}, GameColor::Green);
  w.AddCar({5, 0, -10}, GameColor::Yellow, /*isAuto=*/true);
  w.AddHint(SevenPoints(-3), {1, 0, 0, 0.8f});
  w.AddHint({});  // no points: skipped
  w.AddHint({{5.3f, -10.4f}, {5, 8}});  // the automatic car's route: never a hint
  w.AddHint(SevenPoints(0), {0, 0, 1, 1});
  w.AddHint(SevenPoints(3), {0, 1, 0, 1});
  w.Start();
  EXPECT_TRUE(w.level->hasHint());

  const int64_t shownAt = Engine::Time::frameCount;
  w.level->ShowHint();
  w.Frames(12);

  // 21 points give bursts at the 10th and the 20th: the 3rd point of the second shown line and
  // the 6th of the third, three frames apart.
  ASSERT_EQ(w.host->bursts.size(), 2u);
  EXPECT_EQ(w.host->bursts[0].position, Vec3(0, 0, -4));
  EXPECT_EQ(w.host->bursts[1].position, Vec3(3, 0, -1));
  EXPECT_EQ(w.host->bursts[0].frame, shownAt);
  EXPECT_EQ(w.host->bursts[1].frame - w.host->bursts[0].frame, Hint::kFramesBetweenBursts);

  std::vector<PathRenderer*> ribbons = HintRibbons(*w.root);
  ASSERT_EQ(ribbons.size(), 3u);
  EXPECT_TRUE(ribbons[0]->enabled());
  EXPECT_EQ(ribbons[0]->GetPositions().size(), 7u);
  EXPECT_EQ(ribbons[0]->GetPositions()[1], Vec3(-3, 0, -5));
  EXPECT_FLOAT_EQ(ribbons[0]->transform().localPosition().y, 0.005f);
  EXPECT_FLOAT_EQ(ribbons[0]->material()->color.a, 0.4f);
  EXPECT_FLOAT_EQ(ribbons[1]->material()->color.a, 0.5f);
  EXPECT_EQ(ribbons[1]->material()->color.b, 1.0f);

  // The hint stays through restores and replays.
  w.level->Restore();
  w.level->ResetLevel();
  EXPECT_EQ(HintRibbons(*w.root).size(), 3u);
}

TEST(Hints, LevelWithOnlyAutomaticLinesShowsNothingAndHasNoHintLength) {
  PartsWorld w;
  w.AddCar({0, 0, -8}, GameColor::Red, /*isAuto=*/true);
  w.AddGoal({0, 0, 8});
  std::vector<Vec2> line;
  for (int k = 0; k <= 16; ++k) line.emplace_back(0, -8.0f + float(k));
  w.AddHint(line);
  w.Start();
  w.level->ShowHint();
  w.Frames(10);
  EXPECT_TRUE(w.host->bursts.empty());
  EXPECT_TRUE(HintRibbons(*w.root).empty());
  EXPECT_EQ(w.level->Evaluate().hintLength, 0.0f);
}

TEST(Hints, NoHintLinesNoHint) {
  PartsWorld w;
  w.AddCar({0, 0, -8});
  w.Start();
  EXPECT_FALSE(w.level->hasHint());
  w.level->ShowHint();
  w.Frames(5);
  EXPECT_TRUE(w.host->bursts.empty());
  EXPECT_TRUE(HintRibbons(*w.root).empty());
}

TEST(Hints, AuthoringAssetKeepsTheGroundPlane) {
  Hint h = Hint::Create();
  h.AddLine({1, 0, 0, 1}, {{1, 5, 2}, {3, 7, 4}});
  ASSERT_EQ(h.lineCount(), 1);
  EXPECT_EQ(h.GetLine(0).points, (std::vector<Vec2>{{1, 2}, {3, 4}}));
  EXPECT_TRUE(h.GetLine(1).points.empty());
  EXPECT_TRUE(h.GetLine(-1).points.empty());
}

}  // namespace
