// The pictures of the level-clear banner and the drawing lesson, painted in code: the words
// are on the ribbon in each language, the hand's fingertip is where the lesson puts it.
#include "tests/support/picture_path.h"
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/core/app.h"
#include "engine/ui/font.h"
#include "looks/level_art.h"

using namespace Bayline;

namespace {

std::string Out(const std::string& name) {
  const char* env = std::getenv("BAYLINE_LOOKS_DIR");
  return TestSupport::PicturePath(name, env);
}

bool Whitish(const Engine::Color& c) { return c.a > 0.9f && c.r > 0.9f && c.g > 0.9f && c.b > 0.9f; }
bool Reddish(const Engine::Color& c) { return c.a > 0.9f && c.r > 0.7f && c.g < 0.5f && c.b < 0.5f; }

// Share of the pixels in the middle strip of the plate (where the words go) that pass `pick`.
template <class F>
float PlateShare(const Engine::Image& img, F pick) {
  int n = 0, all = 0;
  for (int y = img.height / 2 - 40; y < img.height / 2 + 60; ++y)
    for (int x = img.width / 2 - 280; x < img.width / 2 + 280; ++x, ++all) n += pick(img.GetPixel(x, y));
  return float(n) / float(all);
}

TEST(LevelArt, TheRibbonCarriesItsWordsInEveryLanguageAndAPlateWithout) {
  Engine::App app;
  const Engine::Image bare = LevelArt::PaintRibbon("", nullptr);
  EXPECT_LT(PlateShare(bare, Whitish), 0.01f) << "no words, no white ink";
  EXPECT_GT(PlateShare(bare, Reddish), 0.8f) << "the red face of the plate";
  EXPECT_EQ(bare.GetPixel(2, 2).a, 0) << "the corners stay clear";
  struct Case {
    const char* font;
    const char* text;
    const char* file;
  } cases[] = {{"mplus-1c-heavy", "LEVEL CLEAR!", "level_art_ribbon_en.png"},
               {"mplus-1c-heavy", "レベルクリア！", "level_art_ribbon_ja.png"},
               {"MYingHeiPRC-W7", "过关！", "level_art_ribbon_cn.png"},
               {"mplus-1c-heavy", "A MUCH LONGER LEVEL CLEAR TEXT", "level_art_ribbon_long.png"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto font = Engine::Font::Load(c.font);
    ASSERT_NE(font, nullptr);
    const Engine::Image img = LevelArt::PaintRibbon(c.text, font.get());
    img.SavePNG(Out(c.file));
    EXPECT_GT(PlateShare(img, Whitish), 0.08f) << "the words in white";
    // Shrunk to fit: no ink reaches the plate's rim.
    for (int y = 0; y < img.height; ++y)
      for (int x : {img.width / 2 - 330, img.width / 2 + 330}) ASSERT_FALSE(Whitish(img.GetPixel(x, y))) << x << "," << y;
  }
}

TEST(LevelArt, TheHandPointsWithItsFingertipAtTheTip) {
  const Engine::Image hand = LevelArt::PaintHand(256);
  hand.SavePNG(Out("level_art_hand.png"));
  auto at = [&](float fx, float fy) { return hand.GetPixel(int(fx * 256), int(fy * 256)); };
  // Just below the tip the finger is solid; just above it is nothing but shadow.
  EXPECT_GT(at(LevelArt::kHandTipX, LevelArt::kHandTipY - 0.04f).a, 0.9f);
  EXPECT_LT(at(LevelArt::kHandTipX, LevelArt::kHandTipY + 0.03f).a, 0.2f);
  // Glove white inside, navy outline around, clear corners.
  EXPECT_TRUE(Whitish(at(0.55f, 0.35f)));
  EXPECT_EQ(at(0.02f, 0.98f).a, 0);
}

}  // namespace
