// Level bundles: the entry rules, the looped tail, the fall-back to the default bundle and
// the skipping of templates that fail to load.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/app.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "level/level.h"
#include "level/level_bundle.h"
#include "level/level_manager.h"

using namespace Bayline;

namespace {

// Collects the text of every log message while it is alive. The listener holds this object's
// address, so an instance must stay where it was made and must not be copied.
struct LogCapture {
  std::vector<std::string> lines;
  int id;
  LogCapture() {
    id = Engine::Log::AddListener([this](Engine::LogLevel, const std::string& m, const std::string&) { lines.push_back(m); });
  }
  ~LogCapture() { Engine::Log::RemoveListener(id); }
  // Compares whole lines, so a message that merely contains the text does not count.
  bool Has(const std::string& s) const {
    for (auto& l : lines)
      if (l == s) return true;
    return false;
  }
};

struct Bundles : ::testing::Test {
  // Taken at construction, ahead of SetUp, so that TearDown restores the root that was set before
  // the test.
  std::string previousRoot = Engine::Resources::root();
  void SetUp() override { Engine::Resources::SetRoot(std::string(BAYLINE_FIXTURES_DIR) + "/levels"); }
  void TearDown() override { Engine::Resources::SetRoot(previousRoot); }
};

TEST_F(Bundles, ReadsEveryKeyAndKeepsDefaultsForAbsentOnes) {
  LevelBundle b("55C", "55C");
  EXPECT_EQ(b.levelCount(), 5);
  EXPECT_EQ(b.levelRootPath(), "Levels/T");
  EXPECT_EQ(b.backgroundSwitchInterval(), 3);
  EXPECT_EQ(b.loopBegin(), 2);
  EXPECT_EQ(b.challengePriceFactor(), 12);

  // This bundle leaves keys out; the price factor then falls back to 10 and the other two numbers
  // to 0.
  LevelBundle plain("NoFactor", "55C");
  EXPECT_EQ(plain.name(), "NoFactor");
  EXPECT_EQ(plain.challengePriceFactor(), 10);
  EXPECT_EQ(plain.backgroundSwitchInterval(), 0);
  EXPECT_EQ(plain.loopBegin(), 0);
}

TEST_F(Bundles, LoopedTailMapsEveryIndex) {
  LevelBundle b("55C", "55C");  // 5 entries, tail from 2
  // Past the end the index wraps within the tail: begin + (index - begin) % (count - begin). With
  // 5 entries and a tail from 2, index 6 gives 2 + 4 % 3 = 3 and index 8 gives 2 + 6 % 3 = 2. The
  // large index also comes to 2, since 999999 divides by 3.
  const std::pair<int, int> cases[] = {{0, 0}, {1, 1}, {2, 2}, {4, 4}, {5, 2}, {6, 3}, {7, 4}, {8, 2}, {1000001, 2 + (1000001 - 2) % 3}};
  for (auto [index, expected] : cases) EXPECT_EQ(b.GetActualLevelIndex(index), expected) << index;

  // With the tail starting at 0 the whole list repeats.
  LevelBundle whole("NoFactor", "55C");
  for (int i = 0; i < 9; ++i) EXPECT_EQ(whole.GetActualLevelIndex(i), i % 3);
  // 4 % 3 is 1, the second of three entries.
  EXPECT_EQ(whole.GetLevelName(4), "B");
}

TEST_F(Bundles, EntryNamesChallengesAndFindIndex) {
  EXPECT_EQ(LevelBundle::ExtractPrefabName("Level_012.challenge"), "Level_012");
  EXPECT_EQ(LevelBundle::ExtractPrefabName("Level_012"), "Level_012");
  // The name ends at the first dot, not the last.
  EXPECT_EQ(LevelBundle::ExtractPrefabName("a.b.c"), "a");
  // A dot in first place is no separator; cutting there would leave an empty name.
  EXPECT_EQ(LevelBundle::ExtractPrefabName(".hidden"), ".hidden");
  EXPECT_EQ(LevelBundle::ExtractPrefabName(""), "");

  LevelBundle b("55C", "55C");
  EXPECT_FALSE(b.IsChallenge(1));
  EXPECT_TRUE(b.IsChallenge(2));
  EXPECT_EQ(b.GetPrefabName(2), "B");
  EXPECT_TRUE(b.IsChallenge(5));  // the tail comes round to the challenge entry
  // Entries are compared by template name, so "A.again" at 4 also counts as "A".
  EXPECT_EQ(b.FindIndex("A"), 0);  // stands at 0 and 4: the lower index
  EXPECT_EQ(b.FindIndex("B"), 1);
  EXPECT_EQ(b.FindIndex("C"), 3);
  // The lowest int marks "not found". It is written as a subtraction because 2147483648 does not
  // fit an int, so negating that literal would not give an int constant.
  EXPECT_EQ(b.FindIndex("Z"), -2147483647 - 1);
  // The argument is not cut at its dot, so a full entry name finds nothing, although that entry
  // exists.
  EXPECT_EQ(b.FindIndex("A.again"), -2147483647 - 1);
}

TEST_F(Bundles, UnreadableBundleFallsBackToTheDefaultWithItsLogLines) {
  // Missing, damaged, wrongly typed and empty bundles all take the same way to the default, and so
  // does a name that carries a path.
  for (const char* name : {"NoSuchBundle", "Truncated", "WrongType", "Empty", "", "../LevelBundles/LevelBundle_NoFactor"}) {
    LogCapture log;
    LevelBundle b(name, "55C");
    EXPECT_EQ(b.name(), "55C") << name;
    EXPECT_EQ(b.levelCount(), 5) << name;
    // The log keeps the name that was asked for, while name() gives the bundle really in use.
    EXPECT_TRUE(log.Has(std::string("LevelBundle.constructor name=") + name)) << name;
    EXPECT_TRUE(log.Has("\tLoad from Default 55C")) << name;
  }
}

TEST_F(Bundles, DefaultThatCannotBeUsedIsCritical) {
  try {
    LevelBundle b("NoSuchBundle", "AlsoMissing");
    // FAIL() leaves the test at once, so the second case is tried only after the first has thrown.
    FAIL() << "no error";
  } catch (const LevelBundleError& e) {
    EXPECT_STREQ(e.what(), "Can't Load Default LevelBundle!! Critical!!");
  }
  try {
    LevelBundle b("NoSuchBundle", "Truncated");
    FAIL() << "no error";
  } catch (const LevelBundleError& e) {
    // A default that exists but cannot be parsed has its own message, apart from the one for a
    // default that cannot be found.
    EXPECT_STREQ(e.what(), "Can't Deserialize Default LevelBundle!! Critical!!");
  }
}

TEST_F(Bundles, DeserializeRejectsWhatCannotBeIndexed) {
  EXPECT_FALSE(LevelBundle::Deserialize(""));
  EXPECT_FALSE(LevelBundle::Deserialize("[1, 2]"));
  EXPECT_FALSE(LevelBundle::Deserialize("{\"_levelNames\": []}"));
  EXPECT_FALSE(LevelBundle::Deserialize("{\"_levelNames\": [\"A\"], \"_loopBegin\": 1.5}"));
  // Too large for a 32-bit int, so it is refused, unlike a start that fits an int but lies outside
  // the entries.
  EXPECT_FALSE(LevelBundle::Deserialize("{\"_levelNames\": [\"A\"], \"_loopBegin\": 99999999999}"));
  // A tail start outside the entries is pulled back in, so every index still maps.
  LevelBundle b("LoopPastEnd", "55C");
  EXPECT_EQ(b.loopBegin(), 2);
  // With the start pulled back to the last entry the tail is one entry long, so later indices stay
  // on 2.
  EXPECT_EQ(b.GetActualLevelIndex(10), 2);
  auto negative = LevelBundle::Deserialize("{\"_levelNames\": [\"A\", \"B\"], \"_loopBegin\": -3}");
  ASSERT_TRUE(negative);
  EXPECT_EQ(negative->_loopBegin, 0);
}

TEST_F(Bundles, LoadFindsTemplatesUnderTheRootPathAndRefusesEscapes) {
  LevelBundle b("55C", "55C");
  EXPECT_EQ(b.Load(2).path, "Levels/T/B");
  // Entry 4 is "A.again"; the part after the dot is dropped before the path is put together.
  EXPECT_EQ(b.Load(4).path, "Levels/T/A");
  LevelBundle gaps("Gaps", "55C");
  EXPECT_FALSE(gaps.Load(1));  // missing
  EXPECT_FALSE(gaps.Load(2));  // malformed
  LevelBundle escape("Escape", "55C");
  EXPECT_FALSE(escape.Load(0));
}

// Adds a live App and a parent object for the levels. The inherited TearDown still restores the
// resource root.
struct Manager : Bundles {
  Engine::App app;
  Engine::Object* root = nullptr;
  void SetUp() override {
    Bundles::SetUp();
    root = Engine::Object::Create("LevelRoot");
  }
};

TEST_F(Manager, InstantiatesNamedLevelsAndMarksChallenges) {
  LevelManager m("55C", "55C");
  Level* a = m.InstantiateLevel(&root->transform(), 0);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->gameObject().name(), "A");
  EXPECT_EQ(a->transform().parent(), &root->transform());
  EXPECT_FALSE(a->isChallenge);
  EXPECT_EQ(a->_hintLines.size(), 1u);

  // Indices 1 and 2 use the same template B; only the entry's suffix makes the second a challenge.
  Level* normal = m.InstantiateLevel(&root->transform(), 1);
  Level* challenge = m.InstantiateLevel(&root->transform(), 2);
  ASSERT_TRUE(normal && challenge);
  EXPECT_EQ(normal->gameObject().name(), "B");
  EXPECT_EQ(challenge->gameObject().name(), "B");
  EXPECT_FALSE(normal->isChallenge);
  EXPECT_TRUE(challenge->isChallenge);
  EXPECT_EQ(challenge->type(), Level::Type::Bonus);

  // "A.again" is named after its template, not its entry.
  Level* again = m.InstantiateLevel(&root->transform(), 4);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->gameObject().name(), "A");
  EXPECT_EQ(m.errorOffset(), 0);
}

TEST_F(Manager, SkipsFailedTemplatesAndShiftsEveryLaterIndex) {
  LevelManager m("Gaps", "55C");  // A, Missing1, Bad, B, C; tail from 1
  std::vector<std::string> errors;
  m.reportError = [&](const std::string& e) { errors.push_back(e); };
  Level* first = m.InstantiateLevel(&root->transform(), 0);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->gameObject().name(), "A");

  Level* next = m.InstantiateLevel(&root->transform(), 1);
  ASSERT_TRUE(next);
  EXPECT_EQ(next->gameObject().name(), "B");
  // Entries 1 and 2 failed and each added one to the offset, so index 1 ended at entry 3.
  EXPECT_EQ(m.errorOffset(), 2);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0], "LevelManager.TryInstantiateLevel: can't load Missing1");
  EXPECT_EQ(errors[1], "LevelManager.TryInstantiateLevel: can't load Bad");

  // The offset stays: index 2 is now entry 4.
  Level* later = m.InstantiateLevel(&root->transform(), 2);
  ASSERT_TRUE(later);
  EXPECT_EQ(later->gameObject().name(), "C");
  // TryInstantiateLevel makes a single attempt and returns null, where InstantiateLevel moves on
  // to the next entry. Index 5 wraps to 1 + (5 - 1) % 4 = 1.
  EXPECT_EQ(m.TryInstantiateLevel(&root->transform(), 3) != nullptr, false);  // 3 + 2 = 5 -> entry 1, missing
  EXPECT_EQ(errors.size(), 3u);
}

TEST_F(Manager, ABundleWithNoLoadableTailEndsInsteadOfLoopingForever) {
  LevelManager m("Hopeless", "55C");  // tail "Missing1", "Bad"
  int errors = 0;
  m.reportError = [&](const std::string&) { ++errors; };
  // Entry 0 lies before the tail and loads without an error, so the count below comes from the
  // second call alone.
  ASSERT_TRUE(m.InstantiateLevel(&root->transform(), 0));
  try {
    m.InstantiateLevel(&root->transform(), 1);
    FAIL() << "no error";
  } catch (const LevelBundleError& e) {
    EXPECT_STREQ(e.what(), "Can't Load Default LevelBundle!! Critical!!");
  }
  // Every failed attempt is reported once, and the limit on failures in a row is what ends the
  // search through the tail.
  EXPECT_EQ(errors, LevelManager::kMaxConsecutiveFailures);
}

}  // namespace

// The shipped bundles: the default holds at least 100 templates before its looped tail, and a
// player bound to the second bundle (the level-curve A/B test) plays that bundle's levels.
struct ShippedBundles : Manager {
  // The base SetUp points the root at the fixtures, so the shipped assets must be set after it or
  // they would be overwritten.
  void SetUp() override {
    Manager::SetUp();
    Engine::Resources::SetRoot(BAYLINE_ASSETS_DIR);
  }
};

TEST_F(ShippedBundles, TheDefaultHasAHundredTemplatesAndTheSecondBundleIsPlayedWhenChosen) {
  LevelBundle main("55C", "55C");
  std::vector<std::string> distinct;
  // Stops at the tail and counts template names, so a challenge that reuses a normal level's
  // template does not add to the hundred.
  for (int i = 0; i < main.loopBegin(); ++i)
    if (std::find(distinct.begin(), distinct.end(), main.GetPrefabName(i)) == distinct.end())
      distinct.push_back(main.GetPrefabName(i));
  EXPECT_GE(distinct.size(), 100u);
  EXPECT_EQ(main.GetActualLevelIndex(main.levelCount()), main.loopBegin());

  LevelManager brisk("Brisk", "55C");
  EXPECT_EQ(brisk.levelBundle().name(), "Brisk");
  // Ends as the first index at which the two bundles name different templates, or as the level
  // count if there is none.
  int differs = 0;
  while (differs < brisk.levelBundle().levelCount() &&
         brisk.levelBundle().GetPrefabName(differs) == main.GetPrefabName(differs))
    ++differs;
  ASSERT_LT(differs, brisk.levelBundle().levelCount()) << "the second bundle plays as the default does";
  Level* level = brisk.InstantiateLevel(&root->transform(), differs);
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(level->gameObject().name(), brisk.levelBundle().GetPrefabName(differs));
  EXPECT_NE(level->gameObject().name(), main.GetPrefabName(differs));
  // No entry was skipped, so the level really belongs to the index asked for and not to a later
  // one.
  EXPECT_EQ(brisk.errorOffset(), 0);
}
