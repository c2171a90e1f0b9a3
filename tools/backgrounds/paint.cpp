// Paints the play screen's background pictures, their thumbnails and the ground texture.
//
//   paint <assets folder> [contact sheet.png]
//
// Everything is drawn from fixed seeds with integer hashing, so running it again writes the
// same pixels. The pictures are portrait (9:16): they sit behind the parking lot and show
// around its edges, so each is a calm, mostly top-down surface with a clear colour mood that
// the lighting preset of the same index matches.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../png_deflate.h"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <jpeglib.h>

namespace {

constexpr float kPi = 3.14159265358979f;

struct Rgb {
  float r = 0, g = 0, b = 0;
};
Rgb operator+(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
Rgb operator*(Rgb a, float s) { return {a.r * s, a.g * s, a.b * s}; }
Rgb Mix(Rgb a, Rgb b, float t) { return a * (1 - t) + b * t; }
Rgb Hex(uint32_t h) { return {((h >> 16) & 255) / 255.0f, ((h >> 8) & 255) / 255.0f, (h & 255) / 255.0f}; }
float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
float Smooth(float e0, float e1, float x) {
  float t = Clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}

uint32_t Hash(int x, int y, uint32_t seed) {
  uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}
float Rand(int x, int y, uint32_t seed) { return float(Hash(x, y, seed) & 0xFFFFFF) / float(0xFFFFFF); }

// Smooth value noise in [0, 1], tiled every `period` cells when period > 0.
float Noise(float x, float y, uint32_t seed, int period = 0) {
  int xi = int(std::floor(x)), yi = int(std::floor(y));
  float fx = x - float(xi), fy = y - float(yi);
  auto cell = [&](int cx, int cy) {
    if (period > 0) cx = ((cx % period) + period) % period, cy = ((cy % period) + period) % period;
    return Rand(cx, cy, seed);
  };
  float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  float a = cell(xi, yi), b = cell(xi + 1, yi), c = cell(xi, yi + 1), d = cell(xi + 1, yi + 1);
  return (a + (b - a) * sx) * (1 - sy) + (c + (d - c) * sx) * sy;
}
float Fbm(float x, float y, uint32_t seed, int octaves = 4, int period = 0) {
  float sum = 0, amp = 0.5f, norm = 0;
  for (int i = 0; i < octaves; ++i) {
    sum += amp * Noise(x, y, seed + uint32_t(i) * 101u, period);
    norm += amp;
    x *= 2, y *= 2, amp *= 0.5f;
    if (period > 0) period *= 2;
  }
  return sum / norm;
}

struct Picture {
  int w, h;
  std::vector<Rgb> px;
  Picture(int w_, int h_) : w(w_), h(h_), px(size_t(w_ * h_)) {}
  Rgb& at(int x, int y) { return px[size_t(y * w + x)]; }
  // Shades every pixel from its normalised position (u right, v down, both 0..1).
  void Fill(const std::function<Rgb(float u, float v, int x, int y)>& f) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) at(x, y) = f((x + 0.5f) / w, (y + 0.5f) / h, x, y);
  }
  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> out(size_t(w * h * 3));
    for (size_t i = 0; i < px.size(); ++i) {
      out[i * 3 + 0] = uint8_t(Clamp01(px[i].r) * 255 + 0.5f);
      out[i * 3 + 1] = uint8_t(Clamp01(px[i].g) * 255 + 0.5f);
      out[i * 3 + 2] = uint8_t(Clamp01(px[i].b) * 255 + 0.5f);
    }
    return out;
  }
  // Box-filtered copy at a smaller size.
  Picture Shrink(int nw, int nh) const {
    Picture out(nw, nh);
    for (int y = 0; y < nh; ++y)
      for (int x = 0; x < nw; ++x) {
        int x0 = x * w / nw, x1 = std::max(x0 + 1, (x + 1) * w / nw);
        int y0 = y * h / nh, y1 = std::max(y0 + 1, (y + 1) * h / nh);
        Rgb s;
        for (int yy = y0; yy < y1; ++yy)
          for (int xx = x0; xx < x1; ++xx) s = s + px[size_t(yy * w + xx)];
        out.at(x, y) = s * (1.0f / float((x1 - x0) * (y1 - y0)));
      }
    return out;
  }
};

// stb's encoder writes baseline JPEG with the standard Huffman tables. The file is rewritten
// losslessly, as jpegtran -optimize does: the same quantised coefficients (every decoded pixel
// stays the same) with Huffman tables fitted to the picture, 8% smaller. (Progressive scans
// would save 3% more but take stb_image twice as long to decode.)
bool Optimise(const std::vector<uint8_t>& baseline, const std::string& path) {
  jpeg_error_mgr err;
  jpeg_decompress_struct in;
  jpeg_compress_struct out;
  in.err = jpeg_std_error(&err);
  out.err = jpeg_std_error(&err);
  jpeg_create_decompress(&in);
  jpeg_create_compress(&out);
  jpeg_mem_src(&in, baseline.data(), static_cast<unsigned long>(baseline.size()));
  jpeg_read_header(&in, TRUE);
  jvirt_barray_ptr* coefficients = jpeg_read_coefficients(&in);
  jpeg_copy_critical_parameters(&in, &out);
  out.optimize_coding = TRUE;
  unsigned char* bytes = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&out, &bytes, &size);
  jpeg_write_coefficients(&out, coefficients);
  jpeg_finish_compress(&out);
  jpeg_finish_decompress(&in);
  jpeg_destroy_compress(&out);
  jpeg_destroy_decompress(&in);
  FILE* f = std::fopen(path.c_str(), "wb");
  bool ok = f && std::fwrite(bytes, 1, size, f) == size;
  if (f) ok &= std::fclose(f) == 0;
  std::free(bytes);
  return ok;
}

bool WriteJpg(const Picture& p, const std::string& path, int quality) {
  auto bytes = p.Bytes();
  std::vector<uint8_t> baseline;
  auto append = [](void* to, void* data, int size) {
    auto* v = static_cast<std::vector<uint8_t>*>(to);
    v->insert(v->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
  };
  if (!stbi_write_jpg_to_func(append, &baseline, p.w, p.h, 3, bytes.data(), quality)) return false;
  return Optimise(baseline, path);
}
bool WritePng(const Picture& p, const std::string& path) {
  auto bytes = p.Bytes();
  return stbi_write_png(path.c_str(), p.w, p.h, 3, bytes.data(), p.w * 3) != 0;
}

// Soft round blobs scattered on a jittered grid: tree crowns, bokeh, snow drifts.
float Blobs(float u, float v, float aspect, float cells, float radius, uint32_t seed, float* shade = nullptr) {
  float x = u * cells, y = v * cells * aspect;
  int cx = int(std::floor(x)), cy = int(std::floor(y));
  float best = 0;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      int gx = cx + dx, gy = cy + dy;
      float px = float(gx) + Rand(gx, gy, seed), py = float(gy) + Rand(gx, gy, seed + 7);
      float r = radius * (0.6f + 0.5f * Rand(gx, gy, seed + 13));
      float d = std::hypot(x - px, y - py) / r;
      float m = 1 - Smooth(0.75f, 1.0f, d);
      if (m > best) {
        best = m;
        if (shade) *shade = Clamp01(1 - d) * 0.5f + 0.5f * Clamp01((py - y) / r + 0.5f);
      }
    }
  return best;
}

constexpr int kW = 540, kH = 960;
constexpr float kAspect = float(kH) / float(kW);

// 0: the bay — shallow water with ripples and a sandy shore at the top.
Picture Bay() {
  Picture p(kW, kH);
  p.Fill([](float u, float v, int, int) {
    float n = Fbm(u * 6, v * 6 * kAspect, 11);
    float ripple = std::sin((v * 38 + n * 5 + std::sin(u * 9) * 0.6f) * kPi) * 0.5f + 0.5f;
    Rgb deep = Hex(0x1E7FA6), shallow = Hex(0x52C4C9);
    Rgb c = Mix(deep, shallow, Smooth(0.15f, 0.9f, 1 - v + (n - 0.5f) * 0.3f));
    c = c + Rgb{0.06f, 0.08f, 0.08f} * std::pow(ripple, 6.0f);
    float shore = Smooth(0.10f, 0.06f, v + (n - 0.5f) * 0.06f);
    float foam = Smooth(0.012f, 0.0f, std::abs(v - 0.105f - (n - 0.5f) * 0.06f));
    c = Mix(c, Hex(0xE9D8A6) * (0.92f + 0.1f * n), shore);
    return Mix(c, Rgb{0.95f, 0.98f, 1.0f}, foam * 0.8f);
  });
  return p;
}

// 1: the park — lawn with rounded tree crowns.
Picture Park() {
  Picture p(kW, kH);
  p.Fill([](float u, float v, int x, int y) {
    float n = Fbm(u * 10, v * 10 * kAspect, 21);
    Rgb c = Mix(Hex(0x6DAE4A), Hex(0x8CC55A), n);
    c = c * (0.96f + 0.06f * Rand(x, y, 22));
    float shade = 0;
    float tree = Blobs(u, v, kAspect, 5, 0.42f, 23, &shade);
    Rgb crown = Mix(Hex(0x2F6B34), Hex(0x4E9445), shade);
    return Mix(c, crown * (0.9f + 0.15f * Fbm(u * 40, v * 40, 24, 2)), tree);
  });
  return p;
}

// 2: the sunset — warm sky gradient with soft out-of-focus lights.
Picture Sunset() {
  Picture p(kW, kH);
  p.Fill([](float u, float v, int, int) {
    Rgb c = Mix(Hex(0xFFB36B), Hex(0xF0708A), Smooth(0.0f, 0.6f, v));
    c = Mix(c, Hex(0x7B5BA6), Smooth(0.55f, 1.0f, v));
    float sun = 1 - Smooth(0.0f, 0.35f, std::hypot(u - 0.5f, (v - 0.18f) * kAspect * 0.56f));
    c = c + Rgb{0.25f, 0.18f, 0.08f} * sun;
    float bokeh = Blobs(u, v, kAspect, 6, 0.3f, 31);
    return c + Rgb{0.09f, 0.07f, 0.06f} * bokeh;
  });
  return p;
}

// 3: night — dark harbour town with window lights.
Picture Night() {
  Picture p(kW, kH);
  p.Fill([](float u, float v, int x, int y) {
    Rgb c = Mix(Hex(0x1B2550), Hex(0x0D1130), v);
    // Blocks of buildings seen from above, each with a grid of lit windows.
    float bx = u * 7, by = v * 7 * kAspect;
    int ix = int(bx), iy = int(by);
    float fx = bx - float(ix), fy = by - float(iy);
    bool block = fx > 0.12f && fx < 0.88f && fy > 0.12f && fy < 0.88f;
    if (block) {
      c = Mix(c, Hex(0x29335F), 0.8f);
      int wx = int(fx * 6), wy = int(fy * 6);
      if (Rand(ix * 8 + wx, iy * 8 + wy, 41) > 0.62f && std::fmod(fx * 6, 1.0f) > 0.3f && std::fmod(fy * 6, 1.0f) > 0.3f)
        c = Mix(c, Hex(0xFFD98A), 0.85f);
    }
    c = c + Rgb{0.05f, 0.05f, 0.1f} * Fbm(u * 4, v * 4 * kAspect, 42) + Rgb{1, 1, 1} * (Rand(x, y, 43) > 0.9994f ? 0.5f : 0.0f);
    return c;
  });
  return p;
}

// 4: the desert — wind-combed dunes.
Picture Desert() {
  Picture p(kW, kH);
  p.Fill([](float u, float v, int x, int y) {
    float n = Fbm(u * 3, v * 3 * kAspect, 51);
    float dune = std::sin((v * 9 + u * 2.5f + n * 2.2f) * 2 * kPi) * 0.5f + 0.5f;
    Rgb c = Mix(Hex(0xD9A35F), Hex(0xF2CF8C), Smooth(0.2f, 0.95f, dune));
    c = c * (0.95f + 0.08f * Rand(x, y, 52)) * (0.92f + 0.12f * n);
    return c;
  });
  return p;
}

// 5: snow — a fresh white field with soft blue drifts.
Picture Snow() {
  Picture p(kW, kH);
  p.Fill([](float u, float v, int x, int y) {
    float n = Fbm(u * 5, v * 5 * kAspect, 61);
    float shade = 0;
    float drift = Blobs(u, v, kAspect, 4, 0.55f, 62, &shade);
    Rgb c = Mix(Hex(0xDCE8F5), Hex(0xF7FBFF), n);
    c = Mix(c, Hex(0xB8CCE6), drift * (1 - shade) * 0.6f);
    return c + Rgb{0.1f, 0.1f, 0.1f} * (Rand(x, y, 63) > 0.996f ? 1.0f : 0.0f);
  });
  return p;
}

// The bonus background: golden rays on royal purple, with sparkles.
Picture Bonus() {
  Picture p(kW, kH);
  p.Fill([](float u, float v, int x, int y) {
    float dx = u - 0.5f, dy = (v - 0.42f) * kAspect;
    float r = std::hypot(dx, dy), a = std::atan2(dy, dx);
    float rays = Smooth(0.2f, 0.8f, std::sin(a * 12) * 0.5f + 0.5f);
    Rgb c = Mix(Hex(0x4A1F7A), Hex(0x7A3FB0), rays * 0.6f);
    c = Mix(Hex(0xFFD45C), c, Smooth(0.05f, 0.9f, r));
    float star = Blobs(u, v, kAspect, 9, 0.12f, 71);
    c = c + Rgb{0.45f, 0.38f, 0.2f} * star * (Rand(x / 40, y / 40, 72) > 0.5f ? 1.0f : 0.4f);
    return c;
  });
  return p;
}

// The ground: asphalt over world x -8..8 and z -20..20 above a 64-pixel curb strip (the sides).
Picture Ground() {
  constexpr int size = 512, side = 64;
  Picture p(size, size);
  for (int row = 0; row < size; ++row) {
    const int y = size - 1 - row;  // files run top-down; y counts from the bottom
    for (int x = 0; x < size; ++x) {
      float u = (x + 0.5f) / size;
      Rgb c;
      if (y < side) {
        // Curb: painted blocks around the slab's rim, darker toward the bottom edge.
        float t = (y + 0.5f) / side;
        bool red = int(std::floor(u * 48)) % 2 == 0;
        c = red ? Hex(0xC9564B) : Hex(0xE8E4DA);
        c = c * (0.7f + 0.3f * t) * (0.94f + 0.08f * Rand(x, y, 81));
      } else {
        float wx = -8 + 16 * u;
        float wz = -20 + 40 * (float(y - side) + 0.5f) / float(size - side);
        float n = Fbm(float(x) / 24, float(y) / 24, 82, 4, size / 24);
        float grain = Rand(x, y, 83);
        c = Mix(Hex(0x4C5158), Hex(0x5E636B), n) * (0.92f + 0.14f * grain);
        if (grain > 0.985f) c = c + Rgb{0.08f, 0.08f, 0.08f};  // light pebbles
        // Faded paint: a dashed centre line and parking-bay ticks along the sides.
        float paint = 0;
        if (std::abs(wx) < 0.07f && std::fmod(wz + 40.5f, 2.0f) < 1.0f) paint = 0.35f;
        float edge = std::abs(std::abs(wx) - 5.4f);
        if (edge < 0.06f) paint = 0.45f;
        if (std::abs(wx) > 5.4f && std::abs(wx) < 7.5f && std::abs(std::fmod(wz + 41.0f, 2.5f) - 1.25f) > 1.18f) paint = 0.45f;
        paint *= 0.75f + 0.25f * Fbm(float(x) / 6, float(y) / 6, 84, 2);
        c = Mix(c, Hex(0xEDE8D8), paint);
      }
      p.at(x, row) = c;
    }
  }
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: %s <assets folder> [contact sheet.png]\n", argv[0]);
    return 2;
  }
  namespace fs = std::filesystem;
  const fs::path root = argv[1];
  fs::create_directories(root / "Background/Textures");
  fs::create_directories(root / "Background/Thumbnails");
  fs::create_directories(root / "Ground/Textures");
  struct Entry {
    const char* name;
    Picture (*paint)();
  };
  const Entry entries[] = {{"Background_00", Bay},    {"Background_01", Park}, {"Background_02", Sunset},
                           {"Background_03", Night},  {"Background_04", Desert}, {"Background_05", Snow},
                           {"Background_Bonus", Bonus}};
  bool ok = true;
  // The contact sheet puts every picture side by side at a third of its size, then the ground.
  Picture sheet(7 * (kW / 3) + 512 / 2, kH / 3);
  int sheetX = 0;
  for (const Entry& e : entries) {
    Picture full = e.paint();
    Picture small = full.Shrink(kW / 3, kH / 3);
    for (int y = 0; y < small.h; ++y)
      for (int x = 0; x < small.w; ++x) sheet.at(sheetX + x, y) = small.at(x, y);
    sheetX += small.w;
    ok &= WriteJpg(full, (root / "Background/Textures" / (std::string(e.name) + ".jpg")).string(), 86);
    ok &= WritePng(full.Shrink(54, 96), (root / "Background/Thumbnails" / (std::string(e.name) + ".png")).string());
  }
  Picture ground = Ground();
  ok &= WriteJpg(ground, (root / "Ground/Textures/Ground.jpg").string(), 90);
  if (argc == 3) {
    Picture g = ground.Shrink(256, 256);
    for (int y = 0; y < g.h; ++y)
      for (int x = 0; x < g.w; ++x) sheet.at(sheetX + x, y) = g.at(x, y);
    ok &= WritePng(sheet, argv[2]);
  }
  if (!ok) {
    std::fprintf(stderr, "could not write every picture\n");
    return 1;
  }
  return 0;
}
