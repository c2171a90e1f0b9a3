#pragma once
// The game's tunable settings: code defaults, overridable per player by A/B test groups.
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "services/remote_config_base.h"

namespace Bayline {

/// The player record as the remote settings use it.
class RemoteSettingsUser : public Quillon::TestGroupUser {
 public:
  virtual void AddSurpriseRewardCount(int value) = 0;
};

class RemoteSettings : public Quillon::RemoteConfigBase {
 public:
  using UserSource = std::function<RemoteSettingsUser*()>;

  static constexpr const char* TestNameIntrAd = "IntrAd";
  static constexpr const char* TestNameLvBundle = "LvBundle";
  static constexpr const char* TestNameFreeSurpriseReward = "FreeSurpriseReward";
  static constexpr const char* TestNameUndo = "Undo";
  static constexpr const char* TestNameAdLoadExpSteps = "AdLoadExpSteps";
  static constexpr const char* TestNameAutoCrashRestore = "AutoCrashRestore2";
  static constexpr const char* TestNameInstruction = "Instruction";
  static constexpr const char* TestNameHint = "Hint";
  static constexpr const char* TestNameTitleVersion = "TitleVersion";
  static constexpr const char* TestNameReviewRequestTime = "ReviewRequestTime";
  static constexpr const char* TestNameCrashForce = "CrashForce";
  static constexpr const char* TestNameFreeHint = "FreeHint";
  static constexpr const char* TestNameSurpriseInterval = "SurpriseInterval";
  static constexpr const char* TestNameNoConnectionWindowThreshold = "NoConnectionWindowThreshold";
  static constexpr const char* TestNameCrashDeformation = "CrashDeformation";
  static constexpr const char* TestNameHintAfterFail = "HintAfterFail";
  static constexpr const char* TestNamePointsPerLevelFactor100 = "PointsPerLevelFactor100";
  static constexpr const char* TestNameResultVersion = "ResultVersion";
  static constexpr const char* TestNameCoinReward = "CoinReward";
  static constexpr const char* TestNameCarColliderScale = "CarColliderScale";
  static constexpr int testGroupCount = 6;
  static constexpr const char* defaultLevelBundleName = "55C";

  /// `user` gives the current player record (may give nullptr: every option reads empty).
  RemoteSettings(Quillon::HyperCasual::SystemService* systemService, UserSource user);

  void Load() override;

  /// The test table: each test's slot, 1 to testGroupCount.
  static const std::map<std::string, int, std::less<>>& TestTable();
  /// Reads a list of groups, "Name_option" separated by commas (Undo_on,CoinReward_roulette),
  /// into slot -> group. False, with `error` saying why, for a test this build does not have,
  /// an empty option, or two groups of one slot (such tests exclude each other).
  static bool ParseTestGroups(std::string_view list, std::map<int, std::string>& groups, std::string& error);
  /// Runs with `groups` in their slots instead of the player's, for this run only: the record
  /// keeps its own groups. Reloads the settings.
  void OverrideTestGroups(std::map<int, std::string> groups);
  /// First start only: copies the hub's groups into the player record, reloads, and credits
  /// one surprise-reward interval.
  void FixSettings();
  /// Applies an "IntrAd" option ("N16_5": frequency 16, factor 0.5).
  void SetInterstitialSetting(std::string_view option);

  /// The slot of a test, or the smallest int when the name is unknown.
  int GetTestIndex(std::string_view testName) const;
  int InstructionTestIndex() const { return GetTestIndex(TestNameInstruction); }
  int FreeHintTestIndex() const { return GetTestIndex(TestNameFreeHint); }
  int HintAfterFailTestIndex() const { return GetTestIndex(TestNameHintAfterFail); }
  int HintTestIndex() const { return GetTestIndex(TestNameHint); }
  static constexpr const char* InstructionPrefix = "Instruction_";
  static constexpr const char* FreeHintPrefix = "FreeHint_";
  static constexpr const char* HintAfterFailPrefix = "HintAfterFail_";
  static constexpr const char* HintPrefix = "Hint_";

  /// Reads two numbers split by `delimiter` from text[start, end) (end < 0: the whole text).
  /// A part that does not read gives 0, not its default.
  static void GetTwoFloat(std::string_view text, int start, int end, float& first, float firstDefault,
                          float& second, float secondDefault, char delimiter);

  // Settings driven by a test.
  float interstitialFrequency() const { return interstitialFrequency_; }
  float interstitialFrequencyFactor() const { return interstitialFrequencyFactor_; }
  const std::string& levelBundleName() const { return levelBundleName_; }
  int freeSurpriseRewardCount() const { return freeSurpriseRewardCount_; }
  bool undoEnabled() const { return undoEnabled_; }
  int adLoadExponentialSteps() const { return adLoadExponentialSteps_; }
  float autoCrashRestoreTime() const { return autoCrashRestoreTime_; }
  bool instructionEnabled() const { return instructionEnabled_; }
  bool hintEnabled() const { return hintEnabled_; }
  float crashForce() const { return crashForce_; }
  int titleVersion() const { return titleVersion_; }
  int reviewRequestTime() const { return reviewRequestTime_; }
  bool freeHintEnabled() const { return freeHintEnabled_; }
  float crashDeformation() const { return crashDeformation_; }
  int surpriseInterval() const { return surpriseInterval_; }
  int resultVersion() const { return resultVersion_; }
  int noConnectionWindowThreshold() const { return noConnectionWindowThreshold_; }
  bool hintAfterFail() const { return hintAfterFail_; }
  float carColliderScale() const { return carColliderScale_; }
  const std::string& coinRewardMode() const { return coinRewardMode_; }
  float pointsPerLevelFactor() const { return pointsPerLevelFactor_; }

  // Fixed settings.
  float animationSpeed() const { return animationSpeed_; }
  float autoRewardTimeThreshold() const { return autoRewardTimeThreshold_; }
  int coinRewardRatio() const { return coinRewardRatio_; }
  const std::set<std::string>& disabledNotifications() const { return disabledNotifications_; }
  int notificationHour() const { return notificationHour_; }
  int notificationMinute() const { return notificationMinute_; }

  Quillon::HyperCasual::SystemService* systemService() const { return systemService_; }

 private:
  std::string GetTestGroupOption(std::string_view name) const;
  void UpdateHashSetByString(std::set<std::string>& set, std::string_view text);

  Quillon::HyperCasual::SystemService* systemService_;
  UserSource user_;
  std::map<std::string, int, std::less<>> tests_;
  std::map<int, std::string> overrides_;

  float interstitialFrequency_ = 6;
  float interstitialFrequencyFactor_ = 3;
  std::string levelBundleName_ = defaultLevelBundleName;
  int freeSurpriseRewardCount_ = std::numeric_limits<int>::max();
  bool undoEnabled_ = false;
  int adLoadExponentialSteps_ = 0;
  float autoCrashRestoreTime_ = 99999;
  bool instructionEnabled_ = false;
  bool hintEnabled_ = true;
  float crashForce_ = 1;
  int titleVersion_ = 0;
  int reviewRequestTime_ = 600;
  bool freeHintEnabled_ = false;
  float crashDeformation_ = 1;
  int surpriseInterval_ = 11;
  int resultVersion_ = 0;
  int noConnectionWindowThreshold_ = 50;
  bool hintAfterFail_ = false;
  float carColliderScale_ = 0.9f;
  std::string coinRewardMode_ = "none";
  // A factor of 0 would grant no points for any level and leave the point gauge dead for every
  // player (the test table ships empty): the neutral factor 1 is the default.
  float pointsPerLevelFactor_ = 1;

  float animationSpeed_ = 1.1f;
  float autoRewardTimeThreshold_ = 30;
  int coinRewardRatio_ = 5;
  std::set<std::string> disabledNotifications_;
  int notificationHour_ = 18;
  int notificationMinute_ = 30;
};

}  // namespace Bayline
