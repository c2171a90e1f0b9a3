// --autoplay in a window: nobody closes the house ads there (they close themselves only
// headless), so the autoplayer taps their close buttons as a player who watches each to its
// end would, and the run goes on past the first rewarded ad.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/game_events.h"
#include "engine/platform/platform.h"
#include "play/game_scene.h"
#include "play/game_scene_manager.h"
#include "play/headless_play.h"
#include "services/system_service.h"
#include "tests/support/booted_core.h"

using namespace Bayline;

TEST(WindowAutoplay, TapsTheHouseAdsClosedAndGoesOnPastTheFirstRewardedAd) {
  using Quillon::HyperCasual::SystemService;
  TestSupport::BootedCore boot("bl-window-autoplay");
  Engine::Platform::headless = false;                           // a window's rules: nothing closes itself
  SystemService::consentMode = SystemService::ConsentMode::Granted;  // and nobody to answer the dialog
  std::vector<std::string> log;
  GameEvents::SetSink([&](const std::string& line) { log.push_back(line); });
  ASSERT_NE(boot.Boot(3), nullptr);
  GameScene& scene = GameScene::Build();
  Autoplayer autoplay(*scene._manager, 6);
  for (int f = 0; f < 60 * 60 * 4 && !autoplay.done(); ++f) {
    autoplay.BeforeFrame();
    boot.app->Frame(1.0f / 60);
  }
  GameEvents::SetSink({});
  SystemService::consentMode = SystemService::ConsentMode::Default;
  Engine::Platform::headless = true;
  EXPECT_TRUE(autoplay.done()) << autoplay.cleared() << " levels cleared";
  EXPECT_FALSE(autoplay.failed()) << autoplay.failure();
  int rewardedWatched = 0;
  for (auto& l : log)
    rewardedWatched += l.find("\"event\":\"ad_close\",\"format\":\"rewarded\"") != std::string::npos &&
                       l.find("\"watched\":true,\"how\":\"closed\"") != std::string::npos;
  EXPECT_GE(rewardedWatched, 1) << "a rewarded house ad was watched to its end and closed by a tap";
}
