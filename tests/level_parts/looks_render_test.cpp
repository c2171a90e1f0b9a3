// The built-in looks seen from above, offscreen: the parts show where and in the colours the
// player expects.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/render/camera.h"
#include "engine/render/image.h"
#include "engine/render/light.h"
#include "engine/render/render_texture.h"
#include "engine/render/renderer.h"
#include "level/part_looks.h"
#include "level/start_line.h"
#include "parts_world.h"

using namespace Bayline;
using PartsTest::PartsWorld;

namespace {

TEST(LooksRender, SpotsPolesAndCoinsShowFromAbove) {
  PartLooks::RegisterPrefabs();
  PartsWorld w;
  Engine::Renderer* renderer = Engine::Renderer::Acquire();
  if (!renderer) GTEST_SKIP() << "no offscreen GL context";
  w.AddCar({-3, 0, -8}, GameColor::Blue);
  w.AddGoal({3, 0, 6}, GameColor::Red);
  w.AddPole({-3, 0, 2});
  w.AddItem({3, 0.5f, -4}, false);
  w.AddBlock({0, 0.5f, 0});
  w.Start();
  w.level->GetCarState(&w.car(0))->startLine->ShowStartPoint(true);
  w.Frames(2);

  Engine::RenderSettings::ambientLight = {1, 1, 1, 1};
  Engine::RenderSettings::ambientIntensity = 0.6f;
  Engine::Object* lightObject = Engine::Object::Create("Light");
  lightObject->AddComponent<Engine::Light>().intensity = 0.6f;
  lightObject->transform().SetRotation(Engine::Math::Euler(60, 30, 0));
  Engine::RenderTexture target(240, 480);
  Engine::Object* camObject = Engine::Object::Create("Camera");
  auto& cam = camObject->AddComponent<Engine::Camera>();
  cam.orthographic = true;
  cam.orthographicSize = 12;
  cam.backgroundColor = {0, 0, 0, 1};
  cam.targetTexture = &target;
  camObject->transform().SetPosition({0, 20, 0});
  camObject->transform().LookAt({0, 0, 0}, {0, 0, 1});
  ASSERT_TRUE(cam.Render());
  Engine::Image image = target.ReadImage();
  if (const char* dir = std::getenv("BAYLINE_TEST_SHOTS")) image.SavePNG(std::string(dir) + "/parts_from_above.png");

  // Level x -6..6 and z -12..12 fill the picture; rows go bottom-up.
  auto at = [&](float x, float z) {
    return image.GetPixel(int((x + 6) / 12 * 240), int((z + 12) / 24 * 480));
  };
  // The back of the red spot pools red; its mark sits in the middle.
  const Engine::Color back = at(3, 7.2f);
  EXPECT_GT(back.r, 0.5f);
  EXPECT_LT(back.g, 0.35f);
  // The coin is gold.
  const Engine::Color coin = at(3, -4);
  EXPECT_GT(coin.r, 0.6f);
  EXPECT_GT(coin.g, 0.45f);
  EXPECT_LT(coin.b, 0.35f);
  // The empty slot is dark, a little darker than the asphalt around it.
  const Engine::Color slot = at(-3, 2);
  EXPECT_LT(slot.r + slot.g + slot.b, 0.6f);
  // The crate is wood-coloured.
  const Engine::Color crate = at(0.2f, 0.2f);
  EXPECT_GT(crate.r, crate.b + 0.2f);
}

}  // namespace
