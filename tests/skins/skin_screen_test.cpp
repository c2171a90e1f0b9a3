// The skin screen through the real play screen: pages by kind, buying with the unlock roulette,
// choosing the car the player drives, paging, the level list, and how it looks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <set>

#include "data/reward.h"
#include "engine/render/image.h"
#include "engine/render/renderer.h"
#include "engine/render/screenshot.h"
#include "engine/ui/ui.h"
#include "engine/core/prefs.h"
#include "level/car.h"
#include "level/goal.h"
#include "looks/color_assist.h"
#include "looks/parking_marks.h"
#include "presentation/vibration_button.h"
#include "looks/car_skin.h"
#include "looks/car_skins.h"
#include "level/level.h"
#include "level/vehicle.h"
#include "core/coin_counter.h"
#include "rewards/level_selection.h"
#include "rewards/level_selection_item.h"
#include "rewards/skin_scene_manager.h"
#include "common/const.h"
#include "rewards/reward_scenes.h"
#include "skins_fixture.h"

using namespace Bayline;
using Data::Reward;

namespace {

struct SkinScreen : SkinsTest::Screens {
  SkinSceneManager* skin = nullptr;
  int closed = 0;

  // Opens the screen from the play screen's skin button and waits until it takes input.
  void Open() {
    ASSERT_TRUE(RunUntil([&] { return manager->state() == ILevelOwner::State::Game; }));
    scene->OnClickSkin();
    ASSERT_TRUE(RunUntil([&] {
      auto* s = scene->sceneManager() ? scene->sceneManager()->Find<SkinScene>() : nullptr;
      skin = s ? dynamic_cast<SkinSceneManager*>(s->manager) : nullptr;
      return skin && skin->controllable();
    }, 30));
  }
  SkinCell* Cell(int i) const { return skin->_cells[size_t(i)]; }
  int CellOf(int32_t id) const {
    for (int i = 0; i < int(skin->_cells.size()); ++i)
      if (Cell(i)->gameObject().activeSelf() && Cell(i)->GetSkinId() == id) return i;
    return -1;
  }
  void Settle() { ASSERT_TRUE(RunUntil([&] { return skin->controllable(); }, 600)); }
};

TEST_F(SkinScreen, PagesFollowTheKindsInOrderAndEachKindStartsAPage) {
  Open();
  Reward& r = Const::reward();
  const int perPage = int(skin->_cells.size());
  ASSERT_EQ(perPage, 9);
  std::vector<std::pair<Reward::Type, size_t>> expected;
  for (Reward::Type t : {Reward::Type::CoinCommon, Reward::Type::CoinRare, Reward::Type::Surprise, Reward::Type::Key}) {
    const size_t n = r.GetCarSkinIds(t)->size();
    for (size_t start = 0; start < n; start += size_t(perPage)) expected.emplace_back(t, std::min(n - start, size_t(perPage)));
  }
  const auto& pages = skin->contentPages();
  ASSERT_EQ(pages.size(), expected.size());
  for (size_t p = 0; p < pages.size(); ++p) {
    SCOPED_TRACE(p);
    EXPECT_EQ(pages[p].size(), expected[p].second);
    for (size_t i = 0; i < pages[p].size(); ++i) EXPECT_EQ(pages[p][i].rewardType, expected[p].first);
    EXPECT_EQ(pages[p][0].index % perPage, 0);
  }
  // The owned default skin carries its template; locked ones carry none.
  EXPECT_NE(pages[0][0].skin, nullptr);
  EXPECT_EQ(pages[0][1].skin, nullptr);
  EXPECT_EQ(skin->pagerCount(), int(pages.size()));
  // A partly filled page hides the cells it has no skin for.
  EXPECT_FALSE(skin->_prev->activeSelf());
  EXPECT_TRUE(skin->_next->activeSelf());
}

TEST_F(SkinScreen, BuyingDeductsThePriceOnceOwnsAndSelectsTheSkinAfterARouletteOverLockedCells) {
  Data::User& user = Common::user();
  user.AddCoins(100000);
  user.CompleteCarSkin(Const::reward().coinCommonCarSkinIds()[3]);  // one more owned cell on the page
  Open();
  const int price = skin->requireCoins();
  EXPECT_EQ(price, Const::reward().GetPrice(Reward::Type::CoinCommon, 2));
  std::set<int> ownedCells;
  for (int i = 0; i < 9; ++i)
    if (Cell(i)->HasSkin()) ownedCells.insert(i);
  const int coinsBefore = user.coins();

  Tap(*skin->_unlockButton);
  EXPECT_FALSE(skin->controllable());
  EXPECT_EQ(user.coins(), coinsBefore - price);  // taken at once, before the roulette
  const int32_t won = user.carSkinId();
  EXPECT_TRUE(user.HasCarSkin(won));
  EXPECT_TRUE(user.hasNewCar());
  Tap(*skin->_unlockButton);  // ignored while the roulette runs
  Settle();
  EXPECT_EQ(user.coins(), coinsBefore - price);

  const auto& steps = skin->lastRouletteCells();
  ASSERT_EQ(steps.size(), 20u);
  EXPECT_EQ(steps.back(), CellOf(won));
  for (size_t i = 0; i < steps.size(); ++i) {
    EXPECT_EQ(ownedCells.count(steps[i]), 0u) << "step " << i << " lit an owned cell";
    if (i > 0) EXPECT_NE(steps[i], steps[i - 1]) << "step " << i;
  }
  // The cell now shows the car in use, the preview shows it, and the next price is up.
  EXPECT_TRUE(Cell(CellOf(won))->_usedRoot->activeSelf());
  EXPECT_FALSE(Cell(CellOf(won))->_unlockedRoot->activeSelf());
  ASSERT_NE(skin->previewModel(), nullptr);
  EXPECT_EQ(skin->previewModel()->GetComponent<CarSkin>() ? skin->previewModel()->GetComponent<CarSkin>()->id() : won, won);
  EXPECT_EQ(skin->requireCoins(), Const::reward().GetPrice(Reward::Type::CoinCommon, 3));
  EXPECT_EQ(skin->_unlockPrice->text(), std::to_string(skin->requireCoins()));
}

TEST_F(SkinScreen, TheLastLockedCellOfAPageIsWonWithoutARoulette) {
  Data::User& user = Common::user();
  user.AddCoins(100000);
  const auto& ids = Const::reward().coinCommonCarSkinIds();
  for (size_t i = 0; i + 1 < 9; ++i) user.CompleteCarSkin(ids[i]);
  Open();
  Tap(*skin->_unlockButton);
  Settle();
  EXPECT_TRUE(skin->lastRouletteCells().empty());
  EXPECT_EQ(user.carSkinId(), ids[8]);
  EXPECT_TRUE(user.HasCarSkin(ids[8]));
  // Every cell of the first page is owned now; the kind still has locked skins on the next
  // page, so the button stays and a press pages there rather than buying blind.
  const int coins = user.coins();
  ASSERT_TRUE(skin->_unlockButton->activeSelf());
  Tap(*skin->_unlockButton);
  Settle();
  EXPECT_EQ(skin->pageIndex(), 1);
  EXPECT_EQ(user.coins(), coins);
}

TEST_F(SkinScreen, BuyingIsRefusedWhenThePriceIsNotAffordable) {
  Data::User& user = Common::user();
  Open();
  user.AddCoins(skin->requireCoins() - 1);
  app->Frame();
  EXPECT_FALSE(skin->CanUnlockByCoin());
  Tap(*skin->_unlockButton);
  EXPECT_TRUE(skin->controllable());
  EXPECT_EQ(user.coins(), skin->requireCoins() - 1);
  EXPECT_EQ(user.completedCarSkinIds().size(), 1u);
}

TEST_F(SkinScreen, ChoosingAnOwnedSkinDrivesTheCarsAndALockedOneChangesNothing) {
  Data::User& user = Common::user();
  const int32_t rare = Const::reward().coinRareCarSkinIds()[0];
  user.CompleteCarSkin(rare);
  Open();
  // A locked cell: nothing happens.
  Tap(Cell(1)->gameObject());
  EXPECT_EQ(user.carSkinId(), Data::User::kDefaultCarSkin);

  skin->OnClickTab(Reward::Type::CoinRare);
  Settle();
  ASSERT_EQ(skin->GetCurrentRewardType(), Reward::Type::CoinRare);
  ASSERT_EQ(CellOf(rare), 0);
  Tap(Cell(0)->gameObject());
  EXPECT_EQ(user.carSkinId(), rare);
  EXPECT_TRUE(Cell(0)->_usedRoot->activeSelf());
  EXPECT_TRUE(Logged("CoinRare : 0"));
  // Saved: the record on disk has the new skin.
  Core::instance->fileWriter->Flush();
  Common::ResetForTests();
  EXPECT_EQ(Common::user().carSkinId(), rare);
  Data::User& reloaded = Common::user();

  // Closing brings the play screen back; its cars now wear the chosen skin.
  Engine::Transform* close = skin->_screenRoot->transform().Find("Canvas/Bottom/Close");
  ASSERT_NE(close, nullptr);
  Tap(close->gameObject());
  EXPECT_FALSE(skin->visible());
  EXPECT_FALSE(scene->paused());
  int wearing = 0, cars = 0;
  for (Car* c : manager->level()->cars()) {
    if (c->vehicle() && c->vehicle()->isAuto()) continue;
    ++cars;
    wearing += c->carSkin() && c->carSkin()->id() == reloaded.carSkinId();
  }
  EXPECT_GT(cars, 0);
  EXPECT_EQ(wearing, cars);
}

// The colour-shape switch: off on a fresh install, kept in the preferences, and every player
// car and spot of the level under the screen takes or drops its shape at the tap.
TEST_F(SkinScreen, TheColorShapeSwitchIsStoredAndAppliesAtOnceToTheLevelOnScreen) {
  // Wearing the taxi, a livery: the preview shows its colour cue.
  Common::user().CompleteCarSkin(30001);
  Common::user().SetCarSkinId(30001);
  Open();
  ASSERT_NE(skin->previewModel(), nullptr);
  auto* taxi = skin->previewModel()->GetComponent<CarSkinSimple>();
  ASSERT_NE(taxi, nullptr);
  ASSERT_NE(taxi->_colorCue, nullptr);
  EXPECT_TRUE(taxi->_colorCue->gameObject().activeInHierarchy());
  Level* level = manager->level();
  ASSERT_NE(level, nullptr);
  ASSERT_FALSE(level->cars().empty());
  ASSERT_FALSE(level->goals().empty());
  EXPECT_FALSE(ColorAssist::IsEnabled());
  auto shapesShown = [&](bool on) {
    for (Car* c : level->cars()) {
      if (c->vehicle() && c->vehicle()->isAuto()) continue;
      Engine::SpriteRenderer* d = c->shapeDecal();
      const bool shown = d && d->gameObject().activeInHierarchy();
      if (shown != on) return false;
      if (on && d->sprite != ParkingMarks::ShapeMark(c->bodyColor())) return false;
    }
    for (Goal* g : level->goals())
      if (!g->_autoColored && g->showsShape() != on) return false;
    return true;
  };
  EXPECT_TRUE(shapesShown(false));

  Engine::Transform* toggle = skin->_screenRoot->transform().Find("Canvas/Bottom/ColorAssist/ColorAssistButton/Plate");
  ASSERT_NE(toggle, nullptr);
  Tap(toggle->gameObject());
  EXPECT_TRUE(ColorAssist::IsEnabled());
  EXPECT_TRUE(app->prefs().HasKey(ColorAssist::kPrefKey));
  EXPECT_TRUE(Engine::Prefs(app->prefs().path()).HasKey(ColorAssist::kPrefKey)) << "not written to the file";
  EXPECT_TRUE(shapesShown(true));
  EXPECT_EQ(skin->_colorAssistButton->iconImage->sprite, skin->_colorAssistButton->onSprite);
  if (const char* out = std::getenv("BAYLINE_SKINS_ASSIST_PNG"); out && Engine::Renderer::Acquire()) {
    app->RunFrames(30);
    EXPECT_TRUE(Engine::CaptureScreen().SavePNG(out));
  }

  Tap(toggle->gameObject());
  EXPECT_FALSE(ColorAssist::IsEnabled());
  EXPECT_FALSE(Engine::Prefs(app->prefs().path()).HasKey(ColorAssist::kPrefKey));
  EXPECT_TRUE(shapesShown(false));
  // The spots wear the player's parking skin again, not a shape left behind.
  for (Goal* g : level->goals())
    if (!g->_autoColored) EXPECT_NE(g->_mark->sprite, ParkingMarks::ShapeMark(g->color()));
}

TEST_F(SkinScreen, SurpriseAndKeyPagesExplainInsteadOfSelling) {
  Open();
  for (Reward::Type t : {Reward::Type::Surprise, Reward::Type::Key}) {
    skin->OnClickTab(t);
    Settle();
    EXPECT_EQ(skin->GetCurrentRewardType(), t);
    EXPECT_FALSE(skin->_unlockButton->activeSelf());
    EXPECT_EQ(skin->_surpriseExplanation->activeSelf(), t == Reward::Type::Surprise);
    EXPECT_EQ(skin->_keyRewardExplanation->activeSelf(), t == Reward::Type::Key);
    EXPECT_EQ(skin->requireCoins(), 0);
  }
  // Paging stays within the pages.
  const int last = int(skin->contentPages().size()) - 1;
  EXPECT_EQ(skin->pageIndex(), last);
  EXPECT_FALSE(skin->_next->activeSelf());
  skin->OnClickNext();
  EXPECT_EQ(skin->pageIndex(), last);
  Tap(*skin->_prev);
  Settle();
  EXPECT_EQ(skin->pageIndex(), last - 1);
}

TEST_F(SkinScreen, RouletteStepsEndOnTheWinnerAndNeverRepeatANeighbour) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> u(0, 1);
  for (int count : {2, 3, 5, 9}) {
    for (int target = 0; target < count; ++target) {
      auto steps = SkinSceneManager::MakeRouletteSteps(count, target, [&] { return u(rng); });
      ASSERT_EQ(steps.size(), 20u);
      EXPECT_EQ(steps.back(), target);
      for (size_t i = 0; i < steps.size(); ++i) {
        EXPECT_GE(steps[i], 0);
        EXPECT_LT(steps[i], count);
        if (i) EXPECT_NE(steps[i], steps[i - 1]);
      }
    }
  }
  // Even a source that returns its largest value stays in range.
  auto edge = SkinSceneManager::MakeRouletteSteps(3, 2, [] { return 0.99999994f; });
  for (int s : edge) EXPECT_LT(s, 3);
  float total = 0;
  for (int i = 0; i < 20; ++i) total += SkinSceneManager::RouletteStepSeconds(i);
  EXPECT_NEAR(total, 4.05f, 1e-4f);
}

TEST_F(SkinScreen, ClosingCallsBackOnceAndClearsTheNewSkinFlag) {
  Common::user().SetHasNewCar(true);
  Open();
  skin->OnClickCloseButton();
  EXPECT_FALSE(Common::user().hasNewCar());
  EXPECT_FALSE(scene->paused());
  skin->Hide();  // the callback was forgotten: the play screen is not resumed twice
  EXPECT_FALSE(scene->paused());
}

TEST_F(SkinScreen, APickedLevelClosesTheScreenAndIsPlayed) {
  // Two levels done: the list offers them and the next one.
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(RunUntil([&] { return manager->state() == ILevelOwner::State::Game; }));
    manager->GameOver(false, 0, 0, manager->level()->Evaluate());
    ASSERT_TRUE(RunUntil([&] { return manager->levelEndCount() == i + 1; }, 1500));
  }
  Open();
  Tap(*skin->_levelSelectButton);
  auto* list = dynamic_cast<Rewards::LevelSelection*>(skin->levelSelection());
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(list->Visible());
  app->Frame();
  Rewards::LevelSelectionItem* item = list->FindItem(1);
  ASSERT_NE(item, nullptr);
  Tap(item->_lengthText->gameObject());  // the foot of the card: its top is under the header
  EXPECT_FALSE(skin->visible());
  EXPECT_EQ(skin->selectedLevelIndexInBundle(), 1);
  EXPECT_EQ(manager->levelIndexInBundle(), 1);
  EXPECT_TRUE(manager->fromLevelSelection());
}

// After a replayed level the screen reopens at the list; from there the way back to the game
// is the list's close button or the player's own next level, and either way the game goes on
// as usual: later clears no longer return to the list.
TEST_F(SkinScreen, AfterAReplayTheListLeadsBackToNormalPlay) {
  enum class WayBack { CloseTheList, PickTheNextLevel };
  for (WayBack way : {WayBack::CloseTheList, WayBack::PickTheNextLevel}) {
    SCOPED_TRACE(way == WayBack::CloseTheList ? "close the list" : "pick the next level");
    const int progress = Common::user().levelCompleteCount();
    auto clear = [&] {
      const int ends = manager->levelEndCount();
      ASSERT_TRUE(RunUntil([&] { return manager->state() == ILevelOwner::State::Game; }, 1500));
      Common::user().UseAllPoint();  // no point reward screen to answer on the way
      manager->GameOver(false, 0, 0, manager->level()->Evaluate());
      ASSERT_TRUE(RunUntil([&] { return manager->levelEndCount() == ends + 1; }, 1500));
    };
    for (int i = 0; i < 2; ++i) clear();  // something to replay

    // Replay the first level from the list.
    Open();
    Tap(*skin->_levelSelectButton);
    auto* list = dynamic_cast<Rewards::LevelSelection*>(skin->levelSelection());
    ASSERT_NE(list, nullptr);
    app->Frame();
    // (The list's own tests tap its cards; here the pick is the start of the way back.)
    list->OnClickItem(0);
    ASSERT_TRUE(manager->fromLevelSelection());
    clear();
    // Back at the list, with the player's next level behind it.
    ASSERT_TRUE(RunUntil([&] { return skin->visible() && skin->controllable(); }, 60));
    ASSERT_TRUE(list->Visible());
    const int next = progress + 2;
    EXPECT_EQ(Common::user().levelCompleteCount(), next);
    EXPECT_EQ(manager->levelIndexInBundle(), next);
    app->Frame();

    if (way == WayBack::CloseTheList) {
      Engine::UI::Button* close = nullptr;
      for (auto* b : list->gameObject().GetComponentsInChildren<Engine::UI::Button>())
        if (b->gameObject().name() == "Close") close = b;
      ASSERT_NE(close, nullptr);
      Tap(close->gameObject());
    } else {
      list->OnClickItem(next);
    }
    EXPECT_FALSE(skin->visible()) << "the way back led to the skin screen, not to the game";
    EXPECT_FALSE(scene->paused());
    EXPECT_EQ(manager->levelIndexInBundle(), next);
    EXPECT_FALSE(manager->fromLevelSelection());

    // The next clear goes on to the level after it, without the skin screen.
    clear();
    app->RunFrames(10);
    EXPECT_FALSE(skin->visible());
    EXPECT_FALSE(scene->paused());
    EXPECT_EQ(manager->levelIndexInBundle(), next + 1);
  }
}

TEST_F(SkinScreen, LooksLikeAGarage) {
  Data::User& user = Common::user();
  user.AddCoins(2400);
  const auto& ids = Const::reward().coinCommonCarSkinIds();
  for (size_t i : {2, 4, 5}) user.CompleteCarSkin(ids[i]);
  user.SetCarSkinId(ids[4]);
  Open();
  EXPECT_TRUE(skin->CanUnlockByCoin());
  if (CoinCounter* counter = Core::instance->coinCounter()) counter->UpdateAmount();
  app->RunFrames(30);
  if (!Engine::Renderer::Acquire()) GTEST_SKIP() << "no offscreen GL context";
  app->RunFrames(2);
  Engine::Image img = Engine::CaptureScreen();
  ASSERT_FALSE(img.empty());
  const char* env = std::getenv("BAYLINE_SKINS_PNG");
  EXPECT_TRUE(img.SavePNG(env ? env : "/tmp/skins.png"));
  // The preview shows a car: the middle of the preview panel is not the plain backdrop.
  Engine::Transform* preview = skin->_screenRoot->transform().Find("Canvas/Preview");
  ASSERT_NE(preview, nullptr);
  const Engine::Vec2 c = Rewards::Kit::ScreenCenter(preview->gameObject());
  int differing = 0;
  const Engine::Color back = img.GetPixel(int(c.x), int(c.y) + 90);
  for (int dx = -60; dx <= 60; dx += 4)
    for (int dy = -30; dy <= 30; dy += 4) {
      Engine::Color p = img.GetPixel(int(c.x) + dx, int(c.y) + dy);
      differing += std::abs(p.r - back.r) + std::abs(p.g - back.g) + std::abs(p.b - back.b) > 0.2f;
    }
  EXPECT_GT(differing, 20) << "no car in the preview";
}

}  // namespace
