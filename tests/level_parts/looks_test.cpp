// Start markers, the built-in looks and the small presentation components.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/texture.h"
#include "engine/ui/graphic.h"
#include "level/goal.h"
#include "level/item.h"
#include "level/level_presentation.h"
#include "level/part_looks.h"
#include "level/pole.h"
#include "level/start_line.h"
#include "parts_world.h"

using namespace Bayline;
using PartsTest::PartsWorld;
using Engine::Vec3;

namespace {

// Runs twice because the undo setting changes the marker's normal size, while the strong size
// stays the same in both passes.
TEST(StartLines, SitInFrontOfTheCarAndGrowWhenStrong) {
  for (bool undoEnabled : {false, true}) {
    PartsWorld w;
    // Tuning is set before Start, so the level is initialised with it.
    w.host->tuning.undoEnabled = undoEnabled;
    w.t.cars.push_back({});
    w.t.cars.back().position = {-2, 0, 1};
    w.t.cars.back().rotationY = 90;  // faces +x
    w.t.cars.back().color = GameColor::Blue;
    w.Start();
    StartLine& line = *w.level->GetCarState(&w.car(0))->startLine;
    // The car stands at x = -2 and faces +x, so a marker at x = 0.5 is 2.5 units ahead of it,
    // lifted 0.1 above the car's own height.
    EXPECT_NEAR(glm::length(line.transform().position() - Vec3(0.5f, 0.1f, 1)), 0, 1e-4f);
    EXPECT_FALSE(line._startPointSprite->gameObject().activeSelf());
    EXPECT_EQ(line._startPointSprite->color.r, GameColorExtension::GetColor(GameColor::Blue).r);
    EXPECT_EQ(line._startPointSprite->color.b, 1.0f);

    line.ShowStartPoint(false);
    // The collider's radius is half the scale: 2 gives 1 with undo, 3 gives 1.5 without it, and
    // the strong marker's 5 gives 2.5 either way.
    const float normal = undoEnabled ? 2.0f : 3.0f;
    EXPECT_TRUE(line._startPointSprite->gameObject().activeSelf());
    // The size is read from the sprite's parent, because the sprite's own scale is written by the
    // pulse in Update. Setting the size on the sprite itself would be overwritten there.
    EXPECT_EQ(line._startPointSprite->transform().parent()->localScale(), Vec3(normal));
    EXPECT_EQ(line._collider->radius(), normal * 0.5f);
    line.ShowStartPoint(true);
    EXPECT_EQ(line._startPointSprite->transform().parent()->localScale(), Vec3(5));
    EXPECT_EQ(line._collider->radius(), 2.5f);
    // The markers' shared container is never scaled.
    EXPECT_EQ(line.transform().parent()->localScale(), Vec3(1));
    line.HideStartPoint();
    EXPECT_FALSE(line._startPointSprite->gameObject().activeSelf());
    // Hiding switches off the sprite's object alone; the collider has to remain enabled.
    EXPECT_TRUE(line._collider->enabled());
  }
}

TEST(StartLines, PulseGrowsInAQuarterSecondAndFadesOverHalfASecond) {
  PartsWorld w;
  w.AddCar({0, 0, -8});
  w.Start();
  StartLine& line = *w.level->GetCarState(&w.car(0))->startLine;
  struct Case {
    float realtime, scale, alpha;
  };
  const float pi = Engine::Math::kPi;
  // With t as the seconds past 10.0, the scale is (1 - cos(pi * t / 0.25)) / 2 and stays at 1 from
  // t = 0.25, while alpha is (cos(pi * t / 0.5) + 1) / 2. At t = 0.0625 that gives a scale of
  // about 0.146 and an alpha of about 0.962; at t = 0.25 the marker is full size and half faded.
  for (const Case& c : {Case{10.0f, 0, 1}, Case{10.0625f, (1 - std::cos(pi * 0.25f)) / 2, (std::cos(pi * 0.125f) + 1) / 2},
                        Case{10.125f, 0.5f, (std::cos(pi * 0.25f) + 1) / 2}, Case{10.25f, 1, 0.5f},
                        Case{10.375f, 1, (std::cos(pi * 0.75f) + 1) / 2}}) {
    // The clock is set by hand and Update called directly, so no app frame moves the time between
    // cases. The times are sums of powers of two, which a float holds exactly.
    Engine::Time::realtimeSinceStartup = c.realtime;
    line.Update();
    const Vec3 s = line._startPointSprite->transform().localScale();
    EXPECT_NEAR(s.x, c.scale, 1e-4f) << c.realtime;
    EXPECT_NEAR(s.y, c.scale, 1e-4f) << c.realtime;
    EXPECT_EQ(s.z, 1.0f);
    EXPECT_NEAR(line._startPointSprite->color.a, c.alpha, 1e-4f) << c.realtime;
  }
}

TEST(Looks, MarksAreDrawnInTheirColours) {
  const auto& marks = PartLooks::GoalMarks();
  ASSERT_EQ(marks.size(), 5u);
  for (int c = 0; c < 5; ++c) {
    const Engine::Texture& t = *marks[size_t(c)]->texture;
    // Somewhere on the ring (left edge, middle row) the mark is opaque in the display colour.
    const Engine::Color p = t.GetPixel(int(0.12f * float(t.width())), t.height() / 2);
    // The marks are indexed by the numeric value of GameColor, so a change in the order of either
    // one breaks this match.
    const Engine::Color want = GameColorExtension::GetColor(GameColor(c));
    EXPECT_GT(p.a, 0.9f) << c;
    EXPECT_NEAR(p.r, want.r, 0.01f) << c;
    EXPECT_NEAR(p.g, want.g, 0.01f) << c;
    // The middle of the spot's mark stays see-through around the letter.
    EXPECT_LT(t.GetPixel(t.width() / 2, int(0.2f * float(t.height()))).a, 0.1f) << c;
  }
  EXPECT_NE(PartLooks::AutoGoalMark(), marks[0]);
}

// The shipped looks are prefabs the level builder picks up; they carry the same parts, so the
// whole play works through them. (Registration is for the whole process: tests that run later
// in this executable build their parts from them too, which they must survive.)
TEST(Looks, LevelBuiltFromThePrefabsPlaysThrough) {
  PartLooks::RegisterPrefabs();
  PartsWorld w;
  w.AddCar({0, 0, -8});
  w.AddGoal({0, 0, 8}, GameColor::Red);
  // The route runs along x = 0 from z = -8 to 8, so the car meets the pole at -3, the coin at 0
  // and the key at 3 before the goal. The block at x = 4 stands beside the way.
  w.AddPole({0, 0, -3});
  w.AddItem({0, 0.5f, 0}, false);
  w.AddItem({0, 0.5f, 3}, true);
  w.AddBlock({4, 0.5f, 0});
  w.Start();
  Goal& goal = *w.level->goals()[0];
  EXPECT_EQ(goal._mark->sprite, PartLooks::GoalMarks()[0]);
  ASSERT_TRUE(goal.fillMaterialCopied());
  EXPECT_TRUE(goal.fillMaterialCopied()->mainTexture);
  Item* coin = w.level->items()[0];
  ASSERT_EQ(coin->type(), Item::Type::Coin);
  Engine::Transform* model = coin->transform().Find("Model");
  ASSERT_NE(model, nullptr);

  w.Route(0, {{0, 0, -8}, {0, 0, 8}});
  w.level->Play();
  ASSERT_TRUE(w.RunUntil([&] { return !w.host->gameOvers.empty(); }, 240));
  EXPECT_EQ(w.host->gameOvers[0].coins, 1);
  EXPECT_EQ(w.host->gameOvers[0].keys, 1);
  EXPECT_TRUE(w.level->poles()[0]->pressed());
  EXPECT_TRUE(goal._arrivedRoot->activeSelf());
  // The game can end before the animations do. Thirty more frames let the coin finish shrinking
  // and the pole finish rising before their end states are read.
  w.Frames(30);
  EXPECT_LT(model->localScale().x, 0.01f);  // a taken coin has shrunk away
  // The pole rose behind the car.
  EXPECT_NEAR(w.level->poles()[0]->_tweenDummy->localPosition().y, 0, 1e-3f);
}

TEST(Presentation, StarSwapsSpritesAndColorSetterTintsEveryTarget) {
  Engine::App app;
  Engine::Object* o = Engine::Object::Create("Star");
  auto& image = o->AddComponent<Engine::UI::Image>();
  auto& star = o->AddComponent<Star>();
  star._image = &image;
  star._onSprite = Engine::Sprite::Create(Engine::Texture::Solid({1, 1, 0, 1}), "on");
  star._offSprite = Engine::Sprite::Create(Engine::Texture::Solid({0.3f, 0.3f, 0.3f, 1}), "off");
  // Hide disables the image, and Show enables it again while its flag picks the sprite.
  star.Hide();
  EXPECT_FALSE(image.enabled());
  star.Show(true);
  EXPECT_TRUE(image.enabled());
  EXPECT_EQ(image.sprite, star._onSprite);
  star.Show(false);
  EXPECT_EQ(image.sprite, star._offSprite);

  auto& setter = o->AddComponent<ColorSetter>();
  auto& other = Engine::Object::Create("Other")->AddComponent<Engine::UI::Image>();
  // The null entry sits between two real targets, so SetColor has to step over it and still reach
  // the last one.
  setter._targets = {&image, nullptr, &other};
  setter.SetColor({0.2f, 0.4f, 0.6f, 1});
  EXPECT_EQ(image.color, Engine::Color(0.2f, 0.4f, 0.6f, 1));
  EXPECT_EQ(other.color, Engine::Color(0.2f, 0.4f, 0.6f, 1));

  auto& sender = o->AddComponent<AnimationEventSender>();
  std::vector<std::string> heard;
  sender._event.AddListener([&](const std::string& m) { heard.push_back(m); });
  Engine::AnimationEvent e;
  // The sender passes the string parameter on when the function name is "Send". The second event
  // carries the same parameter under another name and must not be heard.
  e.function = "Send";
  e.stringParameter = "ShowStars";
  sender.OnAnimationEvent(e);
  e.function = "Other";
  sender.OnAnimationEvent(e);
  EXPECT_EQ(heard, std::vector<std::string>{"ShowStars"});
}

}  // namespace
