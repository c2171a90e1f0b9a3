#include "services/system_service.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <random>
#include <thread>

#include <nlohmann/json.hpp>

#include "data/json_fields.h"
#include "engine/core.h"

#include "common/game_events.h"
#include "data/file_writer.h"
#include "engine/platform.h"
#include "engine/ui.h"
#include "engine/render.h"
#include "presentation/vibration.h"
#include "presentation/vibrator.h"
#include "sdk/review/review_provider.h"
#include "services/firebase_wrapper.h"
#include "services/fps_view.h"
#include "services/gdpr_dialog.h"
#include "services/store_review.h"
#include "services/text_number.h"

namespace Quillon::HyperCasual {

namespace TN = TextNumber;
using Param = FirebaseWrapper::Param;

// ---- the record -------------------------------------------------------------------------------

void SaveData::Verify(float defaultUrpDpi) {
  // FromJson accepts any number of the right kind, so this brings a loaded record back into range.
  // An msaa of 0, 3 or 8 becomes 1.
  if (msaa != 1 && msaa != 2 && msaa != 4) msaa = 1;
  // Written as !(x > 0) because that is also true for NaN, while x <= 0 is not; isfinite then
  // catches infinity.
  if (!(urpDpi > 0) || !std::isfinite(urpDpi)) urpDpi = defaultUrpDpi;
  if (!(totalPlayTime >= 0) || !std::isfinite(totalPlayTime)) totalPlayTime = 0;
}

// The ordered JSON type keeps the fields in the order written here. The key names must match those
// FromJson reads, or a stored value is lost at the next start.
std::string SaveData::ToJson() const {
  nlohmann::ordered_json j;
  j["totalPlayTime"] = totalPlayTime;
  j["vibrationEnabled"] = vibrationEnabled;
  j["soundEnabled"] = soundEnabled;
  j["testGroupAssigned"] = testGroupAssigned;
  j["reviewRequested"] = reviewRequested;
  // Left out when no group was ever stored, so that absent stays distinct from an empty list.
  if (testGroupValues) j["testGroupValues"] = *testGroupValues;
  j["urpDpi"] = urpDpi;
  j["msaa"] = msaa;
  j["interstitialCount"] = interstitialCount;
  j["rewardedCount"] = rewardedCount;
  j["bannerCount"] = bannerCount;
  j["firstOpenTime"] = firstOpenTime;
  // Written on one line. Invalid UTF-8 in a string is replaced by the substitute character; the
  // library's default handler would throw and the record would not be saved.
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

namespace {
// The record is a dozen flat fields; the limits leave room for many test groups.
constexpr Engine::BoundedJson::Limits kRecordLimits{
    .maxBytes = 64 * 1024, .maxDepth = 4, .maxValues = 4096, .maxEntries = 1024, .maxStringBytes = 1024};

std::string UtcNowText() {
  // The platform's default date-time text: "3/14/2025 9:05:03 AM".
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&t, &tm);
  // Hours 0 and 12 both show as 12, and 13 shows as 1.
  int hour12 = tm.tm_hour % 12 == 0 ? 12 : tm.tm_hour % 12;
  char buf[64];
  // tm_mon counts from 0 and tm_year from 1900, hence the two corrections.
  std::snprintf(buf, sizeof buf, "%d/%d/%d %d:%02d:%02d %s", tm.tm_mon + 1, tm.tm_mday, tm.tm_year + 1900, hour12,
                tm.tm_min, tm.tm_sec, tm.tm_hour < 12 ? "AM" : "PM");
  return buf;
}

// Uses the running app's generator. Without an app the fixed seed makes each run draw the same
// sequence.
std::mt19937_64& Random() {
  if (Engine::App* app = Engine::App::current()) return app->random();
  static std::mt19937_64 fallback(0x5eed);
  return fallback;
}

// Starts as the thread that first calls this, so ManualStart overwrites it with its own thread
// before the log listener relies on it.
std::thread::id& MainThread() {
  static std::thread::id id = std::this_thread::get_id();
  return id;
}

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

// The preferences file is JSON, which only holds valid UTF-8; a damaged record may not be.
std::string Base64(const std::string& bytes) {
  static const char* kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  // Takes whole groups of three bytes, each giving four digits of six bits. Testing i + 2 < size
  // avoids size() - 2, which would wrap around on inputs shorter than two bytes.
  for (; i + 2 < bytes.size(); i += 3) {
    // The step through uint8_t matters: a byte above 127 in a signed char would otherwise fill the
    // upper bits with ones.
    uint32_t v = uint32_t(uint8_t(bytes[i])) << 16 | uint32_t(uint8_t(bytes[i + 1])) << 8 | uint8_t(bytes[i + 2]);
    for (int k = 18; k >= 0; k -= 6) out += kDigits[(v >> k) & 63];
  }
  // One or two bytes are left. One gives two digits and two equals signs, two give three digits
  // and one: the single byte "M" becomes "TQ==".
  if (i < bytes.size()) {
    uint32_t v = uint32_t(uint8_t(bytes[i])) << 16;
    if (i + 1 < bytes.size()) v |= uint32_t(uint8_t(bytes[i + 1])) << 8;
    out += kDigits[(v >> 18) & 63];
    out += kDigits[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? kDigits[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// Rounds up but forgives an overshoot of up to a thousandth: 480.0001 gives 480, 480.4 gives 481.
int CeilPixels(float x) {
  // Products like 1080 × (480 / 1080) land a hair above the whole pixel they mean.
  return int(std::ceil(double(x) - 1e-3));
}
}  // namespace

// Gives nothing only when the text does not parse within the limits or is not an object; a single
// bad field does not fail the record. The error text is set only on failure and may be null if the
// caller does not want it.
std::optional<SaveData> SaveData::FromJson(const std::string& text, float defaultUrpDpi, std::string* error) {
  nlohmann::json j;
  std::string why;
  if (!Engine::BoundedJson::Parse(text, kRecordLimits, j, &why) || !j.is_object()) {
    // An empty reason is taken to mean that the text parsed but its root is some other kind of
    // value.
    if (error) *error = !why.empty() ? "the record " + why : "not a JSON object";
    return std::nullopt;
  }
  SaveData d(defaultUrpDpi);
  // Lenient: a field of the wrong kind keeps its initial value, the rest of the record stays.
  Bayline::Data::JsonFields::Reader<nlohmann::json> f(j, Bayline::Data::JsonFields::Mode::Lenient,
                                                      "SystemService.SaveData");
  f.fallback = "using its initial value";
  f.Read("totalPlayTime", d.totalPlayTime);
  f.Read("vibrationEnabled", d.vibrationEnabled);
  f.Read("soundEnabled", d.soundEnabled);
  f.Read("testGroupAssigned", d.testGroupAssigned);
  f.Read("reviewRequested", d.reviewRequested);
  if (const auto* values = f.Array("testGroupValues")) {
    std::vector<std::string> list;
    // An entry that is not a string becomes an empty one and is not dropped, because the position
    // in the list is the test's index. With ["a_x", 5, "c_y"], "c_y" must stay at index 2.
    for (auto& v : *values) list.push_back(v.is_string() ? v.get<std::string>() : std::string());
    d.testGroupValues = std::move(list);
  }
  f.Read("urpDpi", d.urpDpi);
  f.Read("msaa", d.msaa);
  f.Read("interstitialCount", d.interstitialCount);
  f.Read("rewardedCount", d.rewardedCount);
  f.Read("bannerCount", d.bannerCount);
  f.Read("firstOpenTime", d.firstOpenTime);
  // Has to follow the reads, since they may have put out-of-range numbers over the defaults.
  d.Verify(defaultUrpDpi);
  return d;
}

// ---- construction -----------------------------------------------------------------------------

SystemService::SystemService() : noAds_(std::make_unique<NoAdService>()), alive_(std::make_shared<bool>(true)) {}

// Repeats the clean-up of OnDestroy for a service that is deleted without it. The alive flag goes
// first, so a log message handled after this point no longer calls into the object.
SystemService::~SystemService() {
  *alive_ = false;
  // The hub is cleared only if it is still this service; another one may have registered itself
  // since.
  if (&Bayline::Vibration::Hub() == this) Bayline::Vibration::SetHub(nullptr);
  if (logListener_) Engine::Log::RemoveListener(logListener_);
}

void SystemService::Awake() { SetDriven(DriveUpdate); }

void SystemService::OnDestroy() {
  if (&Bayline::Vibration::Hub() == this) Bayline::Vibration::SetHub(nullptr);
  if (logListener_) Engine::Log::RemoveListener(logListener_);
  // Zero marks the listener as removed, so the destructor does not remove it a second time.
  logListener_ = 0;
}

// Seconds as a double, from the replaceable clock if one is set. Only differences between two
// readings are used. The system clock runs on while the app is in the background, which is why
// OnApplicationPause corrects the level start.
double SystemService::Now() const {
  if (clock) return clock();
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

IAdService* SystemService::ads() const {
  if (adService) return adService;
  return noAds_.get();
}

// The one-time start. The steps build on each other: the screen facts are needed by
// UpdateResolution, the file writer by the analytics wrapper, and the loaded record by the
// resolution and the test groups. The entries may be null, and the callback runs only on the start
// that assigns groups.
void SystemService::ManualStart(const std::vector<AbTestEntry>* abTestEntries, std::function<void()> onTestGroupAssign) {
  if (manualStarted_) {
    Engine::Log::Warning("SystemService.ManualStart: already started; ignored");
    return;
  }
  // Set before any work, so a second call made from within one of the steps below is turned away
  // too.
  manualStarted_ = true;
  MainThread() = std::this_thread::get_id();

  // 1. The screen as the device reports it: the window and its display, or headless the
  // headless screen. A size or dpi of 0 (unknown) would divide by zero below; fall back to a
  // phone's shape and the platform's baseline dpi.
  const Engine::Platform::ScreenFacts screen = Engine::Platform::Screen();
  physicalWidth_ = screen.width;
  physicalHeight_ = screen.height;
  physicalDpi_ = screen.dpi;
  // If either side is unusable both are replaced, so the two still describe one screen: 1080 by 0
  // becomes 1080 by 1920.
  if (physicalWidth_ <= 0 || physicalHeight_ <= 0) {
    Engine::Log::Warning("SystemService: the screen reports no size; assuming 1080x1920");
    physicalWidth_ = 1080;
    physicalHeight_ = 1920;
  }
  if (!(physicalDpi_ > 0) || !std::isfinite(physicalDpi_)) {
    Engine::Log::Warning("SystemService: the screen reports no dpi; assuming 160");
    physicalDpi_ = 160;
  }

  // A vibrator attached from outside wins. Otherwise the service makes and owns one, and the plain
  // pointer used elsewhere refers to it.
  if (!deviceVibrator) {
    ownVibrator_ = std::make_unique<::Quillon::HyperCasual::Vibrator>();
    ownVibrator_->OnError = [](const std::string& e) { Bayline::Vibration::OnError(e); };
    deviceVibrator = ownVibrator_.get();
  }
  // The game's vibration switch pulses through this hub from now on.
  Bayline::Vibration::SetHub(this);

  // 2. The hidden tap code opens the debug menu.
  if (hiddenCommand) hiddenCommand->SetOnMatch([this] { ShowDebugMenu(); });

  if (!adService) {
    Engine::Log::Info("SystemService: no ad service attached; no ad will be ready or playing");
  }

  // 3. The file writer and the analytics wrapper.
  if (!fileWriter) {
    // The unique pointer owns the writer, while fileWriter is the plain pointer handed on to the
    // analytics wrapper below.
    ownFileWriter_ = std::make_unique<FileWriter>();
    fileWriter = ownFileWriter_.get();
  }
  firebase_ = std::make_unique<FirebaseWrapper>(fileWriter, remoteConfigCachePath, analyticsProvider);
  // Nothing is sent before the consent question is settled (CoSettleConsent).
  firebase_->SetConsent(FirebaseWrapper::Consent::Pending);

  // 4-5. The record.
  Engine::App* app = Engine::App::current();
  std::string text = app ? app->prefs().GetString(kSaveDataKey, "") : std::string();
  Engine::Log::Info(text);
  const float defaultDpi = resolutionSettings.defaultUrpDpi;
  // Empty text means that nothing was stored yet. That is the normal first start and not an error,
  // so no copy is put aside.
  if (!text.empty()) {
    std::string error;
    saveData_ = SaveData::FromJson(text, defaultDpi, &error);
    if (!saveData_) {
      Engine::Log::Exception("SystemService: cannot read the stored record (" + error + "); starting fresh");
      // Kept aside (as base64: it may not even be text) so the old play time and groups are
      // not lost with the first save.
      if (app) app->prefs().SetString(kBadSaveDataKey, "base64:" + Base64(text));
    }
  }
  // Reached on a first start and after an unreadable record. The first open time is set only here,
  // so a record that loads keeps its own.
  if (!saveData_) {
    saveData_.emplace(defaultDpi);
    saveData_->firstOpenTime = UtcNowText();
  }

  // 6. The resolution.
  float effective = UpdateResolution(saveData_->urpDpi, saveData_->msaa);
  // The dpi in effect can differ from the stored one because of the limits in UpdateResolution. A
  // stored 500 on a 400 dpi screen becomes 400, and the record takes that value so that later
  // steps start from what is really shown.
  if (effective != saveData_->urpDpi) {
    saveData_->urpDpi = effective;
    Save();
  }

  // 7. A/B groups, once per installation.
  if (!saveData_->testGroupAssigned) {
    InitializeAbTests(abTestEntries);
    // The groups are already assigned and in the record by now, so the callback can read them.
    if (onTestGroupAssign) onTestGroupAssign();
  }

  // 8. Exceptions that reach the log.
  std::weak_ptr<bool> alive = alive_;
  // The listener can be called from any thread that logs, so it captures the weak flag and looks
  // at it before it uses this.
  logListener_ = Engine::Log::AddListener(
      [this, alive](Engine::LogLevel level, const std::string& message, const std::string& stackTrace) {
        // This test also stops a loop: OnException itself logs at Error level, which ends here.
        if (level != Engine::LogLevel::Exception) return;
        if (std::this_thread::get_id() == MainThread()) {
          if (auto a = alive.lock(); a && *a) OnException(message, stackTrace);
          return;
        }
        // Only the main thread touches the event queue.
        if (Engine::App* a = Engine::App::current())
          a->PostToMainThread([this, alive, message, stackTrace] {
            // Checked again because the service may be destroyed between the posting and the
            // moment the main thread gets to it.
            if (auto p = alive.lock(); p && *p) OnException(message, stackTrace);
          });
      });

  // 9. Analytics starts once the ad service has started.
  if (app && gameObject().activeInHierarchy()) {
    StartRoutine(CoStart());
  } else {
    // With no app or an inactive object the start routine is not used and nothing is waited for:
    // analytics starts at once and consent is settled as not required.
    InitializeFirebase(ads()->IsInChina());
    SettleWithoutConsent();
  }
}

// Starts the ad service, then analytics, then settles consent. After the wait the service may be
// gone, so self is tested before any member is used.
Engine::Routine SystemService::CoStart() {
  Engine::Ref<SystemService> self(this);
  co_await ads()->CoStart(this, firebase_.get());
  if (!self) co_return;
  InitializeFirebase(ads()->IsInChina());
  co_await CoSettleConsent();
}

// Settles consent by the first rule that fits: no consent needed, then an answer fixed by the
// mode, then the answer the ad service has kept, then the dialog. Ask mode skips the kept answer
// and goes straight to the dialog.
Engine::Routine SystemService::CoSettleConsent() {
  Engine::Ref<SystemService> self(this);
  if (!ads()->ConsentApplies()) {
    SettleWithoutConsent();
    co_return;
  }
  switch (consentMode) {
    case ConsentMode::Granted: RecordConsent(true, "option"); co_return;
    case ConsentMode::Denied: RecordConsent(false, "option"); co_return;
    case ConsentMode::Ask: break;
    // A kept "no" counts as an answer just like a kept "yes"; only an empty result leads to the
    // dialog.
    case ConsentMode::Default:
      if (auto kept = ads()->StoredConsent()) {
        RecordConsent(*kept, "stored");
        co_return;
      }
      break;
  }
  // Ads and analytics wait until the player answers (a dialog closed unanswered leaves them
  // waiting; the next start asks again).
  co_await CoShowGdprDialog();
}

void SystemService::SettleWithoutConsent() {
  // Settled without an answer is the state this method leaves behind, so a repeat does nothing and
  // sends no second event. An earlier yes or no does not stop it and is cleared.
  if (consentSettled_ && !consentAnswer_) return;
  consentSettled_ = true;
  consentAnswer_.reset();
  ads()->SettleConsent(std::nullopt);
  if (firebase_) firebase_->SetConsent(FirebaseWrapper::Consent::NotRequired);
  Bayline::GameEvents::Emit("consent", {{"answer", "not_required"}, {"source", "network"}});
}

// Passes a yes or no on to the ad service, to analytics and to the game's events. The fixed
// option, the kept answer and the dialog all come through here, and source tells them apart in the
// event. The answer is not part of SaveData; the next start asks the ad service for it.
void SystemService::RecordConsent(bool granted, const char* source) {
  consentAnswer_ = granted;
  consentSettled_ = true;
  ads()->SettleConsent(granted);
  if (firebase_)
    firebase_->SetConsent(granted ? FirebaseWrapper::Consent::Granted : FirebaseWrapper::Consent::Denied);
  Bayline::GameEvents::Emit("consent", {{"answer", granted ? "granted" : "denied"}, {"source", source}});
}

bool SystemService::ConsentApplies() const { return ads() && ads()->ConsentApplies(); }

void SystemService::SetAdPlacement(const std::string& placement) { ads()->SetPlacement(placement); }

void SystemService::InitializeFirebase(bool isInChina) {
  if (!firebase_) return;
  firebase_->Initialize(false, isInChina);
  // Each group is sent under its position in the list, so gaps are sent as well: "a_x", "", "c_y"
  // become test_group_0 to test_group_2, the middle one empty.
  std::vector<std::pair<std::string, std::string>> pairs;
  if (saveData_ && saveData_->testGroupValues)
    for (size_t i = 0; i < saveData_->testGroupValues->size(); ++i)
      pairs.emplace_back("test_group_" + std::to_string(i), (*saveData_->testGroupValues)[i]);
  firebase_->SetUserProperty(std::move(pairs));
}

// Writes the whole record, including play time gathered since the last call. Does nothing before
// ManualStart has made a record; a missing app or a failed write is logged and the record stays in
// memory.
void SystemService::Save() {
  if (!saveData_) return;
  Engine::App* app = Engine::App::current();
  if (!app) {
    Engine::Log::Error("SystemService.Save: no app; the record was not stored");
    return;
  }
  app->prefs().SetString(kSaveDataKey, saveData_->ToJson());
  if (!app->prefs().Save()) Engine::Log::Error("SystemService.Save: the preferences could not be written");
}

// ---- per frame and pause ----------------------------------------------------------------------

void SystemService::Update() {
  // Time spent in ads does not count. Unscaled time keeps counting while the game's clock is
  // stopped, and the cap keeps one long hitch from adding more than maximumDeltaTime. This changes
  // memory only and is stored with the next Save.
  if (saveData_ && !ads()->AdPlaying())
    saveData_->totalPlayTime += std::min(Engine::Time::unscaledDeltaTime, Engine::Time::maximumDeltaTime);
  ads()->ManualUpdate();
}

void SystemService::OnApplicationPause(bool pause) {
  // The flag makes repeated calls harmless: a second pause must not move the start of the absence.
  if (pause && !inSuspend_) {
    inSuspend_ = true;
    suspendStartTime_ = Now();
  } else if (!pause && inSuspend_) {
    inSuspend_ = false;
    // Moves the level's start forward by the time away. Started at 100, paused at 130 and back at
    // 190, the start becomes 160, so an end at 200 gives 40 seconds: 30 before the pause and 10
    // after it.
    levelStartTime_ += Now() - suspendStartTime_;
  }
}

// ---- level timing -----------------------------------------------------------------------------

void SystemService::OnLevelStart(bool sendFirebaseEvent) {
  // Start time and frame count are taken together, because ReportLevelTime divides one difference
  // by the other.
  levelStartTime_ = Now();
  levelStartFrame_ = Engine::Time::frameCount;
  levelStarted_ = true;
  // A level started while in the background counts from the return.
  if (inSuspend_) suspendStartTime_ = levelStartTime_;
  if (sendFirebaseEvent && firebase_)
    firebase_->AddEvent(FirebaseWrapper::EventType::LevelStart, {Param("total_play_time", TotalPlayTime())});
}

// End and fail share one path and differ only in the log text and the event sent.
void SystemService::OnLevelEnd(bool sendFirebaseEvent) { ReportLevelTime(sendFirebaseEvent, false); }
void SystemService::OnLevelFail(bool sendFirebaseEvent) { ReportLevelTime(sendFirebaseEvent, true); }

void SystemService::ReportLevelTime(bool send, bool failed) {
  double t = Now() - levelStartTime_;
  // The start has not been shifted yet, as that happens on return. Started at 100, paused at 130
  // and ended at 150, the 50 seconds lose 20 and 30 remain.
  if (inSuspend_) t -= Now() - suspendStartTime_;  // the level ends while still away
  const int64_t frames = Engine::Time::frameCount - levelStartFrame_;
  // In milliseconds: 12 seconds over 600 frames give 20, which is 50 frames per second. No frames
  // gives 0, which the check further down turns away.
  const double avgFrameTime = frames > 0 ? t * 1000.0 / double(frames) : 0.0;
  Engine::Log::Info(std::string(failed ? "LevelFail: t=" : "LevelEnd: t=") + TN::Fixed(t, 3) +
                    " avgFrameTime=" + TN::Fixed(avgFrameTime, 2));
  if (send && firebase_) {
    // The event carries the average in seconds, unlike the log and the resolution tuning: 0.02
    // where they use 20.
    std::vector<Param> params{Param("level_time", t), Param("avg_frame_time", frames > 0 ? t / double(frames) : 0.0),
                              Param("total_play_time", TotalPlayTime())};
    if (failed) firebase_->AddEvent("qn_level_fail", std::move(params));
    else firebase_->AddEvent(FirebaseWrapper::EventType::LevelEnd, std::move(params));
  }
  // Without a started level, or with no frame or no time between start and end, there is no
  // frame rate to tune by.
  if (!levelStarted_ || !(avgFrameTime > 0) || !std::isfinite(avgFrameTime)) {
    Engine::Log::Warning("SystemService: no frame rate measured for this level; resolution left as it is");
    return;
  }
  TryChangeResolution(avgFrameTime);
}

// Counted and stored straight away, so the count survives if the app is closed after the ad.
void SystemService::OnInterstitialAdEnd() {
  if (!saveData_) return;
  ++saveData_->interstitialCount;
  Save();
}

void SystemService::OnRewardedAdEnd() {
  if (!saveData_) return;
  ++saveData_->rewardedCount;
  Save();
}

// ---- resolution -------------------------------------------------------------------------------

float SystemService::UpdateResolution(float dpi, int /*msaa: carried, applied by nobody here*/) {
  // Turns a target dpi into a render scale, applies it and returns the dpi that results. Callers
  // must store the returned value, since the limits below can change what they asked for.
  const float w = float(physicalWidth_), h = float(physicalHeight_);
  // The diagonal in inches times the target dpi, over the diagonal in pixels, is simply
  // dpi / physicalDpi; the short form keeps 250 / 400 an exact 0.625.
  float scale = dpi / physicalDpi_;
  // On a portrait screen the width must not fall below minVmin. With a width of 1080, a scale of
  // 0.25 would give 270 pixels; if the minimum were 480, the scale is raised to 480 / 1080.
  if (scale * w < scale * h && scale * w < float(resolutionSettings.minVmin)) scale = float(resolutionSettings.minVmin) / w;
  // The cap comes after the minimum and wins over it, so a screen narrower than minVmin is drawn
  // at its own size and not enlarged.
  renderScale_ = std::min(scale, 1.0f);
  // The renderer draws the 3D pass at this fraction of the window (rounded up as ScreenWidth and
  // ScreenHeight are); a desktop window has no full-screen switch to set. The engine starts
  // each run from a scale of 1 again.
  Engine::RenderSettings::renderScale = renderScale_;
  return physicalDpi_ * renderScale_;
}

// Takes one step per finished level. Above 55 frames per second it raises the dpi by a tenth until
// it reaches the screen's, and then doubles msaa up to 4. At 55 or less it halves msaa first, and
// only with msaa at 1 and below 24 frames per second does it lower the dpi by a tenth. From 24 to
// 55 with msaa at 1 nothing changes, which keeps the setting from swinging back and forth.
void SystemService::TryChangeResolution(double avgFrameTime) {
  if (!saveData_) return;
  const double fps = 1000.0 / avgFrameTime;
  const float oldDpi = saveData_->urpDpi;
  const int oldLevel = saveData_->msaa;
  float dpi = oldDpi;
  int level = oldLevel;
  if (fps > 55) {
    if (oldDpi >= physicalDpi_) {
      if (level == 1 || level == 2) level *= 2;
    } else {
      // May overshoot the screen: 380 becomes 418 on a 400 dpi display. UpdateResolution cuts that
      // back to 400.
      dpi = oldDpi * 1.1f;
    }
  } else {
    // At 30 frames per second an msaa of 4 drops to 2 and the dpi stays; the same rate with msaa
    // at 1 changes nothing.
    if (level == 4 || level == 2) level /= 2;
    else if (fps < 24) dpi = oldDpi * 0.9f;
  }
  // Logs the dpi that was asked for, before the limits are applied.
  Engine::Log::Info("TryChangeReso: " + TN::Fixed(fps, 2) + " dpi: " + TN::Format(oldDpi) + " -> " + TN::Format(dpi) +
                    " msaa: " + std::to_string(oldLevel) + " -> " + std::to_string(level));
  if (dpi != oldDpi || level != oldLevel) {
    // Keeps the dpi in effect, not the one asked for, so the comparison with the screen's dpi
    // works at the next level.
    saveData_->urpDpi = UpdateResolution(dpi, level);
    saveData_->msaa = level;
    Save();
  }
}

// The rendered size, not the window's: a 1080 by 1920 screen at a scale of 0.625 gives 675 by
// 1200.
int SystemService::ScreenWidth() const { return CeilPixels(float(physicalWidth_) * renderScale_); }
int SystemService::ScreenHeight() const { return CeilPixels(float(physicalHeight_) * renderScale_); }
float SystemService::ScreenDpi() const { return physicalDpi_ * renderScale_; }
// Zero until ManualStart has made a record.
double SystemService::TotalPlayTime() const { return saveData_ ? saveData_->totalPlayTime : 0.0; }

// ---- A/B groups -------------------------------------------------------------------------------

void SystemService::InitializeAbTests(const std::vector<AbTestEntry>* entries) {
  if (entries)
    for (auto& e : *entries) InitializeAbTest(e);
  // Set even when there are no entries, so an installation draws its groups once and later starts
  // keep them.
  saveData_->testGroupAssigned = true;
  Save();
}

// Draws one value for a test and stores it at the position given by the entry's index. An entry
// without values is logged and takes no place in the list.
void SystemService::InitializeAbTest(const AbTestEntry& entry) {
  if (entry.values.empty()) {
    Engine::Log::Error("SystemService.InitializeAbTest(): Entry has no value. index=" + std::to_string(entry.index) +
                       " prefix=" + entry.prefix);
    return;
  }
  if (!saveData_->testGroupValues) saveData_->testGroupValues.emplace();
  // The loop below fills gaps with empty strings so that the new value lands at its index: with
  // one value stored and an index of 3, two empty ones go in first. The value is then appended at
  // the end, so entries have to come in rising index order.
  auto& values = *saveData_->testGroupValues;
  while (int64_t(values.size()) < int64_t(entry.index)) values.emplace_back();
  // Stored as prefix, underscore and value, for example "speed_fast". The upper bound is size - 1
  // because RandomInt can return it.
  values.push_back(entry.prefix + "_" + entry.values[Engine::RandomInt<size_t>(Random(), 0, entry.values.size() - 1)]);
}

// Gives nothing before the start, for a negative index and past the end of the list. A gap gives
// an empty string.
std::optional<std::string> SystemService::GetTestGroupRawValue(int index) const {
  if (!saveData_ || !saveData_->testGroupValues || index < 0) return std::nullopt;
  const auto& v = *saveData_->testGroupValues;
  if (size_t(index) >= v.size()) return std::nullopt;
  return v[size_t(index)];
}

// Checks the prefix so that a value stored for another test at the same index is not mistaken for
// this one. "speed_fast" with the prefix "speed" gives "fast"; with "spe" it gives nothing, since
// the underscore has to follow.
std::optional<std::string> SystemService::GetTestGroupValue(int index, std::string_view prefix) const {
  auto raw = GetTestGroupRawValue(index);
  if (!raw) return std::nullopt;
  std::string p = std::string(prefix) + "_";
  if (!StartsWith(*raw, p)) return std::nullopt;
  return raw->substr(p.size());
}

// Returns an empty stored value as it is, while the bool, int and float versions treat it as
// missing and give the default.
std::string SystemService::GetTestGroupStringValue(int index, std::string_view prefix, std::string defaultValue) const {
  auto v = GetTestGroupValue(index, prefix);
  return v ? *v : defaultValue;
}

// Knows only "on" and "off", in any mix of upper and lower case. Other words such as "true" or "1"
// give the default.
bool SystemService::GetTestGroupBoolValue(int index, std::string_view prefix, bool defaultValue) const {
  auto v = GetTestGroupValue(index, prefix);
  if (!v || v->empty()) return defaultValue;
  std::string lower = *v;
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  if (lower == "on") return true;
  if (lower == "off") return false;
  return defaultValue;
}

// Text that does not parse as a whole number gives the default and no error; the float version
// works the same way.
int SystemService::GetTestGroupIntValue(int index, std::string_view prefix, int defaultValue) const {
  auto v = GetTestGroupValue(index, prefix);
  if (!v || v->empty()) return defaultValue;
  return TN::ParseInt(*v).value_or(defaultValue);
}

float SystemService::GetTestGroupFloatValue(int index, std::string_view prefix, float defaultValue) const {
  auto v = GetTestGroupValue(index, prefix);
  if (!v || v->empty()) return defaultValue;
  return TN::ParseFloat(*v).value_or(defaultValue);
}

// The overloads taking an entry accept null and then give the default. The entry must have the
// index and prefix it had when the group was drawn, or the lookup finds nothing.
std::string SystemService::GetTestGroupStringValue(const AbTestEntry* e, std::string defaultValue) const {
  return e ? GetTestGroupStringValue(e->index, e->prefix, std::move(defaultValue)) : defaultValue;
}
bool SystemService::GetTestGroupBoolValue(const AbTestEntry* e, bool defaultValue) const {
  return e ? GetTestGroupBoolValue(e->index, e->prefix, defaultValue) : defaultValue;
}
int SystemService::GetTestGroupIntValue(const AbTestEntry* e, int defaultValue) const {
  return e ? GetTestGroupIntValue(e->index, e->prefix, defaultValue) : defaultValue;
}
float SystemService::GetTestGroupFloatValue(const AbTestEntry* e, float defaultValue) const {
  return e ? GetTestGroupFloatValue(e->index, e->prefix, defaultValue) : defaultValue;
}

// ---- vibration --------------------------------------------------------------------------------

bool SystemService::HasVibrator() { return deviceVibrator && deviceVibrator->Enabled; }
// Counts as on until a record exists, so a pulse before ManualStart is not held back by the
// setting.
bool SystemService::VibrationEnabled() { return saveData_ ? saveData_->vibrationEnabled : true; }

// Ignored before ManualStart, as there is no record to hold the choice.
void SystemService::SetEnableVibration(bool enabled) {
  if (!saveData_) return;
  saveData_->vibrationEnabled = enabled;
  Save();
}

// Needs both the player's setting and a device; missing either one, the call does nothing.
void SystemService::VibrateWeak() {
  if (VibrationEnabled() && deviceVibrator) deviceVibrator->VibrateWeak();
}
void SystemService::VibrateStrong() {
  if (VibrationEnabled() && deviceVibrator) deviceVibrator->VibrateStrong();
}

// ---- exceptions -------------------------------------------------------------------------------

void SystemService::OnException(const std::string& rawLogString, const std::string& rawStackTrace) {
  // What goes to analytics never names the user: no home folder, no login name.
  const std::string logString = Engine::Privacy::Scrub(rawLogString);
  // The trace is cut up after scrubbing, so each piece sent is already free of names.
  const std::string stackTrace = Engine::Privacy::Scrub(rawStackTrace);
  // At most eight pieces, empty ones dropped; the eighth keeps the rest of the trace.
  std::vector<std::string> pieces;
  size_t pos = 0;
  while (pos < stackTrace.size()) {
    if (stackTrace[pos] == '\n') {
      ++pos;
      continue;
    }
    if (pieces.size() == 7) {
      pieces.push_back(stackTrace.substr(pos));
      break;
    }
    size_t nl = stackTrace.find('\n', pos);
    if (nl == std::string::npos) nl = stackTrace.size();
    pieces.push_back(stackTrace.substr(pos, nl - pos));
    // Stops on the line break itself, which the next pass skips. Several in a row therefore give
    // no empty piece.
    pos = nl;
  }
  std::vector<Param> params{Param("message", logString)};
  std::string text = "Send Error to Firebase: " + logString + "\n";
  for (size_t i = 0; i < pieces.size(); ++i) {
    std::string name = "trace" + std::to_string(i + 1);
    text += "\t" + name + ": " + pieces[i] + "\n";
    params.emplace_back(name, pieces[i]);
  }
  // Logged as Error and not as Exception, because an exception entry would come back through the
  // log listener and call this method again.
  Engine::Log::Error(text);
  if (firebase_) firebase_->AddEvent("qn_exception", std::move(params));
}

// ---- ads --------------------------------------------------------------------------------------

Engine::Routine SystemService::CoShowInterstitial() {
  // Once enough play time has gathered, the review takes the place of one interstitial: the
  // routine ends after it and no ad is shown this time.
  if (saveData_ && !saveData_->reviewRequested && saveData_->totalPlayTime >= double(reviewRequestTimeInSeconds)) {
    Engine::Log::Info("StoreReview: " + TN::Format(saveData_->totalPlayTime) + " >= " +
                      std::to_string(reviewRequestTimeInSeconds));
    co_await StoreReview::CoRequestReview(reviewProvider);
    if (firebase_) firebase_->AddEvent("qn_store_review");
    // Set whether or not the flow succeeded, since it returns normally in both cases. It is saved
    // at once, so later starts do not ask again.
    saveData_->reviewRequested = true;
    Save();
    co_return;
  }
  co_await ads()->CoShowInterstitial();
}

Engine::Routine SystemService::CoShowRewarded() { co_await ads()->CoShowRewarded(); }
void SystemService::LoadRewarded() { ads()->LoadRewarded(); }
void SystemService::HideBanner() { ads()->RequestBannerDisable(); }
void SystemService::ShowMediationDebugger() { ads()->ShowMediationDebugger(); }
bool SystemService::AdPlaying() const { return ads() && ads()->AdPlaying(); }
bool SystemService::LastAdShown() const { return ads() && ads()->LastAdShown(); }
bool SystemService::LastRewardedReceived() const { return ads() && ads()->LastRewardedReceived(); }
bool SystemService::InterstitialReady() const { return ads() && ads()->InterstitialReady(); }
bool SystemService::RewardedReady() const { return ads() && ads()->RewardedReady(); }

// ---- debug menu, FPS overlay, consent ---------------------------------------------------------

void SystemService::ShowDebugMenu() {
  // The menu is made on first use, started once with this service and then kept; later calls only
  // show it. A template that returns nothing leaves the pointer empty, so the next call tries
  // again.
  if (!debugMenu_) {
    if (!debugMenuTemplate) {
      Engine::Log::Warning("SystemService.ShowDebugMenu: no debug menu template");
      return;
    }
    debugMenu_ = debugMenuTemplate(canvasTransform);
    if (!debugMenu_) return;
    debugMenu_->ManualStart(this);
  }
  debugMenu_->Show();
}

void SystemService::SetEnableFpsView(bool enabled) {
  if (enabled) {
    // Made the first time it is switched on, then hidden and shown again. Switching it off before
    // that creates nothing.
    if (!fpsView_) {
      if (!Engine::Resources::HasPrefab(kFpsViewTemplate)) return;
      Engine::Object* o = Engine::Resources::Instantiate(kFpsViewTemplate, canvasTransform);
      fpsView_ = o ? o->GetComponent<FpsView>() : nullptr;
      if (!fpsView_) return;
    }
    fpsView_->Show(this);
  } else if (fpsView_) {
    fpsView_->Hide();
  }
}

// Shows the consent dialog, waits for it to close and records the answer, if there is one. It
// returns at once if a dialog is already open or the template is not registered, and consent is
// then left as it was.
Engine::Routine SystemService::CoShowGdprDialog() {
  if (consentDialogOpen_ || !Engine::Resources::HasPrefab(kGdprDialogTemplate)) co_return;
  Engine::Ref<SystemService> self(this);
  Engine::Object* o = Engine::Resources::Instantiate(kGdprDialogTemplate, canvasTransform);
  // A reference and not a plain pointer, so a dialog destroyed during the wait reads as null
  // afterwards.
  Engine::Ref<GdprDialog> dialog = o ? o->GetComponent<GdprDialog>() : nullptr;
  if (!dialog) {
    // An instance without the dialog component is removed, or it would stay on the canvas with
    // nothing to close it.
    if (o) Engine::Destroy(o);
    co_return;
  }
  consentDialogOpen_ = true;
  dialog->ShowBlackScreen();
  // The answer is given before the wait begins.
  if (Engine::Platform::answersItself() && headlessAcceptsConsent) {
    // Nobody is there to tap (headless, or an autoplayed run in a window): answer as a tap on
    // "accept" would.
    if (auto* accept = dialog->acceptButton.get()) accept->onClick.Invoke();
    else dialog->OnClickGdprAccept();
  }
  co_await GdprDialog::CoShow(dialog);
  // Comes before any member is touched, as the service may have been destroyed while the dialog
  // was open.
  if (!self) co_return;
  consentDialogOpen_ = false;
  if (!dialog || !dialog->answered()) {
    // Closed without an answer: nothing is recorded, and whatever waited for one still waits.
    Engine::Log::Warning("GdprDialog closed without an answer; no consent recorded");
    co_return;
  }
  // Copied out first, because the dialog is destroyed on the next line.
  const bool accepted = dialog->accepted;
  Engine::Destroy(&dialog->gameObject());
  // Comes before the accept event below, so that analytics has left its pending state when the
  // event is added. A refusal sends no such event.
  RecordConsent(accepted, "dialog");
  if (accepted) {
    if (firebase_) firebase_->AddEvent("qn_gdpr_accept");
    // Logs what the ad service now reports, not the tap itself, so the log shows whether the
    // answer arrived there.
    Engine::Log::Info(std::string("Accept Gdpr: ") + TN::Bool(ads()->HasUserConsent()));
  } else {
    Engine::Log::Info(std::string("Decline Gdpr: ") + TN::Bool(ads()->HasUserConsent()));
  }
}

// ---- the stand-in ad service ------------------------------------------------------------------

Engine::Routine NoAdService::CoStart(SystemService*, FirebaseWrapper*) { co_return; }
// Ends at once, so a caller that waits for an ad simply carries on.
Engine::Routine NoAdService::CoShowInterstitial() { co_return; }
Engine::Routine NoAdService::CoShowRewarded() { co_return; }
void NoAdService::ShowMediationDebugger() { Engine::Log::Info("NoAdService: no mediation debugger without an ad service"); }

}  // namespace Quillon::HyperCasual
