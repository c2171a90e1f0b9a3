// Each reward and skin screen started on its own (its scene file the active one, no play scene,
// as a development launch starts it): it opens itself with its sample figures and logs its
// closing line once closed. Headless, the screens answer for the player, so each closes alone;
// the skin screen is closed with its close button.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/scene_file.h"
#include "reward_screen_fixture.h"
#include "rewards/coin_reward_scene_manager.h"
#include "rewards/key_reward_scene_manager.h"
#include "rewards/point_reward_scene_manager.h"
#include "rewards/reward_scene_registry.h"
#include "rewards/skin_scene_manager.h"
#include "rewards/surprise_reward_scene_manager.h"
#include "core/coin_counter.h"

using namespace Bayline;

namespace {

struct Case {
  const char* sceneFile;
  /// Whether the screen shows, found through its scene component.
  std::function<bool(Merrow::SceneManagement::Scene&)> shown;
  /// The sample figures the screen opened with; empty when there are none to check.
  std::function<void(Merrow::SceneManagement::Scene&)> figures;
  /// Closes the screen where nobody answers for the player; empty when the screen closes alone.
  std::function<void(Merrow::SceneManagement::Scene&)> close;
  const char* closingLine;  // null: the screen does not open on its own
};

template <class S, class M>
M* ManagerOf(Merrow::SceneManagement::Scene& s) {
  return dynamic_cast<M*>(static_cast<S&>(s).manager);
}

std::vector<Case> Cases() {
  using Rewards::CoinRewardSceneManager;
  using Rewards::KeyRewardSceneManager;
  return {
      {CoinRewardScene::kClassName,
       [](auto& s) { return ManagerOf<CoinRewardScene, CoinRewardSceneManager>(s)->shown(); },
       [](auto&) {
         ASSERT_NE(Core::instance->coinCounter(), nullptr);
         EXPECT_EQ(Core::instance->coinCounter()->amount(), 123) << "the sample total";
       },
       {}, "デバッグによる再生が終了しますた"},
      {KeyRewardScene::kClassName,
       [](auto& s) { return ManagerOf<KeyRewardScene, KeyRewardSceneManager>(s)->shown(); },
       [](auto& s) { EXPECT_EQ((ManagerOf<KeyRewardScene, KeyRewardSceneManager>(s)->remainCount()), 3); }, {},
       "リワード終了"},
      {SurpriseRewardScene::kClassName,
       [](auto& s) { return ManagerOf<SurpriseRewardScene, SurpriseRewardSceneManager>(s)->visible(); }, {}, {},
       "再生が完了"},
      {SkinScene::kClassName, [](auto& s) { return ManagerOf<SkinScene, SkinSceneManager>(s)->visible(); },
       [](auto& s) {
         auto* m = ManagerOf<SkinScene, SkinSceneManager>(s);
         EXPECT_EQ(m->levelCompleteCount(), 0);
         EXPECT_EQ(m->levelBundle(), nullptr) << "no bundle, so no level selection";
       },
       [](auto& s) { ManagerOf<SkinScene, SkinSceneManager>(s)->OnClickCloseButton(); }, "スキン画面を閉じました"},
      // The point reward has no launch of its own: it waits hidden for the play screen's Show.
      {PointRewardScene::kClassName,
       [](auto& s) { return ManagerOf<PointRewardScene, PointRewardSceneManager>(s)->visible(); }, {}, {}, nullptr},
  };
}

struct StartedOnItsOwn : RewardTest::RewardScreen, ::testing::WithParamInterface<size_t> {};

TEST_P(StartedOnItsOwn, OpensItselfWithItsSampleFiguresAndLogsItsClosingLine) {
  const Case c = Cases()[GetParam()];
  std::vector<std::string> logs;
  const int listener = Engine::Log::AddListener(
      [&](Engine::LogLevel, const std::string& msg, const std::string&) { logs.push_back(msg); });
  auto closings = [&] { return c.closingLine ? std::count(logs.begin(), logs.end(), c.closingLine) : 0; };

  RegisterRewardScenes(app->scenes());
  Engine::SceneFile* file = app->scenes().LoadAdditive(c.sceneFile);
  ASSERT_NE(file, nullptr);
  app->scenes().SetActive(*file);
  Merrow::SceneManagement::Scene* scene = nullptr;
  for (Engine::Object* root : file->GetRootObjects())
    if (!scene) scene = root->GetComponent<Merrow::SceneManagement::Scene>();
  ASSERT_NE(scene, nullptr);
  Engine::Platform::headless = true;  // the screens answer for the player
  Frames(2);
  if (!c.closingLine) {
    Seconds(3);
    EXPECT_FALSE(c.shown(*scene));
    EXPECT_NE(scene->sceneManager(), nullptr) << "the scene still runs, with a manager of its own";
  } else {
    EXPECT_TRUE(c.shown(*scene));
    Seconds(1);
    if (c.figures) c.figures(*scene);
    EXPECT_EQ(closings(), 0) << "logged only when closed";
    if (c.close) c.close(*scene);
    EXPECT_TRUE(RunUntil([&] { return !c.shown(*scene); }, 60 * 30)) << "the screen closes";
    EXPECT_EQ(closings(), 1);
  }
  Engine::Platform::headless = false;
  Engine::Log::RemoveListener(listener);
}

INSTANTIATE_TEST_SUITE_P(RewardAndSkinScreens, StartedOnItsOwn, ::testing::Range(size_t(0), Cases().size()),
                         [](const auto& info) { return std::string(Cases()[info.param].sceneFile); });

}  // namespace
