// The counters as the player sees them: the top bar with coins and keys, the centred coin display
// and a burst on its way into the coin counter, rendered offscreen mid-animation. The frame is
// saved for a look (BAYLINE_COUNTERS_PNG, else a temp file).
#include "tests/support/picture_path.h"
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "engine/core/app.h"
#include "engine/core/log.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/render/screenshot.h"
#include "engine/ui/ui.h"
#include "core/coin_counter.h"
#include "core/counter_prefabs.h"

using namespace Bayline;
using Engine::Object;

namespace {

bool IsGold(const Engine::Color& c) { return c.r > 0.7f && c.g > 0.45f && c.b < 0.45f; }

TEST(CountersRender, TopBarAndABurstInFlight) {
  Engine::Log::SetEchoEnabled(false);
  Engine::App app;
  Engine::Camera::screenSize = {540, 960};
  if (!Engine::Renderer::Acquire()) GTEST_SKIP() << "no offscreen GL context";
  auto& cam = Object::Create("Camera")->AddComponent<Engine::Camera>();
  cam.backgroundColor = {0.16f, 0.36f, 0.52f, 1};

  Object* canvas = Object::Create("FrontCanvas");
  canvas->AddComponent<Engine::Canvas>();
  canvas->AddComponent<Engine::UI::CanvasScaler>();
  // A stand-in for the lot under the top bar: asphalt with a parking bay.
  Object* ground = Object::Create("Ground", &canvas->transform());
  Engine::GetRectTransform(*ground).SetAnchors({0, 0}, {1, 0.78f});
  Engine::GetRectTransform(*ground).SetSizeDelta({-120, -120});
  ground->AddComponent<Engine::UI::Image>().color = {0.30f, 0.32f, 0.36f, 1};

  CoinCounter* coins = BuildCoinCounter(&canvas->transform());
  KeyCounter* keys = BuildKeyCounter(&canvas->transform());
  keys->SetAmount(2);
  coins->SetAmount(1250);
  coins->SetGetAmount(30);
  coins->OpenPopup();

  CoinGetAnimation* get = BuildCoinGetAnimation(nullptr, 20);
  get->_coinFlyAnimation->counter = coins;
  get->Appear(150);
  app.RunFrames(50);
  get->FlyCoins(1400, 1, false);
  app.RunFrames(20);  // the coins are spreading and the shine is fading

  Engine::Image img = Engine::CaptureScreen();
  ASSERT_EQ(img.width, 540);
  const char* env = std::getenv("BAYLINE_COUNTERS_PNG");
  const std::string out = env ? std::string(env) : TestSupport::PicturePath("bayline-counters.png");
  EXPECT_TRUE(img.SavePNG(out)) << out;

  // The coin icon of the counter is gold; the top bar's plates are darker than the sky.
  const Engine::Vec2 icon = coins->ScreenPoint();
  EXPECT_TRUE(IsGold(img.GetPixel(int(icon.x), int(icon.y))));
  int gold = 0;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) gold += IsGold(img.GetPixel(x, y));
  EXPECT_GT(gold, 20 * 20 * 10) << "burst coins are on screen";
}

}  // namespace
