// In-game display ads: the grid search, the free-space test, the screen-ratio gate, the
// surface pool (limits, no fill, retries), the collection mounting a surface and the six
// per-ad events reaching analytics.
#include <cstdlib>
#include <set>

#include "ads_fixture.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/primitives.h"
#include "level/layers.h"
#include "level/level.h"
#include "engine/ui/font.h"
#include "engine/ui/text.h"
#include "sdk/ads/display_ad_creative.h"
#include "sdk/ads/local_display_ads.h"
#include "services/immersive_ads.h"
#include "services/ingame_immersive_ad_manager.h"

using namespace AdsTest;
using Quillon::ImmersiveAdCollection;
using Quillon::ImmersiveAdGrid;
using Quillon::ImmersiveAdHelper;
using Quillon::ImmersiveAdPlacementTargetArea;
using Quillon::ImmersiveAdPool;

// ---- the grid search, apart from any scene -----------------------------------------------------

TEST(ImmersiveAdGridTest, OnlyInnerCellsAreTestedAndAnOpenGridFavoursTheTopBandNearTheCentre) {
  // Ground three times as deep as wide with ten columns: 30 rows, columns 1-8 and rows 1-28 tested.
  ImmersiveAdGrid grid(10, 30);
  std::set<std::pair<int, int>> tested;
  grid.ScoreCells([&](int i, int j) {
    tested.insert({i, j});
    return true;
  });
  EXPECT_EQ(tested.size(), 8u * 28u);
  EXPECT_EQ(*tested.begin(), std::make_pair(1, 1));
  EXPECT_EQ(*tested.rbegin(), std::make_pair(8, 28));
  for (int j = 0; j < 30; ++j) EXPECT_EQ(grid.at(0, j), 0) << j;
  for (int i = 1; i <= 8; ++i) EXPECT_GE(grid.at(i, 1), 1) << "every free cell scores at least 1";
  const auto best = grid.FindBest();
  EXPECT_EQ(best.i, 3);
  EXPECT_EQ(best.j, 26);
  EXPECT_EQ(best.score, 1231);
}

TEST(ImmersiveAdGridTest, WalksEarnTheirEdgeBonusBeforeTheFreeTestAndStopAtATakenCell) {
  ImmersiveAdGrid grid(5, 6);
  grid.ScoreCells([](int i, int j) { return !(i == 2 && j == 2); });
  struct Case {
    int i, j, dx, dy, base, expected;
    const char* what;
  } cases[] = {
      {2, 0, 0, -1, 40, 6, "a start on the bottom row: V"},
      {2, 5, 0, 1, 40, 12, "a start on the top row: 2V"},
      {0, 3, -1, 0, 40, 5, "a start on the left edge: H"},
      {4, 3, 1, 0, 40, 5, "a start on the right edge: H (no free test there)"},
      {3, 3, 1, 0, 40, 40 + 5, "one free cell, then the right edge"},
      {1, 3, 0, 1, 40, 40 + 20 + 12, "two free cells with a halving base, then the top edge"},
      {2, 3, 0, -1, 40, 40, "down into the taken cell: only what came before it"},
      {2, 2, 0, -1, 40, 0, "starting on the taken cell"},
      {1, 3, 1, 0, 0, 0, "a base below 1 earns nothing inside the grid"},
      {1, 1, 0, -1, 8, 8 + 6, "off the last inner row onto the bottom: V"},
  };
  for (const Case& c : cases) EXPECT_EQ(grid.Walk(c.i, c.j, c.dx, c.dy, c.base), c.expected) << c.what;
}

TEST(ImmersiveAdGridTest, ATakenCellChangesTheWinnerAndTiesKeepTheUpperRowThenTheLeftColumn) {
  {
    ImmersiveAdGrid grid(10, 30);
    grid.ScoreCells([](int i, int j) { return !(i == 3 && j == 26); });
    EXPECT_EQ(grid.at(3, 26), -1);
    const auto best = grid.FindBest();
    EXPECT_EQ(std::make_pair(best.i, best.j), std::make_pair(6, 26));
    EXPECT_EQ(best.score, 1189);
  }
  {
    // Two free cells in one row, mirror images about the centre column: the left one wins.
    ImmersiveAdGrid grid(5, 5);
    grid.ScoreCells([](int i, int j) { return j == 2 && (i == 1 || i == 3); });
    const auto best = grid.FindBest();
    EXPECT_EQ(grid.at(1, 2), grid.at(3, 2));
    EXPECT_EQ(std::make_pair(best.i, best.j), std::make_pair(1, 2));
  }
  {
    // Two free cells scoring the same in different rows: the upper one wins.
    ImmersiveAdGrid grid(5, 6);
    grid.ScoreCells([](int i, int j) { return i == 2 && (j == 1 || j == 3); });
    const auto best = grid.FindBest();
    EXPECT_EQ(grid.at(2, 1), 28);
    EXPECT_EQ(grid.at(2, 3), 28);
    EXPECT_EQ(std::make_pair(best.i, best.j), std::make_pair(2, 3));
  }
  {
    ImmersiveAdGrid grid(10, 30);
    grid.ScoreCells([](int, int) { return false; });
    EXPECT_EQ(grid.FindBest().score, 0) << "no free cell, no placement";
  }
}

// ---- the ads on the local network --------------------------------------------------------------

namespace {

struct ImmersiveAds : AdsFixture {
  Engine::Object* scene = nullptr;
  Engine::Object* templates = nullptr;

  void SetUp() override {
    AdsFixture::SetUp();
    Engine::Camera::screenSize = {1080, 1920};
  }
  void TearDown() override {
    Engine::Camera::screenSize = {540, 960};
    AdsFixture::TearDown();
  }
  Sdk::LocalDisplayAdNetwork& display() { return *parts.displayAds; }
  /// Starts the services and waits for the display ads to start.
  void StartAds() {
    Start();
    MakeAnalyticsReady();
    ASSERT_TRUE(RunUntil([] { return ImmersiveAdHelper::IsInitialized(); }, 5));
    scene = Engine::Object::Create("Scene");
    templates = Engine::Object::Create("Templates", &scene->transform());
    templates->SetActive(false);
  }
  /// A surface kind: a 2:1 quad.
  ImmersiveAdPlacementTargetArea& Kind(const char* name) {
    Engine::Object* o = Engine::Object::Create(name, &templates->transform());
    o->SetFactory([](Engine::Transform* parent) {
      Engine::Object* s = Engine::Object::Create("Surface", parent);
      s->AddComponent<Engine::MeshFilter>().mesh = Engine::Primitives::Quad({2, 1});
      s->AddComponent<Engine::MeshRenderer>();
      auto& a = s->AddComponent<ImmersiveAdPlacementTargetArea>();
      a._adWidth = 2;
      return s;
    });
    return o->AddComponent<ImmersiveAdPlacementTargetArea>();
  }
  ImmersiveAdPool& Pool(std::vector<ImmersiveAdPlacementTargetArea*> kinds) {
    auto& pool = Engine::Object::Create("Pool", &scene->transform())->AddComponent<ImmersiveAdPool>();
    for (auto* k : kinds) pool._templates.push_back(k);
    return pool;
  }
  int Surfaces(ImmersiveAdPool& pool) const {
    return int(pool.gameObject().GetComponentsInChildren<ImmersiveAdPlacementTargetArea>().size());
  }
};

}  // namespace

TEST_F(ImmersiveAds, ThePoolKeepsAtMostFiveLoadedSurfacesOfEachKindFarAboveAndRefillsWhenOneIsTaken) {
  StartAds();
  auto& a = Kind("A");
  auto& b = Kind("B");
  auto& pool = Pool({&a, &b});
  // Load 1 s, then 2 s to the next kind's step: ten surfaces take about half a minute.
  ASSERT_TRUE(RunUntil([&] { return pool.QueuedCount(&a) == 5 && pool.QueuedCount(&b) == 5; }, 60));
  EXPECT_EQ(ImmersiveAdHelper::AdPool(), &pool);
  Run(30);
  EXPECT_EQ(pool.QueuedCount(&a), 5u);
  EXPECT_EQ(pool.QueuedCount(&b), 5u);
  EXPECT_FALSE(pool.shouldPreload()) << "preloading rests once every kind is full";
  const int loads = display().loadRequests();
  EXPECT_EQ(loads, 10);
  for (auto* s : pool.gameObject().GetComponentsInChildren<ImmersiveAdPlacementTargetArea>())
    EXPECT_FLOAT_EQ(s->transform().position().y, ImmersiveAdPool::kPreloadHeight);

  // The oldest surface comes out first; taking one starts preloading again.
  auto queued = pool.gameObject().GetComponentsInChildren<ImmersiveAdPlacementTargetArea>();
  ImmersiveAdPlacementTargetArea* taken = nullptr;
  ASSERT_TRUE(pool.TryGetImmersiveAdPlacement(&a, taken));
  EXPECT_EQ(taken, queued[0]);
  EXPECT_TRUE(pool.shouldPreload());
  ASSERT_TRUE(RunUntil([&] { return pool.QueuedCount(&a) == 5; }, 20));
  EXPECT_EQ(display().loadRequests(), loads + 1);

  ImmersiveAdPlacementTargetArea* none = nullptr;
  EXPECT_FALSE(pool.TryGetImmersiveAdPlacement(nullptr, none)) << "a kind the pool does not make";
  EXPECT_EQ(none, nullptr);
}

TEST_F(ImmersiveAds, NoFillDestroysTheSurfaceAtOnceOtherFailuresRetryAfter5To20SecondsThenItGoes) {
  settings.fillRate = 0;
  StartAds();
  auto& kind = Kind("A");
  auto& pool = Pool({&kind});
  ASSERT_TRUE(RunUntil([&] { return display().loadRequests() == 1; }, 2));
  Run(1.1f);  // the "no fill" answer
  EXPECT_EQ(Surfaces(pool), 0) << "no retry after no fill";
  Run(30);
  EXPECT_EQ(display().loadRequests(), 1) << "and no preloading step follows it";
  EXPECT_FALSE(pool.shouldPreload());

  // Failing loads: the pool asks for more surfaces only when one is taken (or asked for).
  network().settings.fillRate = 1;
  network().settings.failureRate = 1;
  ImmersiveAdPlacementTargetArea* taken = nullptr;
  EXPECT_FALSE(pool.TryGetImmersiveAdPlacement(&kind, taken));
  ASSERT_EQ(display().loadRequests(), 2);
  std::vector<float> gaps;
  float since = 0;
  int seen = 2;
  for (float t = 0; t < 80 && Surfaces(pool) > 0; t += 0.05f) {
    app->Frame(0.05f);
    since += 0.05f;
    if (display().loadRequests() != seen) {
      gaps.push_back(since);
      since = 0;
      seen = display().loadRequests();
    }
  }
  // Each wait counts from the answer, which takes the 1 s load.
  ASSERT_EQ(gaps.size(), 4u);
  const float expected[] = {6, 11, 16, 21};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(gaps[size_t(i)], expected[i], 0.11f) << i;
  EXPECT_EQ(Surfaces(pool), 0) << "the fifth failure destroys it";
}

TEST_F(ImmersiveAds, ACollectionMountsAPooledSurfaceAndTheSixEventsReachAnalytics) {
  StartAds();
  auto& kind = Kind("A");
  auto& pool = Pool({&kind});
  ASSERT_TRUE(RunUntil([&] { return pool.QueuedCount(&kind) >= 1; }, 5));

  // The camera looks at the anchor from the front, so the mounted ad is seen at once.
  auto* camObj = Engine::Object::Create("Camera", &scene->transform());
  auto& camera = camObj->AddComponent<Engine::Camera>();
  Engine::Camera::SetMain(&camera);
  camObj->transform().SetPosition({0, 0, -5});
  Engine::Object* holder = Engine::Object::Create("Holder", &scene->transform());
  Engine::Object* shown = Engine::Object::Create("Frame", &holder->transform());
  Engine::Object* anchor = Engine::Object::Create("Anchor", &holder->transform());
  auto& collection = holder->AddComponent<ImmersiveAdCollection>();
  collection._placementTemplate = &kind;
  collection._displayObject = shown;
  collection._adAreas = {nullptr, anchor};  // a missing anchor is skipped
  app->Frame(0.05f);
  EXPECT_EQ(collection.mountedCount(), 1);
  EXPECT_TRUE(shown->activeSelf());
  auto* surface = anchor->GetComponentInChildren<ImmersiveAdPlacementTargetArea>();
  ASSERT_NE(surface, nullptr);
  EXPECT_EQ(surface->transform().position(), Engine::Vec3(0));
  EXPECT_EQ(surface->gameObject().name().rfind("Immersive ", 0), 0u);
  EXPECT_EQ(display().CreativeOn(&surface->gameObject()).second, "en");
  Run(0.2f);  // the impression (and its pay) come with the first frame on screen

  // A tap through the UI only when that element is click-friendly; a tap beside the ad is nothing.
  const Engine::Vec2 centre = Engine::Camera::screenSize / 2.0f;
  Engine::Object* hud = Engine::Object::Create("Hud", &scene->transform());
  EXPECT_TRUE(display().Tap(centre, nullptr));
  EXPECT_FALSE(display().Tap(centre, hud));
  EXPECT_FALSE(display().Tap({5, 5}, nullptr));
  Run(0.2f);

  EXPECT_EQ(Sent("qn_immersive_click").size(), 1u);

  EXPECT_GE(Sent("qn_immersive_ad_loaded").size(), 1u);
  EXPECT_EQ(Sent("qn_immersive_ad_shown").size(), 1u);
  EXPECT_EQ(Sent("qn_immersive_impression").size(), 1u);
  std::vector<ServiceTest::RecordingProvider::Sent> revenue;
  for (auto& e : Sent("qn_revenue"))  // the house banner pays too
    if (std::get<std::string>(e.params[0].value) == "immersive") revenue.push_back(e);
  ASSERT_EQ(revenue.size(), 1u);
  EXPECT_DOUBLE_EQ(std::get<double>(revenue[0].params[1].value), 0.0025);

  // Destroying the holder takes the ad off with it.
  Engine::DestroyImmediate(holder);
  EXPECT_EQ(display().shownCount(), 0);
  EXPECT_FALSE(display().Tap(centre, nullptr));

  // Through a click-friendly UI element a tap reaches the ad; with clicks off it never does.
  for (bool clickable : {true, false}) {
    Engine::Object* target = Engine::Object::Create("Board", &scene->transform());
    target->AddComponent<Engine::MeshFilter>().mesh = Engine::Primitives::Quad({2, 1});
    target->AddComponent<Engine::MeshRenderer>();
    Sdk::DisplayAdLoaderOptions o;
    o.adUnitId = "unit";
    o.target = target;
    o.aspectWidth = 2;
    o.clickable = clickable;
    o.clickFriendlyObjects = {hud};
    auto loader = display().CreateLoader(o);
    std::shared_ptr<Sdk::DisplayAd> ad;
    int clicks = 0;
    loader->OnAdLoaded.Add([&](const std::shared_ptr<Sdk::DisplayAd>& a) { ad = a; });
    loader->OnAdClicked.Add([&] { ++clicks; });
    loader->LoadAd();
    ASSERT_TRUE(RunUntil([&] { return bool(ad); }, 3));
    ad->Show();
    Engine::Object* child = Engine::Object::Create("Label", &hud->transform());
    EXPECT_EQ(display().Tap(centre, child), clickable);
    Run(0.1f);
    EXPECT_EQ(clicks, clickable ? 1 : 0);
    ad->Destroy();
    Engine::DestroyImmediate(target);
  }
}

TEST_F(ImmersiveAds, FailedLoadsReachAnalyticsAsImmersiveErrors) {
  settings.failureRate = 1;
  StartAds();
  auto& kind = Kind("A");
  Pool({&kind});
  Run(1.5f);
  bool found = false;
  for (auto& e : provider->events)
    for (auto& p : e.params)
      if (auto* s = std::get_if<std::string>(&p.value); s && *s == "immersive_error Network error (simulated)") found = true;
  EXPECT_TRUE(found);
}

TEST_F(ImmersiveAds, AnUnsupportedDeviceOrAnAdapterNotReadyLeavesDisplayAdsOffForTheRun) {
  for (bool supported : {false, true}) {
    SCOPED_TRACE(supported ? "adapter not ready" : "unsupported device");
    OpenApp();  // a new run: the helper starts afresh
    auto& net = Engine::Object::Create("Display")->AddComponent<Sdk::LocalDisplayAdNetwork>();
    net.display.supported = supported;
    net.display.adapterReady = false;
    ImmersiveAdHelper::sdk() = &net;
    bool called = false;
    ImmersiveAdHelper::AddInitializedListener([&] { called = true; });
    ImmersiveAdHelper::Initialize(Quillon::AdKeys::Instantiate());
    Run(2);
    EXPECT_FALSE(ImmersiveAdHelper::IsInitialized());
    EXPECT_FALSE(called);
    EXPECT_EQ(net.initialized(), supported) << "an unsupported device never starts the SDK";
    EXPECT_EQ(net.testDeviceIds(), supported ? std::vector<std::string>{"SIMULATOR"} : std::vector<std::string>{});
  }
}

namespace {

/// A lot like the game's: ground (12 x 24) seen by a camera looking down the lot at 60 degrees,
/// with the play screen's billboard, pool and manager.
struct LevelPlacement : ImmersiveAds {
  Quillon::IngameImmersiveAdManager* manager = nullptr;
  Bayline::Level* level = nullptr;
  Engine::Camera* camera = nullptr;

  void Build() {
    StartAds();
    auto* camObj = Engine::Object::Create("Camera", &scene->transform());
    camera = &camObj->AddComponent<Engine::Camera>();
    camera->fieldOfView = 40;
    Engine::Camera::SetMain(camera);
    const float pitch = 60 * Engine::Math::Deg2Rad;
    const Engine::Vec3 forward{0, -std::sin(pitch), std::cos(pitch)};
    camObj->transform().SetPositionAndRotation(-forward * 36.0f, Engine::Math::LookRotation(forward));
    manager = &Quillon::BuildIngameImmersiveAds(&scene->transform());
    Engine::Object* lv = Engine::Object::Create("Level_Test", &scene->transform());
    level = &lv->AddComponent<Bayline::Level>();
    Box(lv, "Ground", Bayline::Layers::Ground, {0, -0.5f, 0}, {12, 1, 24});
  }
  static void Box(Engine::Object* parent, const char* name, int layer, Engine::Vec3 at, Engine::Vec3 size) {
    Engine::Object* o = Engine::Object::Create(name, &parent->transform());
    o->SetLayer(layer);
    o->transform().SetLocalPosition(at);
    o->AddComponent<Engine::BoxCollider>().SetSize(size);
  }
};

}  // namespace

TEST_F(LevelPlacement, ATallScreenGetsABillboardOnFreeGroundAWideOneNone) {
  Build();
  // Wait until the pool holds a surface, so the billboard shows at once.
  Run(0.05f);
  ImmersiveAdPool* pool = ImmersiveAdHelper::AdPool();
  ASSERT_NE(pool, nullptr);
  ASSERT_TRUE(RunUntil([&] { return pool->QueuedCount(pool->_templates[0].get()) >= 1; }, 5));

  Engine::Camera::screenSize = {1200, 1920};  // 1.6: too wide
  manager->Setup(camera, level);
  Run(0.2f);
  EXPECT_EQ(manager->adObject(), nullptr);

  Engine::Camera::screenSize = {1080, 1920};  // 1.78
  manager->Setup(camera, level);
  Run(0.2f);
  Engine::Object* holder = manager->adObject();
  ASSERT_NE(holder, nullptr);
  EXPECT_EQ(holder->transform().parent(), &level->transform());
  const Engine::Vec3 spot = holder->transform().localPosition();
  EXPECT_EQ(spot.y, 0);
  EXPECT_LE(std::abs(spot.x), 6.0f);
  EXPECT_LE(std::abs(spot.z), 12.0f);
  EXPECT_EQ(display().shownCount(), 1);
  auto* collection = holder->GetComponent<ImmersiveAdCollection>();
  ASSERT_NE(collection, nullptr);
  EXPECT_TRUE(collection->_displayObject.get()->activeSelf());

  // Something standing on that spot (a car) sends the next billboard elsewhere.
  manager->ClearAdObjects();
  EXPECT_EQ(manager->adObject(), nullptr);
  Box(&level->gameObject(), "Car", Bayline::Layers::Car, spot, {1.1f, 1, 2.2f});
  Engine::Vec3 placement;
  EXPECT_FALSE(manager->TestFreeSpace(spot, level->transform().position(), placement));
  manager->Setup(camera, level);
  Run(0.2f);
  ASSERT_NE(manager->adObject(), nullptr);
  const Engine::Vec3 other = manager->adObject()->transform().localPosition();
  EXPECT_GT(glm::length(other - spot), manager->testRadius);
  EXPECT_TRUE(manager->TestFreeSpace(other, level->transform().position(), placement));
  EXPECT_EQ(placement, other);
  // Off the lot nothing overlaps the sphere: free as well.
  EXPECT_TRUE(manager->TestFreeSpace({40, 0, 0}, level->transform().position(), placement));
}

// A way a car must drive has no collider, yet no billboard stands on it.
TEST_F(LevelPlacement, ABillboardKeepsOffTheLevelsSolutionLines) {
  Build();
  Run(0.05f);
  ImmersiveAdPool* pool = ImmersiveAdHelper::AdPool();
  ASSERT_NE(pool, nullptr);
  ASSERT_TRUE(RunUntil([&] { return pool->QueuedCount(pool->_templates[0].get()) >= 1; }, 5));
  Engine::Camera::screenSize = {1080, 1920};
  manager->Setup(camera, level);
  Run(0.2f);
  ASSERT_NE(manager->adObject(), nullptr);
  const Engine::Vec3 open = manager->adObject()->transform().localPosition();
  manager->ClearAdObjects();

  // A line from the bottom of the lot to the top through where the billboard stood.
  level->_hintLines.push_back({{1, 0, 0, 1}, {{open.x, -11}, {open.x, open.z}, {open.x, 11}}});
  manager->Setup(camera, level);
  Run(0.2f);
  ASSERT_NE(manager->adObject(), nullptr);
  const Engine::Vec3 spot = manager->adObject()->transform().localPosition();
  EXPECT_GE(std::abs(spot.x - open.x), manager->testRadius) << "the billboard stands on the line";
}

TEST_F(LevelPlacement, SetupBeforeTheDisplayAdsStartWaitsForThem) {
  // No ads started yet: Setup defers itself to the helper's start.
  Start();
  scene = Engine::Object::Create("Scene");
  templates = Engine::Object::Create("Templates", &scene->transform());
  templates->SetActive(false);
  auto* camObj = Engine::Object::Create("Camera", &scene->transform());
  camera = &camObj->AddComponent<Engine::Camera>();
  Engine::Camera::SetMain(camera);
  camObj->transform().SetPositionAndRotation({0, 30, -17}, Engine::Math::LookRotation(Engine::Vec3{0, -0.87f, 0.5f}));
  manager = &Quillon::BuildIngameImmersiveAds(&scene->transform());
  level = &Engine::Object::Create("Level_Test", &scene->transform())->AddComponent<Bayline::Level>();
  Box(&level->gameObject(), "Ground", Bayline::Layers::Ground, {0, -0.5f, 0}, {12, 1, 24});
  ASSERT_FALSE(ImmersiveAdHelper::IsInitialized());
  manager->Setup(camera, level);
  EXPECT_EQ(manager->adObject(), nullptr);
  MakeAnalyticsReady();
  ASSERT_TRUE(RunUntil([] { return ImmersiveAdHelper::IsInitialized(); }, 5));
  Run(0.1f);
  EXPECT_NE(manager->adObject(), nullptr) << "placed once the display ads started";
}

// ---- the house creatives -----------------------------------------------------------------------

TEST(DisplayCreativesTest, EveryDesignIsDrawnInEachLanguageWithGlyphsForAllItsText) {
  auto latin = Engine::Font::Load("mplus-1c-heavy");
  auto cjk = Engine::Font::Load("MYingHeiPRC-W7");
  ASSERT_TRUE(latin && cjk);
  for (int d = 0; d < Sdk::DisplayCreatives::kCount; ++d) {
    std::vector<Engine::Image> pictures;
    for (const char* lang : {"en", "ja", "cn"}) {
      SCOPED_TRACE(std::string(Sdk::DisplayCreatives::Name(d)) + " " + lang);
      const auto text = Sdk::DisplayCreatives::Text(d, lang);
      auto& font = std::string(lang) == "en" ? *latin : *cjk;
      for (const char* line : {text.headline, text.copy, text.action})
        for (char32_t cp : Engine::UI::DecodeUtf8(line)) EXPECT_TRUE(font.HasCharacter(cp)) << uint32_t(cp);
      pictures.push_back(Sdk::DisplayCreatives::Draw(d, lang, 512, 256));
      EXPECT_EQ(pictures.back().width, 512);
      EXPECT_EQ(pictures.back().height, 256);
      if (const char* folder = std::getenv("BAYLINE_ADS_SCREENSHOTS"))
        pictures.back().SavePNG(std::string(folder) + "/display_" + Sdk::DisplayCreatives::Name(d) + "_" + lang + ".png");
    }
    // The languages differ in their copy, so their pictures do.
    EXPECT_NE(pictures[0].rgba, pictures[1].rgba);
    EXPECT_NE(pictures[1].rgba, pictures[2].rgba);
  }
}
