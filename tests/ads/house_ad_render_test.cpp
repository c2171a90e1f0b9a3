#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "ads_fixture.h"
#include "engine/render/camera.h"
#include "engine/render/image.h"
#include "engine/render/render_texture.h"
#include "engine/render/renderer.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"

using namespace AdsTest;

namespace {

struct HouseAdRender : AdsFixture {
  static constexpr int kWidth = 270, kHeight = 480;  // a quarter of the reference screen
  std::unique_ptr<Engine::RenderTexture> target;

  void SetUp() override {
    AdsFixture::SetUp();
    Engine::Camera::screenSize = {float(kWidth), float(kHeight)};
  }
  void TearDown() override {
    target.reset();
    Engine::Camera::screenSize = {540, 960};
    AdsFixture::TearDown();
  }
  Engine::Image Render(const char* name) {
    Engine::Renderer* r = Engine::Renderer::Acquire();
    if (!r) return {};
    if (!target) target = std::make_unique<Engine::RenderTexture>(kWidth, kHeight);
    r->RenderFrame(target.get());
    Engine::Image img = target->ReadImage();
    // BAYLINE_ADS_SCREENSHOTS=folder keeps the pictures for looking at.
    if (const char* folder = std::getenv("BAYLINE_ADS_SCREENSHOTS")) {
      auto png = img.EncodeToPNG();
      if (FILE* f = std::fopen((std::string(folder) + "/" + name + ".png").c_str(), "wb")) {
        std::fwrite(png.data(), 1, png.size(), f);
        std::fclose(f);
      }
    }
    return img;
  }
  /// Pixels in a rectangle (image rows counted from the top of the screen) close to `c`.
  static int Near(const Engine::Image& img, Engine::Color c, int x0, int yTop0, int x1, int yTop1) {
    int n = 0;
    for (int yt = yTop0; yt < yTop1; ++yt)
      for (int x = x0; x < x1; ++x) {
        Engine::Color p = img.GetPixel(x, RowFromTop(img, yt));
        if (std::abs(p.r - c.r) < 0.08f && std::abs(p.g - c.g) < 0.08f && std::abs(p.b - c.b) < 0.08f) ++n;
      }
    return n;
  }
  static int RowFromTop(const Engine::Image& img, int yt) { return topRowIsZero ? yt : img.height - 1 - yt; }
  static inline bool topRowIsZero = false;
};

}  // namespace

TEST_F(HouseAdRender, InterstitialFillsTheScreenWithTheGamesAdAndTheBannerSitsAtTheBottom) {
  settings.interstitialCloseDelay = 1;
  Start();
  MakeAnalyticsReady();
  ASSERT_TRUE(RunUntil([&] { return ads().InterstitialReady() && network().bannerVisible(); }));

  Engine::Image banner = Render("banner");
  if (banner.empty()) GTEST_SKIP() << "no GL context";
  // Find which way up the read-back is: the banner is white at the bottom of the screen.
  const Engine::Color white{1, 1, 1, 1};
  const Engine::Color scene{0, 0, 0, 1};
  int bottom = 0, top = 0;
  for (int x = 0; x < kWidth; ++x) {
    Engine::Color a = banner.GetPixel(x, 2), b = banner.GetPixel(x, kHeight - 3);
    bottom += a.r > 0.6f;
    top += b.r > 0.6f;
  }
  topRowIsZero = top > bottom;
  EXPECT_GT(std::max(top, bottom), kWidth / 2) << "a light strip along the bottom edge";
  EXPECT_GT(Near(banner, scene, 0, 0, kWidth, 300), kWidth * 300 * 9 / 10) << "the banner covers only the bottom";

  auto h = hub->StartRoutine(hub->CoShowInterstitial());
  app->Frame(0.05f);
  Engine::Image ad = Render("interstitial");
  const Engine::Color night{0.05f, 0.10f, 0.22f, 1};
  // The backdrop covers the screen, corners included; the title is large white letters.
  EXPECT_GT(Near(ad, night, 0, 440, 40, 480), 40 * 40 * 9 / 10) << "bottom-left corner";
  EXPECT_GT(Near(ad, night, 245, 130, 270, 170), 25 * 40 * 9 / 10) << "right edge";
  const int title = Near(ad, white, 10, 55, 260, 110);
  EXPECT_GT(title, 1200) << "BAY LINE in big letters";
  EXPECT_LT(title, 250 * 55 * 3 / 4);
  // The close button appears (top right) once the ad may be closed.
  const Engine::Color closeBg{0.45f * 0.05f, 0.45f * 0.10f, 0.45f * 0.22f, 1};
  const int before = Near(ad, closeBg, 235, 5, 265, 30);
  Run(1.1f);
  Engine::Image closable = Render("interstitial_closable");
  EXPECT_GT(Near(closable, closeBg, 235, 5, 265, 30), before + 100);
  network().PressClose();
  Run(0.1f);
  EXPECT_FALSE(h.IsRunning());
}

namespace {

/// The screen rectangles (x0, y0, x1, y1) of every label drawn under `root`.
std::vector<std::pair<std::string, Engine::Vec4>> Labels(Engine::Object& root) {
  std::vector<std::pair<std::string, Engine::Vec4>> out;
  for (auto* t : root.GetComponentsInChildren<Engine::UI::Text>()) {
    if (!t->gameObject().activeInHierarchy() || !t->enabled() || t->text().empty()) continue;
    Engine::Vec3 c[4];
    Engine::GetRectTransform(t->gameObject()).GetWorldCorners(c);
    out.push_back({t->gameObject().name(), {c[0].x, c[0].y, c[2].x, c[2].y}});
  }
  return out;
}

}  // namespace

// The house ads mid-way and at their end: every label stands clear of the others (no emergency
// button over a working ad, no countdown under the close button). With BAYLINE_ADS_SCREENSHOTS
// set the four moments are saved as ads_<format>_<moment>.png (docs/screenshots has them).
TEST_F(HouseAdRender, MidWayAndAtTheEndNoLabelIsDrawnOverAnother) {
  settings.interstitialCloseDelay = 3;
  settings.rewardedLength = 15;
  settings.consentDialogState = Sdk::ConsentDialogState::Applies;
  Engine::Camera::screenSize = {540, 960};
  // With consent, and refused (the ads then carry a "Not personalised" line); the pictures
  // are of the first.
  for (auto mode : {SystemService::ConsentMode::Granted, SystemService::ConsentMode::Denied}) {
    const bool granted = mode == SystemService::ConsentMode::Granted;
    SystemService::consentMode = mode;
    OpenApp();
    Start();
    MakeAnalyticsReady();
    ads().LoadRewarded();
    ASSERT_TRUE(RunUntil([&] { return ads().InterstitialReady() && ads().RewardedReady(); }));
    Engine::Object& emergency = ads().emergencyNextButton->gameObject();
    auto check = [&](const char* moment) {
      ASSERT_EQ(network().houseAd()->personalised(), granted);
      std::vector<std::pair<std::string, Engine::Vec4>> labels = Labels(*network().houseAd()->root());
      for (auto& l : Labels(emergency)) labels.push_back(l);
      for (size_t i = 0; i < labels.size(); ++i)
        for (size_t j = i + 1; j < labels.size(); ++j) {
          const Engine::Vec4 a = labels[i].second, b = labels[j].second;
          const bool overlap = a.x < b.z && b.x < a.z && a.y < b.w && b.y < a.w;
          EXPECT_FALSE(overlap) << moment << ": " << labels[i].first << " over " << labels[j].first;
        }
      EXPECT_FALSE(emergency.activeSelf()) << moment;
      const char* folder = std::getenv("BAYLINE_ADS_SCREENSHOTS");
      Engine::Renderer* r = folder && granted ? Engine::Renderer::Acquire() : nullptr;
      if (!r) return;
      Engine::RenderTexture big(540, 960);
      r->RenderFrame(&big);
      auto png = big.ReadImage().EncodeToPNG();
      if (FILE* f = std::fopen((std::string(folder) + "/ads_" + moment + ".png").c_str(), "wb")) {
        std::fwrite(png.data(), 1, png.size(), f);
        std::fclose(f);
      }
    };

    auto h = hub->StartRoutine(hub->CoShowInterstitial());
    Run(1.5f);
    check("interstitial_midway");
    Run(2);
    ASSERT_TRUE(network().houseAd()->closable());
    check("interstitial_end");
    network().PressClose();
    Run(0.2f);
    ASSERT_FALSE(h.IsRunning());

    h = hub->StartRoutine(hub->CoShowRewarded());
    Run(7.5f);
    check("rewarded_midway");
    Run(8);
    ASSERT_EQ(network().houseAd()->countdownText(), "Reward earned!");
    check("rewarded_end");
    network().PressClose();
    Run(0.2f);
    EXPECT_FALSE(h.IsRunning());
    EXPECT_TRUE(ads().LastRewardedReceived());
  }
}
