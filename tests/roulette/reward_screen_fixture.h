#pragma once
// A headless app with the core (camera, coin counter, remote settings, text tables), a fresh
// player record in a temporary folder, and a rewarded-ad service the test answers by hand.
#include "tests/support/picture_path.h"
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/app.h"
#include "engine/core/log.h"
#include "engine/input/event_system.h"
#include "engine/platform/platform.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "rewards/movie_button.h"
#include "services/ad_manager.h"
#include "services/system_service.h"
#include "common/common.h"
#include "core/core.h"
#include "presentation/localization_manager.h"

namespace RewardTest {

namespace fs = std::filesystem;

struct RewardScreen : ::testing::Test {
  std::string dir;
  std::unique_ptr<Engine::App> app;
  bool adReady = true;
  int adsShown = 0;
  Bayline::Advertisements::AdPlacement lastPlacement = Bayline::Advertisements::AdPlacement::None;
  std::function<void(bool)> pendingAd;

  void SetUp() override {
    dir = (fs::temp_directory_path() / ("bl-reward-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name()))
              .string();
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Not headless: the screens would answer for the player otherwise.
    Engine::Platform::headless = false;
    Engine::Platform::dataPath = dir;
    Engine::Log::SetEchoEnabled(false);
    Bayline::Common::ResetForTests();
    Engine::AppSettings s;
    s.dataPath = dir;
    s.seed = 11;
    app = std::make_unique<Engine::App>(s);
    Engine::Camera::screenSize = {540, 960};
    // A window run asks for consent first (and stops the clock meanwhile): answered here.
    Quillon::HyperCasual::SystemService::consentMode = Quillon::HyperCasual::SystemService::ConsentMode::Granted;
    ASSERT_NE(Bayline::Core::InitBeforeSceneLoad(), nullptr);
    Bayline::RewardedAds::canShow = [this] { return adReady; };
    Bayline::RewardedAds::show = [this](Engine::Component*, Bayline::Advertisements::AdPlacement placement,
                                        std::function<void(bool)> onEnd) {
      ++adsShown;
      lastPlacement = placement;
      pendingAd = std::move(onEnd);
    };
  }
  void TearDown() override {
    Engine::Platform::OverrideLanguage(Engine::SystemLanguage::Unknown);
    Quillon::HyperCasual::SystemService::consentMode = Quillon::HyperCasual::SystemService::ConsentMode::Default;
    Bayline::RewardedAds::canShow = nullptr;
    Bayline::RewardedAds::show = nullptr;
    if (Bayline::Core::instance && Bayline::Core::instance->fileWriter) Bayline::Core::instance->fileWriter->Flush();
    app.reset();
    Bayline::Common::ResetForTests();
    fs::remove_all(dir);
  }

  /// The device speaks `lang` from now on: the text tables and fonts of screens built after this.
  void UseLanguage(Engine::SystemLanguage lang) {
    Engine::Platform::OverrideLanguage(lang);
    Bayline::Core::instance->localizationManager = std::make_unique<Bayline::Localization::LocalizationManager>();
  }
  /// Where screenshots go: $BAYLINE_LOOKS_DIR, else the temporary folder.
  static std::string LooksPath(const std::string& name) {
    const char* env = std::getenv("BAYLINE_LOOKS_DIR");
    return TestSupport::PicturePath(name, env);
  }

  /// Ends the ad that was asked for.
  void EndAd(bool rewardEarned) {
    ASSERT_TRUE(pendingAd) << "no ad was asked for";
    auto end = std::move(pendingAd);
    pendingAd = nullptr;
    end(rewardEarned);
  }
  void Frames(int n) { app->RunFrames(n); }
  void Seconds(float s) { app->RunFrames(int(s * 60 + 0.5f)); }
  bool RunUntil(const std::function<bool()>& done, int maxFrames = 1200) {
    for (int i = 0; i < maxFrames; ++i) {
      if (done()) return true;
      app->Frame();
    }
    return done();
  }

  /// Where a UI object's centre is on the screen.
  static Engine::Vec2 ScreenPointOf(Engine::Object& o) {
    auto& rt = Engine::GetRectTransform(o);
    rt.ForceUpdate();
    Engine::Canvas* canvas = Engine::Canvas::Of(o);
    return Engine::RectTransformUtility::WorldToScreenPoint(canvas ? canvas->eventCamera() : nullptr,
                                                            o.transform().position());
  }
  /// A finger down on the object, and up a frame later.
  void Tap(Engine::Object& o) {
    const Engine::Vec2 p = ScreenPointOf(o);
    app->events().InjectPointerDown(0, p);
    app->Frame();
    app->events().InjectPointerUp(0, p);
    app->Frame();
  }
};

}  // namespace RewardTest
