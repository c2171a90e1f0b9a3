// Paints the application icon: a car on dark asphalt with the line drawn from it to its parking
// bay, on a rounded square.
//
//   paint_icon <out.png> [size]
//
// Drawn from distance functions, so any size is sharp and running it again writes the same pixels.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "../png_deflate.h"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace {

struct V {
  float x, y;
};
V operator-(V a, V b) { return {a.x - b.x, a.y - b.y}; }
V operator+(V a, V b) { return {a.x + b.x, a.y + b.y}; }
V operator*(V a, float s) { return {a.x * s, a.y * s}; }
float Dot(V a, V b) { return a.x * b.x + a.y * b.y; }
float Len(V a) { return std::sqrt(Dot(a, a)); }

struct Rgba {
  float r, g, b, a;
};
Rgba Hex(unsigned h, float a = 1) { return {((h >> 16) & 255) / 255.0f, ((h >> 8) & 255) / 255.0f, (h & 255) / 255.0f, a}; }
Rgba Over(Rgba top, float cover, Rgba bottom) {
  float a = top.a * cover;
  float outA = a + bottom.a * (1 - a);
  if (outA <= 0) return {0, 0, 0, 0};
  auto mix = [&](float t, float b) { return (t * a + b * bottom.a * (1 - a)) / outA; };
  return {mix(top.r, bottom.r), mix(top.g, bottom.g), mix(top.b, bottom.b), outA};
}

float Coverage(float d, float px) { return std::clamp(0.5f - d / px, 0.0f, 1.0f); }
float Box(V p, V c, V half, float r) {
  V q{std::fabs(p.x - c.x) - half.x + r, std::fabs(p.y - c.y) - half.y + r};
  V o{std::max(q.x, 0.0f), std::max(q.y, 0.0f)};
  return Len(o) + std::min(std::max(q.x, q.y), 0.0f) - r;
}
float Segment(V p, V a, V b, float w) {
  V ab = b - a;
  float t = std::clamp(Dot(p - a, ab) / Dot(ab, ab), 0.0f, 1.0f);
  return Len(p - (a + ab * t)) - w;
}
// A box turned by `angle` radians around its centre.
float TurnedBox(V p, V c, V half, float r, float angle) {
  float s = std::sin(-angle), k = std::cos(-angle);
  V d = p - c;
  return Box({d.x * k - d.y * s, d.x * s + d.y * k}, {0, 0}, half, r);
}

// The line from the car to the bay: a quadratic curve, measured by sampling.
V Curve(float t) {
  V a{-0.42f, -0.22f}, b{-0.42f, 0.36f}, c{0.36f, 0.36f};
  float u = 1 - t;
  return a * (u * u) + b * (2 * u * t) + c * (t * t);
}
float CurveDistance(V p, float w) {
  float best = 1e9f;
  V prev = Curve(0);
  for (int i = 1; i <= 64; ++i) {
    V next = Curve(i / 64.0f);
    best = std::min(best, Segment(p, prev, next, w));
    prev = next;
  }
  return best;
}

Rgba Shade(V p, float px) {
  Rgba out{0, 0, 0, 0};
  // The tile: asphalt with a faint lighter top.
  float tile = Box(p, {0, 0}, {0.94f, 0.94f}, 0.22f);
  Rgba asphalt = Hex(0x2f3440);
  asphalt.r += 0.05f * p.y; asphalt.g += 0.05f * p.y; asphalt.b += 0.06f * p.y;
  out = Over(asphalt, Coverage(tile, px), out);
  // The bay: three white strokes open towards the line.
  const V bay{0.40f, 0.36f};
  float marks = std::min({Segment(p, bay + V{-0.34f, 0.25f}, bay + V{0.36f, 0.25f}, 0.035f),
                          Segment(p, bay + V{-0.34f, -0.25f}, bay + V{0.36f, -0.25f}, 0.035f),
                          Segment(p, bay + V{0.36f, -0.25f}, bay + V{0.36f, 0.25f}, 0.035f)});
  out = Over(Hex(0xf4f1e8), Coverage(marks, px), out);
  // The drawn line, with a round end in the bay.
  float line = std::min(CurveDistance(p, 0.045f), Len(p - Curve(1)) - 0.085f);
  out = Over(Hex(0xffc83d), Coverage(line, px), out);
  // The car, seen from above, tilted along the start of its line: shadow, body, glass.
  const V car{-0.42f, -0.50f};
  const float turn = 0.05f;
  out = Over(Hex(0x000000, 0.35f), Coverage(TurnedBox(p, car + V{0.03f, -0.04f}, {0.17f, 0.29f}, 0.1f, turn), px * 6), out);
  out = Over(Hex(0xe8453c), Coverage(TurnedBox(p, car, {0.16f, 0.28f}, 0.1f, turn), px), out);
  out = Over(Hex(0x9fd4f2), Coverage(TurnedBox(p, car + V{-0.008f, 0.08f}, {0.12f, 0.065f}, 0.04f, turn), px), out);
  out = Over(Hex(0x7fb8da), Coverage(TurnedBox(p, car + V{0.008f, -0.17f}, {0.115f, 0.045f}, 0.03f, turn), px), out);
  // Everything is clipped to the tile.
  out.a *= Coverage(tile, px);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: paint_icon <out.png> [size]\n");
    return 2;
  }
  int size = argc > 2 ? std::atoi(argv[2]) : 256;
  if (size < 16 || size > 4096) {
    std::fprintf(stderr, "paint_icon: size must be 16 to 4096\n");
    return 2;
  }
  std::vector<unsigned char> px(size_t(size) * size * 4);
  const float pixel = 2.0f / size;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      V p{(x + 0.5f) * pixel - 1, 1 - (y + 0.5f) * pixel};
      Rgba c = Shade(p, pixel);
      unsigned char* o = &px[(size_t(y) * size + x) * 4];
      o[0] = (unsigned char)std::lround(std::clamp(c.r, 0.0f, 1.0f) * 255);
      o[1] = (unsigned char)std::lround(std::clamp(c.g, 0.0f, 1.0f) * 255);
      o[2] = (unsigned char)std::lround(std::clamp(c.b, 0.0f, 1.0f) * 255);
      o[3] = (unsigned char)std::lround(std::clamp(c.a, 0.0f, 1.0f) * 255);
    }
  if (!stbi_write_png(argv[1], size, size, 4, px.data(), size * 4)) {
    std::fprintf(stderr, "paint_icon: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
