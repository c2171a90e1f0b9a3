/*
 * Simulates an ad mediation network inside the game: interstitials, rewarded ads, a banner, header
 * bids, consent and attribution, with house ads as the pictures and adjustable delays and faults.
 * Public calls mostly change state or queue an answer; Update delivers the queued answers, then
 * advances the start-up, the bids, the loads, the ad on screen and the banner, in that order. A
 * unit goes from idle to loading to ready, and showing it uses it up, so each show needs a new
 * load after the SDK has started. Settings come from JSON, where a bad value is clamped or
 * replaced by its default.
 */
#include "sdk/ads/local_ad_network.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

#include <nlohmann/json.hpp>

#include "engine/core.h"
#include "engine/platform.h"
#include "engine/ui.h"
#include "sdk/ads/house_ad_view.h"

namespace Sdk {

// ---- names ------------------------------------------------------------------------------------

const char* ConsentDialogStateName(ConsentDialogState state) {
  // The settings use these same names. ParseConsentDialogState has to accept what is returned
  // here, because FromJson turns the default into text and back.
  switch (state) {
    case ConsentDialogState::Applies: return "Applies";
    case ConsentDialogState::DoesNotApply: return "DoesNotApply";
    case ConsentDialogState::Unknown: break;
  }
  return "Unknown";
}

// The comparison is case-sensitive, and any other text reads as Unknown without a warning.
ConsentDialogState ParseConsentDialogState(const std::string& name) {
  if (name == "Applies") return ConsentDialogState::Applies;
  if (name == "DoesNotApply") return ConsentDialogState::DoesNotApply;
  return ConsentDialogState::Unknown;
}

namespace {

// One draw in [0, 1) from the app's seeded source. The top 53 bits are used directly rather
// than through a standard distribution, whose results differ between standard libraries.
float DrawFrom(std::mt19937_64* fallback) {
  // The app's generator is used while an app exists. Otherwise `fallback` is dereferenced, so it
  // must not be null.
  std::mt19937_64& rng = Engine::App::current() ? Engine::App::current()->random() : *fallback;
  // The shift leaves 53 bits, as many as a double holds exactly, and the factor 2^-53 scales them
  // below 1. A raw value of 2^63, for example, becomes 2^52 * 2^-53 = 0.5.
  return float(double(rng() >> 11) * 0x1.0p-53);
}

// One generator with a fixed seed, shared by the ad network and the header bidding, so draws made
// without an app come in the same order in every run.
std::mt19937_64& FallbackRandom() {
  static std::mt19937_64 rng(0xad5);
  return rng;
}

std::string Fixed(double v, int digits) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", digits, v);
  return buf;
}

// ---- settings ---------------------------------------------------------------------------------

void Warn(const std::string& key, const std::string& why) {
  Engine::Log::Warning("AdNetworkSettings: \"" + key + "\" " + why);
}

// `out` must hold the default on entry. A missing key leaves it alone silently, a value of the
// wrong type leaves it alone with a warning, and a number outside lo..hi is clamped with a
// warning.
void ReadNumber(const nlohmann::json& j, const char* key, float& out, float lo, float hi) {
  auto it = j.find(key);
  if (it == j.end()) return;
  // The type is tested first because get<double>() throws on a string. The finite test is needed
  // because NaN is neither below lo nor above hi and would pass the range check.
  if (!it->is_number() || !std::isfinite(it->get<double>())) {
    Warn(key, "is not a number; using " + Fixed(out, 3));
    return;
  }
  // Compared and clamped as a double and narrowed only afterwards, so a huge number is never
  // converted to a float that cannot hold it.
  double v = it->get<double>();
  if (v < lo || v > hi) {
    Warn(key, "is out of range; clamped");
    v = std::clamp(v, double(lo), double(hi));
  }
  out = float(v);
}

// Money stays in double from the file to the report: 0.0004 must not come back as 0.00039999998989515007.
void ReadNumber(const nlohmann::json& j, const char* key, double& out, double lo, double hi) {
  auto it = j.find(key);
  if (it == j.end()) return;
  if (!it->is_number() || !std::isfinite(it->get<double>())) {
    // Six digits here instead of three, so that a default as small as 0.0004 does not read as
    // 0.000 in the warning.
    Warn(key, "is not a number; using " + Fixed(out, 6));
    return;
  }
  double v = it->get<double>();
  if (v < lo || v > hi) {
    Warn(key, "is out of range; clamped");
    v = std::clamp(v, lo, hi);
  }
  out = v;
}

void ReadString(const nlohmann::json& j, const char* key, std::string& out) {
  auto it = j.find(key);
  if (it == j.end()) return;
  if (it->is_string()) out = it->get<std::string>();
  else Warn(key, "is not a string; using \"" + out + "\"");
}

// Starts from the defaults and overwrites them key by key, so an object with only a few keys is
// valid. Keys that are not read here are ignored without a warning.
AdNetworkSettings FromJson(const nlohmann::json& j) {
  AdNetworkSettings s;
  if (!j.is_object()) {
    Engine::Log::Warning("AdNetworkSettings: the network settings are not an object; using the defaults");
    return s;
  }
  constexpr float kLong = 3600;
  ReadNumber(j, "initDelay", s.initDelay, 0, kLong);
  ReadNumber(j, "loadDelayMin", s.loadDelayMin, 0, kLong);
  ReadNumber(j, "loadDelayMax", s.loadDelayMax, 0, kLong);
  // Load interpolates between the two delays, so the span must not be negative. A minimum of 2
  // with a maximum of 1 makes both 2. This also covers a file that raises only the minimum above
  // the default maximum.
  if (s.loadDelayMax < s.loadDelayMin) {
    Warn("loadDelayMax", "is below loadDelayMin; both use loadDelayMin");
    s.loadDelayMax = s.loadDelayMin;
  }
  ReadNumber(j, "failureRate", s.failureRate, 0, 1);
  ReadNumber(j, "fillRate", s.fillRate, 0, 1);
  ReadNumber(j, "displayFailureRate", s.displayFailureRate, 0, 1);
  ReadNumber(j, "closeFailureRate", s.closeFailureRate, 0, 1);
  ReadString(j, "countryCode", s.countryCode);
  // Goes through text so that a missing or mistyped key keeps the default, while a string that
  // names no known state gives Unknown.
  std::string consent = ConsentDialogStateName(s.consentDialogState);
  ReadString(j, "consentDialogState", consent);
  s.consentDialogState = ParseConsentDialogState(consent);
  ReadNumber(j, "interstitialRevenue", s.interstitialRevenue, 0, 1000);
  ReadNumber(j, "rewardedRevenue", s.rewardedRevenue, 0, 1000);
  ReadNumber(j, "bannerRevenue", s.bannerRevenue, 0, 1000);
  // At least one second: with an interval of 0, Update would count a banner impression in every
  // frame.
  ReadNumber(j, "bannerRefreshInterval", s.bannerRefreshInterval, 1, kLong);
  ReadNumber(j, "interstitialCloseDelay", s.interstitialCloseDelay, 0, 60);
  // Must stay above 0, because Update divides the elapsed time by it. The interstitial delay may
  // be 0, since Update tests that one before dividing.
  ReadNumber(j, "rewardedLength", s.rewardedLength, 0.1f, 120);
  std::string autoClose = "headless";
  ReadString(j, "autoClose", autoClose);
  if (autoClose == "never") s.autoClose = AdNetworkSettings::AutoClose::Never;
  else if (autoClose == "always") s.autoClose = AdNetworkSettings::AutoClose::Always;
  else if (autoClose == "headless") s.autoClose = AdNetworkSettings::AutoClose::Headless;
  else Warn("autoClose", "is not never, headless or always; using headless");
  ReadString(j, "networkName", s.networkName);
  // Read through a float to share ReadNumber. Whole numbers in this range are exact in a float,
  // and a fraction is cut off: 5.7 becomes 5.
  float order = float(s.sortingOrder);
  ReadNumber(j, "sortingOrder", order, -32768, 32767);
  s.sortingOrder = int(order);
  ReadNumber(j, "headerBiddingDelay", s.headerBiddingDelay, 0, kLong);
  ReadNumber(j, "headerBiddingFillRate", s.headerBiddingFillRate, 0, 1);
  return s;
}

}  // namespace

AdNetworkSettings AdNetworkSettings::FromJsonText(const std::string& text) {
  // The last argument turns exceptions off, so malformed text comes back as a discarded value
  // instead of a throw.
  auto j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded()) {
    Engine::Log::Warning("AdNetworkSettings: the network settings are not valid JSON; using the defaults");
    return {};
  }
  return FromJson(j);
}

// Falls back to the defaults at each step. A missing or unreadable file is warned about, but a
// file without a "network" entry is accepted silently.
AdNetworkSettings AdNetworkSettings::FromConfig() {
  if (!Engine::Resources::Exists("Config/ads")) {
    Engine::Log::Warning("AdNetworkSettings: Config/ads is missing; using the defaults");
    return {};
  }
  auto j = Engine::Resources::LoadJson("Config/ads");
  if (!j || !j->is_object()) {
    Engine::Log::Warning("AdNetworkSettings: Config/ads is unreadable; using the defaults");
    return {};
  }
  auto it = j->find("network");
  if (it == j->end()) return {};
  return FromJson(*it);
}

// ---- the network ------------------------------------------------------------------------------

LocalAdNetwork::LocalAdNetwork() = default;
// Defined here, where HouseAdView and HouseBannerView are complete types, as std::unique_ptr needs
// in order to delete the views.
LocalAdNetwork::~LocalAdNetwork() = default;

void LocalAdNetwork::Awake() { SetDriven(DriveUpdate); }

// The view destructors destroy their widgets. An ad cut off this way does not go through Close, so
// no OnAdHidden is queued for it.
void LocalAdNetwork::OnDestroy() {
  showing_.reset();
  banner_.reset();
}

const char* LocalAdNetwork::FormatName(Format format) {
  return format == Format::Interstitial ? "interstitial" : "rewarded";
}

float LocalAdNetwork::Draw01() { return DrawFrom(&FallbackRandom()); }

// Tells Update whether to close a full-screen ad by itself once it may be closed (interstitial) or
// has paid its reward (rewarded).
bool LocalAdNetwork::AutoCloses() const {
  switch (settings.autoClose) {
    case AdNetworkSettings::AutoClose::Never: return false;
    case AdNetworkSettings::AutoClose::Always: return true;
    case AdNetworkSettings::AutoClose::Headless: return Engine::Platform::answersItself();
  }
  return false;
}

// Created on first use and shared by the full-screen ads and the banner. The sorting order is
// copied at that moment, so changing the setting later does not move an existing canvas.
Engine::Transform* LocalAdNetwork::CanvasTransform() {
  if (!canvas_) {
    Engine::Object* o = Engine::Object::Create("HouseAdCanvas", &transform());
    auto& canvas = o->AddComponent<Engine::Canvas>();
    canvas.sortingOrder = settings.sortingOrder;
    o->AddComponent<Engine::UI::CanvasScaler>();
    canvas_ = o;
  }
  return &canvas_->transform();
}

// Events that pay nothing pass a revenue of 0; the real amount goes out only with OnAdRevenuePaid.
AdInfo LocalAdNetwork::Info(const std::string& unit, double revenue) const {
  AdInfo info;
  info.adUnitIdentifier = unit;
  info.networkName = settings.networkName;
  info.revenue = revenue;
  return info;
}

// Calls after the first are ignored. Even with a delay of 0 the SDK is ready only in the next
// Update, which leaves the caller time to attach its listeners.
void LocalAdNetwork::InitializeSdk() {
  if (initializing_ || initialized_) return;
  initializing_ = true;
  initLeft_ = settings.initDelay;
  Engine::Log::Info("LocalAdNetwork: starting (ready in " + Fixed(initLeft_, 2) + " s)");
}

SdkConfiguration LocalAdNetwork::GetSdkConfiguration() const {
  SdkConfiguration c;
  if (!initialized_) return c;  // the SDK knows nothing of the device before it has started
  c.countryCode = settings.countryCode;
  c.consentDialogState = settings.consentDialogState;
  return c;
}

// An answer given in this run wins over the stored one. Without either, or without an app to read
// the preferences from, consent counts as not given.
bool LocalAdNetwork::HasUserConsent() const {
  if (consent_) return *consent_;
  Engine::App* app = Engine::App::current();
  return app && app->prefs().GetInt(kConsentKey, 0) == 1;
}

bool LocalAdNetwork::IsUserConsentSet() const {
  if (consent_) return true;
  Engine::App* app = Engine::App::current();
  if (!app) return false;
  // The default -1 tells "never answered" apart from a stored 0, which is a real "no". Any other
  // stored number also counts as unanswered.
  const int stored = app->prefs().GetInt(kConsentKey, -1);
  return stored == 0 || stored == 1;
}

void LocalAdNetwork::SetHasUserConsent(bool consent) {
  // Set before the preferences are touched, so the answer holds for this run even if there is no
  // app or the save fails.
  consent_ = consent;
  // The vendor's SDK keeps the flag on the device; so does ours, in the stored preferences.
  if (Engine::App* app = Engine::App::current()) {
    app->prefs().SetInt(kConsentKey, consent ? 1 : 0);
    if (!app->prefs().Save()) Engine::Log::Error("LocalAdNetwork: the consent flag could not be stored");
  }
}

// Decides the outcome of a request but does not tell it yet. Requests before start-up or while
// offline get a queued failure, a unit that is already ready gets a queued OnAdLoaded, and the
// rest start loading for Update to finish. A repeated request during a load gets no event of its
// own.
void LocalAdNetwork::Load(Format format, const std::string& adUnitId) {
  // Creates the unit on first use. The request is counted before any check, so refused and
  // repeated ones show up in loadRequestCount too.
  Unit& u = units_[adUnitId];
  ++u.loads;
  // Three draws for every request, used or not, so one request never shifts the next's.
  const float delay = Draw01(), fail = Draw01(), fill = Draw01();
  if (!initialized_) {
    Engine::Log::Warning(std::string("LocalAdNetwork: ") + FormatName(format) + " load before the SDK has started");
    // The id is captured by value, because the caller's string may be gone when the answer is
    // delivered in a later frame.
    Later([this, format, adUnitId] {
      EventsOf(format).OnAdLoadFailed.Invoke(adUnitId, AdError{AdErrorCode::Unspecified, "SDK not initialized"});
    });
    return;
  }
  if (u.state == Unit::State::Loading) return;  // the answer to the earlier request will come
  if (u.state == Unit::State::Ready) {
    Later([this, format, adUnitId] { EventsOf(format).OnAdLoaded.Invoke(adUnitId, Info(adUnitId, 0)); });
    return;
  }
  // Checked only when the request is made: a connection lost during the delay does not fail a
  // running load. The unit stays idle here, so it can be asked for again at once.
  if (Engine::Platform::internetReachability() == Engine::NetworkReachability::NotReachable) {
    Later([this, format, adUnitId] {
      EventsOf(format).OnAdLoadFailed.Invoke(adUnitId, AdError{AdErrorCode::NoNetwork, "No network connection"});
    });
    return;
  }
  u.state = Unit::State::Loading;
  // With delays from 1 to 3 seconds, a draw of 0.25 gives 1 + 0.25 * 2 = 1.5 seconds.
  u.loadLeft = settings.loadDelayMin + delay * (settings.loadDelayMax - settings.loadDelayMin);
  // Update looks at the failure first and the fill second, so the rates multiply: a failure rate
  // of 0.1 and a fill rate of 0.9 let about 0.9 * 0.9 = 81% of the loads succeed. A rate of 0
  // never comes true, as no draw is below 0.
  u.willFail = fail < settings.failureRate;
  u.willFill = fill < settings.fillRate;
  // Update finds out from this map which format's events to raise, so a unit id should be used for
  // one format only.
  formats_[adUnitId] = format;
}

void LocalAdNetwork::LoadInterstitial(const std::string& adUnitId) { Load(Format::Interstitial, adUnitId); }
void LocalAdNetwork::LoadRewardedAd(const std::string& adUnitId) { Load(Format::Rewarded, adUnitId); }

// Looks only at the unit's state, not at its format, which is why the rewarded check can forward
// to it.
bool LocalAdNetwork::IsInterstitialReady(const std::string& adUnitId) const {
  auto it = units_.find(adUnitId);
  return it != units_.end() && it->second.state == Unit::State::Ready;
}
bool LocalAdNetwork::IsRewardedAdReady(const std::string& adUnitId) const { return IsInterstitialReady(adUnitId); }

void LocalAdNetwork::Show(Format format, const std::string& adUnitId) {
  // Both draws are made before any check, so a refused show uses as many random numbers as a
  // successful one and later draws stay the same.
  const bool displayFails = Draw01() < settings.displayFailureRate;
  const bool closeLost = Draw01() < settings.closeFailureRate;
  auto it = units_.find(adUnitId);
  std::string why;
  if (showing_) why = "another ad is on screen";
  else if (it == units_.end() || it->second.state != Unit::State::Ready) why = "Ad not ready";
  else if (displayFails) why = "The ad could not be displayed";
  // A ready ad is used up even when its display fails, and needs a new load. Only if another ad is
  // on screen does it stay ready for a later try.
  if (it != units_.end() && it->second.state == Unit::State::Ready && !showing_) it->second.state = Unit::State::Idle;
  if (!why.empty()) {
    Engine::Log::Warning(std::string("LocalAdNetwork: ") + FormatName(format) + " show failed: " + why);
    Later([this, format, adUnitId, why] {
      EventsOf(format).OnAdDisplayFailed.Invoke(adUnitId, AdError{AdErrorCode::AdNotReady, why}, Info(adUnitId, 0));
    });
    return;
  }
  // Filled in before the view is built, since the view's close callback leads to Close, which
  // works on showing_.
  showing_ = std::make_unique<Showing>();
  showing_->unit = adUnitId;
  showing_->format = format;
  showing_->closeLost = closeLost;
  // Where consent is asked for, only a "yes" gets ads picked for the player.
  showing_->personalised = settings.consentDialogState != ConsentDialogState::Applies || HasUserConsent();
  showing_->view = std::make_unique<HouseAdView>(
      CanvasTransform(), format == Format::Interstitial ? HouseAdKind::Interstitial : HouseAdKind::Rewarded,
      [this] { Close(); }, houseAdTexts ? houseAdTexts() : HouseAdTexts{}, showing_->personalised);
  showing_->view->SetCountdown(format == Format::Interstitial ? settings.interstitialCloseDelay : settings.rewardedLength,
                               0);
  const double revenue = format == Format::Interstitial ? settings.interstitialRevenue : settings.rewardedRevenue;
  Engine::Log::Info(std::string("LocalAdNetwork: showing the house ") +
                    (format == Format::Interstitial ? "interstitial" : "rewarded video") +
                    (showing_->personalised ? "" : " (not personalised: no consent)"));
  // One queued answer raises both events, so listeners always hear that the ad is displayed before
  // they hear of its revenue. The amount is captured now and does not follow later changes to the
  // settings.
  Later([this, format, adUnitId, revenue] {
    EventsOf(format).OnAdDisplayed.Invoke(adUnitId, Info(adUnitId, 0));
    EventsOf(format).OnAdRevenuePaid.Invoke(adUnitId, Info(adUnitId, revenue));
  });
}

void LocalAdNetwork::ShowInterstitial(const std::string& adUnitId) { Show(Format::Interstitial, adUnitId); }
void LocalAdNetwork::ShowRewardedAd(const std::string& adUnitId) { Show(Format::Rewarded, adUnitId); }

// Reached from the view's close button, from PressClose and from Update. Does nothing when no ad
// is on screen, so a second close is harmless.
void LocalAdNetwork::Close() {
  if (!showing_) return;
  // Unit and format are copied, and closeLost below as well, because the reset frees the object
  // they live in. The reset also comes before OnAdHidden goes out, so a listener can show the next
  // ad from that event.
  std::string unit = showing_->unit;
  Format format = showing_->format;
  Engine::Log::Info(std::string("LocalAdNetwork: the house ") + FormatName(format) + " closed after " +
                    Fixed(showing_->elapsed, 2) + " s" +
                    (format == Format::Rewarded ? (showing_->rewarded ? " (rewarded)" : " (no reward)") : ""));
  const bool lost = showing_->closeLost;
  showing_.reset();
  if (lost) {
    Engine::Log::Warning("LocalAdNetwork: the close of that ad is never reported (simulated fault)");
    return;
  }
  Later([this, format, unit] { EventsOf(format).OnAdHidden.Invoke(unit, Info(unit, 0)); });
}

// Follows the same rule as the button itself: while the view is not closable, nothing happens.
void LocalAdNetwork::PressClose() {
  if (!showing_ || !showing_->view->closable()) return;
  Close();
}

HouseAdView* LocalAdNetwork::houseAd() const { return showing_ ? showing_->view.get() : nullptr; }

void LocalAdNetwork::SetInterstitialLocalExtraParameter(const std::string& adUnitId, const std::string& name,
                                                        const std::string& value) {
  // Creates the unit if needed, so units_ can hold entries that were never loaded. Setting a name
  // again replaces its value.
  units_[adUnitId].extras[name] = value;
}
void LocalAdNetwork::SetRewardedAdLocalExtraParameter(const std::string& adUnitId, const std::string& name,
                                                      const std::string& value) {
  units_[adUnitId].extras[name] = value;
}
void LocalAdNetwork::SetBannerLocalExtraParameter(const std::string& adUnitId, const std::string& name,
                                                  const std::string& value) {
  units_[adUnitId].extras[name] = value;
}

std::optional<std::string> LocalAdNetwork::LocalExtraParameter(const std::string& adUnitId,
                                                               const std::string& name) const {
  // Uses find rather than operator[], so that asking about an unknown unit does not create it.
  auto it = units_.find(adUnitId);
  if (it == units_.end()) return std::nullopt;
  auto e = it->second.extras.find(name);
  if (e == it->second.extras.end()) return std::nullopt;
  return e->second;
}

int LocalAdNetwork::loadRequestCount(const std::string& adUnitId) const {
  auto it = units_.find(adUnitId);
  return it == units_.end() ? 0 : it->second.loads;
}

void LocalAdNetwork::CreateBanner(const std::string& adUnitId, BannerPosition position) {
  if (banner_) {
    Engine::Log::Warning("LocalAdNetwork: a banner exists already; the second one is ignored");
    return;
  }
  if (position != BannerPosition::BottomCenter)
    Engine::Log::Warning("LocalAdNetwork: the house banner only sits at the bottom centre");
  bannerUnit_ = adUnitId;
  banner_ = std::make_unique<HouseBannerView>(CanvasTransform(), houseAdTexts ? houseAdTexts() : HouseAdTexts{});
}

// Calls for any unit but the banner's own are ignored, here and in ShowBanner and HideBanner.
void LocalAdNetwork::SetBannerBackgroundColor(const std::string& adUnitId, AdColor color) {
  if (banner_ && adUnitId == bannerUnit_) banner_->SetBackgroundColor({color.r, color.g, color.b, color.a});
}

void LocalAdNetwork::ShowBanner(const std::string& adUnitId) {
  // A repeated call must not reach the timer below, or every call would earn another impression.
  // Hiding the banner and showing it again does make a new one due.
  if (!banner_ || adUnitId != bannerUnit_ || banner_->visible()) return;
  banner_->SetVisible(true);
  bannerTimer_ = 0;  // an impression as soon as it shows
}

void LocalAdNetwork::HideBanner(const std::string& adUnitId) {
  if (banner_ && adUnitId == bannerUnit_) banner_->SetVisible(false);
}

bool LocalAdNetwork::bannerVisible() const { return banner_ && banner_->visible(); }

void LocalAdNetwork::ShowMediationDebugger() {
  std::string text = "LocalAdNetwork mediation debugger: initialised=" + std::string(initialized_ ? "true" : "false") +
                     " consent=" + (HasUserConsent() ? "true" : "false") + " country=" + settings.countryCode +
                     " fill=" + Fixed(settings.fillRate, 2) + " failure=" + Fixed(settings.failureRate, 2);
  // Units by their format only: unit ids are the operator's settings and stay out of the log.
  for (auto& [unit, u] : units_) {
    auto f = formats_.find(unit);
    if (f == formats_.end()) continue;  // a unit only given extra parameters (the banner's)
    const char* state = u.state == Unit::State::Ready ? "ready" : u.state == Unit::State::Loading ? "loading" : "idle";
    text += std::string("\n\t") + FormatName(f->second) + ": " + state + " loads=" + std::to_string(u.loads);
  }
  if (banner_) text += std::string("\n\tbanner: ") + (banner_->visible() ? "shown" : "hidden");
  Engine::Log::Info(text);
}

void LocalAdNetwork::Update() {
  // Unscaled time, so loads and ads keep running while the game's own time is paused or slowed.
  const float dt = Engine::Time::unscaledDeltaTime;

  // Answers of calls made since the last frame.
  std::vector<std::function<void()>> due;
  // The callbacks may call Load or Show, which queue further answers. Swapping first means the
  // loop never runs over a vector that is growing, and the new answers wait for the next frame.
  due.swap(pending_);
  for (auto& fn : due) fn();

  if (initializing_) {
    initLeft_ -= dt;
    if (initLeft_ <= 0) {
      // Both flags change before the event, so a listener can start loading from inside it.
      initializing_ = false;
      initialized_ = true;
      Engine::Log::Info("LocalAdNetwork: initialised");
      OnSdkInitialized.Invoke(GetSdkConfiguration());
    }
  }

  // Header bidding is advanced from here with the same time step, ahead of the loads.
  if (headerBidding) headerBidding->Tick(dt);

  // Loads that have their answer now, in unit order.
  std::vector<std::string> answered;
  // Only collects the ids. The events are raised in a second loop, because a listener may call
  // Load and change units_ while this one is still walking through it.
  for (auto& [unit, u] : units_) {
    if (u.state != Unit::State::Loading) continue;
    u.loadLeft -= dt;
    if (u.loadLeft <= 0) answered.push_back(unit);
  }
  for (const std::string& unit : answered) {
    Unit& u = units_[unit];
    const Format format = formats_[unit];
    if (u.willFail) {
      // Idle before the event, so a listener can ask for the same unit again at once; otherwise
      // Load would take the request for a repeat and drop it.
      u.state = Unit::State::Idle;
      EventsOf(format).OnAdLoadFailed.Invoke(unit, AdError{AdErrorCode::Unspecified, "Network error (simulated)"});
    } else if (!u.willFill) {
      u.state = Unit::State::Idle;
      EventsOf(format).OnAdLoadFailed.Invoke(unit, AdError{AdErrorCode::NoFill, "No Fill"});
    } else {
      // Ready before the event, so a listener can show the ad straight from OnAdLoaded.
      u.state = Unit::State::Ready;
      EventsOf(format).OnAdLoaded.Invoke(unit, Info(unit, 0));
    }
  }

  if (showing_) {
    Showing& s = *showing_;
    s.elapsed += dt;
    if (s.format == Format::Interstitial) {
      const float wait = settings.interstitialCloseDelay;
      // With a wait of 5 seconds and 2 elapsed, the label reads "Close in 3" and the bar stands at
      // 0.4. A wait of 0 gives a full bar instead of a division by zero.
      s.view->SetCountdown(wait - s.elapsed, wait > 0 ? s.elapsed / wait : 1);
      if (!s.view->closable() && s.elapsed >= wait) s.view->SetClosable(true);
      // Close frees the object behind `s`, so it has to stay the last step of this branch.
      if (s.view->closable() && AutoCloses()) Close();
    } else {
      const float length = settings.rewardedLength;
      s.view->SetCountdown(length - s.elapsed, s.elapsed / length);
      if (!s.rewarded && s.elapsed >= length) {
        // Set before the event, so the reward is paid once per ad, however many frames follow. An
        // ad closed before its full length never gets here and pays nothing.
        s.rewarded = true;
        s.view->SetRewardEarned();
        // A copy, because a listener may close the ad from inside the event and thereby free `s`
        // and its strings.
        const std::string unit = s.unit;
        rewarded.OnAdReceivedReward.Invoke(unit, Info(unit, 0));
      }
      // Tests showing_ again instead of using `s`, which is gone if the reward listener closed the
      // ad.
      if (showing_ && showing_->rewarded && AutoCloses()) Close();
    }
  }

  // Offline the banner cannot fetch a creative, so it makes no impression and earns nothing;
  // the refresh that fell due goes out as soon as the connection is back.
  const bool online = Engine::Platform::internetReachability() != Engine::NetworkReachability::NotReachable;
  if (banner_ && banner_->visible()) {
    // Counts down only while the banner is visible. Offline it rests at 0, so exactly one
    // impression is due when the connection returns, however many intervals have passed.
    bannerTimer_ = std::max(bannerTimer_ - dt, 0.0f);
    if (bannerTimer_ <= 0 && online) {
      bannerTimer_ = settings.bannerRefreshInterval;
      AdMediationProvider::banner.OnAdRevenuePaid.Invoke(bannerUnit_, Info(bannerUnit_, settings.bannerRevenue));
    }
  }
}

// ---- header bidding ---------------------------------------------------------------------------

LocalHeaderBidding::LocalHeaderBidding(const AdNetworkSettings* settings) : settings_(settings ? settings : &own_) {}

void LocalHeaderBidding::Initialize(const std::string& appId) {
  if (initializing_ || initialized_) return;
  // The application id is the operator's own setting: it stays out of the log.
  (void)appId;
  Engine::Log::Info("LocalHeaderBidding: started");
  // Only notes the start; the first Tick afterwards marks the bidding as initialised.
  initializing_ = true;
}

// Settles at once whether there will be a bid, then queues the request; the callbacks run later
// from Tick, not from inside this call.
void LocalHeaderBidding::Request(const char* kind, int width, int height, const std::string& slotId, Success s,
                                 Failure f) {
  ++requests_;
  // Comes from the same random source as the network's draws, so adding or removing a bid request
  // changes the results of the loads and shows after it.
  const bool bid = DrawFrom(&FallbackRandom()) < settings_->headerBiddingFillRate;
  const std::string size = std::string(kind) + " " + std::to_string(width) + "x" + std::to_string(height);
  if (logging_) Engine::Log::Info("LocalHeaderBidding: request " + size);
  std::string text = size + " " + slotId;  // handed to the mediation SDK, never logged
  // The delay is copied, so changing the setting does not affect requests already waiting.
  pending_.push_back({settings_->headerBiddingDelay, bid, std::move(text), std::move(s), std::move(f)});
}

void LocalHeaderBidding::LoadVideoAd(int width, int height, const std::string& slotId, Success onSuccess,
                                     Failure onFailure) {
  Request("video", width, height, slotId, std::move(onSuccess), std::move(onFailure));
}

void LocalHeaderBidding::LoadBannerAd(int width, int height, const std::string& slotId, Success onSuccess,
                                      Failure onFailure) {
  Request("banner", width, height, slotId, std::move(onSuccess), std::move(onFailure));
}

void LocalHeaderBidding::Tick(float dt) {
  if (initializing_) {
    initializing_ = false;
    initialized_ = true;
  }
  // Requests that are due are moved out of the queue before any callback runs. A callback may make
  // a new request, which grows pending_ and would invalidate the iterator; the new one starts
  // counting with the next Tick.
  std::vector<Pending> due;
  for (auto it = pending_.begin(); it != pending_.end();) {
    it->left -= dt;
    if (it->left <= 0) {
      due.push_back(std::move(*it));
      it = pending_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto& p : due) {
    // Each request ends in one of the two callbacks, and an empty one is skipped. On success the
    // response text is "bid " followed by the kind, the size and the slot id.
    if (p.bid) {
      if (p.onSuccess) p.onSuccess(Response{"bid " + p.text});
    } else if (p.onFailure) {
      p.onFailure(Error{204, "no bid " + p.text});
    }
  }
}

// ---- attribution ------------------------------------------------------------------------------

void LocalAttribution::Start(const std::string& appToken, Environment environment) {
  started_ = true;
  // The app token is the operator's own setting: it stays out of the log.
  (void)appToken;
  Engine::Log::Info(std::string("LocalAttribution: started") +
                    (environment == Environment::Production ? " (production)" : " (sandbox)"));
}

void LocalAttribution::TrackAdRevenue(const AdRevenue& r) {
  // Keeps a copy of each report in the order received, besides logging it.
  tracked_.push_back(r);
  // Six decimals, because the revenue of a single impression can be tiny: 0.0004 is logged as
  // 0.000400.
  Engine::Log::Info("LocalAttribution: ad revenue " + r.source + " " + Fixed(r.amount, 6) + " " + r.currency +
                    " network=" + r.adRevenueNetwork + " placement=" + r.adRevenuePlacement);
}

}  // namespace Sdk
