// Coins and keys: picked up by any vehicle, counted per run, keys turned to coins on a level
// the player has already cleared.
#include <gtest/gtest.h>

#include "level/goal.h"
#include "level/item.h"
#include "level/level_fx.h"
#include "parts_world.h"

using namespace Bayline;
using PartsTest::PartsWorld;
using Engine::Vec3;

namespace {

// Key and coin both lie on the straight line from car to goal, the key first, so a route cut short
// between z -2 and 3 takes the key and leaves the coin.
void BuildKeyAndCoinLevel(PartsWorld& w) {
  w.AddCar({0, 0, -8});
  w.AddGoal({0, 0, 8});
  w.AddItem({0, 0.5f, -2}, /*key=*/true);
  w.AddItem({0, 0.5f, 3}, /*key=*/false);
}

// Skips objects already marked destroyed, since a replaced key could otherwise still be counted
// while it remains in the tree.
int CountItemsOfType(const Engine::Object& root, Item::Type type) {
  int n = 0;
  for (const Item* i : root.GetComponentsInChildren<Item>(true))
    if (!i->gameObject().isDestroyed() && i->type() == type) ++n;
  return n;
}

TEST(Items, KeysOfAClearedLevelBecomeCoinsInTheirPlace) {
  PartsWorld w;
  BuildKeyAndCoinLevel(w);
  w.Start(/*replaceKeys=*/true);

  ASSERT_EQ(w.level->items().size(), 2u);
  for (const Item* i : w.level->items()) EXPECT_EQ(i->type(), Item::Type::Coin);
  // Searches the object tree as well as the level's list, so a key dropped from the list but left
  // in the scene would be noticed.
  EXPECT_EQ(CountItemsOfType(*w.root, Item::Type::Key), 0);
  // The replacement sits where the key was, under the key's parent.
  bool atKeyPlace = false;
  for (const Item* i : w.level->items())
    if (i->transform().localPosition() == Vec3(0, 0.5f, -2)) atKeyPlace = true;
  EXPECT_TRUE(atKeyPlace);

  w.Route(0, {{0, 0, -8}, {0, 0, 8}});
  w.level->Play();
  ASSERT_TRUE(w.RunUntil([&] { return !w.host->gameOvers.empty(); }, 240));
  // The former key counts as a coin, giving 1 + 1 = 2, and the items still count as complete
  // although no key was collected.
  EXPECT_EQ(w.host->gameOvers[0].coins, 2);
  EXPECT_EQ(w.host->gameOvers[0].keys, 0);
  EXPECT_TRUE(w.host->gameOvers[0].evaluation.itemCompleted);
}

TEST(Items, OnlyTheClearingRunCountsAndARestoreMakesItemsCollectableAgain) {
  PartsWorld w;
  BuildKeyAndCoinLevel(w);
  w.Start(/*replaceKeys=*/false);
  ASSERT_EQ(CountItemsOfType(*w.root, Item::Type::Key), 1);

  // First run: through the key, stopping short of the coin and the goal.
  w.Route(0, {{0, 0, -8}, {0, 0, -1}}, /*toGoal=*/false);
  // The route ends at z -1, one unit past the key and four short of the coin.
  w.level->Play();
  ASSERT_TRUE(w.RunUntil([&] { return w.car(0).vehicle()->IsRunComplete(); }, 120));
  w.Frames(2);
  EXPECT_EQ(w.level->acquiredKeys, 1);
  EXPECT_EQ(w.level->acquiredCoins, 0);
  Item* key = nullptr;
  for (Item* i : w.level->items())
    if (i->type() == Item::Type::Key) key = i;
  ASSERT_NE(key, nullptr);
  EXPECT_TRUE(key->collected());
  EXPECT_EQ(key->_animator->currentState(), "Get");

  // The replay restores everything: the key is back and the run's counts start again.
  w.Route(0, {{0, 0, -8}, {0, 0, 8}});
  // No Restore call comes between the runs, so Play itself has to bring the key back and zero the
  // counts. The checks that follow read this before another frame has run.
  w.level->Play();
  EXPECT_EQ(w.level->acquiredKeys, 0);
  EXPECT_FALSE(key->collected());
  EXPECT_EQ(key->_animator->currentState(), "Idle");
  ASSERT_TRUE(w.RunUntil([&] { return !w.host->gameOvers.empty(); }, 240));
  // The key was picked up in both runs; counts carried over from the first would give 2 here.
  EXPECT_EQ(w.host->gameOvers[0].keys, 1);
  EXPECT_EQ(w.host->gameOvers[0].coins, 1);
  EXPECT_TRUE(w.host->gameOvers[0].evaluation.itemCompleted);
  // Each coin burst plays where the coin lay.
  ASSERT_EQ(w.host->bursts.size(), 1u);
  // The single burst belongs to the coin at z 3; picking up the key twice added none.
  EXPECT_NEAR(w.host->bursts[0].position.z, 3, 1e-4f);
}

TEST(Items, EnemyCarsCollectToo) {
  PartsWorld w;
  w.AddCar({0, 0, -8}, GameColor::Red, /*isAuto=*/true, /*enemy=*/true);
  w.AddCar({4, 0, -8}, GameColor::Blue);  // a player car still to park: the level stays open
  w.AddGoal({4, 0, 8}, GameColor::Blue);
  w.AddHint({{0, -8}, {0, 8}});
  w.AddItem({0, 0.5f, 0}, false);
  w.AddItem({0, 0.5f, 4}, true);
  w.Start();
  w.level->Play();
  w.Frames(90);
  // Read from the level itself, because the blue car has no route and the level therefore produces
  // no game over to read the counts from.
  EXPECT_EQ(w.level->acquiredCoins, 1);
  EXPECT_EQ(w.level->acquiredKeys, 1);
}

TEST(Goals, FillIsTheSpotsOwnCopyAndAMissingFillMaterialIsHarmless) {
  PartsWorld w;
  w.AddCar({0, 0, -8});
  w.AddGoal({-3, 0, 8}, GameColor::Blue);
  w.AddGoal({3, 0, 8}, GameColor::Yellow);
  w.Start();
  Goal& blue = *w.level->goals()[0];
  Goal& yellow = *w.level->goals()[1];
  ASSERT_TRUE(blue.fillMaterialCopied());
  // The fill has to be a separate material for each goal and also separate from the authored one,
  // or colouring one spot would recolour the others.
  EXPECT_NE(blue.fillMaterialCopied(), yellow.fillMaterialCopied());
  EXPECT_NE(blue.fillMaterialCopied(), blue._fillMaterial);
  EXPECT_EQ(blue.fillMaterialCopied()->name, blue._fillMaterial->name + "(Clone)");
  EXPECT_EQ(blue.fillMaterialCopied()->color, GameColorExtension::GetColor(GameColor::Blue));
  EXPECT_EQ(blue._fill->sharedMaterial(), blue.fillMaterialCopied());
  // The authored material keeps its colour.
  EXPECT_EQ(blue._fillMaterial->color.a, yellow._fillMaterial->color.a);

  // This goal is built by hand without a fill material, so setting the colour has nothing to copy
  // and must leave the copy null.
  Engine::Object o("Bare");
  auto& bare = o.AddComponent<Goal>();
  bare.SetFillColor(1, 0, 0, 1);
  EXPECT_FALSE(bare.fillMaterialCopied());
}

// Green uses index 2 of a skin's sprites, so each list below is judged by what it does to that
// slot.
TEST(Goals, ParkingSkinMarksNeedExactlyFourSprites) {
  PartsWorld w;
  w.AddCar({0, 0, -8});
  w.AddGoal({0, 0, 8}, GameColor::Green);
  w.Start();
  Goal& g = *w.level->goals()[0];
  // Sprites are compared by pointer, so the built-in one is kept here as the reference for every
  // fallback.
  const Engine::SpritePtr builtIn = g._defaultMarks.at(size_t(GameColor::Green));
  EXPECT_EQ(g._mark->sprite, builtIn);

  auto sprite = [](const char* n) { return Engine::Sprite::Create(Engine::Texture::Solid({1, 1, 1, 1}), n); };
  std::vector<Engine::SpritePtr> four{sprite("r"), sprite("b"), sprite("g"), sprite("y")};
  std::vector<Engine::SpritePtr> three{sprite("r"), sprite("b"), sprite("g")};
  // The gap is at index 2, the slot this green goal needs.
  std::vector<Engine::SpritePtr> holed{sprite("r"), sprite("b"), nullptr, sprite("y")};
  g.SetColor(&four);
  EXPECT_EQ(g._mark->sprite, four[2]);
  // Index 2 exists in this list too, yet the built-in mark is expected: a list of the wrong length
  // is refused as a whole.
  g.SetColor(&three);
  EXPECT_EQ(g._mark->sprite, builtIn);
  // Puts the skin's mark back first. The mark is already the built-in one at this point, so
  // without this step the check after the list with a gap would pass even if that call did
  // nothing.
  g.SetColor(&four);
  g.SetColor(&holed);
  EXPECT_EQ(g._mark->sprite, builtIn);
}

TEST(Goals, ArrivalShowsTheEffectAndPopsTheFillUntilTheNextRun) {
  PartsWorld w;
  w.AddCar({0, 0, -8});
  w.AddGoal({0, 0, 8});
  w.Start();
  Goal& g = *w.level->goals()[0];
  EXPECT_FALSE(g._arrivedRoot->activeSelf());
  // Reports the arrival directly instead of driving the car there, so the effect can be checked
  // before any frame has passed.
  g.OnArrived(w.car(0));
  EXPECT_TRUE(g._arrivedRoot->activeSelf());
  // The pop starts from nothing: the fill drops to zero scale at once and grows back to 1 over the
  // following frames.
  EXPECT_EQ(g._fill->transform().localScale(), Vec3(0));
  w.Frames(30);  // 0.5 s: the 0.35 s pop is over
  EXPECT_NEAR(g._fill->transform().localScale().x, 1, 1e-4f);
  w.level->Restore();
  EXPECT_FALSE(g._arrivedRoot->activeSelf());
}

}  // namespace
