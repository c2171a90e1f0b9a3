// The play screen's layout: the control rectangles the framing and `levels validate` rely on
// hold the widgets as they are built, every level of the bundle is framed clear of them at
// the phone shapes, and the point gauge stays off the level-complete banner.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/app.h"
#include "engine/core/resources.h"
#include "engine/render/camera.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/screenshot.h"
#include "engine/input/event_system.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "level/level_bundle.h"
#include "level/level_loader.h"
#include "level/level_presentation.h"
#include "play/game_scene.h"
#include "play/game_scene_manager.h"
#include "play/level_host.h"
#include "play/level_validation.h"
#include "play/play_screen_layout.h"
#include "play/play_screen_widgets.h"
#include "tests/support/booted_core.h"

using namespace Bayline;
namespace Layout = PlayScreenLayout;

namespace {

struct ScreenBox {
  Engine::Vec2 min{1e9f}, max{-1e9f};
  void Add(const Engine::Vec2& p) {
    min = glm::min(min, p);
    max = glm::max(max, p);
  }
  bool Inside(const Engine::Rect& r, float slack = 1) const {
    return min.x >= r.x - slack && min.y >= r.y - slack && max.x <= r.x + r.width + slack &&
           max.y <= r.y + r.height + slack;
  }
  bool Overlaps(const ScreenBox& o) const {
    return min.x < o.max.x && o.min.x < max.x && min.y < o.max.y && o.min.y < max.y;
  }
};

std::string Show(const ScreenBox& b) {
  return "[" + std::to_string(int(b.min.x)) + "," + std::to_string(int(b.min.y)) + " .. " +
         std::to_string(int(b.max.x)) + "," + std::to_string(int(b.max.y)) + "]";
}

const Engine::Rect* Find(const std::vector<Layout::Control>& controls, const std::string& name) {
  for (const auto& c : controls)
    if (c.name == name) return &c.rect;
  return nullptr;
}

struct PlayScreenLayoutTest : ::testing::Test {
  TestSupport::BootedCore game{"bl-layout"};
  GameScene* scene = nullptr;
  Engine::Vec2 savedScreen = Engine::Camera::screenSize;

  void SetUp() override {
    ASSERT_NE(game.Boot(3), nullptr);
    scene = &GameScene::Build();
  }
  void TearDown() override {
    Engine::Camera::SetScreenSize(savedScreen);
    game.Shutdown();
  }
  Engine::Camera* CanvasCamera() const { return scene->_canvas->eventCamera(); }
  // A rectangle on the canvas, in canvas units, around the scaled corners of `t`.
  ScreenBox CanvasBox(const Engine::Transform& t, float scale = 1) const {
    auto& rt = *t.gameObject().GetComponent<Engine::RectTransform>();
    Engine::Vec3 corners[4];
    rt.GetWorldCorners(corners);
    const Engine::Vec3 centre = (corners[0] + corners[2]) * 0.5f;
    const float toCanvas = Layout::kCanvasWidth / Engine::Camera::screenSize.x;
    ScreenBox box;
    for (const auto& c : corners)
      box.Add(Engine::RectTransformUtility::WorldToScreenPoint(CanvasCamera(), centre + (c - centre) * scale) * toCanvas);
    return box;
  }
  // The level-complete ribbon's outline on the canvas, at its largest (the pop of "Start").
  ScreenBox RibbonBox(LevelCompleteAnimation& banner) const {
    Engine::Camera* cam = scene->_manager->_camera;
    Engine::Transform& ribbon = *banner.transform().Find("Ribbon");
    const auto [lo, hi] = ribbon.gameObject().GetComponent<Engine::MeshFilter>()->mesh->Bounds();
    const Engine::Vec3 centre = (lo + hi) * 0.5f, extents = (hi - lo) * 0.5f;
    const float toCanvas = Layout::kCanvasWidth / Engine::Camera::screenSize.x;
    ScreenBox box;
    const Engine::Vec3 world = cam->transform().TransformPoint(banner.OffsetToCamera());
    for (int i = 0; i < 8; ++i) {
      const Engine::Vec3 local = centre + Engine::Vec3(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1) * extents * 1.15f;
      const Engine::Vec3 p = world + cam->transform().rotation() * local;
      const Engine::Vec3 s = cam->WorldToScreenPoint(p);
      box.Add(Engine::Vec2(s.x, s.y) * toCanvas);
    }
    return box;
  }
};

TEST_F(PlayScreenLayoutTest, TheControlRectanglesHoldTheWidgetsAtEveryAspect) {
  Engine::Object* offer = Engine::Resources::Instantiate("Prefabs/ChallengeUi", &scene->_manager->_frontCanvas->transform());
  ASSERT_NE(offer, nullptr);
  offer->GetComponent<ChallengeUi>()->Show([](bool) {}, 150);
  Engine::Transform& canvas = scene->_canvas->transform();
  Engine::Transform& view = *offer->transform().Find("View");
  for (const auto& aspect : LevelValidation::Aspects()) {
    Engine::Camera::screenSize = aspect.pixels;
    for (int i = 0; i < 60; ++i) game.app->Frame();
    Engine::Canvas::ForceUpdateCanvases();
    const auto controls = Layout::Controls(Layout::CanvasHeight(aspect.pixels), true);
    const std::pair<Engine::Transform*, const char*> widgets[] = {
        {canvas.Find("LevelLabel"), "top bar"},
        {canvas.Find("CoinCounter"), "top bar"},
        {canvas.Find("KeyCounter"), "top bar"},
        {canvas.Find("UndoButton"), "undo button"},
        {canvas.Find("SkipButton"), "hint button"},
        {view.Find("Header"), "challenge header"},
        {view.Find("Accept"), "challenge button"},
        {view.Find("Accept/Price"), "challenge price"},
        {view.Find("Decline"), "challenge decline"},
    };
    for (auto [widget, control] : widgets) {
      ASSERT_NE(widget, nullptr) << control;
      const Engine::Rect* rect = Find(controls, control);
      ASSERT_NE(rect, nullptr) << control;
      const ScreenBox box = CanvasBox(*widget);
      EXPECT_TRUE(box.Inside(*rect)) << aspect.name << ": " << widget->gameObject().name() << " " << Show(box)
                                     << " is not inside the " << control;
    }
    // The skin button grows while a new car waits; the rectangle holds it grown.
    const ScreenBox skin = CanvasBox(*canvas.Find("SkinButtonRoot"), Layout::kSkinEnlargedScale);
    EXPECT_TRUE(skin.Inside(*Find(controls, "skin button"))) << aspect.name << " " << Show(skin);
    // No two controls share screen space: the header stays off the level label.
    const ScreenBox label = CanvasBox(*canvas.Find("LevelLabel"));
    EXPECT_FALSE(label.Overlaps(CanvasBox(*view.Find("Header")))) << aspect.name;
  }
}

TEST_F(PlayScreenLayoutTest, ThePointGaugeStaysOffTheLevelCompleteBannerAndTheTopBar) {
  GameSceneManager& m = *scene->_manager;
  ASSERT_NE(m._levelCompleteAnimation, nullptr);
  for (const auto& aspect : LevelValidation::Aspects()) {
    Engine::Camera::screenSize = aspect.pixels;
    game.app->Frame();
    Engine::Canvas::ForceUpdateCanvases();
    const float h = Layout::CanvasHeight(aspect.pixels);
    const ScreenBox ribbon = RibbonBox(*m._levelCompleteAnimation);
    const Engine::Rect topBar = *Find(Layout::Controls(h, false), "top bar");
    EXPECT_LT(ribbon.max.y, topBar.y) << aspect.name << " ribbon " << Show(ribbon);
    for (Engine::Transform* root : {m._pointGaugeRoot, m._pointGaugeRootWithResult}) {
      Engine::Object* gauge = Engine::Resources::Instantiate("Prefabs/PointGauge", root);
      ASSERT_NE(gauge, nullptr);
      Engine::Transform* plate = gauge->transform().Find("Root");
      plate->gameObject().SetActive(true);
      Engine::Canvas::ForceUpdateCanvases();
      const ScreenBox box = CanvasBox(*plate);
      EXPECT_FALSE(box.Overlaps(ribbon)) << aspect.name << " gauge " << Show(box) << " ribbon " << Show(ribbon);
      EXPECT_LT(box.max.y, topBar.y) << aspect.name;
      Engine::DestroyImmediate(gauge);
    }
    // With the results the gauge sits between their panel and the banner.
    Engine::Object* results = Engine::Resources::Instantiate("Prefabs/ResultUi", m._resultUiRoot);
    ASSERT_NE(results, nullptr);
    Engine::Transform* panel = results->transform().Find("Gauges");
    panel->gameObject().SetActive(true);
    Engine::Canvas::ForceUpdateCanvases();
    const ScreenBox panelBox = CanvasBox(*panel);
    EXPECT_FALSE(panelBox.Overlaps(ribbon)) << aspect.name << " results " << Show(panelBox);
    Engine::Object* gauge = Engine::Resources::Instantiate("Prefabs/PointGauge", m._pointGaugeRootWithResult);
    Engine::Transform* plate = gauge->transform().Find("Root");
    plate->gameObject().SetActive(true);
    Engine::Canvas::ForceUpdateCanvases();
    EXPECT_FALSE(CanvasBox(*plate).Overlaps(panelBox)) << aspect.name;
    // "Tap to continue" under the panel stays above the banner ad.
    EXPECT_GT(CanvasBox(*panel->Find("TapToNext")).min.y, float(Layout::kBannerHeight)) << aspect.name;
    Engine::DestroyImmediate(gauge);
    Engine::DestroyImmediate(results);
  }
}

// A landscape window keeps the portrait screen: a 9:16 area in the middle with the board and
// the buttons, black bars at the sides, and touches that find the buttons where they are drawn.
TEST_F(PlayScreenLayoutTest, ALandscapeWindowShowsThePortraitScreenBetweenBars) {
  Engine::Camera::SetScreenSize({1280, 720});
  const Engine::Vec4 area = Engine::Camera::ScreenAreaPixels();
  EXPECT_FLOAT_EQ(area.w, 720);
  EXPECT_NEAR(area.z, 405, 1);
  EXPECT_NEAR(area.x + area.z * 0.5f, 640, 1);
  GameSceneManager& m = *scene->_manager;
  for (int i = 0; i < 120 && m.state() != ILevelOwner::State::Game; ++i) game.app->Frame();
  ASSERT_EQ(m.state(), ILevelOwner::State::Game);
  game.app->Frame();
  Engine::Canvas::ForceUpdateCanvases();

  // The camera and the canvas are the portrait area's: 9:16 and 1080 units wide.
  EXPECT_NEAR(m._camera->aspect(), 9.0f / 16.0f, 0.01f);
  EXPECT_NEAR(scene->_canvas->pixelSize().x / scene->_canvas->scaleFactor(), Layout::kCanvasWidth, 0.5f);

  // The skin button's face, in window pixels, lies inside the area.
  Engine::Transform& canvas = scene->_canvas->transform();
  auto& face = *canvas.Find("SkinButtonRoot/SkinButton/Scale/Face")->gameObject().GetComponent<Engine::RectTransform>();
  Engine::Vec3 corners[4];
  face.GetWorldCorners(corners);
  const Engine::Vec2 lo = Engine::RectTransformUtility::WorldToScreenPoint(CanvasCamera(), corners[0]);
  const Engine::Vec2 hi = Engine::RectTransformUtility::WorldToScreenPoint(CanvasCamera(), corners[2]);
  const Engine::Vec2 centre = (lo + hi) * 0.5f;
  EXPECT_GT(lo.x, area.x);
  EXPECT_LT(hi.x, area.x + area.z);
  EXPECT_NEAR(centre.x, 640, 2);

  Engine::Image img = Engine::CaptureScreen();
  if (!img.empty()) {
    ASSERT_EQ(img.width, 1280);
    // Bars: black from top to bottom at both sides.
    for (int y = 10; y < 720; y += 60)
      for (int x : {5, int(area.x) - 3, int(area.x + area.z) + 3, 1274}) {
        const Engine::Color c = img.GetPixel(x, y);
        EXPECT_LT(c.r + c.g + c.b, 0.02f) << x << "," << y;
      }
    // Inside: the lot in the middle, the skin button's green face where the button is.
    const Engine::Color lot = img.GetPixel(640, 360);
    EXPECT_GT(lot.r + lot.g + lot.b, 0.3f);
    const Engine::Color button = img.GetPixel(int(lo.x + (hi.x - lo.x) * 0.12f), int(centre.y));
    EXPECT_GT(button.g, button.r + 0.2f) << button.r << " " << button.g << " " << button.b;
  }

  // A tap at the button's centre clicks it; one in a bar reaches nothing.
  int clicks = 0;
  scene->_manager->_skinButton->_button->onClick.AddListener([&clicks] { ++clicks; });
  auto& events = game.app->events();
  EXPECT_EQ(events.RaycastAll(centre).gameObject.get(), &face.gameObject());
  events.InjectPointerDown(0, centre);
  events.InjectPointerUp(0, centre);
  game.app->Frame();
  EXPECT_EQ(clicks, 1);
  int downs = 0;
  const int observer = events.AddObserver([&downs](const Engine::PointerEventData& p) { downs += p.pressed; });
  events.InjectPointerDown(1, {100, 360});
  events.InjectPointerUp(1, {100, 360});
  game.app->Frame();
  events.RemoveObserver(observer);
  EXPECT_EQ(downs, 0);
}

// Every level of the bundle, the challenge levels with their offer too: no car, goal or hint
// line under a control at 9:16, 9:19.5 and 3:4 (levels 9, 12, 15 and 18 were covered before).
TEST(PlayScreenFraming, EveryBundleLevelIsClearOfTheControls) {
  Engine::AppSettings settings;
  Engine::App app(settings);
  LevelBundle bundle("55C", "55C");
  std::vector<std::string> done;
  for (int i = 0; i < bundle.levelCount(); ++i) {
    const std::string name = bundle.GetPrefabName(i);
    const bool challenge = bundle.IsChallenge(i);
    if (!challenge && std::find(done.begin(), done.end(), name) != done.end()) continue;
    done.push_back(name);
    auto t = LevelLoader::Read(bundle.GetPrefabPath(i));
    ASSERT_TRUE(t) << name;
    LevelHost host;
    host.advanceDelay = -1;
    host.UseTemplate(*t, name);
    ASSERT_NE(host.Prepare(0), nullptr) << name;
    EXPECT_EQ(LevelValidation::CheckFraming(host, *t, name, challenge), "") << "level " << i + 1;
  }
}

TEST(PlayScreenFraming, ACarOffTheLotIsNamedWithItsAspectAndControl) {
  Engine::AppSettings settings;
  Engine::App app(settings);
  // The car waits below the lot's near edge, where the bottom buttons are.
  auto t = LevelLoader::Parse(R"({"ground": [{"position": [0, -0.5, 0], "scale": [12, 1, 24]}],
                                  "cars": [{"position": [0, 0, -13.6]}], "goals": [{"position": [0, 0, 8]}],
                                  "_hintLines": [{"points": [[0, -13.6], [0, 8]]}]})");
  ASSERT_TRUE(t);
  LevelHost host;
  host.UseTemplate(*t, "Low");
  ASSERT_NE(host.Prepare(0), nullptr);
  const std::string problem = LevelValidation::CheckFraming(host, *t, "Low", false);
  EXPECT_NE(problem.find("Low at 9:16"), std::string::npos) << problem;
  EXPECT_NE(problem.find("car 0 (Red)"), std::string::npos) << problem;
  EXPECT_NE(problem.find("skin button"), std::string::npos) << problem;
  // The framing is left as it was for the screen.
  const auto m = Layout::FitMargins(host.camera()->pixelSize(), false);
  EXPECT_GT(m.bottom, 0.2f);
}

}  // namespace
