#include "looks/level_art.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <utility>
#include <vector>

#include "engine/render.h"
#include "engine/ui.h"

namespace Bayline::LevelArt {

using Engine::Color;
using Engine::Image;
using Engine::Vec2;
namespace Shapes = Engine::UI::Shapes;

namespace {

Color Mix(const Color& a, const Color& b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Color WithAlpha(Color c, float a) {
  c.a *= std::clamp(a, 0.0f, 1.0f);
  return c;
}

/// A filled shape with an outline of width `line` inside its edge: the outline colour near the
/// edge, the fill further in; transparent outside.
Color Outlined(float d, float px, float line, const Color& fill, const Color& outline) {
  const float cover = Shapes::Coverage(d, px);
  if (cover <= 0) return {0, 0, 0, 0};
  const float inner = Shapes::Coverage(d + line, px);
  return WithAlpha(Mix(outline, fill, inner), cover);
}

/// Approximate distance (in pixels) from each pixel to the nearest pixel the mask covers by at
/// least half: two chamfer passes.
std::vector<float> DistanceToInk(const TextMask& m) {
  const float inf = std::numeric_limits<float>::max() * 0.5f;
  std::vector<float> d(m.coverage.size(), inf);
  for (size_t i = 0; i < d.size(); ++i)
    if (m.coverage[i] >= 0.5f) d[i] = 0;
  const float s = 1, g = 1.41421356f;
  auto at = [&](int x, int y) -> float& { return d[size_t(y * m.width + x)]; };
  for (int y = 0; y < m.height; ++y)
    for (int x = 0; x < m.width; ++x) {
      float& v = at(x, y);
      if (x > 0) v = std::min(v, at(x - 1, y) + s);
      if (y > 0) {
        v = std::min(v, at(x, y - 1) + s);
        if (x > 0) v = std::min(v, at(x - 1, y - 1) + g);
        if (x + 1 < m.width) v = std::min(v, at(x + 1, y - 1) + g);
      }
    }
  for (int y = m.height - 1; y >= 0; --y)
    for (int x = m.width - 1; x >= 0; --x) {
      float& v = at(x, y);
      if (x + 1 < m.width) v = std::min(v, at(x + 1, y) + s);
      if (y + 1 < m.height) {
        v = std::min(v, at(x, y + 1) + s);
        if (x + 1 < m.width) v = std::min(v, at(x + 1, y + 1) + g);
        if (x > 0) v = std::min(v, at(x - 1, y + 1) + g);
      }
    }
  return d;
}

std::vector<std::u32string> SplitLines(const std::string& text) {
  std::vector<std::u32string> lines(1);
  for (char32_t c : Engine::UI::DecodeUtf8(text)) {
    if (c == U'\n') lines.emplace_back();
    else lines.back().push_back(c);
  }
  return lines;
}

float LineWidth(Engine::Font& font, const std::u32string& line, int pixelSize) {
  float w = 0;
  for (char32_t c : line) w += font.GetGlyph(c, pixelSize).advance;
  return w;
}

}  // namespace

TextMask LayoutText(Engine::Font& font, const std::string& text, int pixelSize, int maxWidth, int maxHeight, int pad) {
  const auto lines = SplitLines(text);
  // The largest size that fits: measure at the asked size, then shrink in proportion.
  int size = std::max(pixelSize, 4);
  for (int attempt = 0; attempt < 4; ++attempt) {
    float widest = 0;
    for (const auto& line : lines) widest = std::max(widest, LineWidth(font, line, size));
    const float tall = font.LineHeight(size) * float(lines.size());
    const float scale = std::min({1.0f, float(maxWidth) / std::max(widest, 1.0f), float(maxHeight) / std::max(tall, 1.0f)});
    if (scale >= 0.999f) break;
    size = std::max(4, int(std::floor(float(size) * scale)));
  }
  TextMask m;
  float widest = 0;
  std::vector<float> widths;
  for (const auto& line : lines) widths.push_back(LineWidth(font, line, size)), widest = std::max(widest, widths.back());
  const float lineHeight = font.LineHeight(size);
  const float ascender = font.Ascender(size);
  const float descender = font.Descender(size);
  // Lines are spaced by the font's line height; the block is as tall as the glyphs reach.
  const float block = ascender - descender + lineHeight * float(lines.size() - 1);
  m.width = int(std::ceil(widest)) + 2 * pad;
  m.height = int(std::ceil(block)) + 2 * pad;
  m.coverage.assign(size_t(m.width) * size_t(m.height), 0.0f);
  for (size_t li = 0; li < lines.size(); ++li) {
    const float baseline = float(m.height - pad) - ascender - lineHeight * float(li);
    float pen = float(pad) + (widest - widths[li]) * 0.5f;
    for (char32_t c : lines[li]) {
      // Copied at once: a later glyph may restart a full atlas.
      const Engine::Glyph g = font.GetGlyph(c, size);
      const Engine::Texture& atlas = font.atlas();
      const auto& ink = atlas.pixels();
      const int aw = atlas.width();
      const int left = int(std::lround(pen + g.bearingX));
      const int bottom = int(std::lround(baseline + g.bearingY)) - g.h;
      if (atlas.format() == Engine::TextureFormat::Alpha8)
        for (int j = 0; j < g.h; ++j)
          for (int i = 0; i < g.w; ++i) {
            const int x = left + i, y = bottom + j;
            if (x < 0 || y < 0 || x >= m.width || y >= m.height) continue;
            const size_t src = size_t(g.y + j) * size_t(aw) + size_t(g.x + i);
            if (src >= ink.size()) continue;
            float& dst = m.coverage[size_t(y * m.width + x)];
            dst = std::max(dst, float(ink[src]) / 255.0f);
          }
      pen += g.advance;
    }
  }
  return m;
}

Image PaintRibbon(const std::string& text, Engine::Font* font) {
  const int W = kRibbonWidth, H = kRibbonHeight;
  Image img(W, H);
  const Color rim{1.0f, 0.8f, 0.22f, 1}, rimDark{0.78f, 0.5f, 0.08f, 1};
  const Color plateTop{1.0f, 0.42f, 0.45f, 1}, plateBottom{0.84f, 0.16f, 0.3f, 1};
  const Color tail{0.72f, 0.12f, 0.24f, 1}, tailDeep{0.5f, 0.06f, 0.16f, 1};
  const float px = 1;
  // Pixel centres from the picture's centre, y up.
  auto shade = [&](float x, float y) -> Color {
    // The ribbon's ends: bands behind the plate, a V cut into their outer ends.
    auto tailDistance = [&](float qx, float qy) {
      const float ax = std::abs(qx);
      const float band = std::max(std::abs(qy + 38) - 70, std::max(250 - ax, ax - 495));
      const float notch = 60 - (495 - ax) - std::abs(qy + 38) * 0.85f;  // > 0 inside the V
      return std::max(band, notch);
    };
    const float plate = Shapes::BoxDistance({x, y}, {0, 12}, {340, 108}, 54);
    Color c{0, 0, 0, 0};
    // A soft shadow below everything.
    const float sy = y + 16;
    const float shadowD = std::min(Shapes::BoxDistance({x, sy}, {0, 12}, {340, 108}, 54), tailDistance(x, sy));
    c = Shapes::Over({0.12f, 0.02f, 0.08f, 0.38f * std::clamp(1 - (shadowD + 4) / 22, 0.0f, 1.0f)}, c);
    // The ends, darker toward the plate where they fold behind it.
    const float td = tailDistance(x, y);
    if (td < 1) {
      const float fold = std::clamp((std::abs(x) - 250) / 120, 0.0f, 1.0f);
      const Color body = Mix(tailDeep, tail, fold);
      c = Shapes::Over(Outlined(td, px, 7, body, tailDeep), c);
      // A stitched line along each end.
      const float stitch = std::abs(std::abs(y + 38) - 50) - 2.2f;
      const float dash = std::fmod(std::abs(x), 22.0f) < 12 ? 0 : 10;
      if (td < -12 && std::abs(x) < 470)
        c = Shapes::Over({1, 0.78f, 0.62f, 0.55f * Shapes::Coverage(stitch + dash, px)}, c);
    }
    // The plate: a gold rim, a red face shaded top to bottom, a thin light inner line, a gloss.
    if (plate < 1) {
      const float t = (y - 12 + 108) / 216;
      Color face = Mix(plateBottom, plateTop, t);
      c = Shapes::Over(WithAlpha(Mix(rimDark, rim, t), Shapes::Coverage(plate, px)), c);
      c = Shapes::Over(WithAlpha(face, Shapes::Coverage(plate + 13, px)), c);
      const float inner = std::abs(plate + 24) - 2;
      c = Shapes::Over({1, 0.86f, 0.75f, 0.45f * Shapes::Coverage(inner, px)}, c);
      const float gloss = Shapes::BoxDistance({x, y}, {0, 66}, {300, 34}, 34);
      c = Shapes::Over({1, 1, 1, 0.16f * Shapes::Coverage(gloss, px)}, c);
    }
    // Two small stars on the ends.
    for (float sx : {-398.0f, 398.0f}) {
      const float sd = Shapes::StarDistance({x, y}, {sx, -38}, 30, 13);
      if (sd < 1) c = Shapes::Over(Outlined(sd, px, 4, {1, 0.9f, 0.45f, 1}, rimDark), c);
    }
    return c;
  };
  for (int yy = 0; yy < H; ++yy)
    for (int xx = 0; xx < W; ++xx)
      img.SetPixel(xx, yy, shade(float(xx) + 0.5f - W * 0.5f, float(yy) + 0.5f - H * 0.5f));

  if (!font || text.empty()) return img;
  // The words: white, a dark red outline, a shadow under them.
  const int pad = 16;
  const TextMask mask = LayoutText(*font, text, 150, 600, 170, pad);
  const std::vector<float> dist = DistanceToInk(mask);
  const float outline = 9;
  const int ox = W / 2 - mask.width / 2, oy = 12 + H / 2 - mask.height / 2;
  const Color ink{1, 1, 1, 1}, edge{0.42f, 0.04f, 0.14f, 1}, under{0.3f, 0.02f, 0.1f, 0.7f};
  auto edgeAt = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= mask.width || y >= mask.height) return 0.0f;
    return std::clamp(outline + 0.5f - dist[size_t(y * mask.width + x)], 0.0f, 1.0f);
  };
  for (int y = 0; y < mask.height; ++y)
    for (int x = 0; x < mask.width; ++x) {
      const int X = ox + x, Y = oy + y;
      if (X < 0 || Y < 0 || X >= W || Y >= H) continue;
      Color c = img.GetPixel(X, Y);
      c = Shapes::Over(WithAlpha(under, edgeAt(x, y + 7)), c);
      c = Shapes::Over(WithAlpha(edge, edgeAt(x, y)), c);
      c = Shapes::Over(WithAlpha(ink, mask.at(x, y)), c);
      img.SetPixel(X, Y, c);
    }
  return img;
}

Image PaintStar(int size) {
  return Shapes::Paint(size, [](Vec2 p, float px) {
    const float d = Shapes::StarDistance(p, {0, -0.04f}, 0.96f, 0.44f);
    Color c = Outlined(d, px, 0.1f, {1, 0.84f, 0.25f, 1}, {0.8f, 0.5f, 0.06f, 1});
    // A light facet on the upper left of the face.
    const float facet = Shapes::StarDistance(p, {-0.06f, 0.02f}, 0.62f, 0.27f);
    if (d < -0.1f && p.y > -0.1f) c = Shapes::Over({1, 0.97f, 0.75f, 0.7f * Shapes::Coverage(facet, px)}, c);
    return c;
  });
}

Image PaintRays(int size) {
  return Shapes::Paint(size, [](Vec2 p, float px) {
    const float r = std::sqrt(p.x * p.x + p.y * p.y);
    const float a = std::atan2(p.y, p.x);
    const int n = 14;
    const float sector = 2 * Engine::Math::kPi / float(n);
    const float off = std::abs(std::remainder(a, sector)) / (sector * 0.5f);  // 0 on a ray's axis
    const float ray = Shapes::Coverage((off - 0.45f) * r * sector * 0.5f, px);
    const float fade = std::clamp(1 - r, 0.0f, 1.0f);
    const float glow = std::clamp(1 - r * 1.4f, 0.0f, 1.0f);
    return Color{1, 0.86f, 0.4f, std::clamp(ray * fade * fade * 0.85f + glow * glow * 0.5f, 0.0f, 1.0f)};
  });
}

Image PaintHand(int size) {
  const Color glove{1, 1, 1, 1}, fold{0.9f, 0.92f, 0.98f, 1}, line{0.14f, 0.17f, 0.32f, 1}, cuff{0.25f, 0.55f, 0.95f, 1};
  auto layers = [&](Vec2 p, float px) {
    const float lw = 0.06f;
    // The raised index finger and the back of the hand, one outline around both.
    const float finger = Shapes::SegmentDistance(p, {-0.05f, -0.1f}, {-0.05f, 0.66f}, 0.18f);
    const float palm = Shapes::BoxDistance(p, {0.1f, -0.3f}, {0.42f, 0.36f}, 0.24f);
    Color c = Outlined(std::min(finger, palm), px, lw, glove, line);
    // A nail on the fingertip.
    const float nail = Shapes::BoxDistance(p, {-0.05f, 0.64f}, {0.08f, 0.09f}, 0.07f);
    c = Shapes::Over(WithAlpha({0.84f, 0.89f, 1, 1}, Shapes::Coverage(nail, px)), c);
    // Three fingers folded onto the palm, knuckles in a row stepping down.
    const Vec2 knuckles[] = {{0.24f, -0.02f}, {0.42f, -0.09f}, {0.56f, -0.2f}};
    const float radius[] = {0.14f, 0.13f, 0.115f};
    for (int i = 0; i < 3; ++i) {
      const Vec2 k = knuckles[i];
      const float d = Shapes::SegmentDistance(p, k, {k.x - 0.05f, k.y - 0.24f}, radius[i]);
      c = Shapes::Over(Outlined(d, px, lw, fold, line), c);
    }
    // The thumb along the front, pointing up and in.
    const float thumb = Shapes::SegmentDistance(p, {-0.26f, -0.44f}, {0.04f, -0.26f}, 0.17f);
    c = Shapes::Over(Outlined(thumb, px, lw, glove, line), c);
    // The glove's cuff.
    const float band = Shapes::BoxDistance(p, {0.1f, -0.76f}, {0.38f, 0.13f}, 0.08f);
    c = Shapes::Over(Outlined(band, px, lw, cuff, line), c);
    return c;
  };
  return Shapes::Paint(size, [&](Vec2 p, float px) {
    // A soft shadow down and to the right, then the hand.
    const Color s = layers({p.x - 0.07f, p.y + 0.07f}, px * 6);
    Color c{0.05f, 0.05f, 0.12f, 0.35f * s.a};
    return Shapes::Over(layers(p, px), c);
  });
}

Engine::SpritePtr Ribbon(const std::string& text, const Engine::FontPtr& font) {
  static std::map<std::pair<std::string, std::string>, Engine::SpritePtr> painted;
  const auto key = std::make_pair(text, font ? font->name() : std::string());
  if (auto it = painted.find(key); it != painted.end()) return it->second;
  auto tex = Engine::Texture::FromImage(PaintRibbon(text, font.get()), "LevelArt.Ribbon");
  tex->mipmaps = true;
  tex->filterMode = Engine::FilterMode::Trilinear;
  auto sprite = Engine::Sprite::Create(tex, "LevelArt.Ribbon", kRibbonPixelsPerUnit);
  return painted[key] = sprite;
}

Engine::SpritePtr Star() {
  static Engine::SpritePtr s = Shapes::ToSprite(PaintStar(128), "LevelArt.Star");
  return s;
}

Engine::SpritePtr Rays() {
  static Engine::SpritePtr s = Shapes::ToSprite(PaintRays(512), "LevelArt.Rays");
  return s;
}

Engine::SpritePtr Hand() {
  static Engine::SpritePtr s = Shapes::ToSprite(PaintHand(256), "LevelArt.Hand");
  return s;
}

}  // namespace Bayline::LevelArt
