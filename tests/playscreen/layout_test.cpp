// The play screen's layout: the control rectangles the framing and `levels validate` rely on
// hold the widgets as they are built, every level of the bundle is framed clear of them at
// the phone shapes, and the level-clear banner and its point gauge keep off the parked cars.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/app.h"
#include "engine/core/resources.h"
#include "engine/render/camera.h"
#include "engine/render/image.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/screenshot.h"
#include "engine/input/event_system.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "level/car.h"
#include "level/goal.h"
#include "level/level.h"
#include "level/level_bundle.h"
#include "level/level_loader.h"
#include "level/level_presentation.h"
#include "play/game_scene.h"
#include "play/game_scene_manager.h"
#include "play/level_host.h"
#include "play/level_validation.h"
#include "play/play_screen_layout.h"
#include "looks/level_art.h"
#include "play/camera_controller.h"
#include "play/challenge_ui.h"
#include "core/coin_counter.h"
#include "core/core.h"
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

// The box of a picture's painted pixels, from its centre, in fractions of its size.
struct Painted {
  Engine::Vec2 min{1e9f}, max{-1e9f};
};
Painted PaintedPart(const Engine::Image& img) {
  Painted p;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x)
      if (img.GetPixel(x, y).a > 0.1f) {
        const Engine::Vec2 f{(x + 0.5f) / float(img.width) - 0.5f, (y + 0.5f) / float(img.height) - 0.5f};
        p.min = glm::min(p.min, f);
        p.max = glm::max(p.max, f);
      }
  return p;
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
  // The camera of the canvas `t` is on (the outermost one holds it): the play screen's, or
  // none for the core's overlay with the coin counter.
  Engine::Camera* CanvasCamera(const Engine::Transform& t) const {
    const Engine::Canvas* root = nullptr;
    for (const Engine::Transform* p = &t; p; p = p->parent())
      if (const auto* c = p->gameObject().GetComponent<Engine::Canvas>()) root = c;
    return root ? root->eventCamera() : scene->_canvas->eventCamera();
  }
  // A rectangle on the canvas, in canvas units, around the scaled corners of `t`.
  ScreenBox CanvasBox(const Engine::Transform& t, float scale = 1) const {
    auto& rt = *t.gameObject().GetComponent<Engine::RectTransform>();
    Engine::Camera* camera = CanvasCamera(t);
    Engine::Vec3 corners[4];
    rt.GetWorldCorners(corners);
    const Engine::Vec3 centre = (corners[0] + corners[2]) * 0.5f;
    const float toCanvas = Layout::kCanvasWidth / Engine::Camera::screenSize.x;
    ScreenBox box;
    for (const auto& c : corners)
      box.Add(Engine::RectTransformUtility::WorldToScreenPoint(camera, centre + (c - centre) * scale) * toCanvas);
    return box;
  }
  // The level-clear banner's painted parts on the canvas at their largest (the pop of its
  // "Start" clip), where the play screen's frame puts it.
  ScreenBox ClearBannerBox(LevelCompleteAnimation& banner) const {
    Engine::Camera* cam = scene->_manager->_camera;
    const Engine::Transform& view = cam->transform();
    banner.transform().SetPositionAndRotation(view.TransformPoint(banner.OffsetToCamera()), view.rotation());
    const float h = Layout::CanvasHeight(cam->pixelSize());
    const Painted ribbon = PaintedPart(LevelArt::PaintRibbon("", nullptr)), star = PaintedPart(LevelArt::PaintStar(128));
    const struct {
      const char* name;
      const Painted& painted;
      float pop;
    } parts[] = {{"Ribbon", ribbon, 1.15f}, {"StarLeft", star, 1.35f}, {"StarMiddle", star, 1.35f}, {"StarRight", star, 1.35f}};
    ScreenBox box;
    for (const auto& part : parts) {
      Engine::Transform* t = banner.transform().Find(part.name);
      const auto* r = t->gameObject().GetComponent<Engine::SpriteRenderer>();
      for (float x : {part.painted.min.x, part.painted.max.x})
        for (float y : {part.painted.min.y, part.painted.max.y}) {
          const Engine::Vec3 local = t->localPosition() + Engine::Vec3(x * r->size.x, y * r->size.y, 0) * part.pop;
          const Engine::Vec3 v = cam->WorldToViewportPoint(banner.transform().TransformPoint(local));
          box.Add({v.x * Layout::kCanvasWidth, v.y * h});
        }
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
        {&Core::instance->coinCounter()->transform(), "top bar"},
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

// At a clear the banner floats under the top bar and above the banner ad, off the cars parked
// on their spots, its ribbon as wide on every screen shape; its point gauge is off all of them.
TEST_F(PlayScreenLayoutTest, TheLevelClearBannerKeepsOffTheTopBarTheGaugeAndTheParkedCars) {
  GameSceneManager& m = *scene->_manager;
  ASSERT_NE(m._levelCompleteAnimation, nullptr);
  for (int i = 0; i < 120 && m.state() != ILevelOwner::State::Game; ++i) game.app->Frame();
  ASSERT_EQ(m.state(), ILevelOwner::State::Game);
  Level* level = m.level();
  ASSERT_FALSE(level->cars().empty());
  ASSERT_FALSE(level->goals().empty());
  // The first car parked on the first spot, as at the clear.
  Car* car = level->cars()[0];
  const Engine::Vec3 spot = level->goals()[0]->transform().position();
  car->transform().SetPosition({spot.x, car->transform().position().y, spot.z});
  Engine::Object* shownGauge = Engine::Resources::Instantiate("Prefabs/PointGauge", m._pointGaugeRoot);
  ASSERT_NE(shownGauge, nullptr);
  Engine::Transform* plate = shownGauge->transform().Find("Root");
  plate->gameObject().SetActive(true);
  const Engine::Vec2 ribbonArt = PaintedPart(LevelArt::PaintRibbon("", nullptr)).max;
  EXPECT_NEAR(ribbonArt.x * 2 * float(LevelArt::kRibbonWidth) / LevelArt::kRibbonPixelsPerUnit,
              Layout::kClearBannerArtWidth, 0.02f);
  for (const auto& aspect : LevelValidation::Aspects()) {
    SCOPED_TRACE(aspect.name);
    Engine::Camera::screenSize = aspect.pixels;
    m.SetDefaultCamera();
    m.cameraController()->Converge();
    const Layout::ClearBannerPlace place = m.PlaceClearBanner();
    const float h = Layout::CanvasHeight(aspect.pixels);
    const ScreenBox banner = ClearBannerBox(*m._levelCompleteAnimation);
    EXPECT_TRUE(place.clear);
    EXPECT_NEAR(banner.max.x - banner.min.x, Layout::kClearBannerWidth * place.scale * 1.15f, 12) << Show(banner);
    // The layout's reach of the banner holds its painted parts.
    EXPECT_LE(banner.max.y, place.centerY + Layout::kClearBannerAbove * place.scale + 1);
    EXPECT_GE(banner.min.y, place.centerY - Layout::kClearBannerBelow * place.scale - 1);
    const Engine::Rect topBar = *Find(Layout::Controls(h, false), "top bar");
    EXPECT_LT(banner.max.y, topBar.y) << Show(banner);
    EXPECT_GT(banner.min.y, float(Layout::kBannerHeight)) << Show(banner);
    // The gauge goes where the layout put it: off the banner, the car and the top bar.
    Engine::Canvas::ForceUpdateCanvases();
    const ScreenBox gauge = CanvasBox(*plate);
    EXPECT_TRUE(gauge.Inside(Layout::PointGaugeRect(place))) << Show(gauge);
    EXPECT_FALSE(banner.Overlaps(gauge)) << Show(banner) << " gauge " << Show(gauge);
    EXPECT_LT(gauge.max.y, topBar.y) << Show(gauge);
    const Layout::Span parked = Layout::CanvasSpan(*m._camera, h, Layout::BoxCorners(car->gameObject()));
    for (const ScreenBox& b : {banner, gauge})
      EXPECT_TRUE(b.min.y > parked.top || b.max.y < parked.bottom)
          << Show(b) << " car " << parked.bottom << ".." << parked.top;
  }
  Engine::DestroyImmediate(shownGauge);
  // With the results the gauge stands above their panel, off it, and "tap to continue" under
  // the panel keeps above the banner ad.
  for (const auto& aspect : LevelValidation::Aspects()) {
    Engine::Camera::screenSize = aspect.pixels;
    game.app->Frame();
    Engine::Object* results = Engine::Resources::Instantiate("Prefabs/ResultUi", m._resultUiRoot);
    ASSERT_NE(results, nullptr);
    Engine::Transform* panel = results->transform().Find("Gauges");
    panel->gameObject().SetActive(true);
    Engine::Object* gauge = Engine::Resources::Instantiate("Prefabs/PointGauge", m._pointGaugeRootWithResult);
    Engine::Transform* resultPlate = gauge->transform().Find("Root");
    resultPlate->gameObject().SetActive(true);
    Engine::Canvas::ForceUpdateCanvases();
    EXPECT_TRUE(CanvasBox(*resultPlate).Inside(Layout::PointGaugeRect(Layout::CanvasHeight(aspect.pixels)))) << aspect.name;
    EXPECT_FALSE(CanvasBox(*resultPlate).Overlaps(CanvasBox(*panel))) << aspect.name;
    EXPECT_LT(CanvasBox(*resultPlate).max.y, Find(Layout::Controls(Layout::CanvasHeight(aspect.pixels), false), "top bar")->y)
        << aspect.name;
    EXPECT_GT(CanvasBox(*panel->Find("TapToNext")).min.y, float(Layout::kBannerHeight)) << aspect.name;
    Engine::DestroyImmediate(gauge);
    Engine::DestroyImmediate(results);
  }
}

// The banner goes as high as it can; below what it must not cover when that is in the way;
// smaller in a gap a little short; where it covers least when nowhere is clear; its gauge
// next to it or in another gap.
TEST(PlayScreenLayoutBanner, GoesHighestClearOfWhatIsOccupied) {
  const float h = 1920;
  const float top = Find(Layout::Controls(h, false), "top bar")->y;
  const float highest = top - Layout::kGap - Layout::kClearBannerAbove;
  const float tall = Layout::kClearBannerAbove + Layout::kClearBannerBelow;
  struct Case {
    const char* what;
    std::vector<Layout::Span> occupied;
    bool clear;
    float below;  // the banner's top keeps under this
  } cases[] = {
      {"nothing", {}, true, top - Layout::kGap + 1},
      {"spots at the top", {{1400, 1550}}, true, 1400 - Layout::kGap + 1},
      {"a gap just tall enough", {{1400, 1550}, {500, 1400 - 2 * Layout::kGap - tall - 5}}, true,
       1400 - Layout::kGap + 1},
      {"everything", {{0, h}}, false, h},
  };
  for (const Case& c : cases) {
    const Layout::ClearBannerPlace place = Layout::PlaceClearBanner(h, c.occupied, false);
    EXPECT_EQ(place.clear, c.clear) << c.what;
    const float above = Layout::kClearBannerAbove * place.scale, below = Layout::kClearBannerBelow * place.scale;
    EXPECT_LE(place.centerY + above, top - Layout::kGap + 0.01f) << c.what;
    EXPECT_LT(place.centerY + above, c.below) << c.what;
    EXPECT_GT(place.centerY - below, float(Layout::kBannerHeight)) << c.what;
  }
  // Nothing in the way: right under the top bar, at full size; a gap a little too short for
  // that takes a smaller banner.
  EXPECT_NEAR(Layout::PlaceClearBanner(h, {}, false).centerY, highest, 0.01f);
  EXPECT_EQ(Layout::PlaceClearBanner(h, {}, false).scale, 1.0f);
  const std::vector<Layout::Span> tight = {{1400, 1550}, {500, 1400 - 2 * Layout::kGap - tall * 0.95f}};
  const Layout::ClearBannerPlace shrunk = Layout::PlaceClearBanner(h, tight, false);
  EXPECT_TRUE(shrunk.clear);
  EXPECT_FLOAT_EQ(shrunk.scale, 0.9f);
  // The gauge goes next to the banner (here under it, the banner being right under the top
  // bar), or in another clear gap when that is the nearest.
  const Layout::ClearBannerPlace free = Layout::PlaceClearBanner(h, {}, true);
  ASSERT_TRUE(free.clear);
  EXPECT_NEAR(Layout::PointGaugeRect(free).y + Layout::kPointGaugeHeight,
              free.centerY - Layout::kClearBannerBelow - Layout::kGap, 4.01f);
  const std::vector<Layout::Span> snug = {{1400, 1550}, {500, 1400 - 2 * Layout::kGap - tall - 5}};
  const Layout::ClearBannerPlace apart = Layout::PlaceClearBanner(h, snug, true);
  ASSERT_TRUE(apart.clear);
  EXPECT_FLOAT_EQ(apart.scale, 1.0f);
  const Engine::Rect g = Layout::PointGaugeRect(apart);
  EXPECT_LT(g.y + g.height, 500 - Layout::kGap + 0.01f) << "the gauge below the block under the banner";
  EXPECT_GT(g.y, float(Layout::kBannerHeight) + Layout::kGap - 0.01f);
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
  const Engine::Vec2 lo = Engine::RectTransformUtility::WorldToScreenPoint(CanvasCamera(face.transform()), corners[0]);
  const Engine::Vec2 hi = Engine::RectTransformUtility::WorldToScreenPoint(CanvasCamera(face.transform()), corners[2]);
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
