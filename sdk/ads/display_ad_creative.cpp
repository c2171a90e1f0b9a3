/*
 * Paints small house ads pixel by pixel in memory and hands them out as textures. Texture looks
 * the request up in a cache and, on a miss, calls Draw, which takes one entry of kDesigns and lays
 * out backdrop, parking strip, copy, button and frame through a Painter. The Painter turns shapes
 * and glyphs into per-pixel coverage and sends it all through Blend. Each shape is mixed over what
 * is already there, so the order of the calls in Draw is the stacking order. Measures in Draw
 * derive from the picture's width, height and short side, so one layout adapts to different banner
 * shapes.
 */
#include "sdk/ads/display_ad_creative.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/core.h"
#include "engine/ui.h"

namespace Sdk {

namespace {

using Engine::Color;

// The four car colours of the game, as on the full-screen house ads.
const Color kRed{0.93f, 0.20f, 0.18f, 1}, kBlue{0.20f, 0.35f, 0.95f, 1}, kGreen{0.18f, 0.72f, 0.32f, 1},
    kYellow{0.98f, 0.80f, 0.15f, 1};
// Draw indexes this with % 4, so the length and that modulus have to change together.
const Color kCars[4] = {kRed, kBlue, kGreen, kYellow};
const Color kWhite{1, 1, 1, 1};
const Color kNight{0.05f, 0.10f, 0.22f, 1};

// Filled by position in kDesigns: a field added or moved here shifts the initialisers of each
// entry.
struct Design {
  Color top, bottom;  // backdrop gradient
  Color action;       // the call-to-action button
  DisplayCreativeText en, ja, cn;
};

// The position in this table is the design number and has to agree with the names in
// DisplayCreatives::Name. The Japanese and Chinese copy is spelled as UTF-8 bytes, which keeps it
// independent of the source file's encoding; a plain hex digit typed straight after such an escape
// would be read as part of it, so split the literal there.
const Design kDesigns[DisplayCreatives::kCount] = {
    {{0.09f, 0.20f, 0.42f, 1},
     {0.03f, 0.07f, 0.17f, 1},
     kGreen,
     {"BAY LINE", "Draw a line. Park every car.", "PLAY FREE"},
     {"BAY LINE", "\xE7\xB7\x9A\xE3\x82\x92\xE5\xBC\x95\xE3\x81\x84\xE3\x81\xA6\xE3\x80\x81\xE5\x85\xA8\xE9\x83\xA8"
                  "\xE3\x81\xAE\xE8\xBB\x8A\xE3\x82\x92\xE9\xA7\x90\xE8\xBB\x8A\xEF\xBC\x81",  // 線を引いて、全部の車を駐車！
      "\xE7\x84\xA1\xE6\x96\x99\xE3\x81\xA7\xE3\x83\x97\xE3\x83\xAC\xE3\x82\xA4"},             // 無料でプレイ
     {"BAY LINE", "\xE7\x94\xBB\xE4\xB8\x80\xE6\x9D\xA1\xE7\xBA\xBF\xEF\xBC\x8C\xE5\x81\x9C\xE5\xA5\xBD\xE6\xAF\x8F"
                  "\xE4\xB8\x80\xE8\xBE\x86\xE8\xBD\xA6",      // 画一条线，停好每一辆车
      "\xE5\x85\x8D\xE8\xB4\xB9\xE7\x95\x85\xE7\x8E\xA9"}},  // 免费畅玩
    {{0.62f, 0.12f, 0.16f, 1},
     {0.30f, 0.04f, 0.08f, 1},
     kYellow,
     {"NEW CAR SKINS", "Collect every car in the garage", "OPEN GARAGE"},
     {"\xE6\x96\xB0\xE3\x81\x97\xE3\x81\x84\xE8\xBB\x8A\xE3\x81\x8C\xE7\x99\xBB\xE5\xA0\xB4",  // 新しい車が登場
      "\xE3\x82\xAC\xE3\x83\xAC\xE3\x83\xBC\xE3\x82\xB8\xE3\x81\xAE\xE8\xBB\x8A\xE3\x82\x92\xE5\x85\xA8\xE9\x83\xA8"
      "\xE9\x9B\x86\xE3\x82\x81\xE3\x82\x88\xE3\x81\x86",                                        // ガレージの車を全部集めよう
      "\xE3\x82\xAC\xE3\x83\xAC\xE3\x83\xBC\xE3\x82\xB8\xE3\x81\xB8"},                           // ガレージへ
     {"\xE6\x96\xB0\xE8\xBD\xA6\xE7\x9A\xAE\xE8\x82\xA4\xE4\xB8\x8A\xE7\xBA\xBF",               // 新车皮肤上线
      "\xE6\x94\xB6\xE9\x9B\x86\xE8\xBD\xA6\xE5\xBA\x93\xE9\x87\x8C\xE7\x9A\x84\xE6\xAF\x8F\xE4\xB8\x80\xE8\xBE\x86"
      "\xE8\xBD\xA6",                                                                              // 收集车库里的每一辆车
      "\xE8\xBF\x9B\xE5\x85\xA5\xE8\xBD\xA6\xE5\xBA\x93"}},                                       // 进入车库
    {{0.10f, 0.50f, 0.30f, 1},
     {0.03f, 0.22f, 0.13f, 1},
     kRed,
     {"DAILY BONUS", "Come back every day for coins", "PLAY NOW"},
     {"\xE6\xAF\x8E\xE6\x97\xA5\xE3\x83\x9C\xE3\x83\xBC\xE3\x83\x8A\xE3\x82\xB9",                // 毎日ボーナス
      "\xE6\xAF\x8E\xE6\x97\xA5\xE9\x81\x8A\xE3\x82\x93\xE3\x81\xA7\xE3\x82\xB3\xE3\x82\xA4\xE3\x83\xB3\xE3\x82\x92"
      "\xE3\x82\xB2\xE3\x83\x83\xE3\x83\x88",                                                      // 毎日遊んでコインをゲット
      "\xE4\xBB\x8A\xE3\x81\x99\xE3\x81\x90\xE9\x81\x8A\xE3\x81\xB6"},                           // 今すぐ遊ぶ
     {"\xE6\xAF\x8F\xE6\x97\xA5\xE5\xA5\x96\xE5\x8A\xB1",                                       // 每日奖励
      "\xE6\xAF\x8F\xE5\xA4\xA9\xE7\x99\xBB\xE5\xBD\x95\xE9\xA2\x86\xE5\x8F\x96\xE9\x87\x91\xE5\xB8\x81",  // 每天登录领取金币
      "\xE7\xAB\x8B\xE5\x8D\xB3\xE5\xBC\x80\xE7\x8E\xA9"}}};                                      // 立即开玩

// Wraps around instead of stopping at the ends. The remainder of a negative number is negative in
// C++, hence the added kCount and second remainder: with three designs, -1 gives (-1 + 3) % 3 = 2,
// and 4 gives 1.
int Clamp(int design) { return ((design % DisplayCreatives::kCount) + DisplayCreatives::kCount) % DisplayCreatives::kCount; }

// Linear per channel, alpha included: t = 0 gives a and t = 1 gives b. t is not limited here, so
// callers keep it from 0 to 1.
Color Mix(const Color& a, const Color& b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Paints in top-down pixel coordinates onto an image stored bottom-up.
class Painter {
 public:
  // Holds a reference and no copy, so the image must outlive the Painter.
  explicit Painter(Engine::Image& img) : img_(img) {}
  int w() const { return img_.width; }
  int h() const { return img_.height; }

  // The one place that writes pixels. Coordinates outside the image are dropped, which lets the
  // shape loops run past the edges without clipping of their own.
  void Blend(int x, int yTop, const Color& c, float coverage) {
    if (x < 0 || yTop < 0 || x >= img_.width || yTop >= img_.height) return;
    const float a = std::clamp(c.a * coverage, 0.0f, 1.0f);
    if (a <= 0) return;
    // Flips the row: in an image 50 high, yTop 0 lands in stored row 49.
    uint8_t* p = &img_.rgba[(size_t(img_.height - 1 - yTop) * size_t(img_.width) + size_t(x)) * 4];
    const float src[3] = {c.r, c.g, c.b};
    for (int i = 0; i < 3; ++i) p[i] = uint8_t(std::lround(float(p[i]) * (1 - a) + std::clamp(src[i], 0.0f, 1.0f) * 255 * a));
    // Alpha only grows towards 255, so a picture that starts opaque, as in Draw, stays opaque.
    p[3] = uint8_t(std::lround(std::min(255.0f, float(p[3]) + (255 - float(p[3])) * a)));
  }

  void VerticalGradient(const Color& top, const Color& bottom) {
    for (int y = 0; y < h(); ++y) {
      // Dividing by h - 1 makes the last row exactly the bottom colour; the max avoids a division
      // by zero in an image one row high.
      const Color c = Mix(top, bottom, float(y) / float(std::max(1, h() - 1)));
      for (int x = 0; x < w(); ++x) Blend(x, y, c, 1);
    }
  }

  /// A rectangle with rounded corners (radius r), edges anti-aliased.
  void RoundRect(float x0, float y0, float x1, float y1, float r, const Color& c) {
    // A radius above half the shorter side would make opposite corners overlap, so it is cut to
    // that half, which gives a pill shape.
    r = std::min({r, (x1 - x0) / 2, (y1 - y0) / 2});
    for (int y = int(std::floor(y0)); y < int(std::ceil(y1)); ++y)
      for (int x = int(std::floor(x0)); x < int(std::ceil(x1)); ++x) {
        const float px = float(x) + 0.5f, py = float(y) + 0.5f;
        // How far the pixel centre lies beyond the straight part of the side, into a corner zone;
        // zero between the two corner centres.
        const float dx = std::max({x0 + r - px, 0.0f, px - (x1 - r)});
        const float dy = std::max({y0 + r - py, 0.0f, py - (y1 - r)});
        const float d = std::sqrt(dx * dx + dy * dy) - r;  // signed distance to the rounded edge
        const float inX = std::min(px - x0, x1 - px), inY = std::min(py - y0, y1 - py);
        const float edge = std::min({-d, inX, inY});
        // An edge running through the pixel centre gives half coverage, and half a pixel further
        // out gives none.
        Blend(x, y, c, std::clamp(edge + 0.5f, 0.0f, 1.0f));
      }
  }

  void Circle(float cx, float cy, float r, const Color& c) {
    for (int y = int(cy - r - 1); y <= int(cy + r + 1); ++y)
      for (int x = int(cx - r - 1); x <= int(cx + r + 1); ++x) {
        // Distances are taken from pixel centres, hence the 0.5; the loops reach one pixel past
        // the radius to take in the soft rim.
        const float d = std::hypot(float(x) + 0.5f - cx, float(y) + 0.5f - cy);
        Blend(x, y, c, std::clamp(r - d + 0.5f, 0.0f, 1.0f));
      }
  }

  /// Width in pixels of `text` at `size`.
  static float Measure(Engine::Font& font, const std::u32string& text, int size) {
    float width = 0;
    for (char32_t cp : text) width += font.GetGlyph(cp, size).advance;
    return width;
  }

  /// One line of text centred on (cx, cyTop), shrunk until it fits `maxWidth`.
  void Text(const std::string& utf8, float cx, float cy, int size, float maxWidth, const Color& c,
            bool cjk, bool shadow = true) {
    auto font = Engine::Font::Load(cjk ? "MYingHeiPRC-W7" : "mplus-1c-heavy");
    if (!font) return;  // no font on the machine: the picture keeps its shapes
    const std::u32string text = Engine::UI::DecodeUtf8(utf8);
    while (size > 8 && Measure(*font, text, size) > maxWidth) size = size * 9 / 10;
    // Measured again because the loop above may have changed the size. It shrinks in integer
    // steps, for example 22, 19, 17, 15, and stops at 8, so very long text can still end up wider
    // than maxWidth.
    const float width = Measure(*font, text, size);
    // Centre the ascender-to-descender box on cy.
    const float asc = font->Ascender(size), desc = font->Descender(size);
    // Relies on a negative descender. With ascender 18 and descender -4 the baseline sits 7 below
    // cy, so the box reaches from cy - 11 to cy + 11.
    const float baseline = cy + (asc + desc) / 2;
    if (shadow) Glyphs(*font, text, size, cx - width / 2 + 2, baseline + 3, {0, 0, 0, 0.35f});
    Glyphs(*font, text, size, cx - width / 2, baseline, c);
  }

 private:
  void Glyphs(Engine::Font& font, const std::u32string& text, int size, float pen, float baseline, const Color& c) {
    for (char32_t cp : text) {
      const Engine::Glyph& g = font.GetGlyph(cp, size);  // read at once: a later glyph may reset the atlas
      const auto& atlas = font.atlas();
      const auto& px = atlas.pixels();
      // The pen stays fractional and only each glyph's position is rounded, so rounding errors
      // don't add up along the line.
      const int x0 = int(std::lround(pen + g.bearingX)), y0 = int(std::lround(baseline - g.bearingY));
      for (int r = 0; r < g.h; ++r)
        for (int col = 0; col < g.w; ++col) {
          // The atlas is read bottom-up too: glyph row 0, the top one, is the highest atlas row of
          // its cell. The byte serves as coverage.
          const uint8_t a = px[size_t(g.y + g.h - 1 - r) * size_t(atlas.width()) + size_t(g.x + col)];
          if (a) Blend(x0 + col, y0 + r, c, float(a) / 255.0f);
        }
      pen += g.advance;
    }
  }

  Engine::Image& img_;
};

/// A little car seen from above, nose up, with its cabin.
void Car(Painter& p, float cx, float cy, float s, const Color& body) {
  // The shadow is slightly larger than the body and must come first, with the cabin last. s is
  // half the shadow's length.
  p.RoundRect(cx - 0.5f * s, cy - s, cx + 0.5f * s, cy + s, 0.3f * s, {0, 0, 0, 0.25f});
  p.RoundRect(cx - 0.45f * s, cy - 0.95f * s, cx + 0.45f * s, cy + 0.9f * s, 0.28f * s, body);
  p.RoundRect(cx - 0.32f * s, cy - 0.45f * s, cx + 0.32f * s, cy + 0.25f * s, 0.12f * s, {0.85f, 0.93f, 1, 0.95f});
}

}  // namespace

const char* DisplayCreatives::Name(int design) {
  static const char* const names[kCount] = {"title", "skins", "daily"};
  return names[Clamp(design)];
}

DisplayCreativeText DisplayCreatives::Text(int design, const std::string& language) {
  const Design& d = kDesigns[Clamp(design)];
  // Codes are matched exactly, and anything else falls back to English. The cjk test in Draw must
  // list the same codes, or the copy is set in the wrong font.
  if (language == "ja") return d.ja;
  if (language == "cn") return d.cn;
  return d.en;
}

Engine::Image DisplayCreatives::Draw(int design, const std::string& language, int width, int height) {
  // The lower bound keeps font sizes above zero: at 16 pixels u is 0.16, and the smallest size,
  // int(6.5 * u), is still 1.
  width = std::clamp(width, 16, 2048);
  height = std::clamp(height, 16, 2048);
  const Design& d = kDesigns[Clamp(design)];
  const DisplayCreativeText text = Text(design, language);
  const bool cjk = language == "ja" || language == "cn";
  Engine::Image img(width, height, {0, 0, 0, 1});
  Painter p(img);
  const float W = float(width), H = float(height), u = std::min(W, H) / 100.0f;  // one unit: 1% of the short side

  p.VerticalGradient(d.top, d.bottom);
  // A strip of parking spots along the bottom, each with its car, and one empty spot.
  const float stripTop = H - 30 * u;
  p.RoundRect(0, stripTop, W, H, 0, {0.20f, 0.22f, 0.26f, 0.9f});
  // At 320 x 50, u is 0.5 and a spot needs 14 pixels, so 22 spots fit, each about 14.5 wide.
  const int spots = std::max(3, int(W / (28 * u)));
  const float spotW = W / float(spots);
  for (int i = 0; i <= spots; ++i) p.RoundRect(float(i) * spotW - 0.8f * u, stripTop + 3 * u, float(i) * spotW + 0.8f * u, H, 0, {1, 1, 1, 0.7f});
  for (int i = 0; i < spots; ++i) {
    if (i == spots / 2) continue;  // the spot the ad's car is heading for
    // Neighbouring spots take successive colours. The route below uses the same formula with the
    // skipped index, so its colour fits into the row: for design 0 with 22 spots, 11 % 4 = 3 is
    // yellow.
    Car(p, (float(i) + 0.5f) * spotW, stripTop + 16.5f * u, 9 * u, kCars[(i + design) % 4]);
  }
  // The route of the car heading for the free spot: a ribbon in its colour.
  const Color route = kCars[(spots / 2 + design) % 4];
  const float freeX = (float(spots / 2) + 0.5f) * spotW;
  p.RoundRect(freeX - 1.6f * u, stripTop - 4 * u, freeX + 1.6f * u, stripTop + 10 * u, 1.6f * u, route);
  p.Circle(freeX, stripTop - 4 * u, 3.2f * u, route);

  // Copy: the headline, a line under it and the call to action on the right.
  const float textW = W * 0.62f;
  // u is at most 1% of the width, so this column ends by 4% + 62% = 66%, clear of the button that
  // starts at 68%.
  const float textCx = 4 * u + textW / 2;
  p.Text(text.headline, textCx, 20 * u, int(22 * u), textW, kWhite, cjk);
  p.Text(text.copy, textCx, 44 * u, int(10 * u), textW, kYellow, cjk);
  const float bx0 = W * 0.68f, bx1 = W - 5 * u, by0 = 24 * u, by1 = 44 * u;
  p.RoundRect(bx0, by0 + 1.5f * u, bx1, by1 + 1.5f * u, 6 * u, {0, 0, 0, 0.3f});
  p.RoundRect(bx0, by0, bx1, by1, 6 * u, d.action);
  // Yellow sums to 1.78, while green gives 0.90 and red 1.13, so only yellow gets dark letters.
  const bool light = d.action.r + d.action.g > 1.5f;  // dark letters on the yellow button
  p.Text(text.action, (bx0 + bx1) / 2, (by0 + by1) / 2, int(9 * u), (bx1 - bx0) - 6 * u, light ? kNight : kWhite, cjk,
         false);

  // The "Ad" mark, top right, as every display ad carries.
  const float tx1 = W - 2 * u, ty0 = 2 * u;
  p.RoundRect(tx1 - 14 * u, ty0, tx1, ty0 + 8.5f * u, 2 * u, {1, 1, 1, 0.85f});
  // Not translated, so it uses the Latin font whatever the language.
  p.Text("Ad", tx1 - 7 * u, ty0 + 4.25f * u, int(6.5f * u), 12 * u, kNight, false, false);
  // A thin frame.
  p.RoundRect(0, 0, W, 1.2f * u, 0, {1, 1, 1, 0.6f});
  p.RoundRect(0, H - 1.2f * u, W, H, 0, {1, 1, 1, 0.6f});
  p.RoundRect(0, 0, 1.2f * u, H, 0, {1, 1, 1, 0.6f});
  p.RoundRect(W - 1.2f * u, 0, W, H, 0, {1, 1, 1, 0.6f});
  return img;
}

Engine::TexturePtr DisplayCreatives::Texture(int design, const std::string& language, int width, int height) {
  static Engine::RunValue<std::map<std::string, Engine::TexturePtr>> cache;
  const std::string key = std::to_string(Clamp(design)) + "/" + language + "/" + std::to_string(width) + "x" +
                          std::to_string(height);
  // Inserts an empty pointer for a new key, which the test below takes as the sign to draw.
  // Nothing here removes entries, so each distinct key keeps its texture in the map.
  auto& slot = cache.value[key];
  if (!slot) {
    slot = Engine::Texture::FromImage(Draw(design, language, width, height), std::string("DisplayAd ") + key);
    slot->filterMode = Engine::FilterMode::Bilinear;
  }
  return slot;
}

}  // namespace Sdk
