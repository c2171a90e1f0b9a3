// Rich-text tags and text layout: sizes, line breaks, wrapping, alignment and best fit.
#include "ui_test_util.h"

namespace UiTest {
namespace {

using UI::ParseRichText;
using UI::RichChar;
using UI::Text;

// Drops size and colour so that a test can compare just the characters that survive parsing; a
// rejected tag shows up here as literal text.
std::u32string Plain(const std::vector<RichChar>& chars) {
  std::u32string s;
  for (auto& c : chars) s.push_back(c.codepoint);
  return s;
}

TEST(RichText, SizeAndColorTags) {
  struct Case {
    const char* text;
    std::u32string plain;
    std::vector<float> sizes;
  };
  // Sizes nest: in the second case `</size>` after c returns to the enclosing 20, and the next one
  // returns to the base 80 passed to ParseRichText. A tag kept as text counts one size per
  // character, so `<size=abc>x` needs 11.
  const Case cases[] = {
      {"42<size=50>%</size>", U"42%", {80, 80, 50}},
      {"a<size=20>b<size=30>c</size>d</size>e", U"abcde", {80, 20, 30, 20, 80}},
      {"<size=abc>x", U"<size=abc>x", std::vector<float>(11, 80)},  // not a size: plain text
      {"x</size>", U"x</size>", std::vector<float>(8, 80)},         // nothing open
      {"<size=10>open", U"open", {10, 10, 10, 10}},                   // never closed: to the end
      {"a<b>b</b>", U"ab", {80, 80}},
      {"1 < 2 > 0", U"1 < 2 > 0", std::vector<float>(9, 80)},
      {"<size=-5>x", U"<size=-5>x", std::vector<float>(10, 80)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto chars = ParseRichText(c.text, 80);
    EXPECT_EQ(Plain(chars), c.plain);
    // Must stop the test on a mismatch, because the loop below indexes both vectors by the same i.
    ASSERT_EQ(chars.size(), c.sizes.size());
    for (size_t i = 0; i < chars.size(); ++i) EXPECT_EQ(chars[i].size, c.sizes[i]) << i;
  }
  auto colored = ParseRichText("a<color=#FF000080>b</color>", 10);
  ASSERT_EQ(colored.size(), 2u);
  EXPECT_FALSE(colored[0].hasColor);
  EXPECT_TRUE(colored[1].hasColor);
  // The last two hex digits are alpha: 0x80 is 128, about 0.502 of full.
  EXPECT_NEAR(colored[1].color.a, 128 / 255.0f, 1e-4f);
  EXPECT_EQ(Plain(ParseRichText("42<size=50>%</size>", 80, false)), U"42<size=50>%</size>");
  // The literal is split because a hex escape would otherwise swallow the b. E3 81 begins a
  // three-byte sequence that never finishes, and gives one replacement character, not two.
  EXPECT_EQ(UI::DecodeUtf8("a\xFF" "b\xE3\x81"), U"a\uFFFDb\uFFFD");
}

class TextLayout : public UiScene {
 protected:
  Text& Label(const std::string& s, Vec2 size = {1000, 400}) {
    Object* o = Child("Label");
    GetRectTransform(*o).SetSizeDelta(size);
    auto& t = o->AddComponent<Text>();
    t.SetFont("mplus-1c-heavy");
    t.fontSize = 60;
    t.SetText(s);
    return t;
  }
  static float Height(const UI::PlacedGlyph& g) { return g.max.y - g.min.y; }
};

TEST_F(TextLayout, SizeTagShrinksItsGlyphs) {
  Text& t = Label("8<size=30>8</size>");
  const auto& g = t.Layout(1);
  ASSERT_EQ(g.size(), 2u);
  // The same digit at 30 and at the label's 60, so the heights compare as 30 / 60 = 0.5.
  EXPECT_NEAR(Height(g[1]) / Height(g[0]), 0.5f, 0.06f);
  EXPECT_NEAR(g[1].min.y, g[0].min.y, 1.5f) << "both sit on one baseline";
}

TEST_F(TextLayout, LineBreaksWrappingAndAlignment) {
  Text& t = Label("AB\nCD");
  t.Layout(1);
  EXPECT_EQ(t.lineCount(), 2);
  const auto& g = t.Layout(1);
  ASSERT_EQ(g.size(), 4u);
  // The line break yields no glyph, so index 2 is C. Y grows upwards: the top of C is under the
  // bottom of A.
  EXPECT_LT(g[2].max.y, g[0].min.y) << "C is below A";

  // Words wrap at spaces; Japanese wraps between characters but not before "。".
  Text& w = Label("one two three four five six", {300, 1000});
  w.Layout(1);
  EXPECT_GE(w.lineCount(), 3);
  EXPECT_LE(w.preferredSize().x, 300.5f);
  Text& ja = Label("データを読み込めませんでした。", {300, 1000});
  ja.Layout(1);
  EXPECT_GE(ja.lineCount(), 3);
  EXPECT_LE(ja.preferredSize().x, 300.5f);
  const auto& jg = ja.Layout(1);
  // A full stop wrapped onto its own line would sit a whole line lower; this allows 2 units at
  // most.
  EXPECT_GT(jg.back().min.y + 1, jg[jg.size() - 2].min.y - 1) << "the full stop stays with the last character";

  // Overflow keeps one line; right alignment ends the line at the right edge.
  Text& o = Label("one two three four five six", {300, 1000});
  o.horizontalOverflow = UI::HorizontalWrapMode::Overflow;
  o.alignment = UI::TextAnchor::UpperRight;
  o.Layout(1);
  EXPECT_EQ(o.lineCount(), 1);
  EXPECT_GT(o.preferredSize().x, 300);
  // X is measured from the middle of the 300-wide box, which puts its right edge at 150.
  EXPECT_NEAR(o.Layout(1).back().max.x, 150, 12);
}

TEST_F(TextLayout, BestFitPicksTheLargestSizeThatFits) {
  Text& t = Label("A fairly long caption", {400, 120});
  t.resizeTextForBestFit = true;
  t.resizeTextMinSize = 10;
  t.resizeTextMaxSize = 200;
  // Without wrapping, the caption can only meet the 400 width by shrinking.
  t.horizontalOverflow = UI::HorizontalWrapMode::Overflow;
  t.Layout(1);
  int used = t.fontSizeUsed();
  EXPECT_GT(used, 10);
  EXPECT_LT(used, 60);
  EXPECT_LE(t.preferredSize().x, 400.5f);
  EXPECT_LE(t.preferredSize().y, 120.5f);
  // The caption already fits at 20, so the cap decides the size once Layout runs again.
  t.resizeTextMaxSize = 20;
  t.Layout(1);
  EXPECT_EQ(t.fontSizeUsed(), 20);
}

}  // namespace
}  // namespace UiTest
