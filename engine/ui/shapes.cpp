#include "engine/ui/shapes.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "engine/core/run_state.h"
#include "engine/core/threads.h"
#include "engine/render/texture.h"

namespace Engine::UI::Shapes {

namespace {
constexpr float kPi = 3.14159265358979f;
float Len(Vec2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }
float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }

// The shared panel texture: corners of kCornerPx pixels, nine-sliced at kBorderPx.
constexpr int kPanelPx = 128;
constexpr float kCornerPx = 60;
constexpr float kBorderPx = 62;
// The shadow texture fades over kShadowFadePx pixels around a small solid core.
constexpr float kShadowFadePx = 40;
// From this size on a picture is painted on several threads.
constexpr int kParallelPaintPx = 96;

TexturePtr PanelTexture() {
  static RunValue<TexturePtr> tex;
  if (!tex.value) tex.value = [] {
    ::Engine::Image img = Paint(kPanelPx, [](Vec2 p, float px) {
      // In pixels from the centre: the rounded box fills the whole picture.
      const float half = kPanelPx * 0.5f;
      Vec2 q = p * half;
      float d = BoxDistance(q, {0, 0}, {half - 1, half - 1}, kCornerPx);
      return Color{1, 1, 1, Coverage(d, px * half)};
    });
    auto t = Texture::FromImage(std::move(img), "ui-rounded-panel");
    return t;
  }();
  return tex.value;
}

TexturePtr ShadowTexture() {
  static RunValue<TexturePtr> tex;
  if (!tex.value) tex.value = [] {
    ::Engine::Image img = Paint(kPanelPx, [](Vec2 p, float) {
      const float half = kPanelPx * 0.5f;
      const float core = half - kShadowFadePx;
      float d = BoxDistance(p * half, {0, 0}, {core, core}, core * 0.6f);
      float t = std::clamp(d / kShadowFadePx, 0.0f, 1.0f);
      float a = (1 - t) * (1 - t);
      return Color{0, 0, 0, a};
    });
    return Texture::FromImage(std::move(img), "ui-soft-shadow");
  }();
  return tex.value;
}
}  // namespace

::Engine::Image Paint(int size, const std::function<Color(Vec2 p, float pixel)>& shade) {
  ::Engine::Image img(size, size);
  const float pixel = 2.0f / float(size);
  auto rows = [&](int begin, int end) {
    for (int y = begin; y < end; ++y)
      for (int x = 0; x < size; ++x) {
        Vec2 p{(float(x) + 0.5f) * pixel - 1, (float(y) + 0.5f) * pixel - 1};
        img.SetPixel(x, y, shade(p, pixel));
      }
  };
  // Pictures are painted while a screen is built, most of them before the first frame: a large
  // one is split over a few threads (shades are pure functions of the point).
  if (size >= kParallelPaintPx)
    ForEachSlice(size, rows);
  else
    rows(0, size);
  return img;
}

SpritePtr ToSprite(::Engine::Image image, const std::string& name, const Vec4& border) {
  auto sprite = Sprite::Create(Texture::FromImage(std::move(image), name), name);
  sprite->border = border;
  return sprite;
}

float Coverage(float distance, float pixel) {
  if (pixel <= 0) return distance <= 0 ? 1.0f : 0.0f;
  return std::clamp(0.5f - distance / pixel, 0.0f, 1.0f);
}

float CircleDistance(Vec2 p, Vec2 centre, float radius) { return Len(p - centre) - radius; }

float BoxDistance(Vec2 p, Vec2 centre, Vec2 half, float radius) {
  radius = std::min({radius, half.x, half.y});
  Vec2 q{std::fabs(p.x - centre.x) - (half.x - radius), std::fabs(p.y - centre.y) - (half.y - radius)};
  Vec2 outside{std::max(q.x, 0.0f), std::max(q.y, 0.0f)};
  return Len(outside) + std::min(std::max(q.x, q.y), 0.0f) - radius;
}

float SegmentDistance(Vec2 p, Vec2 a, Vec2 b, float halfWidth) {
  Vec2 e = b - a, w = p - a;
  float ee = Dot(e, e);
  float t = ee > 0 ? std::clamp(Dot(w, e) / ee, 0.0f, 1.0f) : 0.0f;
  return Len(w - e * t) - halfWidth;
}

float ArcDistance(Vec2 p, Vec2 centre, float radius, float halfAngle, float halfWidth) {
  Vec2 q = p - centre;
  float angle = std::atan2(q.x, q.y);  // 0 straight up, positive to the right
  if (std::fabs(angle) <= halfAngle) return std::fabs(Len(q) - radius) - halfWidth;
  // Past the arc's span: the distance to the nearer round end.
  float s = angle > 0 ? 1.0f : -1.0f;
  Vec2 end{std::sin(s * halfAngle) * radius, std::cos(s * halfAngle) * radius};
  return Len(q - end) - halfWidth;
}

float StarDistance(Vec2 p, Vec2 centre, float outer, float inner) {
  Vec2 v[10];
  for (int i = 0; i < 10; ++i) {
    float a = kPi / 2 + float(i) * kPi / 5;
    float r = i % 2 ? inner : outer;
    v[i] = centre + Vec2{std::cos(a) * r, std::sin(a) * r};
  }
  float d = Dot(p - v[0], p - v[0]);
  float s = 1;
  for (int i = 0, j = 9; i < 10; j = i, ++i) {
    Vec2 e = v[j] - v[i], w = p - v[i];
    Vec2 b = w - e * std::clamp(Dot(w, e) / Dot(e, e), 0.0f, 1.0f);
    d = std::min(d, Dot(b, b));
    bool c1 = p.y >= v[i].y, c2 = p.y < v[j].y, c3 = e.x * w.y > e.y * w.x;
    if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
  }
  return s * std::sqrt(d);
}

Color Over(const Color& top, const Color& bottom) {
  float a = top.a + bottom.a * (1 - top.a);
  if (a <= 0) return {0, 0, 0, 0};
  auto mix = [&](float t, float b) { return (t * top.a + b * bottom.a * (1 - top.a)) / a; };
  return {mix(top.r, bottom.r), mix(top.g, bottom.g), mix(top.b, bottom.b), a};
}

SpritePtr RoundedRect(float radius) {
  // One sprite per radius over the shared texture: the pixels per unit set the corner size.
  static RunValue<std::map<int, SpritePtr>> cache;
  radius = std::max(1.0f, radius);
  int key = int(std::lround(radius * 10));
  auto& s = cache.value[key];
  if (!s) {
    s = Sprite::Create(PanelTexture(), "ui-rounded-panel", kCornerPx * 100.0f / radius);
    s->border = {kBorderPx, kBorderPx, kBorderPx, kBorderPx};
  }
  return s;
}

SpritePtr Circle() {
  static RunValue<SpritePtr> s;
  if (!s.value)
    s.value = ToSprite(Paint(128, [](Vec2 p, float px) {
                         return Color{1, 1, 1, Coverage(CircleDistance(p, {0, 0}, 1 - px), px)};
                       }),
                       "ui-disc");
  return s.value;
}

SpritePtr SoftCircle() {
  static RunValue<SpritePtr> s;
  if (!s.value)
    s.value = ToSprite(Paint(128,
                             [](Vec2 p, float) {
                               // Solid to 0.6 of the radius, then a smooth fall to the edge.
                               float t = std::clamp((std::sqrt(p.x * p.x + p.y * p.y) - 0.6f) / 0.4f, 0.0f, 1.0f);
                               float a = 1 - t * t * (3 - 2 * t);
                               return Color{0, 0, 0, a};
                             }),
                       "ui-soft-disc");
  return s.value;
}

SpritePtr Shadow(float spread) {
  static RunValue<std::map<int, SpritePtr>> cache;
  spread = std::max(1.0f, spread);
  int key = int(std::lround(spread * 10));
  auto& s = cache.value[key];
  if (!s) {
    s = Sprite::Create(ShadowTexture(), "ui-soft-shadow", kShadowFadePx * 100.0f / spread);
    const float b = kPanelPx * 0.5f;
    s->border = {b, b, b, b};
  }
  return s;
}

}  // namespace Engine::UI::Shapes
