// The key reward boxes: keys paid per opening, what the boxes hold, the second chance bought
// with an ad (once, as every box is open after it), declining, and the skin prize.
#include <algorithm>
#include <cstdlib>
#include <set>

#include "data/reward.h"
#include "data/user.h"
#include "engine/core/scene_file.h"
#include "engine/render/renderer.h"
#include "engine/render/image.h"
#include "engine/render/screenshot.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "reward_screen_fixture.h"
#include "rewards/key_reward_scene_manager.h"
#include "rewards/reward_controller.h"
#include "common/const.h"

using namespace Bayline;
using Screen = Rewards::KeyRewardSceneManager;
using Rewards::KeyRewardBox;

namespace {

// Drives one key reward screen on top of the shared fixture. Its callback adds to results and
// stores the answer in lastResult, so a test can tell "not closed yet" (0) from "closed once" (1)
// and from a repeated answer (2 or more).
struct KeyReward : RewardTest::RewardScreen {
  Screen* screen = nullptr;
  int results = 0;
  bool lastResult = false;

  // Loads the scene additively and keeps its manager in screen. Nothing is shown at this point;
  // Open() does that, so a test can change the player's skins or the catalogue between the two.
  void Build() {
    Rewards::RegisterKeyRewardScene(app->scenes());
    Engine::SceneFile* f = app->scenes().LoadAdditive(KeyRewardScene::kClassName);
    ASSERT_NE(f, nullptr);
    auto* scene = f->GetRootObjects().front()->GetComponent<KeyRewardScene>();
    ASSERT_NE(scene, nullptr);
    screen = dynamic_cast<Screen*>(scene->manager);
    ASSERT_FALSE(screen->shown()) << "a loaded screen waits hidden";
  }
  // Shows the screen to a player holding exactly the given number of keys. The screen is built on
  // the first call only, so later calls show the same one again; results is not reset here, and a
  // test that opens several times must do so itself.
  void Open(int keys) {
    if (!screen) Build();
    Data::User& user = Common::user();
    // Spends whatever keys the player has first, so that the count afterwards equals the argument
    // and not a sum with leftovers from an earlier round.
    user.UseKeys(user.keys());
    user.AddKeys(keys);
    screen->Show([this](bool watched) {
      ++results;
      lastResult = watched;
    });
    Seconds(1.3f);  // the intro
  }
  // Asks the boxes afresh on each call, in the order of _boxes. The list is a snapshot: opening a
  // box does not remove it from a list already taken.
  std::vector<KeyRewardBox*> Closed() const {
    std::vector<KeyRewardBox*> out;
    for (KeyRewardBox* b : screen->_boxes)
      if (!b->isOpen()) out.push_back(b);
    return out;
  }
  // Goes through the event system with a real finger down and up, so two frames pass before it
  // returns.
  void TapBox(KeyRewardBox& b) { Tap(b._background->gameObject()); }
  /// Opens the first closed boxes, one after another, letting each animation run.
  void OpenBoxes(int n) {
    for (int i = 0; i < n; ++i) {
      // Taken again on each pass, because the box opened on the previous pass must no longer be
      // the front one.
      auto closed = Closed();
      ASSERT_FALSE(closed.empty());
      TapBox(*closed.front());
      Seconds(0.6f);
    }
  }
  // Leaves no key skin to win, so a later Open() puts coins in all the boxes. It has to run before
  // Open(), as the rewards are drawn while the screen is being shown.
  void OwnEveryKeySkin() {
    if (const auto* ids = Const::reward().GetCarSkinIds(Data::Reward::Type::Key))
      for (int32_t id : *ids) Common::user().CompleteCarSkin(id);
  }
  // Adds up the coins lying in all boxes, open or closed; a skin or a missing reward counts as
  // nothing.
  int CoinTotal() const {
    int total = 0;
    for (KeyRewardBox* b : screen->_boxes)
      if (b->reward && b->reward->IsCoin()) total += b->reward->ToCoin()->amount;
    return total;
  }
};

TEST_F(KeyReward, FiveKeysLeaveTwoAfterTheFirstThreeOpeningsEachGrantedAtOnce) {
  Open(5);
  ASSERT_TRUE(screen->shown());
  EXPECT_TRUE(Core::instance->cameraMoved()) << "the camera goes off-stage for the models";
  ASSERT_EQ(screen->counters().size(), 3u);
  EXPECT_EQ(screen->remainCount(), 3);
  for (int i = 0; i < 3; ++i) {
    // The box and its reward are held before the tap, since Closed() would name a different box
    // afterwards. A skin box counts as amount 0, so the same coin check holds for either kind.
    KeyRewardBox& box = *Closed().front();
    const int coinsBefore = Common::user().coins();
    const bool coin = box.reward->IsCoin();
    const int amount = coin ? box.reward->ToCoin()->amount : 0;
    TapBox(box);
    EXPECT_TRUE(box.isOpen());
    // With five keys the openings left go 2, 1, 0 while the keys go 4, 3, 2. The slots empty from
    // the right: index 2 first, then 1, then 0.
    EXPECT_EQ(screen->remainCount(), 2 - i);
    EXPECT_EQ(Common::user().keys(), 4 - i);
    EXPECT_EQ(Common::user().coins(), coinsBefore + amount) << "granted the moment it opens";
    // The used slot shows empty.
    EXPECT_EQ(screen->counters()[size_t(2 - i)]->sprite, screen->_counterEmptySprite);
    // A second tap on an open box does nothing.
    TapBox(box);
    EXPECT_EQ(screen->remainCount(), 2 - i);
    Seconds(0.6f);
  }
  // Two keys remain, yet the series ends after three openings and the offer comes up. The tap on a
  // closed box below must therefore neither open it nor spend one of those two keys.
  EXPECT_EQ(Common::user().keys(), 2);
  Seconds(1);
  EXPECT_TRUE(screen->secondChanceOffered());
  // Between the series a tap on a closed box does nothing.
  auto closed = Closed();
  ASSERT_FALSE(closed.empty());
  TapBox(*closed.front());
  EXPECT_FALSE(closed.front()->isOpen());
  EXPECT_EQ(Common::user().keys(), 2);
  EXPECT_EQ(results, 0);
}

TEST_F(KeyReward, TheSecondChanceGivesThreeFreeOpeningsOnceAndTheScreenClosesWhenEveryBoxIsOpen) {
  // With only coins in the boxes, the final balance can be compared with one sum that covers every
  // box.
  OwnEveryKeySkin();
  Open(3);
  const int startCoins = Common::user().coins();
  // Summed before any box is opened; the start balance plus this sum is what the player must own
  // at the end, so a box that paid twice or not at all would show up.
  const int allCoins = CoinTotal();
  OpenBoxes(3);
  Seconds(1);
  ASSERT_TRUE(screen->secondChanceOffered());
  EXPECT_EQ(screen->secondChanceCount(), 1);
  EXPECT_TRUE(screen->_noThanksButton->gameObject().activeSelf());
  Tap(screen->_secondChanceButton->_baseImage->gameObject());
  ASSERT_EQ(adsShown, 1);
  EXPECT_EQ(lastPlacement, Advertisements::AdPlacement::KeyRewardSecondChance);
  EXPECT_FALSE(screen->_noThanksButton->enabled()) << "no leaving while the ad is asked for";
  EndAd(true);
  EXPECT_EQ(screen->remainCount(), 3);
  EXPECT_FALSE(screen->secondChanceOffered());
  for (auto* slot : screen->counters()) EXPECT_EQ(slot->sprite, screen->_counterSprite);
  OpenBoxes(3);
  EXPECT_EQ(Common::user().keys(), 0) << "the bought openings are free";
  EXPECT_TRUE(Closed().empty());
  EXPECT_EQ(Common::user().coins(), startCoins + allCoins);
  // No closed box is left: no second offer, the screen closes by itself.
  Seconds(0.2f);
  EXPECT_FALSE(screen->secondChanceOffered());
  EXPECT_EQ(adsShown, 1);
  // Waits up to 300 frames, five seconds at the fixture's 60 frames a second, and stops as soon as
  // the callback has run. The three seconds after it would reveal a second call.
  ASSERT_TRUE(RunUntil([&] { return results > 0; }, 300));
  EXPECT_EQ(results, 1);
  EXPECT_TRUE(lastResult) << "an ad was watched";
  EXPECT_FALSE(screen->shown());
  EXPECT_FALSE(Core::instance->cameraMoved()) << "the camera is back";
  Seconds(3);
  EXPECT_EQ(results, 1);
}

TEST_F(KeyReward, AFailedSecondChanceAdLeavesTheOfferOpen) {
  OwnEveryKeySkin();
  Open(3);
  OpenBoxes(3);
  Seconds(1);
  // Calls the click handler directly instead of tapping the button; what matters here is the state
  // after the ad's answer.
  screen->OnClickSecondChance();
  ASSERT_EQ(adsShown, 1);
  EndAd(false);
  EXPECT_TRUE(screen->secondChanceOffered());
  EXPECT_TRUE(screen->_noThanksButton->enabled());
  // The failed ad gives no openings: the count stays at the 0 the three paid ones left, while the
  // offer and the decline button are both usable again.
  EXPECT_EQ(screen->remainCount(), 0);
  EXPECT_EQ(results, 0);
}

TEST_F(KeyReward, AnUntouchedOfferStartsItsAdByItself) {
  OwnEveryKeySkin();
  Open(3);
  // Forty seconds is longer than the whole wait measured further down, so a clock already running
  // now would have started an ad.
  Seconds(40);
  EXPECT_EQ(adsShown, 0) << "the clock runs only while the offer is shown";
  OpenBoxes(3);
  Seconds(1);
  ASSERT_TRUE(screen->secondChanceOffered());
  // The offer came up somewhere within the second before this, so the clock may already be a
  // little ahead. The ad must not start during these 28.5 s and must have started by 30 s.
  Seconds(28.5f);
  EXPECT_EQ(adsShown, 0);
  Seconds(1.5f);
  ASSERT_EQ(adsShown, 1);
  EXPECT_EQ(lastPlacement, Advertisements::AdPlacement::KeyRewardSecondChance);
  EndAd(true);
  EXPECT_EQ(screen->remainCount(), 3);
}

// The skin box is opened on purpose rather than by chance, so that both kinds of winnings, a skin
// and coins, are checked after leaving.
TEST_F(KeyReward, DecliningClosesWithAWhiteOutAndKeepsWhatWasWon) {
  Open(3);
  // Open the skin box first when there is one, then two more.
  KeyRewardBox* skinBox = nullptr;
  for (KeyRewardBox* b : screen->_boxes)
    if (b->reward->IsSkin()) skinBox = b;
  ASSERT_NE(skinBox, nullptr) << "a new player has key skins to win";
  const int32_t skinId = skinBox->reward->ToSkin()->skinId;
  TapBox(*skinBox);
  Seconds(0.6f);
  OpenBoxes(2);
  Seconds(1);
  ASSERT_TRUE(screen->secondChanceOffered());
  const int coins = Common::user().coins();
  Tap(screen->_noThanksButton->gameObject());
  // Hiding begins with the tap, but the callback is held back until the white-out has ended; the
  // two checks here and the ones after 0.6 s tell those two moments apart.
  EXPECT_TRUE(screen->isHide());
  EXPECT_EQ(results, 0) << "the white-out runs first";
  Seconds(0.6f);
  EXPECT_EQ(results, 1);
  EXPECT_FALSE(lastResult);
  EXPECT_FALSE(screen->shown());
  EXPECT_EQ(adsShown, 0);
  EXPECT_TRUE(Common::user().HasCarSkin(skinId));
  EXPECT_EQ(Common::user().coins(), coins);
}

TEST_F(KeyReward, ALockedKeySkinLiesInOneBoxTheLastCoinEntryUnused) {
  const std::vector<int32_t> list = Const::reward().keyRewardCoins();
  // Six entries less the unused last one leave at least five, enough for the boxes beside the one
  // that holds the skin.
  ASSERT_GE(list.size(), 6u);
  std::set<int> skinBoxes;
  // Each round shows the same screen again and leaves without opening a box. The skin stays locked
  // that way, so every round has one to hide.
  for (int round = 0; round < 12; ++round) {
    results = 0;
    Open(3);
    int skins = 0;
    std::vector<int32_t> drawn;
    for (size_t i = 0; i < screen->_boxes.size(); ++i) {
      const auto& r = screen->_boxes[i]->reward;
      ASSERT_TRUE(r);
      if (r->IsSkin()) {
        ++skins;
        skinBoxes.insert(int(i));
        EXPECT_FALSE(Common::user().HasCarSkin(r->ToSkin()->skinId));
      } else {
        drawn.push_back(r->ToCoin()->amount);
      }
    }
    EXPECT_EQ(skins, 1);
    // Drawn without replacement from the list without its last entry.
    std::vector<int32_t> pool(list.begin(), list.end() - 1);
    for (int32_t a : drawn) {
      auto it = std::find(pool.begin(), pool.end(), a);
      ASSERT_NE(it, pool.end()) << a << " drawn more often than the list holds it";
      pool.erase(it);
    }
    EXPECT_TRUE(screen->_prizeCarSkinRoot->activeSelf());
    EXPECT_FALSE(screen->_prizeCoinRoot->activeSelf());
    // Leaves through the handler itself, as no opening has been used and the second chance is not
    // on offer yet.
    screen->OnClickNoThanks();
    Seconds(0.6f);
    ASSERT_EQ(results, 1);
  }
  // Over the twelve rounds the skin must have been in at least three different boxes; a fixed
  // place would give a set of one.
  EXPECT_GT(skinBoxes.size(), 2u) << "the skin's box is drawn at random";
}

TEST_F(KeyReward, OpeningTheSkinBoxUnlocksItAtOnceAndRaisesTheNewSkinFlag) {
  // Clears the flag first, so that finding it raised later can only come from this opening.
  Common::user().ResetHasNewCar();
  Open(3);
  KeyRewardBox* skinBox = nullptr;
  for (KeyRewardBox* b : screen->_boxes)
    if (b->reward->IsSkin()) skinBox = b;
  ASSERT_NE(skinBox, nullptr);
  const int32_t id = skinBox->reward->ToSkin()->skinId;
  const int coins = Common::user().coins();
  TapBox(*skinBox);
  EXPECT_TRUE(Common::user().HasCarSkin(id));
  EXPECT_TRUE(Common::user().hasNewCar());
  EXPECT_EQ(Common::user().coins(), coins);
  EXPECT_TRUE(screen->_rewardCarSkinRoot->activeSelf());
  EXPECT_EQ(screen->_rewardCarSkinRoot->transform().parent(), skinBox->_carRoot) << "the model shows in its box";
}

TEST_F(KeyReward, WithEveryKeySkinOwnedAllBoxesHoldCoinsAndTheTopPrizeIsTheLargest) {
  OwnEveryKeySkin();
  Open(3);
  int32_t largest = 0;
  for (KeyRewardBox* b : screen->_boxes) {
    ASSERT_TRUE(b->reward->IsCoin());
    // The top prize is worked out from the boxes themselves, so the label has to match what can
    // really be won in this showing and not merely the catalogue's largest entry.
    largest = std::max(largest, b->reward->ToCoin()->amount);
  }
  EXPECT_FALSE(screen->_prizeCarSkinRoot->activeSelf());
  EXPECT_TRUE(screen->_prizeCoinRoot->activeSelf());
  EXPECT_EQ(screen->_prizeCoinAmount->text(), std::to_string(largest));
}

TEST_F(KeyReward, ATooShortCoinListFillsTheBoxesWithItsSmallestAmount) {
  Build();
  OwnEveryKeySkin();
  // An edited catalogue with two entries for six boxes.
  auto& coins = const_cast<std::vector<int32_t>&>(Const::reward().keyRewardCoins());
  const std::vector<int32_t> saved = coins;
  coins = {70, 30};
  Open(3);
  coins = saved;
  std::multiset<int32_t> got;
  for (KeyRewardBox* b : screen->_boxes) got.insert(b->reward->ToCoin()->amount);
  // Of the six boxes one gets the 70, and the other five get 30, the smaller amount, repeated once
  // the list has run out.
  EXPECT_EQ(got.count(70), 1u);
  EXPECT_EQ(got.count(30), 5u);
}

// The three slots stand in a row on their plate, left to right, none covering another: the
// player sees how many openings are left.
TEST_F(KeyReward, TheKeySlotsStandSideBySideOnTheirPlate) {
  Open(3);
  ASSERT_EQ(screen->counters().size(), 3u);
  // Gives an object's rectangle on the screen as its lowest and highest corner. Corners 0 and 2
  // lie opposite each other, and taking the minimum and maximum of both keeps the result right
  // whichever way the axes run.
  auto rectOf = [](Engine::Object& o) {
    Engine::Vec3 k[4];
    auto& rt = Engine::GetRectTransform(o);
    rt.ForceUpdate();
    rt.GetWorldCorners(k);
    Engine::Canvas* canvas = Engine::Canvas::Of(o);
    const Engine::Camera* cam = canvas ? canvas->eventCamera() : nullptr;
    const Engine::Vec2 a = Engine::RectTransformUtility::WorldToScreenPoint(cam, k[0]);
    const Engine::Vec2 b = Engine::RectTransformUtility::WorldToScreenPoint(cam, k[2]);
    return std::pair<Engine::Vec2, Engine::Vec2>{{std::min(a.x, b.x), std::min(a.y, b.y)},
                                                 {std::max(a.x, b.x), std::max(a.y, b.y)}};
  };
  const auto plate = rectOf(screen->_counterRoot->gameObject());
  // The far negative start lets the first slot pass the overlap check; from then on each slot is
  // compared with the right edge of the one before it.
  float lastRight = -1e9f, centreY = 0;
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const auto r = rectOf(screen->counters()[i]->gameObject());
    EXPECT_GT(r.second.x - r.first.x, 1);
    EXPECT_GE(r.first.x, lastRight) << "overlaps the slot on its left";
    EXPECT_GE(r.first.x, plate.first.x - 0.5f);
    EXPECT_LE(r.second.x, plate.second.x + 0.5f);
    const float y = 0.5f * (r.first.y + r.second.y);
    if (i > 0) EXPECT_NEAR(y, centreY, 0.5f) << "one row";
    centreY = y;
    lastRight = r.second.x;
  }
  // The slots are laid out again on every showing, where the first one made them.
  Seconds(0.1f);
  // Shown again without being closed first: the slots must be reused or replaced, as adding three
  // more would make the count six.
  screen->Show([](bool) {});
  EXPECT_EQ(screen->counters().size(), 3u);
  EXPECT_LT(rectOf(screen->counters()[0]->gameObject()).second.x,
            rectOf(screen->counters()[1]->gameObject()).first.x + 0.5f);
}

// The key slots as the player sees them, in English and Japanese: three keys on the plate at
// the start, then the first used. Each full slot shows the key's gold where it stands.
TEST_F(KeyReward, KeySlotsLook) {
  if (!Engine::Renderer::Acquire()) GTEST_SKIP() << "no offscreen GL context";
  struct Case {
    Engine::SystemLanguage lang;
    const char* code;
  };
  for (Case c : {Case{Engine::SystemLanguage::English, "en"}, Case{Engine::SystemLanguage::Japanese, "ja"}}) {
    SCOPED_TRACE(c.code);
    UseLanguage(c.lang);
    if (screen) screen->Hide();
    // Dropping the pointer makes Open() build a new screen, which is needed because a language
    // change reaches only screens built after it. The old one is hidden first to keep it out of
    // the picture.
    screen = nullptr;
    OwnEveryKeySkin();
    Open(3);
    Seconds(0.5f);
    Engine::Image full = Engine::CaptureScreen();
    EXPECT_TRUE(full.SavePNG(LooksPath(std::string("key_slots_") + c.code + ".png")));
    // Counts gold pixels, strong in red, fair in green and weak in blue, in a window of 81 by 41
    // around the slot's centre. More than 20 of those 3321 means a key is drawn; an empty slot
    // must have none.
    auto goldAt = [](const Engine::Image& img, Engine::Object& slot) {
      const Engine::Vec2 p = ScreenPointOf(slot);
      int n = 0;
      for (int dy = -20; dy <= 20; ++dy)
        for (int dx = -40; dx <= 40; ++dx) {
          const Engine::Color k = img.GetPixel(int(p.x) + dx, int(p.y) + dy);
          n += k.r > 0.7f && k.g > 0.45f && k.b < 0.4f;
        }
      return n;
    };
    for (Engine::UI::Image* slot : screen->counters()) EXPECT_GT(goldAt(full, slot->gameObject()), 20);
    TapBox(*Closed().front());
    Seconds(1.2f);
    Engine::Image used = Engine::CaptureScreen();
    EXPECT_TRUE(used.SavePNG(LooksPath(std::string("key_slots_used_") + c.code + ".png")));
    // The first opening empties the rightmost slot, index 2, so slot 0 still has to show its key.
    EXPECT_GT(goldAt(used, screen->counters()[0]->gameObject()), 20);
    EXPECT_EQ(goldAt(used, screen->counters()[2]->gameObject()), 0) << "the used slot is empty";
  }
}

TEST_F(KeyReward, StartedOnItsOwnTheScreenOpensItself) {
  Rewards::RegisterKeyRewardScene(app->scenes());
  Engine::SceneFile* f = app->scenes().LoadAdditive(KeyRewardScene::kClassName);
  ASSERT_NE(f, nullptr);
  // Making the scene the active one is what sets it apart from the other tests: no Show() is
  // called, and the screen still opens with three openings.
  app->scenes().SetActive(*f);
  auto* s = dynamic_cast<Screen*>(f->GetRootObjects().front()->GetComponent<KeyRewardScene>()->manager);
  Frames(2);
  EXPECT_TRUE(s->shown());
  EXPECT_EQ(s->remainCount(), 3);
}

TEST_F(KeyReward, LooksLikeAGameScreen) {
  if (!Engine::Renderer::Acquire()) GTEST_SKIP() << "no offscreen GL context";
  Common::user().AddCoins(1280);
  Open(3);
  KeyRewardBox* coinBox = nullptr;
  // Keeps the first coin box only. It is chosen before the skin box is tapped and opened second,
  // so the picture has the skin model and flying coins together.
  for (KeyRewardBox* b : screen->_boxes)
    if (b->reward->IsCoin() && !coinBox) coinBox = b;
  for (KeyRewardBox* b : screen->_boxes)
    if (b->reward->IsSkin()) TapBox(*b);
  Seconds(0.6f);
  if (coinBox) TapBox(*coinBox);
  Frames(20);  // the coins are on their way to the counter
  const char* env = std::getenv("BAYLINE_KEY_REWARD_PNG");
  EXPECT_TRUE(Engine::SaveScreenshot(env ? env : "/tmp/key_reward.png"));
  // And the second chance on offer.
  Seconds(0.6f);
  // The third opening, after the skin box and the coin box, ends the series and brings up the
  // offer for the second picture.
  OpenBoxes(1);
  Seconds(1.2f);
  ASSERT_TRUE(screen->secondChanceOffered());
  const char* offer = std::getenv("BAYLINE_KEY_REWARD_OFFER_PNG");
  EXPECT_TRUE(Engine::SaveScreenshot(offer ? offer : "/tmp/key_reward_offer.png"));
}

}  // namespace
