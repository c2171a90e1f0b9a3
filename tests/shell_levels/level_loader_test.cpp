// Level templates: what the loader accepts, what it refuses, and the level it builds.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/app.h"
#include "engine/core/object.h"
#include "level/car.h"
#include "level/goal.h"
#include "level/ground_mesh_generator.h"
#include "level/item.h"
#include "level/layers.h"
#include "level/level.h"
#include "level/level_loader.h"
#include "level/pole.h"
#include "level/vehicle.h"

using namespace Bayline;

namespace {

TEST(LevelLoader, RefusesMalformedAndHostileTemplatesWithAReason) {
  // Each text is meant to be refused by the parser. Some differ only in degree: 1e39 is a valid
  // double but too large for a float, while 500 fits a float and is still out of range for a
  // position. The last one is well-formed JSON, but nested very deep.
  const char* cases[] = {
      "",
      "{",
      "[]",
      "42",
      R"({"cars": {}})",
      R"({"cars": [1]})",
      R"({"cars": [{"position": [0, 0]}]})",
      R"({"cars": [{"position": [0, 0, "x"]}]})",
      R"({"cars": [{"position": [0, 0, 1e39]}]})",
      R"({"cars": [{"position": [0, 0, 500]}]})",
      R"({"cars": [{"_bodyColor": "Purple"}]})",
      R"({"cars": [{"_bodyColor": 7}]})",
      R"({"cars": [{"mass": 0}]})",
      R"({"cars": [{"_auto": "yes"}]})",
      R"({"goals": [{"_color": "Bulldozer"}]})",
      R"({"ground": [{"scale": [12, 0, 24]}]})",
      R"({"ground": [{"topLeftRounding": -1}]})",
      R"({"_type": 2})",
      R"({"_type": "Hard"})",
      R"({"items": [{"_type": "Gem"}]})",
      R"({"poles": [{"_group": 0.5}]})",
      R"({"_hintLines": [{"points": [[0, 0, 0]]}]})",
      R"({"_hintLines": [{"color": [2, 0, 0, 1]}]})",
      R"({"_isAutoSetImmersiveAds": 1})",
      R"({"a": [[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[1]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]})",
  };
  for (const char* text : cases) {
    // Declared inside the loop, so each case has to supply its own reason.
    std::string error;
    EXPECT_FALSE(LevelLoader::Parse(text, &error)) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
  std::string big(LevelLoader::kMaxFileBytes + 1, ' ');
  // Trailing spaces leave the JSON valid, so only the size can be the cause of the refusal.
  EXPECT_FALSE(LevelLoader::Parse("{}" + big));
  std::string many = R"({"items": [)";
  // The <= makes kMaxObjects + 1 items, one too many. An empty item is valid in itself, as the
  // next test shows, so the number alone is refused.
  for (size_t i = 0; i <= LevelLoader::kMaxObjects; ++i) many += std::string(i ? "," : "") + "{}";
  EXPECT_FALSE(LevelLoader::Parse(many + "]}"));
}

TEST(LevelLoader, AbsentKeysKeepTheirDefaults) {
  // Empty objects let every field keep its default, and the key "unknown" is passed over without
  // an error.
  auto t = LevelLoader::Parse(R"({"cars": [{}], "poles": [{}], "items": [{}], "unknown": 1})");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->type, LevelType::Normal);
  EXPECT_TRUE(t->isAutoSetImmersiveAds);
  ASSERT_EQ(t->cars.size(), 1u);
  EXPECT_EQ(t->cars[0].color, GameColor::Red);
  EXPECT_TRUE(t->cars[0].crashCar && t->cars[0].crashBlock && t->cars[0].crashPole);
  EXPECT_FALSE(t->cars[0].autoDrive || t->cars[0].enemy);
  // A pole without a group has -1, which keeps it apart from group 0.
  EXPECT_EQ(t->poles[0].group, -1);
  EXPECT_EQ(t->items[0].type, LevelTemplate::ItemType::Coin);
}

TEST(LevelLoader, BuildsTheLevelWithEveryPartOnItsLayer) {
  Engine::App app;
  // Where the test above shows a default, most values here differ from it: Blue for Red, crash
  // flags off, group 2 for -1, ads off. A key that was not carried over therefore fails a check
  // below. The second item names only its type, so its position is left to the default.
  auto t = LevelLoader::Parse(R"({
    "_type": 1, "_isAutoSetImmersiveAds": false,
    "ground": [{"position": [0, -0.5, 0], "scale": [12, 1, 24], "topLeftRounding": 0.5}],
    "cars": [{"position": [-3, 0, -8], "rotationY": 90, "_bodyColor": "Blue", "_auto": true, "_enemy": true,
              "_crashCar": false, "_crashBlock": false, "_crashPole": false, "mass": 3}],
    "goals": [{"position": [3, 0, 8], "_color": "Blue"}],
    "blocks": [{"position": [0, 0.5, 0], "size": [2, 1, 1], "mass": 5}],
    "poles": [{"position": [0, 0, 4], "_group": 2}],
    "items": [{"_type": "Key", "position": [0, 0.5, -4]}, {"_type": "Coin"}],
    "_hintLines": [{"color": [0, 0, 1, 1], "points": [[-3, -8], [3, 8]]}]
  })");
  ASSERT_TRUE(t);
  Engine::Object* root = LevelLoader::Build(*t, "Level_test", nullptr);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->name(), "Level_test");
  Level* level = root->GetComponent<Level>();
  ASSERT_NE(level, nullptr);
  // The number 1 in "_type" stands for Bonus; 2 is among the refused values above.
  EXPECT_EQ(level->type(), Level::Type::Bonus);
  EXPECT_FALSE(level->IsAutoSetImmersiveAds());
  ASSERT_EQ(level->_hintLines.size(), 1u);
  // Hint points are pairs on the ground, x then z: [3, 8] is where the goal at [3, 0, 8] stands.
  EXPECT_EQ(level->_hintLines[0].points[1], Engine::Vec2(3, 8));

  auto grounds = root->GetComponentsInChildren<GroundMeshGenerator>(true);
  ASSERT_EQ(grounds.size(), 1u);
  // The layer is not in the template; the loader has to set it while building.
  EXPECT_EQ(grounds[0]->gameObject().layer(), Layers::Ground);
  EXPECT_EQ(grounds[0]->transform().localScale(), Engine::Vec3(12, 1, 24));
  EXPECT_FLOAT_EQ(grounds[0]->topLeftRounding, 0.5f);

  auto cars = root->GetComponentsInChildren<Car>(true);
  ASSERT_EQ(cars.size(), 1u);
  Car* car = cars[0];
  EXPECT_EQ(car->bodyColor(), GameColor::Blue);
  EXPECT_TRUE(car->isEnemy());
  ASSERT_NE(car->vehicle(), nullptr);
  EXPECT_TRUE(car->vehicle()->_auto);
  EXPECT_FALSE(car->vehicle()->_crashCar || car->vehicle()->_crashBlock || car->vehicle()->_crashPole);
  EXPECT_FLOAT_EQ(car->vehicle()->rigidbody()->mass(), 3);
  // Compared in local space, because the template gives positions relative to the level's root.
  EXPECT_EQ(car->transform().localPosition(), Engine::Vec3(-3, 0, -8));

  auto goals = root->GetComponentsInChildren<Goal>(true);
  ASSERT_EQ(goals.size(), 1u);
  EXPECT_EQ(goals[0]->color(), GameColor::Blue);
  auto poles = root->GetComponentsInChildren<Pole>(true);
  ASSERT_EQ(poles.size(), 1u);
  EXPECT_EQ(poles[0]->group(), 2);
  auto items = root->GetComponentsInChildren<Item>(true);
  ASSERT_EQ(items.size(), 2u);
  // Items keep the order of the template, so they can be checked by index.
  EXPECT_EQ(items[0]->type(), Item::Type::Key);
  EXPECT_EQ(items[1]->type(), Item::Type::Coin);
  // The built root still leads back to the template it came from.
  ASSERT_NE(LevelLoader::TemplateOf(*root), nullptr);
  EXPECT_EQ(LevelLoader::TemplateOf(*root)->cars.size(), 1u);
  // Comes last, because level, car and the lists above all point into this object.
  Engine::DestroyImmediate(root);
}

}  // namespace
