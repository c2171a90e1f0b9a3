#pragma once
// The real play screen with the real skin and reward screens registered: an app, the core, the
// play scene and helpers to tap widgets through the event system and to run frames.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "data/user.h"
#include "engine/core/app.h"
#include "engine/core/log.h"
#include "engine/input/event_system.h"
#include "engine/platform/platform.h"
#include "engine/render/camera.h"
#include "data/file_writer.h"
#include "rewards/movie_button.h"
#include "rewards/screen_kit.h"
#include "common/common.h"
#include "core/core.h"
#include "play/game_scene.h"
#include "play/game_scene_manager.h"
#include "tests/support/booted_core.h"

namespace SkinsTest {

namespace fs = std::filesystem;
using namespace Bayline;

struct Screens : ::testing::Test {
  TestSupport::BootedCore game{"bl-skins"};
  std::string& dir = game.dir;
  std::unique_ptr<Engine::App>& app = game.app;
  GameScene* scene = nullptr;
  GameSceneManager* manager = nullptr;
  std::vector<std::string> logs;
  int logListener = 0;
  // What the rewarded-ad seam answers.
  bool adReady = true;
  bool adPays = true;
  int adsShown = 0;

  void SetUp() override {
    Engine::Camera::screenSize = {540, 960};
    ASSERT_NE(game.Boot(7), nullptr);
    RewardedAds::canShow = [this] { return adReady; };
    RewardedAds::show = [this](Engine::Component*, Advertisements::AdPlacement, std::function<void(bool)> onEnd) {
      ++adsShown;
      const bool pays = adPays;
      onEnd(pays);
    };
    logListener = Engine::Log::AddListener(
        [this](Engine::LogLevel, const std::string& msg, const std::string&) { logs.push_back(msg); });
    scene = &GameScene::Build();
    manager = scene->_manager;
  }
  void TearDown() override {
    Engine::Log::RemoveListener(logListener);
    RewardedAds::canShow = nullptr;
    RewardedAds::show = nullptr;
    game.Shutdown();
  }

  bool RunUntil(const std::function<bool()>& done, int maxFrames = 2000) {
    for (int i = 0; i < maxFrames; ++i) {
      if (done()) return true;
      app->Frame();
    }
    return done();
  }
  /// A finger down and up on the widget's centre.
  void Tap(const Engine::Object& widget) {
    const Engine::Vec2 p = Rewards::Kit::ScreenCenter(widget);
    app->events().InjectPointerDown(0, p);
    app->Frame();
    app->events().InjectPointerUp(0, p);
    app->Frame();
  }
  bool Logged(const std::string& text) const {
    for (const auto& l : logs)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
};

}  // namespace SkinsTest
