#include "looks/parking_marks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include "engine/core.h"
#include "engine/render.h"
#include "looks/game_color.h"

namespace Bayline::ParkingMarks {
namespace {

using Engine::Vec2;

constexpr const char* kPrefix = "ParkingMarks/";
constexpr const char* kColorNames[] = {"Red", "Blue", "Green", "Yellow"};

// Every shape is a signed distance over the square -1..1 (negative inside), so the white rim
// and the edge smoothing come out the same for all of them.
float Circle(Vec2 p, Vec2 c, float r) { return glm::length(p - c) - r; }

float Polygon(Vec2 p, const Vec2* v, int n) {
  float d = glm::dot(p - v[0], p - v[0]);
  float s = 1;
  for (int i = 0, j = n - 1; i < n; j = i, ++i) {
    Vec2 e = v[j] - v[i], w = p - v[i];
    Vec2 b = w - e * std::clamp(glm::dot(w, e) / glm::dot(e, e), 0.0f, 1.0f);
    d = std::min(d, glm::dot(b, b));
    bool c1 = p.y >= v[i].y, c2 = p.y < v[j].y, c3 = e.x * w.y > e.y * w.x;
    if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
  }
  return s * std::sqrt(d);
}

float Star(Vec2 p) {
  std::array<Vec2, 10> v;
  for (int i = 0; i < 10; ++i) {
    float a = Engine::Math::kPi / 2 + i * Engine::Math::kPi / 5;
    float r = (i % 2 == 0) ? 0.92f : 0.4f;
    v[size_t(i)] = {r * std::cos(a), r * std::sin(a) - 0.04f};
  }
  return Polygon(p, v.data(), 10);
}

float Heart(Vec2 p) {
  // Two circles over a square turned 45 degrees.
  Vec2 q{p.x, p.y + 0.15f};
  const Vec2 diamond[] = {{0, -0.85f}, {0.7f, -0.12f}, {0, 0.56f}, {-0.7f, -0.12f}};
  float d = Polygon(q, diamond, 4);
  d = std::min(d, Circle(q, {-0.35f, 0.23f}, 0.5f));
  d = std::min(d, Circle(q, {0.35f, 0.23f}, 0.5f));
  return d;
}

float Diamond(Vec2 p) {
  const Vec2 v[] = {{0, 0.92f}, {0.62f, 0}, {0, -0.92f}, {-0.62f, 0}};
  float outer = Polygon(p, v, 4);
  const Vec2 in[] = {{0, 0.3f}, {0.2f, 0}, {0, -0.3f}, {-0.2f, 0}};
  return std::max(outer, -Polygon(p, in, 4));
}

float Ring(Vec2 p) {
  float r = glm::length(p);
  float ring = std::abs(r - 0.7f) - 0.18f;
  return std::min(ring, r - 0.24f);
}

float Flower(Vec2 p) {
  float d = Circle(p, {0, 0}, 0.32f);
  for (int i = 0; i < 5; ++i) {
    float a = Engine::Math::kPi / 2 + i * 2 * Engine::Math::kPi / 5;
    d = std::min(d, Circle(p, {0.52f * std::cos(a), 0.52f * std::sin(a)}, 0.36f));
  }
  // A hole in the middle keeps the petals readable from far away.
  return std::max(d, 0.14f - glm::length(p));
}

float Paw(Vec2 p) {
  // The big pad, an ellipse, and four toes.
  Vec2 q{p.x / 1.2f, (p.y + 0.32f)};
  float d = (glm::length(q) - 0.42f) * 0.9f;
  const Vec2 toes[] = {{-0.62f, 0.2f}, {-0.24f, 0.58f}, {0.24f, 0.58f}, {0.62f, 0.2f}};
  for (Vec2 t : toes) d = std::min(d, Circle(p, t, 0.21f));
  return d;
}

float Chevron(Vec2 p) {
  // Two arrowheads pointing to the top of the picture, the way a car drives in.
  auto arrow = [](Vec2 q) {
    const Vec2 v[] = {{0, 0.56f}, {0.8f, -0.16f}, {0.8f, -0.6f}, {0, 0.1f}, {-0.8f, -0.6f}, {-0.8f, -0.16f}};
    return Polygon(q, v, 6);
  };
  return std::min(arrow({p.x, p.y - 0.34f}), arrow({p.x, p.y + 0.36f}));
}

float Bolt(Vec2 p) {
  const Vec2 v[] = {{0.18f, 0.95f}, {-0.55f, -0.05f}, {-0.05f, -0.05f}, {-0.25f, -0.95f},
                    {0.55f, 0.12f}, {0.05f, 0.12f},   {0.32f, 0.95f}};
  return Polygon(p, v, 7);
}

struct Style {
  const char* name;
  float (*shape)(Vec2);
};
constexpr Style kStyles[] = {
    {"Ring", Ring},       {"Star", Star},   {"Heart", Heart},     {"Diamond", Diamond},
    {"Flower", Flower},   {"Paw", Paw},     {"Chevron", Chevron}, {"Bolt", Bolt},
};

Engine::SpritePtr Draw(const Style& style, int colorIndex) {
  const Engine::Color base = GameColorExtension::GetColor(GameColor(colorIndex));
  // The spot's fill is the car's display colour; the mark is a lighter shade of it inside a
  // white rim, so it reads on the fill and on the grey ground alike.
  const Engine::Color inner = Engine::Color::Lerp(base, {1, 1, 1, 1}, 0.45f);
  constexpr float rim = 0.1f;
  constexpr int kSamples = 4;
  Engine::Image img(kSize, kSize);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      // Only pixels near an edge need the extra samples; the rest take one look at their centre.
      constexpr float px = 2.0f / kSize;
      float dc = style.shape({(x + 0.5f) / kSize * 2 - 1, (y + 0.5f) / kSize * 2 - 1});
      if (dc > px) continue;
      if (dc < -rim - px || (dc < -px && dc > -rim + px)) {
        const Engine::Color& c = dc < -rim ? inner : Engine::Color{1, 1, 1, 1};
        img.SetPixel(x, y, {c.r, c.g, c.b, 0.95f});
        continue;
      }
      float r = 0, g = 0, b = 0, a = 0;
      for (int sy = 0; sy < kSamples; ++sy)
        for (int sx = 0; sx < kSamples; ++sx) {
          Vec2 p{(x + (sx + 0.5f) / kSamples) / kSize * 2 - 1, (y + (sy + 0.5f) / kSamples) / kSize * 2 - 1};
          float d = style.shape(p);
          if (d > 0) continue;
          const Engine::Color& c = d < -rim ? inner : Engine::Color{1, 1, 1, 1};
          r += c.r, g += c.g, b += c.b, a += 1;
        }
      if (a == 0) continue;
      // Straight colour with coverage alpha: edges blend rather than darken.
      img.SetPixel(x, y, {r / a, g / a, b / a, a / (kSamples * kSamples) * 0.95f});
    }
  auto tex = Engine::Texture::FromImage(std::move(img), std::string(style.name) + "_" + kColorNames[colorIndex]);
  return Engine::Sprite::Create(tex, std::string(kPrefix) + style.name + "_" + kColorNames[colorIndex], kPixelsPerUnit);
}

}  // namespace

std::vector<std::string> StyleNames() {
  std::vector<std::string> out;
  for (const Style& s : kStyles) out.emplace_back(s.name);
  return out;
}

std::vector<std::string> SpriteNames(const std::string& style) {
  std::vector<std::string> out;
  for (const char* c : kColorNames) out.push_back(kPrefix + style + "_" + c);
  return out;
}

namespace {
// The style and colour a mark's name stands for; false for a name that is not a mark.
bool Parse(const std::string& name, const Style*& style, int& colour) {
  if (name.rfind(kPrefix, 0) != 0) return false;
  std::string rest = name.substr(std::char_traits<char>::length(kPrefix));
  size_t us = rest.rfind('_');
  if (us == std::string::npos) return false;
  for (const Style& s : kStyles)
    if (rest.compare(0, us, s.name) == 0 && std::string_view(s.name).size() == us)
      for (int c = 0; c < 4; ++c)
        if (rest.compare(us + 1, std::string::npos, kColorNames[c]) == 0) {
          style = &s;
          colour = c;
          return true;
        }
  return false;
}
}  // namespace

bool Exists(const std::string& name) {
  const Style* style = nullptr;
  int colour = 0;
  if (Parse(name, style, colour)) return true;
  Engine::Log::Error("ParkingMarks.Get: no mark named \"" + name + "\"");
  return false;
}

Engine::SpritePtr Get(const std::string& name) {
  static Engine::RunValue<std::map<std::string, Engine::SpritePtr>> cache;
  if (auto it = cache.value.find(name); it != cache.value.end()) return it->second;
  const Style* style = nullptr;
  int colour = 0;
  if (Parse(name, style, colour)) return cache.value[name] = Draw(*style, colour);
  Engine::Log::Error("ParkingMarks.Get: no mark named \"" + name + "\"");
  return nullptr;
}

}  // namespace Bayline::ParkingMarks
