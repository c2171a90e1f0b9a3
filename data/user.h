#pragma once
// The player's persistent record: progress, coins, keys, points, skins, the surprise countdown,
// daily missions, A/B test groups, the level bundle and a few time stamps. One object for the
// whole run, changed in place and then saved; only the level results write their own file.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "data/date_time.h"
#include "data/level_result.h"
#include "data/save_data.h"

namespace Bayline::Data {

class User {
 public:
  static constexpr const char* kFileName = "bl-user-prod";
  static constexpr int32_t kDefaultCarSkin = 10001;
  static constexpr int32_t kRequirePointReward = 100;
  static constexpr int kUserGroupCount = 1000;

  struct DailyMission {
    int32_t levelCompleteCount = 0;
    int32_t carParkCount = 0;
    int32_t earnCoinCount = 0;
    int32_t allItemsCount = 0;
    void Reset() { *this = DailyMission{}; }
    bool IsAllZero() const { return levelCompleteCount == 0 && carParkCount == 0 && earnCoinCount == 0 && allItemsCount == 0; }
    bool operator==(const DailyMission&) const = default;
  };

  /// Sizes of the catalogue lists the skin operations check indexes against; the catalogue
  /// installs them when it loads.
  struct CatalogueSizes {
    std::function<int()> surpriseCarSkinCount;
    std::function<int()> parkingSkinCount;
  };
  static void SetCatalogueSizes(CatalogueSizes sizes);

  /// A new record: skin 10001 owned and selected, a random user group, the boot time stamped.
  User();

  // Properties.
  int32_t levelCompleteCount() const { return _levelCompleteCount; }
  int32_t coins() const { return _coins; }
  int32_t keys() const { return _keys; }
  int32_t point() const { return _point; }
  int32_t pointUseCount() const { return _pointUseCount; }
  int32_t remainSurpriseRewardCount() const { return _remainSurpriseRewardCount; }
  int32_t carSkinId() const { return _carSkinId; }
  const std::vector<int32_t>& completedCarSkinIds() const { return _completedCarSkinIds; }
  const std::vector<int32_t>& completedSurpriseCarSkinIndexes() const { return _completedSurpriseCarSkinIndexes; }
  int32_t parkingSkinIndex() const { return _parkingSkinIndex; }
  int32_t reviewRequestCount() const { return _reviewRequestCount; }
  const std::string& levelBundleName() const { return _levelBundleName; }
  int32_t userGroup() const { return _userGroup; }
  int32_t notificationDays() const { return _notificationDays; }
  void SetNotificationDays(int32_t days) { _notificationDays = days; }
  int32_t loginBonusGetCount() const { return _loginBonusGetCount; }
  double playTime() const { return _playTime; }
  bool gdprAccepted() const { return _gdprAccepted; }
  void SetGdprAccepted(bool v) { _gdprAccepted = v; }
  bool canSkipGdprCheck() const { return _canSkipGdprCheck; }
  void SetCanSkipGdprCheck(bool v) { _canSkipGdprCheck = v; }
  bool hasNewCar() const { return _hasNewCar; }
  void SetHasNewCar(bool v) { _hasNewCar = v; }
  bool testGroupAssigned() const { return _testGroups && !_testGroups->empty(); }
  const std::vector<std::string>& boughtLevelNames() const { return _boughtLevelNames; }

  // Progress.
  void CompleteLevel() { ++_levelCompleteCount; }
  void CompleteLevelForDebug(int32_t newCompleteCount);
  void BuyLevel(const std::string& name) { _boughtLevelNames.push_back(name); }
  bool IsLevelBought(const std::string& name) const;

  // Currencies. Coins that count for the daily mission come from cleared levels and the coin
  // roulette; key boxes and the surprise reward pass ignoreForDeilyMission = true.
  void AddCoins(int32_t coins, bool ignoreForDeilyMission = false);
  void UseCoins(int32_t coins);
  void AddKeys(int32_t keys);
  void UseKeys(int32_t keys);
  void AddPoint(int32_t point);
  bool IsPointMax() const { return _point >= kRequirePointReward; }
  void UseAllPoint();

  // Surprise reward.
  void CountDownSurpriseReward() { --_remainSurpriseRewardCount; }
  bool IsAppearSurpriseReward() const { return _remainSurpriseRewardCount <= 0; }
  void AddSurpriseRewardCount(int32_t value) { _remainSurpriseRewardCount += value; }

  // Skins.
  void SetCarSkinId(int32_t carSkinId) { _carSkinId = carSkinId; }
  void CompleteCarSkin(int32_t id);
  bool HasCarSkin(int32_t id) const;
  void ResetHasNewCar() { _hasNewCar = false; }
  /// Index into the catalogue's surprise skins; refused when negative, not below the list's
  /// size, or already given.
  void CompleteSurpriseCarSkin(int32_t index, int surpriseCarSkinCount);
  void CompleteSurpriseCarSkin(int32_t index);
  bool IsCompletedSurpriseCarSkin(int32_t index) const;
  /// Index 0 when outside the catalogue's parking skins.
  void SetParkSkinId(int32_t index, int parkingSkinCount);
  void SetParkSkinId(int32_t index);

  // Daily mission.
  void IncrementDailyMissionLevelComplete() { ++_dailyMission.levelCompleteCount; }
  void AddDailyMissionCarPark(int32_t count) { _dailyMission.carParkCount += count; }
  void IncrementDailyMissionAllItems() { ++_dailyMission.allItemsCount; }
  DailyMission GetDailyMission() const { return _dailyMission; }
  /// The counts the results screen showed last (its prizes for them are paid): kept in the
  /// record, so a relaunch does not pay a finished mission again. All zero: nothing paid today.
  DailyMission GetPreviousDailyMission() const { return _previousDailyMission; }
  void SetPreviousDailyMission(const DailyMission& shown) { _previousDailyMission = shown; }
  /// A new day: the counts and what was paid for them start over.
  void ResetDailyMission();

  // Time stamps.
  /// The previous launch's time (tick 0 when unset); stamps the current local time.
  DateTime GetAndUpdateLastBootTime();
  DateTime GetLastBootTime() const { return ToDateTime(_lastBootTime); }
  /// Whether a login bonus is due at `now`: its local calendar date (year, month and day)
  /// differs from the last boot time's. The title stamps the boot time when the day's bonus is
  /// taken (or at once when none is due), so an untaken bonus waits for the next launch; a new
  /// record's stamp is its creation moment, so a new player's first day offers none.
  bool IsLoginBonusDue(const DateTime& now) const { return !IsSameLocalDate(now, GetLastBootTime()); }
  /// Moves the last boot back one day (a test aid for the login bonus).
  void SubLastBootTime24h();
  DateTime GetSaveTime() const { return ToDateTime(_saveTime); }
  void SetSaveTime(const DateTime& time) { _saveTime = ToStoredText(time); }
  /// The stored decimal text of a date-time; empty or unparsable text is tick 0.
  static DateTime ToDateTime(const std::string& s);
  static std::string ToStoredText(const DateTime& time);
  /// Adds the current frame's duration.
  void UpdatePlayTime();
  void AddPlayTime(double seconds) { _playTime += seconds; }

  void IncrementLoginBonusGetCount() { ++_loginBonusGetCount; }

  // A/B test groups, by 1-based index.
  void SetTestGroupCount(int count);
  void SetTestGroup(int index, const std::optional<std::string>& value);
  std::optional<std::string> GetTestGroup(int index) const;
  int GetTestGroupCount() const { return _testGroups ? int(_testGroups->size()) : 0; }

  void IncrementReviewRequestCount() { ++_reviewRequestCount; }
  void ResetReviewRequestCount() { _reviewRequestCount = 0; }
  void InitializeLevelBundleName(const std::string& value) { _levelBundleName = value; }

  // Thumbnails.
  static std::string MakeThumbnailPathFromLevelPrefabName(const std::string& levelName);
  static std::string MakeThumbnailUriFromLevelPrefabName(const std::string& levelName);
  static std::string MakeThumbnailUriFromLevelIndex(int levelIndex);

  // Level results, kept in their own file and loaded on first use.
  void LoadLevelResult();
  void SetLevelResult(int index, const std::string& levelName, float runLength, float hintRunLength, bool itemCompleted);
  void SaveLevelResult();
  const std::map<std::string, LevelResultItem>& levelResults();
  /// Whether the position holds an entry that is not skipped; reads the file first when it was
  /// not read yet in this run, so a replay in a later run is not taken for a first finish.
  bool HasClearedResult(int indexInBundle);
  /// Whether the level at progress position `progressIndex` (the level number less one) was
  /// cleared before. A position the progress has not passed yet never was, even when the bundle
  /// entry it plays was (past the bundle's end its looped tail replays entries); a passed one
  /// was, unless the result stored for it at `resultIndex` is missing or a skip.
  bool HasClearedProgressPosition(int progressIndex, int resultIndex);
  /// The list in memory, if it was loaded.
  const LevelResult* levelResultList() const { return _levelResult ? &*_levelResult : nullptr; }

  /// The key the level-result file is scrambled with: the setting "levelResultEncryptKey" of
  /// the resource "Config/keys", read once. None (files then go unscrambled, with a warning)
  /// when the setting is missing or empty.
  static const std::optional<std::string>& LevelResultEncryptKey();
  /// Replaces the key (tools and tests); none goes back to the configured one on next use.
  static void SetLevelResultEncryptKey(std::optional<std::string> key);

  void ToJson(nlohmann::ordered_json& j) const;
  void FromJson(const nlohmann::ordered_json& j);

 private:
  int32_t _levelCompleteCount = 0;
  int32_t _coins = 0;
  int32_t _keys = 0;
  int32_t _point = 0;
  int32_t _pointUseCount = 0;
  int32_t _remainSurpriseRewardCount = 0;
  int32_t _carSkinId = kDefaultCarSkin;
  std::vector<int32_t> _completedCarSkinIds{kDefaultCarSkin};
  std::vector<int32_t> _completedSurpriseCarSkinIndexes;
  int32_t _userGroup = 0;
  int32_t _parkingSkinIndex = 0;
  int32_t _reviewRequestCount = 0;
  int32_t _notificationDays = 0;
  std::optional<std::vector<std::optional<std::string>>> _testGroups;
  std::string _levelBundleName;
  bool _gdprAccepted = false;
  bool _canSkipGdprCheck = false;
  double _playTime = 0;
  std::vector<std::string> _boughtLevelNames;
  std::string _lastBootTime;
  std::string _saveTime;
  int32_t _loginBonusGetCount = 0;
  DailyMission _dailyMission;
  DailyMission _previousDailyMission;

  // Held in memory only.
  bool _hasNewCar = false;
  std::optional<LevelResult> _levelResult;
  std::map<std::string, LevelResultItem> _levelResults;
};

/// The save step of Common.SaveUserData once the core exists: when the local calendar date
/// (year, month and day) of the last save differs from `now`'s, the daily missions start over;
/// on the same date with `onlyWhenDateChange` nothing is saved and the answer is false.
/// Otherwise the save time becomes `now`, the record is queued on `fileWriter`, and true.
bool SaveUserRecord(Merrow::Stowage::SaveData<User>& container, Quillon::FileWriter& fileWriter,
                    bool onlyWhenDateChange, const DateTime& now = DateTime::Now());

}  // namespace Bayline::Data
