// The level selection on its own (a bundle of any size, results and thumbnail files made by the
// test) and through the real skin screen: pictures from files and the dummy when they cannot be
// read, the ring at both ends of the list, stars at their boundaries, what may be started.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <thread>

#include "data/level_result.h"
#include "data/save_data_path_util.h"
#include "data/user.h"
#include "engine/core/resources.h"
#include "engine/render/camera.h"
#include "engine/render/image.h"
#include "engine/render/renderer.h"
#include "engine/render/screenshot.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "level/level.h"
#include "level/level_bundle.h"
#include "rewards/level_selection.h"
#include "rewards/level_selection_item.h"
#include "rewards/screen_kit.h"
#include "skins_fixture.h"
#include "tests/support/booted_core.h"

using namespace Bayline;
using Rewards::LevelSelection;
using Rewards::LevelSelectionItem;

namespace {

std::string NameOf(int i) { return "Level_" + std::to_string(1000 + i); }

// A selection built from its template on a canvas of the reference size, over a bundle of
// `count` levels; no skin screen behind it.
struct Selection : ::testing::Test {
  TestSupport::BootedCore game{"bl-levelsel"};
  std::unique_ptr<LevelBundle> bundle;
  LevelSelectionView::LevelResults results;
  LevelSelection* sel = nullptr;

  void SetUp() override {
    Engine::Camera::screenSize = {1080, 1920};
    ASSERT_NE(game.Boot(3), nullptr);
    Rewards::RegisterLevelSelection();
  }
  void Make(int count, int challengeEvery = 0) {
    LevelBundle::Data data;
    data._levelRootPath = "Levels/Test";
    for (int i = 0; i < count; ++i)
      data._levelNames.push_back(NameOf(i) + (challengeEvery && i % challengeEvery == challengeEvery - 1 ? ".challenge" : ""));
    bundle = std::make_unique<LevelBundle>("Test", std::move(data));
    Engine::Canvas& canvas = Rewards::Kit::MakeCanvas("Canvas", nullptr, 0);
    Engine::Object* o = Engine::Resources::Instantiate(Rewards::kLevelSelectionPrefab, &canvas.transform());
    ASSERT_NE(o, nullptr);
    sel = o->GetComponent<LevelSelection>();
    ASSERT_NE(sel, nullptr);
    sel->Init(nullptr, 0, bundle.get(), &results);
  }
  void Finish(int level, float run, float hint, bool items) {
    results[NameOf(level)] = Data::LevelResultItem(NameOf(level), run, hint, items);
  }
  static void WriteThumbnail(const std::string& path, const Engine::Color& c) {
    Engine::Image img(27, 48);
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 27; ++x) img.SetPixel(x, y, c);
    ASSERT_TRUE(img.SaveJPG(path, 95));
  }
  static void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  bool RunUntil(const std::function<bool()>& done, int frames = 600) {
    for (int i = 0; i < frames; ++i) {
      if (done()) return true;
      game.app->Frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }
  // Every widget of the ring holds one level of the window, each level once, in ring order.
  void ExpectRingCoversWindow() {
    const int n = int(sel->items().size());
    const float pitch = sel->GetInterval();
    const int row = int(std::nearbyint(-sel->scrollPosition() / pitch));
    const int start = std::max(0, 2 * row - n / 2);
    for (int i = 0; i < n; ++i) {
      const LevelSelectionItem* item = sel->items()[size_t((sel->minItemPos() + i) % n)];
      const int level = start + i;
      const bool playable = level < int(bundle->levelCount()) && level <= completed;
      if (playable) EXPECT_EQ(item->GetLevelIndex(), level) << "ring place " << i;
      else EXPECT_TRUE(item->Empty()) << "level " << level << " should be locked";
    }
  }
  int completed = 0;
};

TEST_F(Selection, APictureComesFromTheTemplateFileThenTheIndexFileElseTheDummy) {
  Make(6);
  for (int i = 0; i < 5; ++i) Finish(i, 10, 9, true);
  WriteThumbnail(Data::User::MakeThumbnailPathFromLevelPrefabName(NameOf(0)), {1, 0, 0, 1});
  // Level 1: only the older index-named file.
  WriteThumbnail(Quillon::SaveDataPathUtil::MakeFullPath("thumbnail1.jpg"), {0, 0, 1, 1});
  // Level 2: no file at all. Level 3: not a picture. Level 4: a picture cut short.
  WriteBytes(Data::User::MakeThumbnailPathFromLevelPrefabName(NameOf(3)), "this is not a jpeg");
  {
    std::ifstream in(Data::User::MakeThumbnailPathFromLevelPrefabName(NameOf(0)), std::ios::binary);
    std::string jpeg((std::istreambuf_iterator<char>(in)), {});
    WriteBytes(Data::User::MakeThumbnailPathFromLevelPrefabName(NameOf(4)), jpeg.substr(0, 40));
  }
  completed = 5;
  sel->Show(0, completed, bundle->levelCount());
  ASSERT_TRUE(RunUntil([&] {
    for (int i = 0; i < 5; ++i)
      if (sel->FindItem(i)->NeedThumbnail()) return false;
    return true;
  }));
  auto colourOf = [&](int level) { return sel->FindItem(level)->thumbnailTexture()->GetPixel(13, 24); };
  EXPECT_GT(colourOf(0).r, 0.8f);
  EXPECT_EQ(sel->FindItem(0)->thumbnailTexture()->name, "0");
  EXPECT_GT(colourOf(1).b, 0.8f);
  for (int level : {2, 3, 4}) EXPECT_EQ(sel->FindItem(level)->thumbnailTexture(), sel->dummyTexture()) << level;
  // Every slot is free again; the next new level wants no picture.
  for (const auto& slot : sel->thumbnailLoadSlots()) EXPECT_TRUE(!slot || slot->Free());
  EXPECT_FALSE(sel->FindItem(5)->NeedThumbnail());
  EXPECT_EQ(sel->FindItem(5)->thumbnailTexture(), nullptr);
}

TEST_F(Selection, StarsAndLengthAtTheirBoundaries) {
  struct Case {
    float run, hint;
    bool items;
    int stars;
    const char* length;
  };
  // Stars: every pick-up taken, a line under 1.5 hints, a line under 1.05 hints.
  for (const Case& c : {Case{10.0f, 9.0f, true, 2, "Length 10.0 m"},
                        Case{9.4f, 9.0f, true, 3, "Length 9.4 m"},
                        Case{9.45f, 9.0f, false, 1, "Length 9.5 m"},   // not under 9.45; 944.5 cm rounds up
                        Case{13.5f, 9.0f, true, 1, "Length 13.5 m"},   // exactly 1.5 hints: no star
                        Case{13.49f, 9.0f, false, 1, "Length 13.5 m"},
                        Case{3.0f, 0.0f, true, 1, "Length 3.0 m"},     // no hint length known
                        Case{0.0f, 0.0f, false, 0, "Length 0.0 m"}}) {
    SCOPED_TRACE(c.run);
    Data::LevelResultItem r("L", c.run, c.hint, c.items);
    EXPECT_EQ(LevelSelectionItem::CountStars(r), c.stars);
  }
  Make(4);
  Finish(0, 9.4f, 9.0f, true);
  Finish(1, 10.0f, 9.0f, true);
  Finish(2, 999.0f, 1.0f, false);  // skipped
  completed = 4;
  sel->Show(0, completed, bundle->levelCount());
  LevelSelectionItem* three = sel->FindItem(0);
  EXPECT_EQ(three->stars(), 3);
  EXPECT_EQ(three->_lengthText->text(), "Length 9.4 m");
  EXPECT_EQ(three->_lengthText->fontSize, 28);
  EXPECT_NEAR(three->_lengthText->color.r, 0.8f, 1e-6f);
  for (const auto& s : three->_stars) EXPECT_EQ(s._image->sprite, s._onSprite);
  LevelSelectionItem* two = sel->FindItem(1);
  EXPECT_EQ(two->stars(), 2);
  EXPECT_EQ(two->_lengthText->fontSize, 25);
  EXPECT_EQ(two->_lengthText->color.r, 0.0f);
  EXPECT_EQ(two->_stars[1]._image->sprite, two->_stars[1]._onSprite);
  EXPECT_EQ(two->_stars[2]._image->sprite, two->_stars[2]._offSprite);
  // The earned star is drawn larger: the image takes each picture's own size.
  EXPECT_GT(two->_stars[0]._image->rectTransform().sizeDelta().x, two->_stars[2]._image->rectTransform().sizeDelta().x);
  // Skipped: the mark, a wanted picture, no stars; the next new level: the "new" mark.
  LevelSelectionItem* skipped = sel->FindItem(2);
  EXPECT_TRUE(skipped->_skippedText->activeSelf());
  EXPECT_TRUE(skipped->NeedThumbnail());
  EXPECT_EQ(skipped->stars(), -1);
  EXPECT_EQ(skipped->_lengthText->text(), "Length -- m");
  EXPECT_TRUE(sel->FindItem(3)->_newText->activeSelf());
  EXPECT_EQ(sel->FindItem(3)->_indexText->text(), "Level 4");
}

TEST_F(Selection, AFinishedLevelWithoutAResultLooksLikeTheNextNewOneAndChallengesAreMarked) {
  Make(12, 4);  // levels 3, 7 and 11 are challenges
  for (int i : {0, 1, 3, 4}) Finish(i, 5, 5, true);
  completed = 5;
  sel->Show(0, completed, bundle->levelCount());
  LevelSelectionItem* noResult = sel->FindItem(2);
  ASSERT_NE(noResult, nullptr);
  EXPECT_TRUE(noResult->_newText->activeSelf());
  EXPECT_TRUE(noResult->_emptyQuestionMark->activeSelf());
  EXPECT_FALSE(noResult->NeedThumbnail());
  EXPECT_TRUE(sel->FindItem(3)->_challengeLabel->activeSelf());
  EXPECT_FALSE(sel->FindItem(4)->_challengeLabel->activeSelf());
  // Level 6 and later are locked: grey, a question mark, no number.
  EXPECT_EQ(sel->FindItem(6), nullptr);
  int locked = 0;
  for (LevelSelectionItem* item : sel->items())
    if (item->Empty()) {
      ++locked;
      EXPECT_TRUE(item->_emptyGrayScreen->activeSelf());
      EXPECT_FALSE(item->_indexText->gameObject().activeSelf());
    }
  EXPECT_EQ(locked, int(sel->items().size()) - 6);
}

TEST_F(Selection, TheScrollRangeEndsHalfARowPastTheWidgetsOrTheFinishedLevels) {
  Make(300);
  const float h = sel->_panelTransform->rect().height;
  for (const auto& [done, rows] : std::vector<std::pair<int, float>>{{10, 12.5f}, {25, 13.5f}, {100, 50.5f}}) {
    SCOPED_TRACE(done);
    sel->Show(0, done, 300);
    EXPECT_FLOAT_EQ(sel->LowerBound(), h / 2 - sel->GetInterval() * rows - 50);
    sel->Hide();
  }
  EXPECT_FLOAT_EQ(sel->CalcScrollPosition(0), 0);
  EXPECT_FLOAT_EQ(sel->CalcScrollPosition(2), -sel->GetInterval());
  EXPECT_FLOAT_EQ(sel->CalcScrollPosition(5), -3 * sel->GetInterval());
}

TEST_F(Selection, TheRingFollowsAFlingToTheEndAndBackAndStopsAtBothBounds) {
  Make(300);
  completed = 120;
  for (int i = 0; i < completed; ++i) Finish(i, 5, 5, i % 2 == 0);
  sel->Show(0, completed, 300);
  ExpectRingCoversWindow();
  // At the head: the list cannot be pushed down past its upper bound, and bounces back softly.
  sel->SetScrollVelocity(4000);
  float highest = sel->scrollPosition();
  for (int i = 0; i < 60; ++i) {
    game.app->Frame();
    highest = std::max(highest, sel->scrollPosition());
  }
  EXPECT_FLOAT_EQ(highest, sel->UpperBound());
  EXPECT_LT(sel->scrollPosition(), sel->UpperBound());
  EXPECT_LT(sel->scrollVelocity(), 0.0f);
  ExpectRingCoversWindow();
  // A fling to the end, checking the ring every frame on the way.
  for (int frame = 0; frame < 600 && sel->scrollPosition() > sel->LowerBound(); ++frame) {
    if (frame % 20 == 0) sel->SetScrollVelocity(-30000);
    game.app->Frame();
    ExpectRingCoversWindow();
    if (HasFailure()) return;
  }
  EXPECT_FLOAT_EQ(sel->scrollPosition(), sel->LowerBound());
  EXPECT_NE(sel->FindItem(completed), nullptr);  // the next new level is in the last window
  EXPECT_TRUE(sel->FindItem(completed)->_newText->activeSelf());
  // And back to the head.
  for (int frame = 0; frame < 600 && sel->scrollPosition() < sel->UpperBound(); ++frame) {
    if (frame % 20 == 0) sel->SetScrollVelocity(30000);
    game.app->Frame();
    ExpectRingCoversWindow();
    if (HasFailure()) return;
  }
  EXPECT_FLOAT_EQ(sel->scrollPosition(), sel->UpperBound());
  EXPECT_EQ(sel->FindItem(0)->GetLevelIndex(), 0);
}

TEST_F(Selection, DraggingUpMovesTheListUpAndAFingerDownBrakesIt) {
  Make(100);
  completed = 90;
  sel->Show(20, completed, 100);
  const float start = sel->scrollPosition();
  sel->OnPointerDown();
  sel->OnBeginDrag();
  for (int i = 0; i < 5; ++i) {
    sel->OnDrag(40);
    game.app->Frame();
  }
  EXPECT_LT(sel->scrollPosition(), start);
  sel->OnEndDrag();
  sel->OnPointerUp();
  const float released = sel->scrollVelocity();
  game.app->Frame();
  const float freeDecay = sel->scrollVelocity() / released;
  sel->OnPointerDown();
  const float before = sel->scrollVelocity();
  game.app->Frame();
  EXPECT_LT(sel->scrollVelocity() / before, freeDecay);  // held: damped harder
}

TEST_F(Selection, PicturesLeaveMemoryOutsideTheCacheWindowAndAReplayedLevelIsReadAgain) {
  Make(300);
  completed = 300;
  for (int i = 0; i < completed; ++i) {
    Finish(i, 5, 5, true);
    if (i < 8) WriteThumbnail(Data::User::MakeThumbnailPathFromLevelPrefabName(NameOf(i)), {0, 1, 0, 1});
  }
  sel->Show(0, completed, 300);
  ASSERT_TRUE(RunUntil([&] { return !sel->FindItem(0)->NeedThumbnail() && !sel->FindItem(7)->NeedThumbnail(); }));
  std::weak_ptr<Engine::Texture> first = sel->FindItem(0)->thumbnailTexture();
  ASSERT_FALSE(first.expired());
  // Replaying level 2 writes a new picture: showing the selection there reads it again.
  WriteThumbnail(Data::User::MakeThumbnailPathFromLevelPrefabName(NameOf(2)), {1, 0, 1, 1});
  Finish(2, 4, 5, true);
  sel->Hide();
  sel->Show(2, completed, 300);
  EXPECT_EQ(sel->FindItem(2)->stars(), 3);
  ASSERT_TRUE(RunUntil([&] { return !sel->FindItem(2)->NeedThumbnail(); }));
  EXPECT_GT(sel->FindItem(2)->thumbnailTexture()->GetPixel(13, 24).b, 0.8f);
  // Far down the list the first pictures are gone and the cache stays within its window.
  const size_t most = sel->items().size() + size_t(sel->_thumbnailCacheCount) + size_t(sel->_thumbnailLoadSlotCount);
  for (int frame = 0; frame < 400; ++frame) {
    sel->SetScrollVelocity(-6000);
    game.app->Frame();
    ASSERT_LE(sel->thumbnailCache().size(), most);
  }
  EXPECT_TRUE(first.expired());
}

// Through the real skin screen: the level button opens the selection, the next new level can
// be started, a locked one cannot.
struct SkinLevels : SkinsTest::Screens {
  SkinSceneManager* skin = nullptr;
  LevelSelection* Open() {
    EXPECT_TRUE(RunUntil([&] { return manager->state() == ILevelOwner::State::Game; }));
    scene->OnClickSkin();
    EXPECT_TRUE(RunUntil([&] {
      auto* s = scene->sceneManager() ? scene->sceneManager()->Find<SkinScene>() : nullptr;
      skin = s ? dynamic_cast<SkinSceneManager*>(s->manager) : nullptr;
      return skin && skin->controllable();
    }, 30));
    if (!skin) return nullptr;
    Tap(*skin->_levelSelectButton);
    auto* sel = dynamic_cast<LevelSelection*>(skin->levelSelection());
    if (sel) app->Frame();
    return sel;
  }
  void FinishLevels(int count) {
    for (int i = 0; i < count; ++i) {
      ASSERT_TRUE(RunUntil([&] { return manager->state() == ILevelOwner::State::Game; }));
      manager->GameOver(false, 0, 0, manager->level()->Evaluate());
      ASSERT_TRUE(RunUntil([&] { return manager->levelEndCount() == i + 1; }, 1500));
    }
  }
};

TEST_F(SkinLevels, ALockedLevelCannotBeStartedAndTheNextNewOneCan) {
  FinishLevels(2);
  LevelSelection* sel = Open();
  ASSERT_NE(sel, nullptr);
  ASSERT_TRUE(sel->Visible());
  // Level 3 is locked: its widget is empty and a tap where it lies does nothing.
  LevelSelectionItem* locked = nullptr;
  for (LevelSelectionItem* item : sel->items()) {
    const Engine::Vec2 p = item->_rectTransform->anchoredPosition();
    if (item->Empty() && p.x > 0 && std::abs(p.y - (-sel->GetInterval() - sel->scrollPosition())) < 1) locked = item;
  }
  ASSERT_NE(locked, nullptr);
  Tap(locked->gameObject());
  EXPECT_TRUE(sel->Visible());
  EXPECT_EQ(skin->selectedLevelIndexInBundle(), SkinSceneManager::kNoSelection);
  sel->OnClickItem(3);  // a stray call is refused too
  EXPECT_TRUE(sel->Visible());
  EXPECT_TRUE(Logged("LevelSelection.OnClickItem: level 3 is locked"));
  // Level 2 is the next new one: it shows the mark and starts.
  LevelSelectionItem* next = sel->FindItem(2);
  ASSERT_NE(next, nullptr);
  EXPECT_TRUE(next->_newText->activeSelf());
  Tap(next->gameObject());
  EXPECT_FALSE(sel->Visible());
  EXPECT_FALSE(skin->visible());
  EXPECT_TRUE(Logged("Clicked 2"));
  EXPECT_EQ(manager->levelIndexInBundle(), 2);
  // The player's own next level is played as normal play, not as a replay.
  EXPECT_FALSE(manager->fromLevelSelection());
}


// How the selection looks in each language, after real play: finished levels with the pictures
// the play screen took, a skipped one, the next new one and a locked one.
struct LevelSelectionLooks : SkinLevels, ::testing::WithParamInterface<std::pair<Engine::SystemLanguage, const char*>> {
  void SetUp() override {
    Engine::Platform::OverrideLanguage(GetParam().first);
    GameSceneManager::headlessThumbnails = true;  // the pictures come from real play
    SkinLevels::SetUp();
  }
  void TearDown() override {
    SkinLevels::TearDown();
    GameSceneManager::headlessThumbnails = false;
    Engine::Platform::OverrideLanguage(Engine::SystemLanguage::Unknown);
  }
};

TEST_P(LevelSelectionLooks, FinishedSkippedNewAndLocked) {
  if (!Engine::Renderer::Acquire()) GTEST_SKIP() << "no offscreen GL context";
  // Six levels played (the fifth skipped), so the seventh is new and the eighth locked.
  // No reward screen interrupts: the gauge is emptied and the surprise put off.
  Common::user().AddSurpriseRewardCount(100);
  for (int i = 0; i < 6; ++i) {
    ASSERT_TRUE(RunUntil([&] { return manager->state() == ILevelOwner::State::Game; }));
    Common::user().UseAllPoint();
    manager->GameOver(i == 4, 0, 0, manager->level()->Evaluate());
    ASSERT_TRUE(RunUntil([&] { return manager->levelEndCount() == i + 1; }, 1500)) << "level " << i;
  }
  // Runs of every star count, stored as the play screen stores them.
  Data::User& user = Common::user();
  const LevelBundle& bundle = manager->GetLevelBundle();
  const float runs[6] = {9.2f, 12.6f, 14.8f, 10.4f, 0, 8.1f};
  const bool items[6] = {true, true, false, false, false, true};
  for (int i : {0, 1, 2, 3, 5}) user.SetLevelResult(i, bundle.GetPrefabName(i), runs[i], 8.8f, items[i]);
  Core::instance->fileWriter->Flush();  // the pictures are on disk before the list reads them
  LevelSelection* sel = Open();
  ASSERT_NE(sel, nullptr);
  // Reopened with the skipped level's row in the middle.
  skin->OpenLevelSelection(4);
  skin->OpenLevelSelection(4);
  ASSERT_TRUE(sel->Visible());
  ASSERT_TRUE(RunUntil([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    for (LevelSelectionItem* item : sel->items())
      if (item->NeedThumbnail()) return false;
    return true;
  }, 3000)) << [&] {
    std::string s;
    for (LevelSelectionItem* item : sel->items())
      if (item->NeedThumbnail()) s += std::to_string(item->GetLevelIndex()) + " ";
    for (const auto& slot : sel->thumbnailLoadSlots())
      if (slot) s += "| slot " + std::to_string(slot->levelIndex) + (slot->Free() ? " free" : " busy");
    return s;
  }();
  app->RunFrames(3);
  Engine::Image img = Engine::CaptureScreen();
  ASSERT_FALSE(img.empty());
  const std::string dir = std::getenv("BAYLINE_LEVELSEL_PNG_DIR") ? std::getenv("BAYLINE_LEVELSEL_PNG_DIR") : "/tmp";
  EXPECT_TRUE(img.SavePNG(dir + "/level_selection_" + GetParam().second + ".png"));
  // The skipped level's picture is the one the play screen wrote, not the dummy.
  ASSERT_NE(sel->FindItem(4), nullptr);
  EXPECT_TRUE(sel->FindItem(4)->_skippedText->activeSelf());
  EXPECT_NE(sel->FindItem(4)->thumbnailTexture(), sel->dummyTexture());
  EXPECT_NE(sel->FindItem(4)->thumbnailTexture(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Languages, LevelSelectionLooks,
                         ::testing::Values(std::pair{Engine::SystemLanguage::English, "en"},
                                           std::pair{Engine::SystemLanguage::Japanese, "ja"},
                                           std::pair{Engine::SystemLanguage::ChineseSimplified, "cn"}),
                         [](const auto& info) { return std::string(info.param.second); });

}  // namespace
