/*
 * Checks how a SceneManager registers, finds, loads, launches and unloads scenes, and how a
 * PoolingContainer hands out and takes back pooled components. The scene tests share a fixture
 * whose App knows one scene file, built by a callback that counts its runs. A load or unload asked
 * of the manager is reported in a later app.Frame(), so those tests step a frame before they look
 * at the outcome. The pool tests make their own App first and then build prefab and container by
 * hand, while the CoRetVal test needs no App.
 */
#include <gtest/gtest.h>

#include "engine/core/app.h"
#include "common/co_ret_val.h"
#include "common/pooling_container.h"
#include "common/scene_manager.h"

using namespace Engine;
using Merrow::SceneManagement::Scene;
using Merrow::SceneManagement::SceneManager;

namespace {
// The two callbacks are counted apart because a scene can be initialised without being launched,
// as happens to one in a loaded file that is not active.
struct RewardScene : Scene {
  // Same text as the name the fixture registers its file under; the requests in the tests pass
  // only a type, no file name.
  static constexpr const char* kClassName = "RewardScene";
  int inits = 0, launches = 0;
  void OnInit() override { ++inits; }
  void OnLaunch() override { ++launches; }
};
// Derives from RewardScene: an exact-class lookup for RewardScene must not find it.
struct FancyRewardScene : RewardScene {
  [[maybe_unused]] static constexpr const char* kClassName = "FancyRewardScene";
};
struct HelperScene : Scene {
  [[maybe_unused]] static constexpr const char* kClassName = "HelperScene";
};

struct Fixture : ::testing::Test {
  App app;
  // Goes up each time the file is built, so a 1 after two requests shows that the second one built
  // nothing.
  int loads = 0;
  void SetUp() override {
    app.scenes().Register("RewardScene", [this](SceneFile& s) {
      ++loads;
      // Several managed components in one file: a helper first, the screen second.
      Object::CreateIn(s, "helper")->AddComponent<HelperScene>();
      // Placed ahead of the plain RewardScene so that a lookup which also accepted derived classes
      // would meet this one first and fail the test.
      Object::CreateIn(s, "fancy")->AddComponent<FancyRewardScene>();
      Object::CreateIn(s, "root")->AddComponent<RewardScene>();
    });
  }
};
}  // namespace

TEST_F(Fixture, SecondRequestReusesTheRegisteredSceneWithoutLoading) {
  SceneManager mgr;
  RewardScene* first = nullptr;
  int calls = 0;
  mgr.FindOrLoadAsync<RewardScene>([&](RewardScene* s) {
    first = s;
    ++calls;
  });
  EXPECT_EQ(calls, 0);  // the load completes in a later frame
  app.Frame();
  ASSERT_EQ(calls, 1);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(typeid(*first), typeid(RewardScene));  // the exact class, not the derived one
  EXPECT_EQ(first->gameObject().name(), "root");
  EXPECT_EQ(first->inits, 1);
  // Every managed component of the file was registered.
  EXPECT_EQ(mgr.loadedScenes().size(), 3u);
  // Asking for the screen also registered the helper that came with it.
  EXPECT_NE(mgr.Find<HelperScene>(), nullptr);
  // Two components in the file are RewardScenes by inheritance, but the exact-class match leaves
  // one.
  EXPECT_EQ(mgr.FindAll<RewardScene>().size(), 1u);

  RewardScene* second = nullptr;
  mgr.FindOrLoadAsync<RewardScene>([&](RewardScene* s) { second = s; });
  EXPECT_EQ(second, first);  // at once
  // Gives a second load, had one been queued by mistake, the frame it needs to show up in the
  // count.
  app.Frame();
  EXPECT_EQ(loads, 1);
  EXPECT_EQ(first->sceneManager(), &mgr);
  EXPECT_EQ(first->sceneFile.get(), app.scenes().GetSceneByName("RewardScene"));
}

TEST_F(Fixture, RegistrationFiresEventsOnceInOrder) {
  SceneManager mgr;
  std::vector<std::string> order;
  int id = mgr.AddOnInitEvent([&](Scene* s) { order.push_back("init:" + s->gameObject().name()); });
  mgr.AddOnInitCompleteEvent([&](Scene* s) { order.push_back("done:" + s->gameObject().name()); });
  Object* o = Object::Create("solo");
  auto& sc = o->AddComponent<RewardScene>();
  mgr.InitScene(&sc, &app.scenes().active());
  mgr.InitScene(&sc, &app.scenes().active());  // already registered: nothing
  // One pair of entries after two InitScene calls: the repeat neither fires the events nor runs
  // OnInit again.
  EXPECT_EQ(order, (std::vector<std::string>{"init:solo", "done:solo"}));
  EXPECT_EQ(sc.inits, 1);
  mgr.RemoveOnInitEvent(id);
}

TEST_F(Fixture, InitRegistersLoadedFilesAndLaunchesOnlyTheActiveOnes) {
  app.scenes().LoadAdditive("RewardScene");
  // Created in the active scene, unlike the file loaded additively above, so this is the one
  // Init() has to launch.
  auto& mainScene = Object::Create("main")->AddComponent<RewardScene>();
  SceneManager mgr;
  mgr.Init();
  EXPECT_EQ(mainScene.launches, 1);
  auto* loaded = mgr.ProcessSceneFile<RewardScene>();
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->launches, 0);
  // Three components from the file plus the one on "main".
  EXPECT_EQ(mgr.loadedScenes().size(), 4u);
}

TEST_F(Fixture, UnloadRemovesEveryRegisteredSceneOfThatFile) {
  SceneManager mgr;
  RewardScene* s = nullptr;
  mgr.FindOrLoadAsync<RewardScene>([&](RewardScene* r) { s = r; });
  app.Frame();
  ASSERT_NE(s, nullptr);
  bool unloaded = false;
  mgr.Unload(s, [&] { unloaded = true; });
  // The list is already empty before the next frame, although only one of the three scenes was
  // named; the callback and the file itself are checked after the frame.
  EXPECT_TRUE(mgr.loadedScenes().empty());
  app.Frame();
  EXPECT_TRUE(unloaded);
  EXPECT_EQ(app.scenes().GetSceneByName("RewardScene"), nullptr);
}

TEST_F(Fixture, SceneOpenedOnItsOwnMakesItsOwnManager) {
  auto& sc = Object::Create("alone")->AddComponent<RewardScene>();
  app.Frame();
  ASSERT_NE(sc.sceneManager(), nullptr);
  EXPECT_EQ(sc.launches, 1);
}

namespace {
struct Coin : Component {
  // Coin has no fields, so a fresh component on the target is a full copy. A component with state
  // would have to copy it here.
  Component* CloneTo(Object& target) const override { return &target.AddComponent<Coin>(); }
};
}  // namespace

TEST(Pool, TwentyInUseMakesATwentyFirstAndCollectAllReturnsTheFirst) {
  App app;
  Object* prefabObj = Object::Create("Coin");
  // A scale other than 1, so the check on the extra coin can tell that copies take over the
  // prefab's scale.
  prefabObj->transform().SetLocalScale({2, 2, 2});
  auto& prefab = prefabObj->AddComponent<Coin>();
  Object* container = Object::Create("Pool");
  Merrow::ObjectPool::PoolingContainer<Coin> pool;
  pool.Setup(&prefab, &container->transform(), true);
  pool.Prepare(20);
  ASSERT_EQ(pool.list().size(), 20u);
  EXPECT_TRUE(pool.GetActives().empty());
  for (int i = 0; i < 20; ++i) pool.Get();
  Coin* extra = pool.Get();
  ASSERT_NE(extra, nullptr);
  // Names count from 0: the prepared coins end at Coin_19, so the twenty-first is Coin_20.
  EXPECT_EQ(extra->gameObject().name(), "Coin_20");
  EXPECT_EQ(extra->transform().localScale(), Vec3(2));
  EXPECT_EQ(pool.GetActives().size(), 21u);
  Object* elsewhere = Object::Create("elsewhere");
  // Moved out of the container on purpose, so that CollectAll has to bring it back under its
  // parent as well as free it.
  extra->transform().SetParent(&elsewhere->transform());
  pool.CollectAll();
  EXPECT_EQ(extra->transform().parent(), &container->transform());
  EXPECT_TRUE(pool.GetActives().empty());
  Coin* again = pool.Get();
  EXPECT_EQ(again->gameObject().name(), "Coin_0");
  EXPECT_TRUE(pool.IsUsed(again));
}

TEST(Pool, SwitchingTheComponentInsteadOfTheObject) {
  App app;
  auto& prefab = Object::Create("Coin")->AddComponent<Coin>();
  Merrow::ObjectPool::PoolingContainer<Coin> pool;
  // With false as the last argument the pool switches the component's enabled flag and leaves the
  // object active.
  pool.Setup(&prefab, &Object::Create("Pool")->transform(), false);
  Coin* c = pool.Get();
  EXPECT_TRUE(c->enabled());
  EXPECT_TRUE(c->gameObject().activeSelf());
  pool.CollectAll();
  EXPECT_FALSE(c->enabled());
  EXPECT_TRUE(c->gameObject().activeSelf());
}

TEST(CoRetVal, SucceedAndFailMarkDone) {
  Quillon::CoRetVal<bool> r;
  EXPECT_FALSE(r.isDone);
  r.Succeed(true);
  EXPECT_TRUE(r.isDone);
  EXPECT_TRUE(r.value);
  Quillon::CoRetVal<> f;
  // A failure also counts as done, so code that waits on isDone must look at exception before it
  // uses a value.
  f.Fail(std::make_exception_ptr(std::runtime_error("no fill")));
  EXPECT_TRUE(f.isDone);
  EXPECT_TRUE(f.exception);
}
