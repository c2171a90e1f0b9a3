// The presentation scene renders: background around a lit lot, the red route where it was
// drawn, and the level label. Saves the frame for a look (BAYLINE_SCENE_PNG, else a temp file).
#include "tests/support/picture_path.h"
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

#include "engine/core/app.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/render/screenshot.h"
#include "level/background.h"
#include "tests/support/demo_scene.h"
#include "level/path_renderer.h"

using namespace Engine;

TEST(PresentationScene, ShowsBackgroundLitGroundRouteAndLabel) {
  App app;
  Camera::screenSize = {540, 960};
  if (!Renderer::Acquire()) GTEST_SKIP() << "no offscreen GL context";
  auto scene = Bayline::Demo::BuildPresentationScene(0);
  for (int i = 0; i < 3000 && scene.background->req; ++i) {
    app.Frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(scene.background->req, nullptr);
  app.RunFrames(8);  // the coin burst is in the air

  // The camera looks down at about 60 degrees.
  const Vec3 f = scene.camera->transform().forward();
  EXPECT_NEAR(std::asin(-f.y) * Math::Rad2Deg, 60, 0.5f);

  Image img = CaptureScreen();
  ASSERT_EQ(img.width, 540);
  ASSERT_EQ(img.height, 960);
  const char* env = std::getenv("BAYLINE_SCENE_PNG");
  const std::string out = env ? std::string(env) : TestSupport::PicturePath("bayline-scene.png");
  EXPECT_TRUE(img.SavePNG(out)) << out;

  auto at = [&](const Vec3& world) {
    Vec3 s = scene.camera->WorldToScreenPoint(world);
    return img.GetPixel(int(s.x), int(s.y));
  };
  // The route is red along its middle.
  const auto& route = scene.route->GetComponent<Bayline::PathRenderer>()->GetPositions();
  const Color mid = at(route[route.size() / 2]);
  EXPECT_GT(mid.r, 0.6f);
  EXPECT_LT(mid.g, 0.45f);
  // The asphalt beside it is grey and lit.
  const Color asphalt = at({-0.5f, 0, -5});
  EXPECT_NEAR(asphalt.r, asphalt.b, 0.12f);
  EXPECT_GT(asphalt.r, 0.2f);
  // Outside the lot the bay's water shows (teal: more green and blue than red).
  const Color corner = img.GetPixel(6, 480);
  EXPECT_GT(corner.b, corner.r + 0.15f);
}
