/*
 * Paints the counters' pictures from signed distances: a painter gives Paint a function that turns
 * a point p and a pixel width px into a colour, with y up and the shapes laid out within about -1
 * to 1. Distances are negative inside a shape; Cover turns them into soft-edged coverage, and Mix
 * or Over stacks the layers from back to front. The sprite getters call the painters at fixed
 * sizes and hold the result in a function static, so later calls share one sprite while that value
 * is set.
 */
#include "looks/reward_icons.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core.h"
#include "engine/render.h"
#include "engine/ui.h"

namespace Bayline::Rewards::Icons {

namespace {
using Engine::Color;
using Engine::Image;
using Engine::Vec2;

constexpr float kPi = 3.14159265358979f;

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
float SmoothStep(float a, float b, float x) {
  float t = Clamp01((x - a) / (b - a));
  return t * t * (3 - 2 * t);
}
Color Mix(const Color& a, const Color& b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
float Len(Vec2 p) { return std::sqrt(p.x * p.x + p.y * p.y); }
float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }

/// Signed distance to a closed polygon (negative inside).
float PolygonDistance(Vec2 p, const std::vector<Vec2>& v) {
  float d = Dot(p - v[0], p - v[0]);
  float s = 1;
  // j trails i by one and starts at the last vertex, so the first pass handles the closing edge.
  for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
    Vec2 e = v[j] - v[i], w = p - v[i];
    Vec2 b = w - e * Clamp01(Dot(w, e) / Dot(e, e));
    d = std::min(d, Dot(b, b));
    // The sign flips for an edge that spans p's height and passes p on one given side; an odd
    // number of flips means inside. Pairing >= with < counts a vertex shared by two edges once.
    bool c1 = p.y >= v[i].y, c2 = p.y < v[j].y, c3 = e.x * w.y > e.y * w.x;
    if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
  }
  return s * std::sqrt(d);
}
// half holds half the width and height. Outside, the positive parts of q give the distance to the
// edge or corner; inside, the larger negative part does: the centre of a 0.50 by 0.085 half-size
// box yields -0.085.
float BoxDistance(Vec2 p, Vec2 center, Vec2 half) {
  Vec2 q{std::fabs(p.x - center.x) - half.x, std::fabs(p.y - center.y) - half.y};
  Vec2 outside{std::max(q.x, 0.0f), std::max(q.y, 0.0f)};
  return Len(outside) + std::min(std::max(q.x, q.y), 0.0f);
}
// Ten vertices 36 degrees apart, starting at the top; even ones are tips, odd ones notches.
std::vector<Vec2> Star(float outer, float inner, Vec2 offset) {
  std::vector<Vec2> v;
  for (int i = 0; i < 10; ++i) {
    float a = kPi / 2 + float(i) * kPi / 5;
    float r = i % 2 ? inner : outer;
    v.push_back(Vec2{std::cos(a) * r, std::sin(a) * r} + offset);
  }
  return v;
}

using Engine::UI::Shapes::Paint;
/// Coverage of a shape at signed distance `d`, anti-aliased over one pixel.
float Cover(float d, float px) { return Clamp01(0.5f - d / px); }
/// Lays `top` over `base` by its alpha.
Color Over(const Color& base, const Color& top, float a) {
  float outA = a + base.a * (1 - a);
  if (outA <= 0) return {0, 0, 0, 0};
  auto ch = [&](float b, float t) { return (t * a + b * base.a * (1 - a)) / outA; };
  return {ch(base.r, top.r), ch(base.g, top.g), ch(base.b, top.b), outA};
}

const Color kGoldDark{0.55f, 0.31f, 0.04f, 1};
const Color kGoldDeep{0.80f, 0.52f, 0.08f, 1};
const Color kGold{1.0f, 0.76f, 0.16f, 1};
const Color kGoldLight{1.0f, 0.93f, 0.55f, 1};

Engine::SpritePtr MakeSprite(Image img, const char* name) {
  auto tex = Engine::Texture::FromImage(std::move(img), name);
  return Engine::Sprite::Create(tex, name);
}
}  // namespace

Image PaintCoin(int size) {
  const Vec2 light{-0.55f, 0.83f};
  const auto star = Star(0.44f, 0.19f, {0, 0.01f});
  const auto starShadow = Star(0.44f, 0.19f, {0.035f, -0.045f});
  return Paint(size, [&](Vec2 p, float px) {
    const float r = Len(p);
    const float edge = 0.95f - r;
    if (edge < -px) return Color{0, 0, 0, 0};
    // The guard avoids dividing by zero at the centre. light is almost of unit length, so the
    // quotient stays within about -1 to 1.
    const float lit = r > 1e-4f ? Dot(p, light) / r : 0;  // -1 away from the light, 1 towards it
    Color c;
    if (r > 0.76f) {
      // Rim: a bevel lit from the top left, with a dark outer edge.
      c = Mix(kGoldDeep, kGoldLight, Clamp01(0.5f + 0.5f * lit));
      c = Mix(c, kGoldDark, SmoothStep(0.86f, 0.95f, r) * 0.85f);
    } else {
      // Face: a shallow dish, darker in a groove just inside the rim.
      float dish = Clamp01(0.55f + 0.35f * Dot(p, light));
      c = Mix(kGold, kGoldLight, dish * 0.6f);
      // The groove is strongest at 0.76, exactly where the rim takes over.
      c = Mix(c, kGoldDeep, SmoothStep(0.62f, 0.76f, r) * 0.8f);
      // A raised star: its shadow, its outline, then the lit top.
      float ds = PolygonDistance(p, starShadow);
      // Twice the pixel width blurs the shadow's edge more than the star's own.
      c = Mix(c, kGoldDeep, Cover(ds, px * 2) * 0.9f);
      float d = PolygonDistance(p, star);
      c = Mix(c, kGoldDark, Cover(d, px));
      Color top = Mix(kGoldLight, Color{1, 0.84f, 0.30f, 1}, Clamp01(0.5f - 0.9f * p.y));
      // Adding 0.035 shrinks the star, so a dark band of that width stays visible as its outline.
      c = Mix(c, top, Cover(d + 0.035f, px));
    }
    // A soft highlight on the upper left.
    float h = 1 - Clamp01(Len(p - Vec2{-0.38f, 0.45f}) / 0.42f);
    c = Mix(c, Color{1, 1, 0.9f, 1}, h * h * 0.45f);
    // Alpha is set last, replacing whatever the mixes left; -edge is the signed distance r - 0.95
    // to the coin's circle.
    c.a = Cover(-edge, px);
    return c;
  });
}

Image PaintKey(int size, bool empty) {
  // The key points up to the right, its bow at the lower left.
  const float angle = 35 * kPi / 180;
  const float ca = std::cos(angle), sa = std::sin(angle);
  auto keyDistance = [](Vec2 q) {
    // The larger of "outside the 0.36 circle" and "inside the 0.15 hole" leaves a ring.
    float ring = std::max(Len(q - Vec2{-0.52f, 0}) - 0.36f, 0.15f - Len(q - Vec2{-0.52f, 0}));
    float shaft = BoxDistance(q, {0.30f, 0}, {0.50f, 0.085f});
    float tooth1 = BoxDistance(q, {0.50f, -0.20f}, {0.065f, 0.13f});
    float tooth2 = BoxDistance(q, {0.72f, -0.16f}, {0.075f, 0.09f});
    float tip = BoxDistance(q, {0.78f, 0}, {0.04f, 0.12f});
    // The minimum joins the parts into one shape; subtracting 0.015 grows it slightly and rounds
    // its outer corners.
    return std::min({ring, shaft, tooth1, tooth2, tip}) - 0.015f;
  };
  return Paint(size, [&](Vec2 p, float px) {
    // Turns the point back by 35 degrees, so the key can be described lying along the x axis.
    Vec2 q{p.x * ca + p.y * sa, -p.x * sa + p.y * ca};
    // Scaling the point up makes the key smaller, to 1 / 1.08 or about 93 percent.
    q = q * 1.08f;
    const float d = keyDistance(q);
    if (empty) {
      // An empty slot: the key's hollow, dark and see-through with a faint rim.
      Color c{0.08f, 0.10f, 0.18f, 0.55f * Cover(d, px)};
      // A band from d = -0.04 to 0, so the rim lies just inside the key's edge.
      float rim = Cover(std::fabs(d + 0.02f) - 0.02f, px);
      return Over(c, Color{0.62f, 0.70f, 0.86f, 1}, rim * 0.6f);
    }
    // Shadow beneath, then the gold body with a dark outline and a bright upper edge.
    Color c{0, 0, 0, 0.35f * Cover(keyDistance(q - Vec2{0.03f, -0.05f}) - 0.01f, px * 3)};
    const float body = Cover(d, px);
    // Shaded by p rather than q, so the light follows the picture's axes and not the key's tilt.
    Color gold = Mix(kGoldDeep, kGoldLight, Clamp01(0.45f + 1.2f * p.y * 0.5f + 0.2f * p.x));
    float inner = Cover(d + 0.045f, px);
    Color withOutline = Mix(kGoldDark, gold, inner);
    float shine = Cover(std::fabs(keyDistance(q - Vec2{-0.02f, 0.03f}) + 0.07f) - 0.012f, px) * inner;
    withOutline = Mix(withOutline, Color{1, 0.98f, 0.82f, 1}, shine * 0.6f);
    return Over(c, withOutline, body);
  });
}

Image PaintRoundedPlate(int size, float radius) {
  return Paint(size, [&](Vec2 p, float px) {
    // A box smaller by radius, grown back by radius, gets round corners. Adding px pulls the edge
    // in by one pixel, which leaves room for the soft edge within the image.
    float d = BoxDistance(p, {0, 0}, {1 - radius, 1 - radius}) - radius + px;
    return Color{1, 1, 1, Cover(d, px)};
  });
}

Image PaintPlus(int size) {
  return Paint(size, [&](Vec2 p, float px) {
    float r = Len(p);
    float disc = r - 0.94f;
    Color c = Mix(Color{0.20f, 0.62f, 0.18f, 1}, Color{0.45f, 0.88f, 0.32f, 1}, Clamp01(0.5f + 0.6f * p.y));
    c = Mix(c, Color{0.12f, 0.40f, 0.10f, 1}, SmoothStep(0.80f, 0.94f, r) * 0.8f);
    // Two crossed bars joined by the minimum, with corners rounded by 0.04.
    float plus = std::min(BoxDistance(p, {0, 0}, {0.52f, 0.14f}), BoxDistance(p, {0, 0}, {0.14f, 0.52f})) - 0.04f;
    c = Mix(c, Color{1, 1, 1, 1}, Cover(plus, px));
    c.a = Cover(disc, px);
    return c;
  });
}

Image PaintShine(int size) {
  constexpr int kRays = 12;
  return Paint(size, [&](Vec2 p, float) {
    float r = Len(p);
    // Leaving here also keeps 1 - r positive for the fractional power below, which would give NaN
    // for a negative base.
    if (r >= 1) return Color{1, 0.95f, 0.6f, 0};
    // The angle in ray widths, from -6 to 6. As kRays is whole, the fraction matches on both sides
    // of the jump in atan2 and no seam shows.
    float a = std::atan2(p.y, p.x) / (2 * kPi) * kRays;
    float ray = std::fabs(a - std::floor(a) - 0.5f) * 2;  // 0 at a ray's middle, 1 between rays
    float beam = 1 - SmoothStep(0.35f, 0.65f, ray);
    float fall = std::pow(1 - r, 1.3f);
    float glow = std::pow(Clamp01(1 - r / 0.55f), 2.0f);
    // Beam and glow add up to 1.45 at the centre, so the sum has to be clamped.
    return Color{1, 0.95f, 0.6f, Clamp01(beam * fall * 0.85f + glow * 0.6f)};
  });
}

Engine::SpritePtr Coin() {
  static Engine::RunValue<Engine::SpritePtr> s;
  if (!s.value) s.value = MakeSprite(PaintCoin(192), "coin");
  return s.value;
}
Engine::SpritePtr Key() {
  static Engine::RunValue<Engine::SpritePtr> s;
  if (!s.value) s.value = MakeSprite(PaintKey(192, false), "key");
  return s.value;
}
// Same size and outline as Key, so the slot and the key line up when one replaces the other.
Engine::SpritePtr KeyEmpty() {
  static Engine::RunValue<Engine::SpritePtr> s;
  if (!s.value) s.value = MakeSprite(PaintKey(192, true), "key_empty");
  return s.value;
}
Engine::SpritePtr RoundedPlate() {
  static Engine::RunValue<Engine::SpritePtr> s;
  if (!s.value) s.value = [] {
    auto sprite = MakeSprite(PaintRoundedPlate(128, 0.9f), "rounded_plate");
    // The corner radius is 0.9 of the 64-pixel half size, or 57.6 pixels; a border of 58 keeps the
    // corners out of the 12-pixel middle that stretches.
    sprite->border = {58, 58, 58, 58};
    return sprite;
  }();
  return s.value;
}
Engine::SpritePtr Plus() {
  static Engine::RunValue<Engine::SpritePtr> s;
  if (!s.value) s.value = MakeSprite(PaintPlus(128), "plus");
  return s.value;
}
Engine::SpritePtr Shine() {
  static Engine::RunValue<Engine::SpritePtr> s;
  if (!s.value) s.value = MakeSprite(PaintShine(256), "coin_shine");
  return s.value;
}

}  // namespace Bayline::Rewards::Icons
