#pragma once
// The service hub: owns the analytics wrapper and the links to the ad service, sound manager
// and vibrator; keeps its own small record in a stored preference; times levels and tunes the
// render resolution from their frame rate; draws the A/B groups once; reports exceptions;
// replaces one interstitial by the store's review request.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core.h"
#include "engine/routine.h"
#include "presentation/ivibrator.h"
#include "services/service_links.h"

namespace Sdk {
class AnalyticsProvider;
class ReviewProvider;
}  // namespace Sdk

namespace Quillon {
class FileWriter;
class FirebaseWrapper;
class FpsView;
class SoundManager;
}  // namespace Quillon

namespace Quillon::HyperCasual {

class Vibrator;

struct ResolutionSettings {
  float defaultUrpDpi = 250;  // target render dpi on first start
  int minVmin = 480;          // smallest rendered length of the screen's shorter side (pixels)
};

/// The hub's stored record ("Quillon.HyperCasual.SystemService.SaveData", JSON, field names as keys).
struct SaveData {
  double totalPlayTime = 0;
  bool vibrationEnabled = true;
  bool soundEnabled = true;
  bool testGroupAssigned = false;
  bool reviewRequested = false;
  std::optional<std::vector<std::string>> testGroupValues;
  float urpDpi = 250;
  int msaa = 1;
  int interstitialCount = 0;
  int rewardedCount = 0;
  int bannerCount = 0;
  std::string firstOpenTime;

  explicit SaveData(float defaultUrpDpi = 250) : urpDpi(defaultUrpDpi) { Verify(defaultUrpDpi); }
  /// Repairs older or damaged forms: an msaa other than 1, 2 or 4 becomes 1; a dpi of 0 (or
  /// one that is negative or not a number) becomes the default; a bad play time becomes 0.
  void Verify(float defaultUrpDpi);

  std::string ToJson() const;
  /// The record in `text`. Missing keys keep their initial values and a key of the wrong
  /// kind keeps its initial value with a warning; text that is not a JSON object gives
  /// nullopt and `error`.
  static std::optional<SaveData> FromJson(const std::string& text, float defaultUrpDpi, std::string* error = nullptr);
};

struct AbTestEntry {
  int index = 0;
  std::string prefix;
  std::vector<std::string> values;
  AbTestEntry(int index, std::string prefix, std::vector<std::string> values)
      : index(index), prefix(std::move(prefix)), values(std::move(values)) {}
  static AbTestEntry CreateBool(int index, std::string prefix) { return {index, std::move(prefix), {"on", "off"}}; }
};

class SystemService : public Engine::Component, public IVibrator {
 public:
  static constexpr const char* kSaveDataKey = "Quillon.HyperCasual.SystemService.SaveData";
  /// Where an unreadable record is kept aside before a fresh one replaces it.
  static constexpr const char* kBadSaveDataKey = "Quillon.HyperCasual.SystemService.SaveData.bad";
  static constexpr const char* kFpsViewTemplate = "Quillon/Prefabs/FpsView";
  static constexpr const char* kGdprDialogTemplate = "Quillon/Prefabs/GdprDialog";

  SystemService();
  ~SystemService() override;

  // ---- template fields ----
  int reviewRequestTimeInSeconds = 2400;
  ResolutionSettings resolutionSettings;
  IHiddenCommand* hiddenCommand = nullptr;
  ::Quillon::SoundManager* soundManager = nullptr;
  Engine::Transform* canvasTransform = nullptr;
  /// Builds the debug menu under the given parent (the menu's template).
  std::function<IDebugMenu*(Engine::Transform* parent)> debugMenuTemplate;
  /// The ad service beside this component; without one no ad is ever ready or playing.
  IAdService* adService = nullptr;
  /// The device vibrator; the hub makes one at start unless one is given.
  ::Quillon::HyperCasual::Vibrator* deviceVibrator = nullptr;

  // ---- platform bindings (a phone build or a test swaps them before ManualStart) ----
  std::shared_ptr<Sdk::AnalyticsProvider> analyticsProvider;  // empty: the configured local one
  std::shared_ptr<Sdk::ReviewProvider> reviewProvider;        // empty: the local one
  std::string remoteConfigCachePath;                          // empty: the default cache
  /// The file writer handed to the analytics wrapper; the hub makes its own unless one is given.
  ::Quillon::FileWriter* fileWriter = nullptr;
  /// Wall-clock seconds (local time); level times are differences of it.
  std::function<double()> clock;

  // ---- consent ----
  /// How this run answers the consent question (the shell's --consent): as the player does
  /// (Default: the kept answer, else the dialog), always by the dialog (Ask), or given.
  enum class ConsentMode { Default, Ask, Granted, Denied };
  static inline ConsentMode consentMode = ConsentMode::Default;
  /// Headless and autoplayed runs have nobody to tap: the dialog is answered as a tap on
  /// "accept" would.
  bool headlessAcceptsConsent = true;

  // ---- start-up and engine calls ----
  void ManualStart(const std::vector<AbTestEntry>* abTestEntries, std::function<void()> onTestGroupAssign = {});
  void Awake() override;
  void Update() override;
  void OnDestroy() override;
  /// The application went to the background (true) or came back (false).
  void OnApplicationPause(bool pause) override;

  // ---- level reporting ----
  void OnLevelStart(bool sendFirebaseEvent);
  void OnLevelEnd(bool sendFirebaseEvent);
  void OnLevelFail(bool sendFirebaseEvent);
  void OnInterstitialAdEnd();
  void OnRewardedAdEnd();

  // ---- ads ----
  /// Shows an interstitial, or, once per installation after enough play time, the store review.
  Engine::Routine CoShowInterstitial();
  Engine::Routine CoShowRewarded();
  void LoadRewarded();
  void HideBanner();
  void ShowMediationDebugger();
  bool AdPlaying() const;
  bool LastAdShown() const;
  bool LastRewardedReceived() const;
  bool InterstitialReady() const;
  bool RewardedReady() const;

  // ---- read-only properties ----
  ::Quillon::SoundManager* SoundManager() const { return soundManager; }
  IVibrator* Vibrator() { return this; }
  ::Quillon::FirebaseWrapper* Firebase() const { return firebase_.get(); }
  double TotalPlayTime() const;
  int ScreenWidth() const;
  int ScreenHeight() const;
  float ScreenDpi() const;
  float renderScale() const { return renderScale_; }
  int physicalWidth() const { return physicalWidth_; }
  int physicalHeight() const { return physicalHeight_; }
  float physicalDpi() const { return physicalDpi_; }
  bool inSuspend() const { return inSuspend_; }
  /// The record; nullptr before ManualStart.
  const SaveData* saveData() const { return saveData_ ? &*saveData_ : nullptr; }

  // ---- IVibrator ----
  bool HasVibrator() override;
  bool VibrationEnabled() override;
  void SetEnableVibration(bool enabled) override;
  void VibrateWeak() override;
  void VibrateStrong() override;

  // ---- A/B test groups ----
  std::optional<std::string> GetTestGroupRawValue(int index) const;
  std::string GetTestGroupStringValue(int index, std::string_view prefix, std::string defaultValue) const;
  bool GetTestGroupBoolValue(int index, std::string_view prefix, bool defaultValue) const;
  int GetTestGroupIntValue(int index, std::string_view prefix, int defaultValue) const;
  float GetTestGroupFloatValue(int index, std::string_view prefix, float defaultValue) const;
  std::string GetTestGroupStringValue(const AbTestEntry* entry, std::string defaultValue) const;
  bool GetTestGroupBoolValue(const AbTestEntry* entry, bool defaultValue) const;
  int GetTestGroupIntValue(const AbTestEntry* entry, int defaultValue) const;
  float GetTestGroupFloatValue(const AbTestEntry* entry, float defaultValue) const;

  // ---- debug aids and dialogs ----
  void SetEnableFpsView(bool enabled);
  void ShowDebugMenu();
  /// The consent dialog: shows it and records the answer the player gives. A dialog that goes
  /// unanswered (destroyed first), a missing template or a dialog already open records nothing.
  Engine::Routine CoShowGdprDialog();
  /// Where consent applies, the answer in force (none yet: ads and analytics wait for it).
  std::optional<bool> consentAnswer() const { return consentAnswer_; }
  /// The question is settled for this run (answered, or not needed here).
  bool consentSettled() const { return consentSettled_; }
  bool consentDialogOpen() const { return consentDialogOpen_; }
  /// The ad network reports that consent is asked for here.
  bool ConsentApplies() const;
  /// Names the placement of the next ad request, for the event log.
  void SetAdPlacement(const std::string& placement);

  // ---- resolution ----
  /// Renders at `dpi` (limited to the physical resolution and, on a portrait screen, to at
  /// least minVmin pixels across); returns the dpi actually rendered.
  float UpdateResolution(float dpi, int msaa);
  /// Steps multi-sampling or resolution by one notch from a level's average frame time (ms).
  void TryChangeResolution(double avgFrameTime);

  /// Writes the record to the stored preferences and flushes them.
  void Save();

 private:
  Engine::Routine CoStart();
  /// At start-up, once the ad service knows whether consent applies: settles the question before
  /// any ad request and before any analytics event is sent.
  Engine::Routine CoSettleConsent();
  void SettleWithoutConsent();
  void RecordConsent(bool granted, const char* source);
  void InitializeFirebase(bool isInChina);
  void InitializeAbTests(const std::vector<AbTestEntry>* entries);
  void InitializeAbTest(const AbTestEntry& entry);
  void OnLogReceived(int level, const std::string& message, const std::string& stackTrace);
  void OnException(const std::string& logString, const std::string& stackTrace);
  void ReportLevelTime(bool send, bool failed);
  std::optional<std::string> GetTestGroupValue(int index, std::string_view prefix) const;
  IAdService* ads() const;
  double Now() const;

  std::optional<SaveData> saveData_;
  std::unique_ptr<::Quillon::FileWriter> ownFileWriter_;  // outlives the wrapper that uses it
  std::unique_ptr<::Quillon::FirebaseWrapper> firebase_;
  std::unique_ptr<NoAdService> noAds_;
  std::unique_ptr<::Quillon::HyperCasual::Vibrator> ownVibrator_;
  IDebugMenu* debugMenu_ = nullptr;
  Engine::Ref<::Quillon::FpsView> fpsView_;
  float renderScale_ = 1;
  double levelStartTime_ = 0;
  double suspendStartTime_ = 0;
  int64_t levelStartFrame_ = 0;
  bool levelStarted_ = false;
  bool inSuspend_ = false;
  int physicalWidth_ = 0;
  int physicalHeight_ = 0;
  float physicalDpi_ = 0;
  int logListener_ = 0;
  bool manualStarted_ = false;
  std::optional<bool> consentAnswer_;
  bool consentSettled_ = false;
  bool consentDialogOpen_ = false;
  std::shared_ptr<bool> alive_;
};

}  // namespace Quillon::HyperCasual
