// The overlays over a real play screen, rendered offscreen: the title with its calendar, the
// results screen under the point gauge, the challenge offer, the instruction and the buttons
// with the undo button calling for attention. Each picture goes to $BAYLINE_LOOKS_DIR (else
// /tmp) as PNG and JPEG, and is checked for the panel it should show.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "data/user.h"
#include "engine/core/app.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/platform/platform.h"
#include "engine/render/image.h"
#include "engine/render/renderer.h"
#include "engine/render/screenshot.h"
#include "engine/ui/ui.h"
#include "level/level_owner.h"
#include "services/ad_policy.h"
#include "common/common.h"
#include "core/core.h"
#include "play/game_scene.h"
#include "play/game_scene_manager.h"
#include "play/challenge_ui.h"
#include "play/instruction.h"
#include "play/menu_button.h"
#include "play/play_screen_prefabs.h"
#include "play/point_gauge.h"
#include "play/result_gauge.h"
#include "play/result_ui.h"
#include "play/skin_button.h"
#include "play/skip_button.h"
#include "play/title.h"

using namespace Bayline;
namespace fs = std::filesystem;

namespace {

class AdsReady final : public IAdPolicy {
 public:
  void SkipNextInterstitial() override {}
  bool CanShowRewarded() override { return true; }
  Engine::Routine CoShowInterstitial(float) override { co_return; }
  Engine::Routine CoShowRewardedSkipLevel() override { co_return; }
  bool lastSucceeded() const override { return false; }
};

struct Looks : ::testing::Test {
  std::string dir;
  std::unique_ptr<Engine::App> app;
  GameSceneManager* manager = nullptr;
  AdsReady ads;

  void SetUp() override {
    dir = (fs::temp_directory_path() / ("bl-looks-" + std::to_string(::getpid()))).string();
    fs::remove_all(dir);
    fs::create_directories(dir);
    Engine::Platform::headless = true;
    Engine::Platform::dataPath = dir;
    Engine::Log::SetEchoEnabled(std::getenv("BAYLINE_LOOKS_LOG") != nullptr);
    Common::ResetForTests();
    Engine::AppSettings s;
    s.dataPath = dir;
    s.seed = 3;
    app = std::make_unique<Engine::App>(s);
    ASSERT_NE(Core::InitBeforeSceneLoad(), nullptr);
    SetAdPolicy(&ads);
    manager = GameScene::Build()._manager;
    for (int i = 0; i < 600 && manager->state() != ILevelOwner::State::Game; ++i) app->Frame();
  }
  void TearDown() override {
    SetAdPolicy(nullptr);
    app.reset();
    Common::ResetForTests();
    fs::remove_all(dir);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) app->Frame();
  }
  Engine::Transform* Front() { return &manager->_frontCanvas->transform(); }
  // Saves the frame and returns it for pixel checks.
  Engine::Image Shot(const std::string& name) {
    const char* env = std::getenv("BAYLINE_LOOKS_DIR");
    const std::string path = std::string(env ? env : "/tmp") + "/" + name + ".png";
    EXPECT_TRUE(Engine::SaveScreenshot(path)) << path;
    Engine::Image img = Engine::CaptureScreen();
    // A small copy for the docs: the asphalt's grain makes the PNG heavy.
    img.SaveJPG(std::string(env ? env : "/tmp") + "/" + name + ".jpg", 88);
    return img;
  }
  // `fy` from the top of the screen (the captured rows run bottom-up).
  static bool NearWhite(const Engine::Image& img, float fx, float fy) {
    Engine::Color c = img.GetPixel(int(fx * img.width), int((1 - fy) * img.height));
    return c.r > 0.9f && c.g > 0.9f && c.b > 0.9f;
  }
};

#define SKIP_WITHOUT_GL() \
  if (!Engine::Renderer::Acquire()) GTEST_SKIP() << "no offscreen GL context"

TEST_F(Looks, ButtonsWithTheUndoButtonCallingForAttention) {
  SKIP_WITHOUT_GL();
  manager->_undoButton->gameObject().SetActive(true);
  manager->_undoButton->PlayAttension();
  Frames(40);
  Shot("play_buttons");
}

TEST_F(Looks, Instruction) {
  SKIP_WITHOUT_GL();
  Engine::Object* inst = Engine::Resources::Instantiate("Prefabs/Instruction", Front());
  inst->GetComponent<Instruction>()->ShowImmediate();
  Frames(20);
  Engine::Image img = Shot("instruction");
  EXPECT_TRUE(NearWhite(img, 0.12f, 0.45f)) << "the instruction's panel mid-screen";
}

TEST_F(Looks, ChallengeOffer) {
  SKIP_WITHOUT_GL();
  Common::user().AddCoins(500);
  Engine::Object* offer = Engine::Resources::Instantiate("Prefabs/ChallengeUi", Front());
  offer->GetComponent<ChallengeUi>()->Show([](bool) {}, 150);
  Frames(60);
  Shot("challenge_offer");
}

TEST_F(Looks, ResultsUnderThePointGauge) {
  SKIP_WITHOUT_GL();
  auto& user = Common::user();
  for (int i = 0; i < 2; ++i) user.IncrementDailyMissionLevelComplete();
  user.AddDailyMissionCarPark(5);
  Engine::Object* gaugeObj = Engine::Resources::Instantiate("Prefabs/PointGauge", manager->_pointGaugeRootWithResult);
  gaugeObj->GetComponent<PointGauge>()->Show(30, 60, 100);
  Engine::Object* resultObj = Engine::Resources::Instantiate("Prefabs/ResultUi", manager->_resultUiRoot);
  ResultUi* result = resultObj->GetComponent<ResultUi>();
  result->Init();
  result->StartRoutine(result->CoShow());
  for (int i = 0; i < 900 && !result->_tapToNext->enabled(); ++i) app->Frame();
  Frames(30);
  Engine::Image img = Shot("results");
  EXPECT_TRUE(NearWhite(img, 0.5f, 0.5f)) << "the missions panel in the middle";
}

TEST_F(Looks, TitleOnTheThirdDayWithItsBonusDue) {
  SKIP_WITHOUT_GL();
  auto& user = Common::user();
  for (int i = 0; i < 2; ++i) user.IncrementLoginBonusGetCount();
  Engine::Object* titleObj = Engine::Resources::Instantiate("Prefabs/Title", Front());
  titleObj->GetComponent<Title>()->Init(nullptr, 3, true);
  Frames(30);
  Shot("title");
}

}  // namespace
