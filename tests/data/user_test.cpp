// The player's record: defaults, operations, the stored form and the daily reset on save.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "data/save_data.h"
#include "data/user.h"
#include "data_test_util.h"

using Bayline::Data::DateTime;
using Bayline::Data::User;
using Merrow::Stowage::SaveData;

namespace {

// Pins the clock for a test.
struct FixedClock {
  // The time is a static member, so the lambda needs no capture and a test can move the clock by
  // assigning FixedClock::now. Two objects alive together would share that one value.
  explicit FixedClock(DateTime t) {
    now = t;
    DateTime::SetClock([] { return now; });
  }
  // The empty function ends the pinning; without it later tests would go on reading the fixed
  // time. This happens even if another FixedClock is still alive.
  ~FixedClock() { DateTime::SetClock({}); }
  static inline DateTime now;
};

// ordered_json keeps the keys in the order of the text; nlohmann::json would sort them by name and
// the stored order could not be checked.
nlohmann::ordered_json StoredJson(const User& u) { return nlohmann::ordered_json::parse(SaveData<>::ToJson(u)); }

}  // namespace

TEST(User, NewRecordDefaults) {
  FixedClock clock(DateTime::FromLocal(2024, 3, 5, 10, 20, 30));
  User u;
  EXPECT_EQ(u.coins(), 0);
  EXPECT_EQ(u.keys(), 0);
  EXPECT_EQ(u.carSkinId(), 10001);
  EXPECT_EQ(u.completedCarSkinIds(), std::vector<int32_t>{10001});
  EXPECT_TRUE(u.IsAppearSurpriseReward());  // countdown 0 until the first interval is added
  EXPECT_GE(u.userGroup(), 0);
  EXPECT_LT(u.userGroup(), 1000);
  EXPECT_EQ(u.GetLastBootTime(), clock.now);
  EXPECT_EQ(u.GetSaveTime(), DateTime());
  EXPECT_FALSE(u.testGroupAssigned());
  EXPECT_EQ(u.GetTestGroupCount(), 0);
  EXPECT_FALSE(u.hasNewCar());
  EXPECT_TRUE(u.GetDailyMission().IsAllZero());
}

TEST(User, StoredFormHasExactlyTheFieldsInOrder) {
  User u;
  const std::vector<std::string> expected = {
      "_levelCompleteCount", "_coins", "_keys", "_point", "_pointUseCount", "_remainSurpriseRewardCount",
      "_carSkinId", "_completedCarSkinIds", "_completedSurpriseCarSkinIndexes", "_userGroup", "_parkingSkinIndex",
      "_reviewRequestCount", "_notificationDays", "_testGroups", "_levelBundleName", "_gdprAccepted",
      "_canSkipGdprCheck", "_playTime", "_boughtLevelNames", "_lastBootTime", "_saveTime", "_loginBonusGetCount",
      "_dailyMission", "_previousDailyMission"};
  auto j = StoredJson(u);
  std::vector<std::string> keys;
  for (auto& [k, v] : j.items()) keys.push_back(k);
  // Compares the full list, so adding, dropping, renaming or moving a stored field fails here.
  EXPECT_EQ(keys, expected);
  std::vector<std::string> mission;
  for (auto& [k, v] : j["_dailyMission"].items()) mission.push_back(k);
  EXPECT_EQ(mission, (std::vector<std::string>{"levelCompleteCount", "carParkCount", "earnCoinCount", "allItemsCount"}));
  // The save time is still tick 0 and is written as empty text, which ToDateTime reads back as
  // tick 0.
  EXPECT_EQ(j["_saveTime"], "");
  EXPECT_TRUE(j["_lastBootTime"].get<std::string>().starts_with("-"));  // local times carry the sign bit
  EXPECT_EQ(SaveData<>::ToJson(u).find(' '), std::string::npos);         // compact
}

TEST(User, RoundTripKeepsEveryStoredFieldAndDropsTheInMemoryOnes) {
  User u;
  u.CompleteLevel();
  u.AddCoins(120, false);
  u.AddKeys(2);
  u.AddPoint(40);
  // Empties the 40 points and counts one use; the 7 added next keep the gauge from being stored at
  // its default of 0.
  u.UseAllPoint();
  u.AddPoint(7);
  u.AddSurpriseRewardCount(5);
  u.CompleteCarSkin(10005);
  u.SetCarSkinId(10005);
  u.CompleteSurpriseCarSkin(1, 3);
  u.SetParkSkinId(2, 4);
  u.IncrementReviewRequestCount();
  u.SetNotificationDays(12);
  // The count has to be set first: SetTestGroup does nothing while there is no array. Entry 2
  // stays unset for the check after reloading.
  u.SetTestGroupCount(2);
  u.SetTestGroup(1, std::string("B"));
  u.InitializeLevelBundleName("Main");
  u.SetGdprAccepted(true);
  // 12.625 has an exact binary form, so the comparison of texts below doesn't depend on rounding.
  u.AddPlayTime(12.625);
  u.BuyLevel("Levels/Main/Level_007");
  u.SetSaveTime(DateTime::FromLocal(2023, 12, 31, 23, 59, 59));
  u.IncrementLoginBonusGetCount();
  u.IncrementDailyMissionLevelComplete();
  u.AddDailyMissionCarPark(3);
  u.IncrementDailyMissionAllItems();
  u.SetPreviousDailyMission(u.GetDailyMission());

  const std::string text = SaveData<>::ToJson(u);
  EXPECT_EQ(text.find("hasNewCar"), std::string::npos);
  EXPECT_EQ(text.find("levelResult"), std::string::npos);
  auto back = SaveData<>::Parse<User>(text);
  ASSERT_TRUE(back);
  // Serialising the reloaded record and comparing the texts covers each stored field at once.
  EXPECT_EQ(SaveData<>::ToJson(*back), text);
  EXPECT_FALSE(back->hasNewCar());
  EXPECT_EQ(back->GetSaveTime(), DateTime::FromLocal(2023, 12, 31, 23, 59, 59));
  EXPECT_EQ(back->GetTestGroup(1), "B");
  EXPECT_EQ(back->GetTestGroup(2), "");  // an unset entry is stored as the empty text
  EXPECT_EQ(back->pointUseCount(), 1);
  EXPECT_EQ(back->GetDailyMission().earnCoinCount, 120);
  EXPECT_EQ(back->GetPreviousDailyMission(), u.GetDailyMission());
}

TEST(User, MissingKeysKeepDefaultsAndUnknownKeysAreIgnored) {
  auto u = SaveData<>::Parse<User>(R"({"_coins":5,"_somethingNew":[1,{"x":2}],"_dailyMission":{"carParkCount":4}})");
  ASSERT_TRUE(u);
  EXPECT_EQ(u->coins(), 5);
  EXPECT_EQ(u->completedCarSkinIds(), std::vector<int32_t>{10001});  // absent list keeps the default list
  EXPECT_EQ(u->carSkinId(), 10001);
  // A partly filled nested object is merged over its defaults: 4 is read, and the counts it
  // doesn't mention remain 0.
  EXPECT_EQ(u->GetDailyMission().carParkCount, 4);
  EXPECT_EQ(u->GetDailyMission().levelCompleteCount, 0);
  auto empty = SaveData<>::Parse<User>("{}");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->completedCarSkinIds(), std::vector<int32_t>{10001});
}

TEST(User, CurrenciesNeverGoBelowZeroOrWrap) {
  User u;
  u.AddCoins(30, true);
  u.UseCoins(50);
  // 30 - 50 stops at 0 instead of going to -20.
  EXPECT_EQ(u.coins(), 0);
  EXPECT_EQ(u.GetDailyMission().earnCoinCount, 0);  // ignored for the mission
  u.UseKeys(1);
  EXPECT_EQ(u.keys(), 0);
  u.AddCoins(2147483647, true);
  u.AddCoins(10, true);
  // The sum stops at the largest signed 32-bit value; wrapping would give -2147483639.
  EXPECT_EQ(u.coins(), 2147483647);
  u.UseCoins(-5);  // a negative use never wraps
  EXPECT_EQ(u.coins(), 2147483647);
}

TEST(User, PointGauge) {
  User u;
  u.AddPoint(90);
  EXPECT_FALSE(u.IsPointMax());
  u.AddPoint(30);
  // The gauge isn't cut at its full mark, so 120 remains, and UseAllPoint then drops the whole
  // amount for one use, with nothing carried over.
  EXPECT_EQ(u.point(), 120);
  EXPECT_TRUE(u.IsPointMax());
  u.UseAllPoint();
  EXPECT_EQ(u.point(), 0);
  EXPECT_EQ(u.pointUseCount(), 1);
}

TEST(User, SkinsAndIndexesRefuseRepeatsAndOutOfRange) {
  User u;
  u.CompleteCarSkin(10001);
  EXPECT_FALSE(u.hasNewCar());
  EXPECT_EQ(u.completedCarSkinIds().size(), 1u);
  u.CompleteCarSkin(10002);
  EXPECT_TRUE(u.hasNewCar());
  u.ResetHasNewCar();
  u.CompleteCarSkin(10002);
  EXPECT_FALSE(u.hasNewCar());
  EXPECT_EQ(u.completedCarSkinIds(), (std::vector<int32_t>{10001, 10002}));

  for (int bad : {-1, 3}) u.CompleteSurpriseCarSkin(bad, 3);
  u.CompleteSurpriseCarSkin(2, 3);
  u.CompleteSurpriseCarSkin(2, 3);
  EXPECT_EQ(u.completedSurpriseCarSkinIndexes(), std::vector<int32_t>{2});
  EXPECT_TRUE(u.IsCompletedSurpriseCarSkin(2));

  // With four parking skins, 0 to 3 are valid. An index outside that selects 0 and doesn't keep
  // the present one: -1 follows 2 and gives 0.
  for (auto [index, expected] : {std::pair{2, 2}, {-1, 0}, {4, 0}, {3, 3}}) {
    u.SetParkSkinId(index, 4);
    EXPECT_EQ(u.parkingSkinIndex(), expected) << index;
  }
  // Through the catalogue's sizes.
  User::SetCatalogueSizes({[] { return 5; }, [] { return 2; }});
  // 4 is the last of the 5 surprise skins and 1 the last of the 2 parking skins, so each short
  // call must ask its own size function.
  u.CompleteSurpriseCarSkin(4);
  u.SetParkSkinId(1);
  EXPECT_TRUE(u.IsCompletedSurpriseCarSkin(4));
  EXPECT_EQ(u.parkingSkinIndex(), 1);
  // The sizes belong to the class, so they are cleared for the tests that follow.
  User::SetCatalogueSizes({});
}

TEST(User, TestGroupsUseAOneBasedIndex) {
  User u;
  u.SetTestGroup(1, std::string("A"));  // no array yet: nothing happens
  EXPECT_EQ(u.GetTestGroupCount(), 0);
  u.SetTestGroupCount(2);
  EXPECT_TRUE(u.testGroupAssigned());
  u.SetTestGroup(0, std::string("X"));
  u.SetTestGroup(3, std::string("X"));
  // Setting nullopt isn't the same as leaving an entry alone: entry 2 then reads as empty text,
  // while the untouched entry 1 reads as nullopt. Indexes 0 and 3 lie outside 1 to 2 and are
  // ignored.
  u.SetTestGroup(2, std::nullopt);
  EXPECT_EQ(u.GetTestGroup(0), std::nullopt);
  EXPECT_EQ(u.GetTestGroup(1), std::nullopt);
  EXPECT_EQ(u.GetTestGroup(2), "");
  EXPECT_EQ(u.GetTestGroup(3), std::nullopt);
}

TEST(User, ProgressAndLevelPurchases) {
  User u;
  u.CompleteLevel();
  // The debug call raises the count to the given number and doesn't add: 0 leaves it at 1, and 9
  // then gives 9, not 10.
  u.CompleteLevelForDebug(0);
  EXPECT_EQ(u.levelCompleteCount(), 1);
  u.CompleteLevelForDebug(9);
  EXPECT_EQ(u.levelCompleteCount(), 9);
  EXPECT_FALSE(u.IsLevelBought("L"));
  u.BuyLevel("L");
  u.BuyLevel("L");
  EXPECT_TRUE(u.IsLevelBought("L"));
  // Purchases are a plain list: buying the same level twice leaves two entries, unlike the skins.
  EXPECT_EQ(u.boughtLevelNames().size(), 2u);
}

TEST(User, TimeStampsInTheirStoredForm) {
  // Empty, garbage and out-of-range texts read as tick 0.
  for (const char* s : {"", "abc", "12x", "99999999999999999999", "-", " "}) EXPECT_EQ(User::ToDateTime(s), DateTime()) << s;
  // A local time survives the round trip through its text.
  DateTime t = DateTime::FromLocal(2024, 2, 29, 7, 8, 9);
  EXPECT_EQ(User::ToDateTime(User::ToStoredText(t)), t);
  EXPECT_LT(t.ToBinary(), 0);
  // The stored value is the UTC moment with the local mark in bit 63.
  const int64_t utc = t.ticks() - DateTime::LocalOffsetAtUtc(t.ticks() - DateTime::LocalOffsetAtUtc(t.ticks()));
  // The mask drops the top two bits, local mark included. The offset is looked up by UTC moment,
  // so utc takes two rounds: the first treats the local ticks as UTC, the second corrects that
  // near a change of offset.
  EXPECT_EQ(uint64_t(t.ToBinary()) & 0x3FFFFFFFFFFFFFFFull, uint64_t(utc));
  // Values without the local mark are taken as they are.
  EXPECT_EQ(User::ToDateTime("630822816000000000"), DateTime::FromLocal(2000, 1, 1));
  // Tick 0 itself survives, whatever the offset.
  EXPECT_EQ(User::ToDateTime(User::ToStoredText(DateTime())), DateTime());

  FixedClock clock(DateTime::FromLocal(2024, 6, 1, 12));
  User u;
  FixedClock::now = DateTime::FromLocal(2024, 6, 2, 9);
  // Returns the stamp from before, here the one set at creation, and stores the clock's present
  // time.
  EXPECT_EQ(u.GetAndUpdateLastBootTime(), DateTime::FromLocal(2024, 6, 1, 12));
  EXPECT_EQ(u.GetLastBootTime(), DateTime::FromLocal(2024, 6, 2, 9));
  DataTest::LogCapture log;
  u.SubLastBootTime24h();
  EXPECT_EQ(u.GetLastBootTime(), DateTime::FromLocal(2024, 6, 1, 9));
  EXPECT_TRUE(log.Has("SubLastBootTime24h : 2024-06-01 09:00:00 -"));
}

TEST(User, CalendarConversions) {
  struct Case {
    int y, m, d;
  };
  // Both ends of the range, leap days in years divisible by 400, the day after a leap day and a
  // year's end. The last second of each day is used because rounding up would show as the next
  // date.
  for (Case c : {Case{1, 1, 1}, {1600, 2, 29}, {1970, 1, 1}, {2000, 2, 29}, {2023, 12, 31}, {2024, 3, 1}, {9999, 12, 31}}) {
    auto date = DateTime::FromLocal(c.y, c.m, c.d, 23, 59, 59).date();
    EXPECT_EQ(date, (Bayline::Data::CalendarDate{c.y, c.m, c.d})) << c.y << "-" << c.m << "-" << c.d;
  }
  // Ticks are 100 ns units counted from 0001-01-01: 719162 days times 864000000000.
  EXPECT_EQ(DateTime::FromLocal(1970, 1, 1).ticks(), 621355968000000000);
  EXPECT_EQ(DateTime::FromLocal(2024, 3, 1).AddDays(-1).date(), (Bayline::Data::CalendarDate{2024, 2, 29}));
}

TEST(User, ThumbnailPaths) {
  DataTest::TempDataDir dir;
  // Slashes become underscores, so the name makes one file in the data folder and no subfolders.
  EXPECT_EQ(User::MakeThumbnailPathFromLevelPrefabName("Levels/Main/Level_012"), dir.File("thumbnail_Levels_Main_Level_012.jpg"));
  EXPECT_EQ(User::MakeThumbnailUriFromLevelPrefabName("A/B"), "file://" + dir.File("thumbnail_A_B.jpg"));
  EXPECT_EQ(User::MakeThumbnailUriFromLevelIndex(42), "file://" + dir.File("thumbnail42.jpg"));
}

// ---- Saving with the daily reset ----------------------------------------------------------------

TEST(UserSaving, DailyMissionsResetOnANewCalendarDateOnly) {
  DataTest::TempDataDir dir;
  DataTest::LogCapture log;
  Quillon::FileWriter writer;
  SaveData<User> saved(dir.File("bl-user-prod"));
  User& u = saved.data();

  // The first save of a record: the empty save time is 0001-01-01, so the missions start over.
  u.IncrementDailyMissionLevelComplete();
  EXPECT_TRUE(Bayline::Data::SaveUserRecord(saved, writer, false, DateTime::FromLocal(2024, 1, 1, 8)));
  EXPECT_TRUE(u.GetDailyMission().IsAllZero());
  EXPECT_TRUE(log.Has("ResetDailyMission"));

  struct Step {
    DateTime now;
    bool onlyWhenDateChange;
    bool saves;
    bool resets;
  };
  // Each step is compared with the save time left by the last step that saved, so their order
  // matters: 5 February 2024 is set against 5 January, and 5 February 2025 differs from its
  // predecessor in the year alone.
  const Step steps[] = {
      {DateTime::FromLocal(2024, 1, 5, 9), false, true, true},    // a new day
      {DateTime::FromLocal(2024, 1, 5, 23, 59, 59), false, true, false},  // same day: kept
      {DateTime::FromLocal(2024, 1, 5, 23, 59, 59), true, false, false},  // same day, only on change: no save
      {DateTime::FromLocal(2024, 2, 5, 9), true, true, true},     // same day number, next month
      {DateTime::FromLocal(2025, 2, 5, 9), false, true, true},    // same day and month, next year
      {DateTime::FromLocal(2025, 2, 6, 0), true, true, true},     // just past midnight
  };
  for (const Step& s : steps) {
    // Gives the mission something to lose, so a missing reset can't pass as one.
    u.AddDailyMissionCarPark(2);
    auto before = u.GetDailyMission();
    EXPECT_EQ(Bayline::Data::SaveUserRecord(saved, writer, s.onlyWhenDateChange, s.now), s.saves) << s.now.ToString();
    EXPECT_EQ(u.GetDailyMission().IsAllZero(), s.resets) << s.now.ToString();
    if (!s.resets) {
      EXPECT_EQ(u.GetDailyMission(), before);
    }
    if (s.saves) {
      EXPECT_EQ(u.GetSaveTime(), s.now);
    }
  }
  writer.Flush();
  auto stored = SaveData<>::Load<User>(saved.path());
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->GetSaveTime(), DateTime::FromLocal(2025, 2, 6, 0));
}

// A bonus is due on another local calendar date than the last boot's: the day of the month
// alone would miss a launch a month or a year later to the day.
TEST(User, LoginBonusIsDueOnAnotherCalendarDate) {
  struct Case {
    const char* what;
    DateTime last, now;
    // A difference of date counts in either direction, so a clock set back a day gives a bonus
    // too. Elapsed time doesn't matter: from 23:59:59 to midnight is one second and due, while
    // 00:00:01 to 23:59:59 is not.
    bool due;
  };
  const Case cases[] = {
      {"same day, later", DateTime::FromLocal(2024, 3, 5, 0, 0, 1), DateTime::FromLocal(2024, 3, 5, 23, 59, 59), false},
      {"next day", DateTime::FromLocal(2024, 3, 5, 23, 59, 59), DateTime::FromLocal(2024, 3, 6, 0, 0, 0), true},
      {"a month later to the day", DateTime::FromLocal(2024, 3, 5, 10), DateTime::FromLocal(2024, 4, 5, 10), true},
      {"across the month's end", DateTime::FromLocal(2024, 2, 29, 22), DateTime::FromLocal(2024, 3, 1, 7), true},
      {"across the year's end", DateTime::FromLocal(2024, 12, 31, 23, 59), DateTime::FromLocal(2025, 1, 1, 0, 1), true},
      {"a year later to the day", DateTime::FromLocal(2024, 3, 5, 10), DateTime::FromLocal(2025, 3, 5, 10), true},
      {"clock set back a day", DateTime::FromLocal(2024, 3, 6, 10), DateTime::FromLocal(2024, 3, 5, 10), true},
      {"never booted (tick 0)", DateTime(), DateTime::FromLocal(2024, 3, 5, 10), true},
  };
  for (const Case& c : cases) {
    User u;
    {
      // Pins the clock just long enough to stamp c.last as the last boot; the check below gets its
      // time as an argument.
      FixedClock at(c.last);
      u.GetAndUpdateLastBootTime();
    }
    EXPECT_EQ(u.IsLoginBonusDue(c.now), c.due) << c.what;
  }
  // A new record is stamped at its creation: the player's first day has no bonus, the next has.
  FixedClock clock(DateTime::FromLocal(2024, 3, 5, 10));
  User fresh;
  EXPECT_FALSE(fresh.IsLoginBonusDue(DateTime::FromLocal(2024, 3, 5, 23)));
  EXPECT_TRUE(fresh.IsLoginBonusDue(DateTime::FromLocal(2024, 3, 6, 8)));
}
