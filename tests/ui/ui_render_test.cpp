// What the UI draws, read back from an offscreen render: text in the three languages, fills,
// masks and canvas-group alpha.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/run_state.h"
#include "engine/ui/font.h"
#include "ui_test_util.h"

namespace UiTest {
namespace {

using UI::FillMethod;

using UI::Text;

class UiRender : public UiScene {};

struct TextCase {
  const char* font;
  const char* text;
};

TEST_F(UiRender, TextInEveryLanguageDrawsRealGlyphs) {
  const TextCase cases[] = {
      {"mplus-1c-heavy", "Can't load data"},
      {"mplus-1c-heavy", "データを読み込めません"},
      {"MYingHeiPRC-W7", "读取数据失败"},
      {"mplus-1c-heavy", "读取数据失败"},  // M+ has no simplified hanzi: its fallback draws them
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.font) + ": " + c.text);
    Object* o = Child("Label");
    auto& rt = GetRectTransform(*o);
    rt.SetSizeDelta({1000, 240});
    auto& label = o->AddComponent<Text>();
    label.SetFont(c.font);
    ASSERT_NE(label.font(), nullptr);
    EXPECT_FALSE(label.font()->isFallback()) << label.font()->filePath();
    label.SetText(c.text);
    label.fontSize = 90;
    label.color = {1, 1, 1, 1};
    label.alignment = UI::TextAnchor::MiddleCenter;
    for (char32_t cp : UI::DecodeUtf8(c.text))
      EXPECT_TRUE(cp == ' ' || label.font()->HasCharacter(cp)) << "no glyph for U+" << std::hex << uint32_t(cp);

    Image img = Render();
    if (img.empty()) GTEST_SKIP() << "no GL context";
    // The label's rectangle is 250 x 60 pixels at the centre; glyphs cover part of it and
    // nothing is drawn outside it.
    int inside = CountLit(img, 10, 210, 260, 270);
    EXPECT_GT(inside, 400);
    EXPECT_LT(inside, 250 * 60 * 3 / 4);
    EXPECT_EQ(CountLit(img) - inside, 0);
    DestroyImmediate(o);
  }
}

TEST_F(UiRender, FilledImagesCoverTheirShareOfTheRectangle) {
  struct Case {
    FillMethod method;
    int origin;
    float amount;
  };
  const Case cases[] = {
      {FillMethod::Horizontal, 0, 0.5f}, {FillMethod::Horizontal, 1, 0.25f}, {FillMethod::Vertical, 0, 0.5f},
      {FillMethod::Radial360, 0, 0.5f},  {FillMethod::Radial360, 2, 0.125f}, {FillMethod::Radial360, 0, 0.8f},
  };
  Object* o = Child("Fill");
  GetRectTransform(*o).SetSizeDelta({800, 800});  // 200 x 200 pixels at the centre
  auto& image = o->AddComponent<UI::Image>();
  image.type = UI::ImageType::Filled;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.method) << " origin " << c.origin << " amount " << c.amount);
    image.fillMethod = c.method;
    image.fillOrigin = c.origin;
    image.SetFillAmount(c.amount);
    Image img = Render();
    if (img.empty()) GTEST_SKIP() << "no GL context";
    int lit = CountLit(img);
    EXPECT_NEAR(lit, 200 * 200 * c.amount, 200 * 200 * 0.02f);
    EXPECT_EQ(lit, CountLit(img, 35, 140, 235, 340)) << "drawn outside the rectangle";
  }
  // Horizontal from the left: the left half is lit, the right half dark.
  image.fillMethod = FillMethod::Horizontal;
  image.fillOrigin = 0;
  image.SetFillAmount(0.5f);
  Image img = Render();
  EXPECT_GT(CountLit(img, 36, 141, 134, 339), 98 * 197);
  EXPECT_EQ(CountLit(img, 136, 140, 235, 340), 0);
}

TEST_F(UiRender, MaskClipsChildrenAndGroupAlphaFades) {
  Object* maskObj = Child("Viewport");
  GetRectTransform(*maskObj).SetSizeDelta({400, 400});  // 100 x 100 pixels at the centre
  maskObj->AddComponent<UI::RectMask>();
  Object* item = Child("Item", maskObj);
  GetRectTransform(*item).SetSizeDelta({1000, 200});  // wider than the mask
  item->AddComponent<UI::Image>().color = {1, 1, 1, 1};
  Image img = Render();
  if (img.empty()) GTEST_SKIP() << "no GL context";
  EXPECT_NEAR(CountLit(img), 100 * 50, 100);
  EXPECT_EQ(CountLit(img, 0, 0, 84, kHeight), 0);

  auto& group = maskObj->AddComponent<CanvasGroup>();
  group.alpha = 0.5f;
  img = Render();
  Color mid = img.GetPixel(kWidth / 2, kHeight / 2);
  EXPECT_NEAR(mid.r, 0.5f, 0.03f);
  group.alpha = 0;
  EXPECT_EQ(CountLit(Render(), 0, 0, -1, -1, 0.01f), 0);
}

TEST_F(UiRender, GlyphAtlasGrowsAndKeepsEarlierGlyphs) {
  auto font = Font::Load("MYingHeiPRC-W7");
  ASSERT_NE(font, nullptr);
  const Glyph first = font->GetGlyph(U'读', 120);
  ASSERT_GT(first.w, 0);
  const Texture& atlas = font->atlas();
  std::vector<uint8_t> before;
  for (int y = first.y; y < first.y + first.h; ++y)
    for (int x = first.x; x < first.x + first.w; ++x) before.push_back(atlas.pixels()[size_t(y * atlas.width() + x)]);
  int startArea = atlas.width() * atlas.height();
  uint64_t version = font->atlasVersion();
  for (char32_t cp = 0x4E00; cp < 0x4E00 + 200; ++cp) font->GetGlyph(cp, 120);
  EXPECT_GT(atlas.width() * atlas.height(), startArea);
  EXPECT_EQ(font->atlasVersion(), version) << "the atlas started again instead of growing";
  const Glyph& again = font->GetGlyph(U'读', 120);
  EXPECT_EQ(again.x, first.x);
  EXPECT_EQ(again.y, first.y);
  size_t k = 0;
  for (int y = first.y; y < first.y + first.h; ++y)
    for (int x = first.x; x < first.x + first.w; ++x)
      ASSERT_EQ(atlas.pixels()[size_t(y * atlas.width() + x)], before[k++]);
}

TEST(UiFont, UnknownFontLogsAndFallsBack) {
  std::vector<std::string> lines;
  int id = Log::AddListener([&](LogLevel, const std::string& m, const std::string&) { lines.push_back(m); });
  auto f = Font::Load("Fonts/no-such-font");
  Log::RemoveListener(id);
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(f->isFallback());
  EXPECT_TRUE(f->HasCharacter(U'A'));
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.back().find("no-such-font"), std::string::npos);
  EXPECT_EQ(Font::Load("no-such-font"), f) << "fonts are cached by name";
}

}  // namespace
}  // namespace UiTest

namespace UiTest {
// A label added later in a frame may grow the glyph atlas; labels drawn before it in the same
// frame must still read their own glyphs.
TEST_F(UiRender, AtlasGrowingMidFrameLeavesEarlierLabelsIntact) {
  // A font of its own, so its atlas starts small whatever other tests did.
  auto shared = Font::Load("MYingHeiPRC-W7");
  ASSERT_NE(shared, nullptr);
  auto font = Font::FromFile(shared->filePath(), shared->faceIndex(), "atlas-growth");
  ASSERT_NE(font, nullptr);
  Object* first = Child("First");
  GetRectTransform(*first).SetSizeDelta({900, 200});
  GetRectTransform(*first).SetAnchoredPosition({0, 600});
  auto& a = first->AddComponent<UI::Text>();
  a.SetFont(font);
  a.fontSize = 90;
  a.color = {1, 1, 1, 1};
  a.SetText("读取数据失败");
  Image before = Render();
  if (before.empty()) GTEST_SKIP() << "no GL context";
  const int x0 = 0, y0 = kHeight / 2 + 40, x1 = kWidth, y1 = kHeight;
  // Many new glyphs at a new size, below the first label: the atlas must grow.
  Object* second = Child("Second");
  GetRectTransform(*second).SetSizeDelta({1000, 800});
  GetRectTransform(*second).SetAnchoredPosition({0, -400});
  auto& b = second->AddComponent<UI::Text>();
  b.SetFont(font);
  b.fontSize = 70;
  b.verticalOverflow = UI::VerticalWrapMode::Overflow;  // every line is laid out, seen or not
  // Add glyphs until the atlas has grown, checking the first label after every frame.
  std::string many;
  bool grew = false;
  for (int round = 0; round < 6 && !grew; ++round) {
    for (char32_t cp = char32_t(0x5000 + 400 * round); cp < char32_t(0x5000 + 400 * (round + 1)); ++cp) {  // three-byte UTF-8
      many += char(0xE0 | (cp >> 12));
      many += char(0x80 | ((cp >> 6) & 0x3F));
      many += char(0x80 | (cp & 0x3F));
    }
    b.SetText(many);
    const int atlasBefore = a.font()->atlas().width() * a.font()->atlas().height();
    Image after = Render();
    grew = a.font()->atlas().width() * a.font()->atlas().height() > atlasBefore;
    int differing = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        Color p = before.GetPixel(x, y), q = after.GetPixel(x, y);
        differing += std::fabs(p.r - q.r) + std::fabs(p.g - q.g) + std::fabs(p.b - q.b) > 0.1f;
      }
    EXPECT_LT(differing, 20) << "the first label changed in round " << round;
  }
  EXPECT_TRUE(grew) << "the atlas never grew";
}
}  // namespace UiTest

namespace UiTest {
namespace {

// A font map with fields of the wrong type: each keeps its default with a warning naming it,
// and the font whose file is named still loads (a face given as text once ended the process).
TEST(UiFont, AFontMapWithWrongTypedFieldsKeepsTheirDefaults) {
  const std::string font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  if (!std::filesystem::exists(font)) GTEST_SKIP() << font << " is not installed";
  const std::string savedRoot = Resources::root();
  const auto dir = std::filesystem::temp_directory_path() / ("bl-fontmap-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "Fonts");
  std::ofstream(dir / "Fonts" / "fontmap.json") << R"({"default": 7, "fonts": {
      "sans": {"files": [{"path": ")" << font << R"(", "face": "first"}, {"face": 1}], "fallbacks": "none"},
      "odd": [1]}})";
  ResetRunState();  // a map read outside any run, by an earlier test, is forgotten
  Resources::SetRoot(dir.string());
  std::vector<std::string> warnings;
  {
    App app;
    int id = Log::AddListener([&](LogLevel level, const std::string& m, const std::string&) {
      if (level == LogLevel::Warning) warnings.push_back(m);
    });
    Font::ClearCache();
    auto f = Font::Load("sans");
    Log::RemoveListener(id);
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->isFallback());
    EXPECT_EQ(f->filePath(), font);
    EXPECT_EQ(f->faceIndex(), 0);
    Font::ClearCache();
  }
  Resources::SetRoot(savedRoot);
  std::filesystem::remove_all(dir);
  auto warned = [&](const std::string& key) {
    for (const auto& w : warnings)
      if (w.find("\"" + key + "\"") != std::string::npos) return true;
    return false;
  };
  for (const char* key : {"default", "fonts.sans.files[0].face", "fonts.sans.files[1]", "fonts.sans.fallbacks",
                          "fonts.odd"})
    EXPECT_TRUE(warned(key)) << key;
}

}  // namespace
}  // namespace UiTest
