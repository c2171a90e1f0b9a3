/*
 * Turns the player's A/B test groups into the values of the game's tunable settings. Load goes
 * through the tests: GetTestGroupOption finds the test's slot, reads the group from the overrides
 * or else the player record, and yields the option text, which a parser turns into a value with
 * the current field as fallback. Without an option a field thus keeps its present value, also on a
 * repeated Load; the surprise reward count has its own rule. The constructor, OverrideTestGroups
 * and FixSettings change what Load reads, then call it.
 */
#include "services/remote_settings.h"

#include <algorithm>
#include <limits>

#include "engine/core.h"
#include "services/text_number.h"

namespace Bayline {

namespace TN = Quillon::TextNumber;

namespace {
// As an upper bound this means no cap; freeSurpriseRewardCount_ also holds it as the mark for "no
// limit".
constexpr int kIntMax = std::numeric_limits<int>::max();
constexpr float kFloatMax = std::numeric_limits<float>::max();

std::string Line(const char* label, std::string_view option, const std::string& value) {
  return std::string(label) + ": " + std::string(option) + " -> " + value + "\n";
}
}  // namespace

// Tests with the same number exclude each other, because the record has one group string per slot:
// a player in Undo_on cannot also be in Instruction_on, both slot 3. A new test needs a slot no
// higher than testGroupCount, the count FixSettings hands to AssignTestGroup. std::less<> lets a
// string_view be looked up without building a string.
const std::map<std::string, int, std::less<>>& RemoteSettings::TestTable() {
  static const std::map<std::string, int, std::less<>> tests{
      {TestNameIntrAd, 1},
      {TestNameLvBundle, 2},
      {TestNameFreeSurpriseReward, 2},
      {TestNameUndo, 3},
      {TestNameAdLoadExpSteps, 3},
      {TestNameAutoCrashRestore, 3},
      {TestNameInstruction, 3},
      {TestNameHint, 4},
      {TestNameTitleVersion, 4},
      {TestNameReviewRequestTime, 4},
      {TestNameCrashForce, 4},
      {TestNameFreeHint, 4},
      {TestNameSurpriseInterval, 5},
      {TestNameNoConnectionWindowThreshold, 5},
      {TestNameCrashDeformation, 5},
      {TestNameHintAfterFail, 5},
      {TestNamePointsPerLevelFactor100, 6},
      {TestNameResultVersion, 6},
      {TestNameCoinReward, 6},
      {TestNameCarColliderScale, 6},
  };
  return tests;
}

// "Undo_on,CoinReward_roulette" gives 3 -> "Undo_on" and 6 -> "CoinReward_roulette"; the name
// stays in the stored text because the option lookup expects the whole group string. After a
// failure `groups` may still hold the entries read before the bad one, so use it only on true.
bool RemoteSettings::ParseTestGroups(std::string_view list, std::map<int, std::string>& groups, std::string& error) {
  groups.clear();
  size_t start = 0;
  // With <= an empty list, or the end after a trailing comma, still gets a pass with an empty
  // piece and fails as an unknown test. After the last real piece `start` is size + 1, which ends
  // the loop.
  while (start <= list.size()) {
    size_t comma = list.find(',', start);
    if (comma == std::string_view::npos) comma = list.size();
    const std::string_view group = list.substr(start, comma - start);
    start = comma + 1;
    // The first underscore ends the name, so an option may contain more of them but a test name
    // may not. Without one, the whole piece is taken as the name.
    const size_t bar = group.find('_');
    const std::string_view name = group.substr(0, bar);
    auto it = TestTable().find(name);
    if (it == TestTable().end()) {
      std::string known;
      for (const auto& [test, slot] : TestTable()) known += (known.empty() ? "" : ", ") + test;
      error = "unknown A/B test group \"" + std::string(group) + "\": a group is Name_option, the names are " + known;
      return false;
    }
    if (bar == std::string_view::npos || bar + 1 == group.size()) {
      error = "the A/B test group \"" + std::string(group) + "\" has no option (write " + std::string(name) + "_option)";
      return false;
    }
    // emplace leaves a taken slot untouched, so `at` still points to the earlier group for the
    // message. Naming the same test twice is refused here too.
    auto [at, added] = groups.emplace(it->second, std::string(group));
    if (!added) {
      error = "the A/B test groups \"" + at->second + "\" and \"" + std::string(group) + "\" share slot " +
              std::to_string(it->second) + "; a player is in one of them only";
      return false;
    }
  }
  return true;
}

void RemoteSettings::OverrideTestGroups(std::map<int, std::string> groups) {
  overrides_ = std::move(groups);
  Load();
}

RemoteSettings::RemoteSettings(Quillon::HyperCasual::SystemService* systemService, UserSource user)
    : systemService_(systemService), user_(std::move(user)) {
  // The table must be filled before Load, which looks up slots in it. Load also calls the user
  // source, so that has to work while this object is still being built.
  tests_ = TestTable();
  Load();
}

namespace {
// The player's groups with the run's overrides laid over them.
class OverriddenGroups final : public Quillon::TestGroupUser {
 public:
  // Keeps a pointer and a reference, not copies, so an instance must not outlive the lookup it is
  // made for.
  OverriddenGroups(const Quillon::TestGroupUser* user, const std::map<int, std::string>& overrides)
      : user_(user), overrides_(overrides) {}
  bool testGroupAssigned() const override { return true; }
  std::optional<std::string> GetTestGroup(int index) const override {
    // An override hides the player's group in that slot whatever its test: with Undo_on laid over
    // slot 3, a player's own Instruction_on is no longer seen.
    if (auto it = overrides_.find(index); it != overrides_.end()) return it->second;
    return user_ ? user_->GetTestGroup(index) : std::nullopt;
  }
  // Writes are dropped, so the stored record cannot be changed through this view.
  void SetTestGroupCount(int) override {}
  void SetTestGroup(int, const std::optional<std::string>&) override {}

 private:
  const Quillon::TestGroupUser* user_;
  const std::map<int, std::string>& overrides_;
};
}  // namespace

std::string RemoteSettings::GetTestGroupOption(std::string_view name) const {
  // The record is asked for at each lookup instead of being kept, so a replaced player record is
  // picked up by the next Load.
  RemoteSettingsUser* user = user_ ? user_() : nullptr;
  if (!overrides_.empty()) {
    const OverriddenGroups groups(user, overrides_);
    return RemoteConfigBase::GetTestGroupOption(name, &groups, tests_);
  }
  return RemoteConfigBase::GetTestGroupOption(name, user, tests_);
}

int RemoteSettings::GetTestIndex(std::string_view testName) const {
  auto it = tests_.find(testName);
  return it == tests_.end() ? std::numeric_limits<int>::min() : it->second;
}

void RemoteSettings::Load() {
  std::string log;
  std::string o;

  // Handled apart because this option packs two numbers into one text.
  SetInterstitialSetting(GetTestGroupOption(TestNameIntrAd));

  o = GetTestGroupOption(TestNameLvBundle);
  // The option is used as the name itself, with no parser to supply a fallback, so the empty case
  // is caught here.
  if (!o.empty()) {
    levelBundleName_ = o;
    log += "LevelBundle: " + o + "\n";
  }

  // "on" is no limit, "off" none at all, a number that many; the on/off reading comes first
  // so an empty option keeps "no limit" and turns any other count into 0.
  o = GetTestGroupOption(TestNameFreeSurpriseReward);
  freeSurpriseRewardCount_ = GetBoolFromOption(o, freeSurpriseRewardCount_ == kIntMax) ? kIntMax : 0;
  // "on" holds no number, so the value set just above survives as the default; "5" replaces it
  // with 5.
  freeSurpriseRewardCount_ = GetIntFromOption(o, 0, kIntMax, freeSurpriseRewardCount_);
  log += Line("freeSurpriseRewardCount", o, std::to_string(freeSurpriseRewardCount_));

  o = GetTestGroupOption(TestNameUndo);
  undoEnabled_ = GetBoolFromOption(o, undoEnabled_);
  log += Line("Undo", o, TN::Bool(undoEnabled_));

  o = GetTestGroupOption(TestNameAdLoadExpSteps);
  // A number out of range is pulled in, so "9" gives 6; text that is no number keeps the current
  // count.
  adLoadExponentialSteps_ = GetIntFromOption(o, 0, 6, adLoadExponentialSteps_);
  log += Line("adLoadExponentialSteps", o, std::to_string(adLoadExponentialSteps_));

  o = GetTestGroupOption(TestNameAutoCrashRestore);
  autoCrashRestoreTime_ = GetFloatFromOption(o, 0, kFloatMax, autoCrashRestoreTime_);
  log += Line("autoCrashRestoreTime", o, TN::Format(autoCrashRestoreTime_));

  o = GetTestGroupOption(TestNameInstruction);
  instructionEnabled_ = GetBoolFromOption(o, instructionEnabled_);
  log += Line("instructionEnabled", o, TN::Bool(instructionEnabled_));

  o = GetTestGroupOption(TestNameHint);
  hintEnabled_ = GetBoolFromOption(o, hintEnabled_);
  log += Line("hintEnabled", o, TN::Bool(hintEnabled_));

  o = GetTestGroupOption(TestNameCrashForce);
  crashForce_ = GetFloatFromOption(o, 0, kFloatMax, crashForce_);
  log += Line("crashForce", o, TN::Format(crashForce_));

  o = GetTestGroupOption(TestNameTitleVersion);
  titleVersion_ = GetIntFromOption(o, 0, kIntMax, titleVersion_);
  log += Line("titleVersion", o, std::to_string(titleVersion_));

  o = GetTestGroupOption(TestNameReviewRequestTime);
  // The lower bound is 1, so "0" gives 1.
  reviewRequestTime_ = GetIntFromOption(o, 1, kIntMax, reviewRequestTime_);
  log += Line("reviewRequestTime", o, std::to_string(reviewRequestTime_));

  o = GetTestGroupOption(TestNameFreeHint);
  freeHintEnabled_ = GetBoolFromOption(o, freeHintEnabled_);
  log += Line("freeHintEnabled", o, TN::Bool(freeHintEnabled_));

  o = GetTestGroupOption(TestNameCrashDeformation);
  crashDeformation_ = GetFloatFromOption(o, 0, 10, crashDeformation_);
  log += Line("crashDeformation", o, TN::Format(crashDeformation_));

  o = GetTestGroupOption(TestNameSurpriseInterval);
  surpriseInterval_ = GetIntFromOption(o, 1, kIntMax, surpriseInterval_);
  log += Line("surpriseInterval", o, std::to_string(surpriseInterval_));

  o = GetTestGroupOption(TestNameResultVersion);
  resultVersion_ = GetIntFromOption(o, 0, kIntMax, resultVersion_);
  log += Line("ResultVersion", o, std::to_string(resultVersion_));

  o = GetTestGroupOption(TestNameNoConnectionWindowThreshold);
  noConnectionWindowThreshold_ = GetIntFromOption(o, 0, 100, noConnectionWindowThreshold_);
  log += Line("NCW Threshold", o, std::to_string(noConnectionWindowThreshold_));

  o = GetTestGroupOption(TestNameHintAfterFail);
  hintAfterFail_ = GetBoolFromOption(o, hintAfterFail_);
  log += Line("hintAfterFail", o, TN::Bool(hintAfterFail_));

  o = GetTestGroupOption(TestNameCarColliderScale);
  carColliderScale_ = GetFloatFromOption(o, 0, 100, carColliderScale_);
  log += Line("CarCollider", o, TN::Format(carColliderScale_));

  o = GetTestGroupOption(TestNameCoinReward);
  if (!o.empty()) {
    coinRewardMode_ = o;
    log += Line("CoinReward", o, o);
  }

  // The option carries the factor times 100 so a test group name needs no decimal point.
  o = GetTestGroupOption(TestNamePointsPerLevelFactor100);
  // "150" gives 1.5. The current factor is multiplied by 100 before it serves as default, so that
  // the closing 0.01 brings it back to its own scale.
  pointsPerLevelFactor_ = GetFloatFromOption(o, 0, 10000, pointsPerLevelFactor_ * 100) * 0.01f;
  log += Line("pointsPerLevelFactor", o, TN::Format(pointsPerLevelFactor_));

  Engine::Log::Info(log);

  // No test drives the values from here on; each Load sets them again.
  coinRewardRatio_ = 5;
  UpdateHashSetByString(disabledNotifications_, "");
  notificationHour_ = 18;
  notificationMinute_ = 30;
}

// Pieces are not trimmed and repeats merge; "a,,b" gives "a", "b" and an empty entry.
void RemoteSettings::UpdateHashSetByString(std::set<std::string>& set, std::string_view text) {
  set.clear();
  size_t start = 0;
  while (true) {
    size_t comma = text.find(',', start);
    set.insert(std::string(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start)));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
}

void RemoteSettings::FixSettings() {
  RemoteSettingsUser* user = user_ ? user_() : nullptr;
  // A record that already has groups is left alone, so later starts neither reassign them nor
  // credit the reward again.
  if (!user || user->testGroupAssigned()) return;
  AssignTestGroup(systemService_, user, testGroupCount);
  // Must run before the credit below, which uses the interval the new groups may just have
  // changed.
  Load();
  user->AddSurpriseRewardCount(surpriseInterval_);
}

void RemoteSettings::SetInterstitialSetting(std::string_view option) {
  float frequency = interstitialFrequency_;
  float factor = interstitialFrequencyFactor_;
  // An option that does not start with N leaves both values as they are, apart from the clamp
  // below.
  if (!option.empty() && option.front() == 'N') {
    float factor10 = 0;
    // Reading starts at 1 to skip the N. The factor is written in tenths, so its default goes in
    // times 10: "N20" sets frequency 20 and leaves factor 3 at 3.
    GetTwoFloat(option, 1, -1, frequency, frequency, factor10, factor * 10, '_');
    factor = factor10 * 0.1f;
  }
  interstitialFrequency_ = std::clamp(frequency, 0.0f, 120.0f);
  interstitialFrequencyFactor_ = factor;
  Engine::Log::Info("RemoteSettings: Interstitial: frequency=" + TN::Format(frequency) +
                    " factor=" + TN::Format(factor));
}

void RemoteSettings::GetTwoFloat(std::string_view text, int start, int end, float& first, float firstDefault,
                                 float& second, float secondDefault, char delimiter) {
  first = firstDefault;
  second = secondDefault;
  const int length = int(text.size());
  if (end < 0 || end > length) end = length;
  start = std::clamp(start, 0, length);
  auto part = [&](int from, int to) -> float {
    if (to <= from) return 0;
    return TN::ParseFloat(text.substr(size_t(from), size_t(to - from))).value_or(0.0f);
  };
  // For "N16_5" with start 1 the delimiter is at 3: [1, 3) reads 16 and [4, 5) reads 5. Without a
  // delimiter `second` keeps its default, while `first` is still read from the text.
  size_t d = text.find(delimiter);
  if (d == std::string_view::npos) {
    first = part(start, end);
  } else {
    first = part(start, int(d));
    second = part(int(d) + 1, end);
  }
}

}  // namespace Bayline
