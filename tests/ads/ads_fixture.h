#pragma once
// A headless app with the service hub and the real ad service on the local ad network, whose
// settings each test tunes before the start (no random waits unless a test asks for them).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "../services/service_test_support.h"
#include "engine/core/app.h"
#include "engine/core/time.h"
#include "engine/input/event_system.h"
#include "engine/ui/rect_transform.h"
#include "engine/platform/platform.h"
#include "sdk/ads/house_ad_view.h"
#include "sdk/ads/local_ad_network.h"
#include "services/service_prefabs.h"
#include "services/ad_keys.h"
#include "services/ad_service.h"
#include "services/scalability_ad_wrapper.h"
#include "services/system_service.h"

namespace AdsTest {

using Quillon::HyperCasual::AdService;
using Quillon::HyperCasual::SystemService;

struct AdsFixture : ::testing::Test {
  ServiceTest::ScratchDir dir{"ads"};
  std::unique_ptr<Engine::App> app;
  Sdk::AdNetworkSettings settings;
  Quillon::HyperCasual::AdServiceParts parts;
  SystemService* hub = nullptr;
  std::shared_ptr<ServiceTest::RecordingProvider> provider;
  uint64_t seed = 7;
  double now = 1000;

  void SetUp() override {
    Engine::Platform::headlessDpi = 400;
    Engine::Platform::dataPath = dir.path;
    settings.initDelay = 0.1f;
    settings.loadDelayMin = settings.loadDelayMax = 1;
    settings.failureRate = 0;
    settings.fillRate = 1;
    settings.displayFailureRate = 0;
    settings.autoClose = Sdk::AdNetworkSettings::AutoClose::Never;
    settings.headerBiddingDelay = 0.2f;
    settings.countryCode = "JP";
    settings.consentDialogState = Sdk::ConsentDialogState::DoesNotApply;
    OpenApp();
  }
  void TearDown() override {
    app.reset();
    Engine::Platform::headlessDpi = 96;
    Engine::Platform::OverrideReachability(true);
    Engine::Platform::headless = false;
    Engine::Platform::dataPath.clear();
    SystemService::consentMode = SystemService::ConsentMode::Default;
    Quillon::AdKeys::Factory() = [] { return std::make_shared<AdKeysBayline>(); };
  }
  void OpenApp() {
    hub = nullptr;
    parts = {};
    app.reset();
    Engine::Time::Reset();
    Engine::AppSettings s;
    s.dataPath = dir.path;
    s.seed = seed;
    app = std::make_unique<Engine::App>(s);
  }
  /// Builds the ad service and the hub, as the core template does. `beforeStart` runs between
  /// the two (to tune the service before the hub starts it).
  void Start(std::function<void(AdService&)> beforeStart = {}) {
    // As the core template does: each run registers the dialogs it may show.
    Quillon::RegisterServicePrefabs();
    Engine::Object* core = Engine::Object::Create("Core");
    parts = Quillon::HyperCasual::BuildAdService(&core->transform(), &settings);
    if (beforeStart) beforeStart(*parts.service);
    hub = &Engine::Object::Create("SystemService", &core->transform())->AddComponent<SystemService>();
    provider = std::make_shared<ServiceTest::RecordingProvider>();
    hub->analyticsProvider = provider;
    hub->remoteConfigCachePath = dir.path + "/cache.json";
    hub->clock = [this] { return now; };
    hub->adService = parts.service;
    hub->ManualStart(nullptr);
  }
  /// Runs frames of `dt` seconds until `done` holds (true) or `maxSeconds` have passed.
  bool RunUntil(const std::function<bool()>& done, float maxSeconds = 30, float dt = 0.05f) {
    for (float t = 0; t <= maxSeconds; t += dt) {
      if (done()) return true;
      app->Frame(dt);
    }
    return done();
  }
  void Run(float seconds, float dt = 0.05f) {
    for (float t = 0; t < seconds - 1e-4f; t += dt) app->Frame(dt);
  }
  /// Starts analytics (answers its check) once the ad service's start-up is over.
  void MakeAnalyticsReady() {
    ASSERT_TRUE(RunUntil([&] { return bool(provider->pending); }, 5));
    provider->Answer(Sdk::DependencyStatus::Available);
  }
  /// A finger's tap on the middle of `o` (a widget on an overlay canvas), a frame down and a
  /// frame up, through the event system as a player's would go.
  void Tap(Engine::Object& o) {
    Engine::Vec3 c[4];
    Engine::GetRectTransform(o).GetWorldCorners(c);
    const Engine::Vec2 p = Engine::RectTransformUtility::WorldToScreenPoint(nullptr, (c[0] + c[2]) * 0.5f);
    app->events().InjectPointerDown(9, p);
    app->Frame(0.05f);
    app->events().InjectPointerUp(9, p);
    app->Frame(0.05f);
  }
  AdService& ads() { return *parts.service; }
  Sdk::LocalAdNetwork& network() { return *parts.network; }
  std::string InterstitialUnit() { return *Quillon::AdKeys::Instantiate()->MaxInterstitialAdUnitId(); }
  std::string RewardedUnit() { return *Quillon::AdKeys::Instantiate()->MaxRewardedAdUnitId(); }
  /// Events with this name that reached analytics.
  std::vector<ServiceTest::RecordingProvider::Sent> Sent(const std::string& name) const {
    std::vector<ServiceTest::RecordingProvider::Sent> out;
    for (auto& e : provider->events)
      if (e.name == name) out.push_back(e);
    return out;
  }
};

}  // namespace AdsTest
