/*
 * Checks how a setting's text turns into a typed value, first through the static option parsers
 * and then through RemoteSettings fed from a player record. The record's slots are read while the
 * settings are constructed, so it must be filled before Make, and a log recorder must already
 * exist to catch the load messages. FixSettings is tested apart from loading because it changes
 * the record: it gives a new player slots and credits surprise rewards. The last test repeats that
 * against the real player record.
 */
#include <limits>

#include <gtest/gtest.h>

#include "service_test_support.h"
#include "data/user.h"
#include "services/remote_settings.h"
#include "services/user_test_groups.h"

using Bayline::RemoteSettings;
using Quillon::RemoteConfigBase;
using ServiceTest::FakeUser;
using ServiceTest::LogRecorder;

namespace {
// The settings reach the record through a callback that holds a reference, so the user passed in
// must outlive the returned object.
RemoteSettings Make(FakeUser& user) {
  return RemoteSettings(nullptr, [&user]() -> Bayline::RemoteSettingsUser* { return &user; });
}
}  // namespace

// A default is handed back exactly as given, even outside the range: with range 0 to 10 and
// default 50, an empty option yields 50. Clamping the default as well would break the first two
// rows.
TEST(OptionParsing, IntReadingsKeepTheDefaultUnclampedWhenNothingReads) {
  struct Case {
    const char* option;
    int min, max, def, expected;
  };
  const Case cases[] = {
      {"", 0, 10, 50, 50},          // empty: default, not clamped
      {"abc", 0, 10, 50, 50},       // not a number: default, not clamped
      {"1.5", 0, 10, 7, 7},         // not a whole number
      {"5", 0, 10, 7, 5},
      {"150", 0, 100, 50, 100},     // clamped
      {"-3", 0, 100, 50, 0},
      {" 42 ", 0, 100, 0, 42},      // surrounding space reads
      {"+8", 0, 100, 0, 8},
      {"99999999999", 0, 100, 3, 3},  // beyond 32 bits does not read
      {"2147483647", 1, 2147483647, 1, 2147483647},
  };
  for (auto& c : cases)
    EXPECT_EQ(RemoteConfigBase::GetIntFromOption(c.option, c.min, c.max, c.def), c.expected) << '"' << c.option << '"';
}

// Thousands separators and exponents read, a second decimal point does not. NaN has no order, so
// no clamp could bring it into range; it falls back to the default 4 instead.
TEST(OptionParsing, FloatReadingsClampOnlyWhatReads) {
  struct Case {
    const char* option;
    float min, max, def, expected;
  };
  constexpr float kMax = std::numeric_limits<float>::max();
  const Case cases[] = {
      {"", 0, 10, 99999, 99999},
      {"x1", 0, 10, 99999, 99999},
      {"NaN", 0, 10, 4, 4},  // never a number
      {"2.5", 0, 10, 1, 2.5f},
      {"11", 0, 10, 1, 10},
      {"-1", 0, 10, 1, 0},
      {"1e3", 0, kMax, 1, 1000},
      {"1,000.5", 0, kMax, 1, 1000.5f},
      {"Infinity", 0, kMax, 1, kMax},
      {"1e60", 0, 100, 1, 100},  // beyond float range: infinity, then clamped
      {"0.5.1", 0, 10, 3, 3},
  };
  for (auto& c : cases)
    EXPECT_FLOAT_EQ(RemoteConfigBase::GetFloatFromOption(c.option, c.min, c.max, c.def), c.expected) << '"' << c.option << '"';
}

TEST(OptionParsing, BoolReadingsTakeOnlyExactLowerCase) {
  EXPECT_TRUE(RemoteConfigBase::GetBoolFromOption("on", false));
  EXPECT_FALSE(RemoteConfigBase::GetBoolFromOption("off", true));
  // Each rejected text is read with both defaults. A result that follows the default both times
  // shows that the text had no influence; one default alone could match by chance.
  for (const char* other : {"", "On", "OFF", "true", "1", " on"}) {
    EXPECT_TRUE(RemoteConfigBase::GetBoolFromOption(other, true)) << other;
    EXPECT_FALSE(RemoteConfigBase::GetBoolFromOption(other, false)) << other;
  }
}

TEST(RemoteSettingsLoad, EmptySlotsGiveDefaultsAndOneLogText) {
  FakeUser user = FakeUser::WithSlot(1, "");
  LogRecorder log;
  RemoteSettings s = Make(user);
  // Find returns the whole message holding this text, so the checks below look inside one message.
  // With an empty raw option, two spaces stand before the arrow.
  std::string text = log.Find("freeSurpriseRewardCount:");
  ASSERT_FALSE(text.empty());
  EXPECT_NE(text.find("Undo:  -> False\n"), std::string::npos) << text;
  EXPECT_NE(text.find("surpriseInterval:  -> 11\n"), std::string::npos) << text;
  EXPECT_NE(text.find("CarCollider:  -> 0.9\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("LevelBundle:"), std::string::npos);
  EXPECT_EQ(text.find("CoinReward:"), std::string::npos);
  EXPECT_TRUE(log.Contains("RemoteSettings: Interstitial: frequency=6 factor=3"));

  EXPECT_EQ(s.levelBundleName(), "55C");
  EXPECT_EQ(s.freeSurpriseRewardCount(), std::numeric_limits<int>::max());
  EXPECT_FALSE(s.undoEnabled());
  EXPECT_TRUE(s.hintEnabled());
  EXPECT_FLOAT_EQ(s.autoCrashRestoreTime(), 99999);
  EXPECT_EQ(s.reviewRequestTime(), 600);
  EXPECT_EQ(s.noConnectionWindowThreshold(), 50);
  EXPECT_EQ(s.coinRewardMode(), "none");
  EXPECT_FLOAT_EQ(s.pointsPerLevelFactor(), 1);  // neutral: levels grant their table's points
  EXPECT_FLOAT_EQ(s.animationSpeed(), 1.1f);
  EXPECT_EQ(s.coinRewardRatio(), 5);
  // An empty option yields a set holding one empty string, not an empty set.
  EXPECT_EQ(s.disabledNotifications(), std::set<std::string>{""});
  EXPECT_EQ(s.notificationHour(), 18);
  EXPECT_EQ(s.notificationMinute(), 30);
}

// A missing slot must act like an empty one. The second record ends after slot 2, so Hint in slot
// 4 falls back to its default while slots 1 and 2 still count.
TEST(RemoteSettingsLoad, NoRecordOrShortRecordReadsEmptyOptions) {
  FakeUser none;  // no group array at all
  FakeUser shorter;
  shorter.groups = std::vector<std::string>{"IntrAd_N10_5", "LvBundle_X"};  // slots 1 and 2 only
  RemoteSettings a = Make(none);
  RemoteSettings b = Make(shorter);
  EXPECT_FALSE(a.undoEnabled());
  EXPECT_EQ(b.levelBundleName(), "X");
  EXPECT_FLOAT_EQ(b.interstitialFrequency(), 10);
  EXPECT_TRUE(b.hintEnabled());
  RemoteSettings c(nullptr, nullptr);  // no user source at all
  EXPECT_EQ(c.levelBundleName(), "55C");
}

// Each row fills one slot and leaves the other five empty. Several tests share a slot, so the name
// before the underscore picks the setting and the rest is its option: slot 2 serves both LvBundle
// and FreeSurpriseReward.
TEST(RemoteSettingsLoad, SlotStringsSelectTheirOwnTestOnly) {
  struct Case {
    int slot;
    const char* text;
    std::function<void(const RemoteSettings&)> check;
  };
  // PointsPerLevelFactor100 carries hundredths: 250 reads as 2.5, and 20000 ends at the limit of
  // 100 instead of 200. A surprise interval of 0 is raised to 1.
  const Case cases[] = {
      {3, "Undo_on",
       [](const RemoteSettings& s) {
         EXPECT_TRUE(s.undoEnabled());
         EXPECT_EQ(s.adLoadExponentialSteps(), 0);
         EXPECT_FLOAT_EQ(s.autoCrashRestoreTime(), 99999);
         EXPECT_FALSE(s.instructionEnabled());
       }},
      {4, "Hint_On", [](const RemoteSettings& s) { EXPECT_TRUE(s.hintEnabled()); }},
      {4, "Hint_off", [](const RemoteSettings& s) { EXPECT_FALSE(s.hintEnabled()); }},
      {4, "HintX_off", [](const RemoteSettings& s) { EXPECT_TRUE(s.hintEnabled()); }},  // another name
      {6, "PointsPerLevelFactor100_250", [](const RemoteSettings& s) { EXPECT_FLOAT_EQ(s.pointsPerLevelFactor(), 2.5f); }},
      {6, "PointsPerLevelFactor100_20000", [](const RemoteSettings& s) { EXPECT_FLOAT_EQ(s.pointsPerLevelFactor(), 100); }},
      {5, "NoConnectionWindowThreshold_150", [](const RemoteSettings& s) { EXPECT_EQ(s.noConnectionWindowThreshold(), 100); }},
      {5, "CrashDeformation_abc", [](const RemoteSettings& s) { EXPECT_FLOAT_EQ(s.crashDeformation(), 1); }},
      {5, "SurpriseInterval_0", [](const RemoteSettings& s) { EXPECT_EQ(s.surpriseInterval(), 1); }},
      {6, "CoinReward_roulette", [](const RemoteSettings& s) { EXPECT_EQ(s.coinRewardMode(), "roulette"); }},
      {6, "CarColliderScale_0.75", [](const RemoteSettings& s) { EXPECT_FLOAT_EQ(s.carColliderScale(), 0.75f); }},
      {2, "LvBundle_Hard", [](const RemoteSettings& s) { EXPECT_EQ(s.levelBundleName(), "Hard"); }},
      {2, "FreeSurpriseReward_off", [](const RemoteSettings& s) { EXPECT_EQ(s.freeSurpriseRewardCount(), 0); }},
      {2, "FreeSurpriseReward_on",
       [](const RemoteSettings& s) { EXPECT_EQ(s.freeSurpriseRewardCount(), std::numeric_limits<int>::max()); }},
      {2, "FreeSurpriseReward_3",
       [](const RemoteSettings& s) {
         EXPECT_EQ(s.freeSurpriseRewardCount(), 3);
         EXPECT_EQ(s.levelBundleName(), "55C");
       }},
      {1, "IntrAd_N200_5",
       [](const RemoteSettings& s) {
         // The frequency 200 is clamped to 120, and the second number counts tenths, so 5 becomes
         // 0.5.
         EXPECT_FLOAT_EQ(s.interstitialFrequency(), 120);
         EXPECT_FLOAT_EQ(s.interstitialFrequencyFactor(), 0.5f);
       }},
      {1, "IntrAd_16_5",  // not the N form: unchanged
       [](const RemoteSettings& s) {
         EXPECT_FLOAT_EQ(s.interstitialFrequency(), 6);
         EXPECT_FLOAT_EQ(s.interstitialFrequencyFactor(), 3);
       }},
      {1, "IntrAd_N",  // a part that does not read gives 0, not the default
       [](const RemoteSettings& s) {
         // The first part is there but empty, giving 0; the second part is missing altogether,
         // which keeps the default 3.
         EXPECT_FLOAT_EQ(s.interstitialFrequency(), 0);
         EXPECT_FLOAT_EQ(s.interstitialFrequencyFactor(), 3);
       }},
      {1, "IntrAd_N20",
       [](const RemoteSettings& s) {
         EXPECT_FLOAT_EQ(s.interstitialFrequency(), 20);
         EXPECT_FLOAT_EQ(s.interstitialFrequencyFactor(), 3);
       }},
      {1, "IntrAd_N16_x",
       [](const RemoteSettings& s) {
         EXPECT_FLOAT_EQ(s.interstitialFrequency(), 16);
         EXPECT_FLOAT_EQ(s.interstitialFrequencyFactor(), 0);
       }},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.text);
    FakeUser user = FakeUser::WithSlot(c.slot, c.text);
    RemoteSettings s = Make(user);
    c.check(s);
  }
}

TEST(RemoteSettingsLoad, LogLinesShowTheRawOption) {
  FakeUser user = FakeUser::WithSlot(1, "IntrAd_N200_5");
  LogRecorder log;
  // The returned settings are dropped at once; loading happens in the constructor, so the log is
  // enough. It shows 200 as read, before the clamp to 120.
  Make(user);
  EXPECT_TRUE(log.Contains("RemoteSettings: Interstitial: frequency=200 factor=0.5"));

  FakeUser other = FakeUser::WithSlot(5, "NoConnectionWindowThreshold_150");
  LogRecorder log2;
  Make(other);
  EXPECT_TRUE(log2.Contains("NCW Threshold: 150 -> 100\n"));

  FakeUser coin = FakeUser::WithSlot(6, "CoinReward_roulette");
  LogRecorder log3;
  Make(coin);
  EXPECT_TRUE(log3.Contains("CoinReward: roulette -> roulette\n"));
}

TEST(RemoteSettingsFix, FirstStartCopiesGroupsAndCreditsOneInterval) {
  FakeUser user;  // a new player: no groups
  RemoteSettings s = Make(user);
  LogRecorder log;
  s.FixSettings();
  EXPECT_TRUE(log.Contains("AssignTestGroup called."));
  ASSERT_TRUE(user.groups);
  EXPECT_EQ(user.groups->size(), 6u);  // hub drew nothing: six empty slots
  // 11 is the default surprise interval, credited once because the record had no groups.
  EXPECT_EQ(user.surpriseCount, 11);
  // The groups are now present (the array exists) but empty strings: testGroupAssigned reads
  // the array, so a second call (or a second start) adds nothing.
  s.FixSettings();
  EXPECT_EQ(user.surpriseCount, 11);
}

// Existing groups mean the player is not new, so neither the slots nor the counter may change. The
// stored interval of 4 is used as the setting but not credited.
TEST(RemoteSettingsFix, InstalledPlayerKeepsItsGroups) {
  FakeUser user = FakeUser::WithSlot(5, "SurpriseInterval_4");
  RemoteSettings s = Make(user);
  s.FixSettings();
  EXPECT_EQ(user.surpriseCount, 0);
  EXPECT_EQ((*user.groups)[4], "SurpriseInterval_4");
  EXPECT_EQ(s.surpriseInterval(), 4);
}

// The indexes are slot numbers starting at 1, and tests may share one, as 4 shows. An unknown name
// gives the smallest int, which cannot be mistaken for a slot.
TEST(RemoteSettingsLookup, TestIndexes) {
  FakeUser user;
  RemoteSettings s = Make(user);
  EXPECT_EQ(s.InstructionTestIndex(), 3);
  EXPECT_EQ(s.FreeHintTestIndex(), 4);
  EXPECT_EQ(s.HintAfterFailTestIndex(), 5);
  EXPECT_EQ(s.HintTestIndex(), 4);
  EXPECT_EQ(s.GetTestIndex("Nope"), std::numeric_limits<int>::min());
}

TEST(RemoteSettingsLookup, GetTwoFloat) {
  float a = -1, b = -1;
  // Reading starts at index 1, past the N: 16 runs up to the delimiter and 5 follows it. The
  // defaults 7 and 9 differ so that a failure shows which one was used.
  RemoteSettings::GetTwoFloat("N16_5", 1, -1, a, 7, b, 9, '_');
  EXPECT_FLOAT_EQ(a, 16);
  EXPECT_FLOAT_EQ(b, 5);
  RemoteSettings::GetTwoFloat("N16", 1, -1, a, 7, b, 9, '_');
  EXPECT_FLOAT_EQ(a, 16);
  EXPECT_FLOAT_EQ(b, 9);
  RemoteSettings::GetTwoFloat("_5", 1, -1, a, 7, b, 9, '_');  // start beyond the delimiter
  EXPECT_FLOAT_EQ(a, 0);
  EXPECT_FLOAT_EQ(b, 5);
  RemoteSettings::GetTwoFloat("", 3, 99, a, 7, b, 9, '_');  // out-of-range indexes are safe
  EXPECT_FLOAT_EQ(a, 0);
  EXPECT_FLOAT_EQ(b, 9);
}

TEST(RemoteSettingsFix, RealPlayerRecordGetsSixSlotsAndOneInterval) {
  Bayline::Data::User user;
  // The adapter refers to the user and the settings refer to the adapter, so this order of
  // declaration must stay: the objects are destroyed in reverse.
  Bayline::UserTestGroups groups([&user] { return &user; });
  RemoteSettings s(nullptr, [&groups]() -> Bayline::RemoteSettingsUser* { return &groups; });
  const int before = user.remainSurpriseRewardCount();
  s.FixSettings();
  EXPECT_EQ(user.GetTestGroupCount(), 6);
  EXPECT_TRUE(user.testGroupAssigned());
  EXPECT_EQ(user.GetTestGroup(1), std::optional<std::string>(""));
  EXPECT_EQ(user.remainSurpriseRewardCount(), before + 11);
  s.FixSettings();
  EXPECT_EQ(user.remainSurpriseRewardCount(), before + 11);
}
