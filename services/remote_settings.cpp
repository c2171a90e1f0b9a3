#include "services/remote_settings.h"

#include <algorithm>
#include <limits>

#include "engine/core/log.h"
#include "services/text_number.h"

namespace Bayline {

namespace TN = Quillon::TextNumber;

namespace {
constexpr int kIntMax = std::numeric_limits<int>::max();
constexpr float kFloatMax = std::numeric_limits<float>::max();

std::string Line(const char* label, std::string_view option, const std::string& value) {
  return std::string(label) + ": " + std::string(option) + " -> " + value + "\n";
}
}  // namespace

RemoteSettings::RemoteSettings(Quillon::HyperCasual::SystemService* systemService, UserSource user)
    : systemService_(systemService), user_(std::move(user)) {
  tests_ = {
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
  Load();
}

std::string RemoteSettings::GetTestGroupOption(std::string_view name) const {
  RemoteSettingsUser* user = user_ ? user_() : nullptr;
  return RemoteConfigBase::GetTestGroupOption(name, user, tests_);
}

int RemoteSettings::GetTestIndex(std::string_view testName) const {
  auto it = tests_.find(testName);
  return it == tests_.end() ? std::numeric_limits<int>::min() : it->second;
}

void RemoteSettings::Load() {
  std::string log;
  std::string o;

  SetInterstitialSetting(GetTestGroupOption(TestNameIntrAd));

  o = GetTestGroupOption(TestNameLvBundle);
  if (!o.empty()) {
    levelBundleName_ = o;
    log += "LevelBundle: " + o + "\n";
  }

  // "on" is no limit, "off" none at all, a number that many; the on/off reading comes first
  // so an empty option keeps "no limit" and turns any other count into 0.
  o = GetTestGroupOption(TestNameFreeSurpriseReward);
  freeSurpriseRewardCount_ = GetBoolFromOption(o, freeSurpriseRewardCount_ == kIntMax) ? kIntMax : 0;
  freeSurpriseRewardCount_ = GetIntFromOption(o, 0, kIntMax, freeSurpriseRewardCount_);
  log += Line("freeSurpriseRewardCount", o, std::to_string(freeSurpriseRewardCount_));

  o = GetTestGroupOption(TestNameUndo);
  undoEnabled_ = GetBoolFromOption(o, undoEnabled_);
  log += Line("Undo", o, TN::Bool(undoEnabled_));

  o = GetTestGroupOption(TestNameAdLoadExpSteps);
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
  pointsPerLevelFactor_ = GetFloatFromOption(o, 0, 10000, pointsPerLevelFactor_ * 100) * 0.01f;
  log += Line("pointsPerLevelFactor", o, TN::Format(pointsPerLevelFactor_));

  Engine::Log::Info(log);

  coinRewardRatio_ = 5;
  UpdateHashSetByString(disabledNotifications_, "");
  notificationHour_ = 18;
  notificationMinute_ = 30;
}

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
  if (!user || user->testGroupAssigned()) return;
  AssignTestGroup(systemService_, user, testGroupCount);
  Load();
  user->AddSurpriseRewardCount(surpriseInterval_);
}

void RemoteSettings::SetInterstitialSetting(std::string_view option) {
  float frequency = interstitialFrequency_;
  float factor = interstitialFrequencyFactor_;
  if (!option.empty() && option.front() == 'N') {
    float factor10 = 0;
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
  size_t d = text.find(delimiter);
  if (d == std::string_view::npos) {
    first = part(start, end);
  } else {
    first = part(start, int(d));
    second = part(int(d) + 1, end);
  }
}

}  // namespace Bayline
