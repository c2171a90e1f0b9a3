/*
 * Makes the car models from code: a table of models, one shape function for each, and the
 * materials and textures they wear. A table row names its shape function, which fills three mesh
 * builders; MeshesOf runs it once and keeps the meshes, and BuildModel hangs them on a new object
 * with the skin component that the row's kind asks for. Build reaches a row by its file name,
 * while RegisterPrefabs gives the resource system a factory for each row. Meshes, materials and
 * pattern textures are cached and shared between copies, so code must not alter them for one car.
 */
#include "looks/car_skin_models.h"

#include <cmath>
#include <functional>
#include <map>

#include "looks/car_mesh_builder.h"
#include "looks/car_skins.h"
#include "engine/core.h"
#include "engine/render.h"

namespace Bayline::CarSkinModels {
namespace {

using Engine::Color;
using Engine::Vec3;
using Engine::Vec4;

// ------------------------------------------------------------------ colours

// Fixed colours of the parts that never take the car's colour.
constexpr Color kTyre{0.11f, 0.11f, 0.12f};
constexpr Color kHub{0.78f, 0.79f, 0.82f};
constexpr Color kGlass{0.17f, 0.24f, 0.33f};
constexpr Color kHeadlight{1.0f, 0.96f, 0.78f};
constexpr Color kTaillight{0.86f, 0.1f, 0.1f};
constexpr Color kBumper{0.24f, 0.24f, 0.26f};
constexpr Color kChrome{0.86f, 0.87f, 0.9f};
constexpr Color kBlack{0.09f, 0.09f, 0.1f};
// Besides white trim, this is the colour that the Pastel and Light shades mix towards and the
// second colour of the dots and checks, so a change here also retints painted cars.
constexpr Color kWhite{0.96f, 0.96f, 0.94f};
constexpr Color kCream{0.98f, 0.93f, 0.8f};
constexpr Color kOrange{1.0f, 0.55f, 0.1f};
constexpr Color kSirenRed{1.0f, 0.12f, 0.12f};
constexpr Color kSirenBlue{0.12f, 0.35f, 1.0f};

// Shades of the car's colour a skin can be painted in. Every shade keeps the hue, so the car
// still says which spot it belongs to.
enum class Tone { Bright, Deep, Pastel, Dark, Light };

// Derives a shade from the base paint. Dark multiplies each channel by 0.45, so red (0.9, 0.16,
// 0.14) becomes about (0.41, 0.07, 0.06); Pastel moves 45% of the way to kWhite, giving about
// (0.93, 0.52, 0.51). Deep is looked up instead of computed.
Color Shade(GameColor c, Tone tone) {
  Color b = PaintColor(c);
  switch (tone) {
    case Tone::Bright: return b;
    case Tone::Deep: {
      // Indexed by the colour's number, so it must keep the order of the table in PaintColor. The
      // mask holds the index between 0 and 3.
      static constexpr Color deep[] = {{0.66f, 0.05f, 0.1f}, {0.07f, 0.2f, 0.62f}, {0.05f, 0.45f, 0.2f}, {0.9f, 0.6f, 0.04f}};
      return deep[int(c) & 3];
    }
    case Tone::Pastel: return Color::Lerp(b, kWhite, 0.45f);
    case Tone::Dark: return {b.r * 0.45f, b.g * 0.45f, b.b * 0.45f, 1};
    case Tone::Light: return Color::Lerp(b, kWhite, 0.75f);
  }
  // Reached only when `tone` holds a value outside the enum, since each named case returns.
  return b;
}

// Finds or makes the material called `name`. The name alone is the key: the colour counts on the
// first call and is ignored later, so two colours under one name would both show the first. That
// is why the callers below build the tone or the channel values into the name.
Engine::MaterialPtr LitMaterial(const std::string& name, const Color& c) {
  static Engine::RunValue<std::map<std::string, Engine::MaterialPtr>> cache;
  auto& m = cache.value[name];
  if (!m) m = Engine::Material::Create(Engine::Shader::Lit, name, c);
  return m;
}
// The fixed parts carry their colours in the vertices.
Engine::MaterialPtr TrimMaterial() { return LitMaterial("CarTrim", {1, 1, 1, 1}); }
Engine::MaterialPtr ToneMaterial(GameColor c, Tone t) {
  // Indexed by Tone, so the names must follow the order of the enum; a mismatch would cache a
  // shade under another shade's name.
  static const char* tones[] = {"Bright", "Deep", "Pastel", "Dark", "Light"};
  return LitMaterial(std::string("CarPaint_") + tones[int(t)] + "_" + GameColorName(c), Shade(c, t));
}
// Names the material after its colour, so equal colours share one material: kOrange gives
// CarFixed_1.000_0.550_0.100. Colours that agree to three decimals are treated as the same, and
// alpha takes no part in the key.
Engine::MaterialPtr FixedMaterial(const Color& c) {
  char name[64];
  std::snprintf(name, sizeof name, "CarFixed_%.3f_%.3f_%.3f", c.r, c.g, c.b);
  return LitMaterial(name, c);
}

// ------------------------------------------------------------------ patterns

enum class Pattern { None, Dots, Camo, Checker, Zebra };

// Gives a repeatable value from 0 to 1, both included, for a grid cell. The arithmetic is unsigned
// so that overflow wraps in a defined way, and the low 16 bits of the mixed result are scaled by
// 65535.
float Hash(int x, int y, int seed) {
  uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + uint32_t(seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return float((h ^ (h >> 16)) & 0xffff) / 65535.0f;
}
// Smooth value noise that tiles every `period` cells, so the texture repeats without seams.
float TilingNoise(float x, float y, int period, int seed) {
  int x0 = int(std::floor(x)), y0 = int(std::floor(y));
  float fx = x - x0, fy = y - y0;
  // Wraps a cell number into 0..period-1, negatives too: with period 4, cell 4 reads cell 0 and
  // cell -1 reads cell 3. The right edge therefore blends into the same values the left edge
  // starts with.
  auto at = [&](int i, int j) { return Hash(((i % period) + period) % period, ((j % period) + period) % period, seed); };
  // Eases the fraction so the slope is zero at cell borders and the grid does not show; 0.25
  // becomes about 0.156, and 0.5 stays 0.5.
  float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  float a = Engine::Math::Lerp(at(x0, y0), at(x0 + 1, y0), sx);
  float b = Engine::Math::Lerp(at(x0, y0 + 1), at(x0 + 1, y0 + 1), sx);
  return Engine::Math::Lerp(a, b, sy);
}

// Paints one repeating tile for a pattern and colour, or returns the cached one. The reference
// `tex` points into the map, so filling it at the end is what stores the result for the next call.
Engine::TexturePtr PatternTexture(Pattern pattern, GameColor c) {
  static Engine::RunValue<std::map<std::pair<int, int>, Engine::TexturePtr>> cache;
  auto& tex = cache.value[{int(pattern), int(c)}];
  if (tex) return tex;
  constexpr int n = 64;
  Engine::Image img(n, n);
  const Color base = Shade(c, Tone::Bright), dark = Shade(c, Tone::Dark), light = Shade(c, Tone::Light);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      // Samples at pixel centres, so u and v run from 1/128 to 127/128 and the two halves of the
      // tile come out alike.
      float u = (x + 0.5f) / n, v = (y + 0.5f) / n;
      Color px = base;
      switch (pattern) {
        case Pattern::Dots: {
          // Two dots a tile, offset like a polka fabric.
          auto d = [](float a, float b) { return std::sqrt(a * a + b * b); };
          float d1 = d(u - 0.25f, v - 0.25f), d2 = d(u - 0.75f, v - 0.75f);
          float d3 = std::min({d(u - 0.75f + 1, v - 0.75f + 1), d(u + 0.25f, v - 0.75f), d(u - 0.75f, v + 0.25f)});
          // The dots sit at (0.25, 0.25) and (0.75, 0.75). A radius of 0.15 spans 0.10 to 0.40 and
          // 0.60 to 0.90, so no dot is cut by the tile's edge; on 64 pixels it is 9.6 pixels.
          px = std::min({d1, d2, d3}) < 0.15f ? kWhite : base;
          break;
        }
        case Pattern::Camo: {
          // Large blotches carry 70% of the weight and smaller ones 30%. The scale and the period
          // are the same number in each call (4 with 4, 8 with 8); if they differed, the tile
          // would show a seam.
          float a = TilingNoise(u * 4, v * 4, 4, 7) * 0.7f + TilingNoise(u * 8, v * 8, 8, 3) * 0.3f;
          float b = TilingNoise(u * 4, v * 4, 4, 11) * 0.7f + TilingNoise(u * 8, v * 8, 8, 5) * 0.3f;
          // The tests run in order of priority: dark beats brown, brown beats light, and the rest
          // stays in the base colour. A pixel with a = 0.3 and b = 0.7 is brown, although its a
          // alone would make it light.
          px = a > 0.58f ? dark : (b > 0.6f ? Color{0.3f, 0.26f, 0.18f} : (a < 0.36f ? light : base));
          break;
        }
        // Squares of 16 pixels make four a side. The even count matters: with an odd one, equal
        // colours would meet where tiles join.
        case Pattern::Checker: px = ((x / 16) + (y / 16)) % 2 ? kWhite : base; break;  // a chequered flag in the car's colour
        case Pattern::Zebra: {
          // Three stripes across the tile, bent by a wave that runs twice along v. Both counts are
          // whole numbers, so the stripes meet at the tile's edges. The threshold of 0.25 leaves
          // about 42% of each period black.
          float w = std::sin((u + 0.08f * std::sin(v * 2 * Engine::Math::kPi * 2)) * 2 * Engine::Math::kPi * 3);
          px = w > 0.25f ? kBlack : base;
          break;
        }
        case Pattern::None: break;
      }
      img.SetPixel(x, y, px);
    }
  tex = Engine::Texture::FromImage(std::move(img), "CarPattern");
  // Needed because the projected UVs are plain model coordinates, which go below 0 and above 1.
  tex->wrapMode = Engine::WrapMode::Repeat;
  tex->filterMode = Engine::FilterMode::Bilinear;
  return tex;
}

// ------------------------------------------------------------------ modelling kit

// A model is three sets of shapes: the paint that follows the car's colour, an accent (stripes,
// roofs, containers) that follows it in another shade or keeps a fixed colour, and the trim
// that never changes (tyres, glass, lamps).
struct Parts {
  // The shape functions set vertex colours on `trim` alone. Paint and accent keep the builder's
  // white, since their colour comes from the material that BuildModel or the skin puts on.
  CarMeshBuilder paint, accent, trim;
};

// Shared building blocks for the shape functions, working on the Parts they are given. The front
// of a car is at +z and the ground at y = 0. The methods that draw into the trim set its colour
// and leave it set, so set the colour again before adding a trim shape after one of these calls.
struct Kit {
  Parts& p;

  // Places the centre at height r, so the tyre just touches the ground whatever its size. The sign
  // of x tells which way is outward; x = 0 counts as the right side.
  void Wheel(float x, float z, float r, float w, const Color& hub = kHub) {
    p.trim.SetColor(kTyre);
    p.trim.CylinderX({x, r, z}, r, w);
    p.trim.SetColor(hub);
    float side = x < 0 ? -1.0f : 1.0f;
    // The hub is as wide as the tyre but pushed 0.012 outward, so it stands proud of the outer
    // face and does not fight with it for the same plane.
    p.trim.CylinderX({x + side * 0.012f, r, z}, r * 0.52f, w, 10);
  }
  void Wheels(std::initializer_list<float> zs, float x, float r, float w, const Color& hub = kHub) {
    for (float z : zs)
      for (float s : {-1.0f, 1.0f}) Wheel(s * x, z, r, w, hub);
  }
  // Adds a headlight and a tail light on either side. Boxes are 0.04 deep and centred on the given
  // z, so passing the body's end plane leaves half of each, 0.02, showing.
  void Lamps(float zFront, float zBack, float y, float x, float w = 0.2f, float h = 0.08f) {
    for (float s : {-1.0f, 1.0f}) {
      p.trim.SetColor(kHeadlight);
      p.trim.Box({s * x, y, zFront}, {w, h, 0.04f}, 0.01f);
      p.trim.SetColor(kTaillight);
      p.trim.Box({s * x, y, zBack}, {w, h, 0.04f}, 0.01f);
    }
  }
  void Bumper(float z, float y, float width, const Color& c = kBumper) {
    p.trim.SetColor(c);
    p.trim.Box({0, y, z}, {width, 0.1f, 0.07f}, 0.025f);
  }
  // Glass all round with a roof slab on top: windows on every side at the cost of one block.
  void Cabin(float y0, float y1, const Vec4& bottom, const Vec4& top, CarMeshBuilder* roof, float roofT = 0.05f) {
    p.trim.SetColor(kGlass);
    p.trim.Taper(y0, y1, bottom, top);
    if (roof) {
      // The slab rests on the glass and overhangs it by 0.02 all round. For the sedan, the top
      // rectangle 0.8 by 0.62 at y 0.86 gives a slab 0.84 by 0.66 from 0.86 to 0.91. It takes the
      // material of whichever builder is passed as `roof`.
      roof->Box({(top.x + top.y) * 0.5f, y1 + roofT * 0.5f, (top.z + top.w) * 0.5f},
                {top.y - top.x + 0.04f, roofT, top.w - top.z + 0.04f}, 0.02f);
    }
  }
  static Vec4 Rect(float halfWidth, float z0, float z1) { return {-halfWidth, halfWidth, z0, z1}; }
  void Light(CarMeshBuilder& b, const Color& c, const Vec3& centre, const Vec3& size) {
    b.SetColor(c);
    b.Box(centre, size, 0.015f);
  }
};

// A plain three-box car: the default sedan and the base of the taxi and the police car.
void SedanShape(Kit& k, CarMeshBuilder& body) {
  k.Wheels({0.68f, -0.68f}, 0.45f, 0.2f, 0.18f);
  // Spans y 0.18 to 0.54, and the cabin below starts at that same 0.54. Taxi and Police add their
  // parts to these measures, so moving the body or roof means moving theirs.
  body.Box({0, 0.36f, 0}, {1.0f, 0.36f, 2.1f}, 0.08f);
  k.Cabin(0.54f, 0.86f, Kit::Rect(0.46f, -0.6f, 0.42f), Kit::Rect(0.4f, -0.42f, 0.2f), &body);
  k.Lamps(1.05f, -1.05f, 0.42f, 0.32f);
  k.Bumper(1.07f, 0.24f, 0.96f);
  k.Bumper(-1.07f, 0.24f, 0.96f);
}

// Adds nothing to the accent, so BuildModel makes no accent part and the accent colour in the
// catalogue row is not drawn.
void Sedan(Parts& p) {
  Kit k{p};
  SedanShape(k, p.paint);
}

void Hatchback(Parts& p) {
  Kit k{p};
  k.Wheels({0.58f, -0.58f}, 0.45f, 0.2f, 0.18f);
  p.paint.Box({0, 0.37f, 0}, {1.0f, 0.38f, 1.86f}, 0.1f);
  k.Cabin(0.56f, 0.92f, Kit::Rect(0.47f, -0.9f, 0.3f), Kit::Rect(0.41f, -0.86f, 0.02f), &p.paint);
  // A contrasting roof: the hatchback's signature.
  p.accent.Box({0, 0.945f, -0.42f}, {0.86f, 0.05f, 0.92f}, 0.02f);
  k.Lamps(0.93f, -0.93f, 0.44f, 0.31f, 0.18f, 0.1f);
  k.Bumper(0.95f, 0.24f, 0.96f);
  k.Bumper(-0.95f, 0.24f, 0.96f);
}

void Pickup(Parts& p) {
  Kit k{p};
  k.Wheels({0.72f, -0.66f}, 0.46f, 0.22f, 0.2f);
  p.paint.Box({0, 0.4f, 0.55f}, {1.02f, 0.4f, 1.0f}, 0.08f);       // bonnet and cab floor
  p.paint.Box({0, 0.34f, -0.52f}, {1.02f, 0.28f, 1.16f}, 0.05f);   // bed floor
  for (float s : {-1.0f, 1.0f}) p.paint.Box({s * 0.47f, 0.6f, -0.52f}, {0.08f, 0.2f, 1.16f}, 0.02f);
  p.paint.Box({0, 0.6f, -1.06f}, {1.02f, 0.2f, 0.08f}, 0.02f);     // tailgate
  p.trim.SetColor(kBumper);
  // Lies on the bed floor, whose top is 0.34 + 0.14 = 0.48; the liner fills 0.48 to 0.50.
  p.trim.Box({0, 0.49f, -0.52f}, {0.86f, 0.02f, 1.04f});           // bed liner
  k.Cabin(0.6f, 0.98f, Kit::Rect(0.47f, -0.08f, 0.5f), Kit::Rect(0.42f, -0.05f, 0.3f), &p.paint);
  k.Lamps(1.06f, -1.1f, 0.46f, 0.33f);
  k.Bumper(1.08f, 0.26f, 1.0f, kChrome);
  // A roll bar and a light rack in the accent.
  p.accent.Box({0, 0.88f, -0.2f}, {0.9f, 0.06f, 0.06f}, 0.01f);
  for (float s : {-1.0f, 1.0f}) p.accent.Box({s * 0.42f, 0.74f, -0.2f}, {0.06f, 0.3f, 0.06f}, 0.01f);
}

// Ambulance, IceCream and ZebraSafari call this first and then add to it. Their roof parts count
// on the roof at 0.56 + 0.38 = 0.94, and their side band comes from here, so a change of size has
// to be carried over to all three.
void Van(Parts& p) {
  Kit k{p};
  k.Wheels({0.7f, -0.7f}, 0.46f, 0.2f, 0.18f);
  p.paint.Box({0, 0.56f, -0.08f}, {1.04f, 0.76f, 1.96f}, 0.1f);
  p.paint.Box({0, 0.38f, 0.88f}, {1.0f, 0.4f, 0.4f}, 0.08f);       // short nose
  p.trim.SetColor(kGlass);
  p.trim.Taper(0.6f, 0.9f, Kit::Rect(0.48f, 0.84f, 0.93f), Kit::Rect(0.46f, 0.78f, 0.87f));  // windscreen
  for (float s : {-1.0f, 1.0f}) p.trim.Box({s * 0.52f, 0.76f, 0.35f}, {0.02f, 0.22f, 0.7f});  // side windows
  // A band along the sides.
  for (float s : {-1.0f, 1.0f}) p.accent.Box({s * 0.522f, 0.5f, -0.1f}, {0.02f, 0.1f, 1.9f});
  k.Lamps(1.08f, -1.06f, 0.44f, 0.33f);
  k.Bumper(1.1f, 0.24f, 0.98f);
  k.Bumper(-1.08f, 0.24f, 0.98f);
}

void Sports(Parts& p) {
  Kit k{p};
  k.Wheels({0.7f, -0.66f}, 0.48f, 0.19f, 0.22f, kChrome);
  p.paint.Box({0, 0.3f, -0.1f}, {1.08f, 0.28f, 1.9f}, 0.09f);
  p.paint.Taper(0.16f, 0.42f, Kit::Rect(0.52f, 0.7f, 1.1f), Kit::Rect(0.5f, 0.7f, 0.92f));  // wedge nose
  k.Cabin(0.44f, 0.7f, Kit::Rect(0.44f, -0.55f, 0.42f), Kit::Rect(0.36f, -0.38f, 0.05f), &p.paint, 0.04f);
  // Twin stripes over nose, roof and tail, and the wing.
  for (float s : {-1.0f, 1.0f}) {
    p.accent.Box({s * 0.12f, 0.445f, 0.55f}, {0.12f, 0.01f, 0.7f});
    // The cabin roof ends at 0.70 + 0.04 = 0.74, so this strip, 0.01 thick around 0.745, lies
    // right on top of it.
    p.accent.Box({s * 0.12f, 0.745f, -0.17f}, {0.12f, 0.01f, 0.46f});
    p.accent.Box({s * 0.12f, 0.445f, -0.8f}, {0.12f, 0.01f, 0.5f});
    p.trim.SetColor(kBlack);
    p.trim.Box({s * 0.36f, 0.55f, -0.98f}, {0.05f, 0.18f, 0.08f});
  }
  p.accent.Box({0, 0.66f, -0.99f}, {1.06f, 0.05f, 0.22f}, 0.02f);
  k.Lamps(1.06f, -1.05f, 0.34f, 0.34f, 0.22f, 0.05f);
}

void Minibus(Parts& p) {
  Kit k{p};
  k.Wheels({0.74f, -0.74f}, 0.46f, 0.2f, 0.18f);
  p.paint.Box({0, 0.4f, 0}, {1.04f, 0.44f, 2.18f}, 0.08f);
  p.trim.SetColor(kGlass);
  p.trim.Box({0, 0.74f, 0.02f}, {1.0f, 0.26f, 2.1f}, 0.05f);  // the window band
  p.paint.Box({0, 0.93f, 0}, {1.04f, 0.14f, 2.18f}, 0.06f);  // roof
  // Each box crosses the whole cabin and is 1.03 wide against 1.0 for the glass, so one box shows
  // as a pillar on both sides, 0.015 proud.
  for (float z : {-0.55f, 0.0f, 0.55f}) p.paint.Box({0, 0.74f, z}, {1.03f, 0.26f, 0.06f});  // pillars
  for (float s : {-1.0f, 1.0f}) p.accent.Box({s * 0.525f, 0.42f, 0}, {0.02f, 0.08f, 2.1f});
  k.Lamps(1.1f, -1.1f, 0.34f, 0.34f);
  k.Bumper(1.11f, 0.22f, 1.0f);
  k.Bumper(-1.11f, 0.22f, 1.0f);
}

void Jeep(Parts& p) {
  Kit k{p};
  k.Wheels({0.68f, -0.66f}, 0.47f, 0.26f, 0.24f, kBumper);
  p.paint.Box({0, 0.5f, 0}, {1.02f, 0.4f, 1.96f}, 0.04f);
  p.paint.Box({0, 0.74f, 0.62f}, {0.9f, 0.08f, 0.6f}, 0.03f);  // bonnet bulge
  // Open top: seats in the tub, a windscreen frame and a roll cage.
  p.trim.SetColor(kBlack);
  p.trim.Box({0, 0.72f, -0.35f}, {0.86f, 0.04f, 1.0f});
  p.trim.SetColor(kGlass);
  p.trim.Box({0, 0.88f, 0.28f}, {0.9f, 0.26f, 0.04f});
  p.accent.Box({0, 1.0f, 0.28f}, {0.96f, 0.04f, 0.06f});
  for (float s : {-1.0f, 1.0f}) {
    p.accent.Box({s * 0.46f, 0.88f, 0.28f}, {0.04f, 0.28f, 0.06f});
    p.accent.Box({s * 0.42f, 0.9f, -0.5f}, {0.05f, 0.4f, 0.05f});
  }
  p.accent.Box({0, 1.08f, -0.5f}, {0.9f, 0.05f, 0.05f});
  p.accent.Box({0, 1.08f, -0.1f}, {0.05f, 0.05f, 0.8f});
  k.Wheel(0, -1.1f, 0.2f, 0.12f);  // spare wheel on the tailgate
  p.trim.Box({0, 0.5f, -1.02f}, {0.2f, 0.2f, 0.06f});
  k.Lamps(0.99f, -0.99f, 0.55f, 0.34f, 0.12f, 0.12f);
  k.Bumper(1.03f, 0.32f, 1.08f, kBlack);
}

// Has no accent shapes either, so the white in its catalogue row goes unused.
void Beetle(Parts& p) {
  Kit k{p};
  k.Wheels({0.66f, -0.66f}, 0.44f, 0.2f, 0.16f);
  p.paint.Ellipsoid({0, 0.36f, 0}, {0.5f, 0.24f, 1.05f});
  for (float s : {-1.0f, 1.0f})
    for (float z : {0.66f, -0.66f}) p.paint.Ellipsoid({s * 0.42f, 0.3f, z}, {0.13f, 0.2f, 0.32f}, 10, 6);  // fenders
  p.trim.SetColor(kGlass);
  p.trim.Ellipsoid({0, 0.5f, -0.12f}, {0.42f, 0.27f, 0.6f});
  p.paint.Ellipsoid({0, 0.66f, -0.16f}, {0.38f, 0.16f, 0.47f});  // the roof; windows show below it
  p.trim.SetColor(kHeadlight);
  for (float s : {-1.0f, 1.0f}) p.trim.Ellipsoid({s * 0.3f, 0.42f, 0.92f}, {0.08f, 0.08f, 0.06f}, 8, 5);
  k.Bumper(1.05f, 0.2f, 0.9f, kChrome);
  k.Bumper(-1.05f, 0.2f, 0.9f, kChrome);
}

void Limousine(Parts& p) {
  Kit k{p};
  k.Wheels({0.78f, -0.78f}, 0.45f, 0.18f, 0.16f, kChrome);
  p.paint.Box({0, 0.32f, 0}, {1.0f, 0.3f, 2.2f}, 0.07f);
  k.Cabin(0.47f, 0.74f, Kit::Rect(0.46f, -0.78f, 0.5f), Kit::Rect(0.41f, -0.66f, 0.3f), &p.paint, 0.04f);
  for (float z : {-0.2f, 0.1f}) p.paint.Box({0, 0.6f, z}, {0.93f, 0.27f, 0.05f});  // extra pillars
  for (float s : {-1.0f, 1.0f}) p.trim.SetColor(kChrome), p.trim.Box({s * 0.505f, 0.4f, 0}, {0.015f, 0.03f, 2.0f});
  p.trim.SetColor(kChrome);
  p.trim.Box({0, 0.35f, 1.1f}, {0.5f, 0.14f, 0.03f});  // grille
  k.Lamps(1.09f, -1.09f, 0.38f, 0.36f, 0.16f, 0.06f);
  k.Bumper(1.11f, 0.2f, 0.96f, kChrome);
  k.Bumper(-1.11f, 0.2f, 0.96f, kChrome);
}

void Camper(Parts& p) {
  Kit k{p};
  k.Wheels({0.72f, -0.7f}, 0.46f, 0.2f, 0.18f);
  p.paint.Box({0, 0.37f, 0}, {1.04f, 0.34f, 2.12f}, 0.08f);       // lower half in the car's colour
  p.accent.Box({0, 0.72f, -0.05f}, {1.04f, 0.38f, 2.0f}, 0.08f);   // upper half, lighter
  p.paint.Box({0, 0.38f, 0.98f}, {1.0f, 0.34f, 0.22f}, 0.06f);
  p.trim.SetColor(kGlass);
  p.trim.Taper(0.55f, 0.88f, Kit::Rect(0.48f, 0.9f, 0.99f), Kit::Rect(0.46f, 0.84f, 0.93f));
  for (float s : {-1.0f, 1.0f})
    for (float z : {0.45f, -0.15f, -0.7f}) p.trim.Box({s * 0.525f, 0.74f, z}, {0.02f, 0.18f, 0.36f});
  p.trim.SetColor(kCream);
  // Starts at 0.91, exactly the top of the upper half (0.72 + 0.19).
  p.trim.Box({0, 0.96f, -0.2f}, {0.9f, 0.1f, 1.3f}, 0.04f);       // pop-top roof
  k.Lamps(1.09f, -1.07f, 0.42f, 0.34f, 0.14f, 0.12f);
  k.Bumper(1.11f, 0.22f, 1.0f, kChrome);
  k.Bumper(-1.08f, 0.22f, 1.0f, kChrome);
}

void TowTruck(Parts& p) {
  Kit k{p};
  k.Wheels({0.72f, -0.66f}, 0.46f, 0.22f, 0.2f);
  p.paint.Box({0, 0.44f, 0.58f}, {1.02f, 0.44f, 0.96f}, 0.08f);
  k.Cabin(0.66f, 0.98f, Kit::Rect(0.47f, 0.1f, 0.6f), Kit::Rect(0.43f, 0.12f, 0.42f), &p.paint);
  p.trim.SetColor(kBumper);
  p.trim.Box({0, 0.36f, -0.5f}, {1.0f, 0.2f, 1.2f}, 0.03f);       // bed
  // The crane: a post, an arm tilted up and back, and the hook.
  p.accent.Box({0, 0.62f, -0.2f}, {0.16f, 0.34f, 0.16f}, 0.02f);
  // The arm is modelled around the origin and then turned and moved into place. Resetting the
  // transform right after matters, because it would otherwise apply to every later accent shape.
  p.accent.SetTransform(Engine::Math::TRS({0, 0.8f, -0.55f}, Engine::Math::Euler(-20, 0, 0), {1, 1, 1}));
  p.accent.Box({0, 0, 0}, {0.1f, 0.1f, 0.86f}, 0.02f);
  p.accent.ResetTransform();
  p.trim.SetColor(kBlack);
  p.trim.Box({0, 0.72f, -0.96f}, {0.02f, 0.28f, 0.02f});
  p.trim.SetColor(kChrome);
  p.trim.Box({0, 0.56f, -0.97f}, {0.08f, 0.06f, 0.08f});
  k.Light(p.trim, kOrange, {0, 1.05f, 0.27f}, {0.5f, 0.08f, 0.12f});
  k.Lamps(1.07f, -1.11f, 0.5f, 0.33f);
  k.Bumper(1.09f, 0.26f, 1.0f, kChrome);
}

void DumpTruck(Parts& p) {
  Kit k{p};
  k.Wheels({0.76f, -0.45f, -0.82f}, 0.46f, 0.22f, 0.2f, kBumper);
  p.paint.Box({0, 0.48f, 0.78f}, {1.0f, 0.48f, 0.62f}, 0.07f);
  k.Cabin(0.72f, 1.0f, Kit::Rect(0.46f, 0.52f, 1.0f), Kit::Rect(0.42f, 0.56f, 0.86f), &p.paint);
  p.trim.SetColor(kBumper);
  p.trim.Box({0, 0.34f, -0.3f}, {0.7f, 0.14f, 1.6f});  // chassis
  // The tipper, tilted up at the front so it reads as a dump body.
  p.accent.SetTransform(Engine::Math::TRS({0, 0.66f, -0.38f}, Engine::Math::Euler(-8, 0, 0), {1, 1, 1}));
  p.accent.Box({0, -0.13f, 0}, {1.04f, 0.08f, 1.36f}, 0.02f);
  // The half thickness is added after the side's sign, which keeps the {xMin, xMax} order on both
  // sides: -0.56 to -0.48 on one, 0.48 to 0.56 on the other.
  for (float s : {-1.0f, 1.0f}) p.accent.Taper(-0.1f, 0.22f, {s * 0.52f - 0.04f, s * 0.52f + 0.04f, -0.68f, 0.68f},
                                              {s * 0.54f - 0.04f, s * 0.54f + 0.04f, -0.68f, 0.68f});
  p.accent.Box({0, 0.06f, 0.66f}, {1.04f, 0.36f, 0.08f}, 0.02f);
  p.accent.Box({0, 0.02f, -0.66f}, {1.04f, 0.28f, 0.06f}, 0.02f);
  p.accent.ResetTransform();
  k.Lamps(1.09f, -1.08f, 0.5f, 0.33f, 0.16f, 0.1f);
  k.Bumper(1.1f, 0.26f, 1.0f, kBlack);
}

void Bubble(Parts& p) {
  Kit k{p};
  k.Wheels({0.48f, -0.5f}, 0.38f, 0.16f, 0.14f);
  p.paint.Box({0, 0.32f, 0}, {0.86f, 0.3f, 1.44f}, 0.13f);
  p.trim.SetColor(kGlass);
  p.trim.Ellipsoid({0, 0.52f, -0.02f}, {0.4f, 0.36f, 0.58f});
  p.accent.Ellipsoid({0, 0.64f, -0.12f}, {0.38f, 0.27f, 0.45f});  // the bubble's cap
  p.trim.SetColor(kHeadlight);
  for (float s : {-1.0f, 1.0f}) p.trim.Ellipsoid({s * 0.26f, 0.38f, 0.71f}, {0.09f, 0.09f, 0.05f}, 8, 5);
  k.Bumper(0.74f, 0.2f, 0.8f, kChrome);
  k.Bumper(-0.74f, 0.2f, 0.8f, kChrome);
}

void RaceCar(Parts& p) {
  Kit k{p};
  k.Wheels({0.72f, -0.7f}, 0.48f, 0.21f, 0.24f, kBumper);
  p.paint.Box({0, 0.3f, -0.05f}, {1.04f, 0.26f, 2.06f}, 0.08f);
  p.paint.Taper(0.43f, 0.6f, Kit::Rect(0.4f, -0.55f, 0.35f), Kit::Rect(0.32f, -0.45f, 0.05f));
  p.trim.SetColor(kGlass);
  // Its bottom rectangle repeats the top rectangle of the painted block below, at the same y of
  // 0.6, so the sloping sides meet without a step.
  p.trim.Taper(0.6f, 0.72f, Kit::Rect(0.32f, -0.45f, 0.05f), Kit::Rect(0.28f, -0.38f, -0.05f));
  // Wide twin stripes from nose to tail and a white number roundel on each door.
  for (float s : {-1.0f, 1.0f}) {
    p.accent.Box({s * 0.13f, 0.435f, 0.65f}, {0.14f, 0.012f, 0.7f});
    p.accent.Box({s * 0.13f, 0.725f, -0.21f}, {0.12f, 0.012f, 0.3f});
    p.accent.Box({s * 0.13f, 0.435f, -0.85f}, {0.14f, 0.012f, 0.3f});
    p.trim.SetColor(kWhite);
    // A very short cylinder along x makes a disc that faces sideways. It spans 0.51 to 0.53, so
    // 0.01 stands out from the door at 0.52.
    p.trim.CylinderX({s * 0.52f, 0.3f, 0.05f}, 0.1f, 0.02f, 16);
    p.trim.SetColor(kBlack);
    p.trim.Box({s * 0.4f, 0.58f, -0.98f}, {0.05f, 0.2f, 0.08f});
  }
  p.trim.SetColor(kBlack);
  p.trim.Box({0, 0.7f, -0.99f}, {1.08f, 0.05f, 0.24f}, 0.02f);
  p.trim.Box({0, 0.2f, 1.03f}, {1.0f, 0.05f, 0.12f});  // splitter
  k.Lamps(1.02f, -1.08f, 0.34f, 0.34f, 0.18f, 0.05f);
}

void MonsterTruck(Parts& p) {
  Kit k{p};
  k.Wheels({0.66f, -0.66f}, 0.44f, 0.34f, 0.26f, kChrome);
  p.trim.SetColor(kBumper);
  p.trim.Box({0, 0.42f, 0}, {0.5f, 0.14f, 1.6f});  // frame
  for (float s : {-1.0f, 1.0f})
    for (float z : {0.66f, -0.66f}) p.trim.Box({s * 0.25f, 0.42f, z}, {0.3f, 0.06f, 0.06f});  // axles
  p.paint.Box({0, 0.72f, 0}, {1.0f, 0.32f, 2.0f}, 0.09f);
  k.Cabin(0.88f, 1.12f, Kit::Rect(0.44f, -0.5f, 0.35f), Kit::Rect(0.38f, -0.38f, 0.15f), &p.paint, 0.05f);
  // One box runs right through the body; being 1.01 wide against 1.0, it shows by 0.005 on each
  // side.
  p.accent.Box({0, 0.79f, 0.2f}, {1.01f, 0.06f, 1.3f});  // a flame-orange belt
  k.Light(p.trim, kHeadlight, {0, 1.22f, 0.02f}, {0.7f, 0.06f, 0.08f});
  k.Lamps(1.0f, -1.0f, 0.76f, 0.32f);
}

void Tractor(Parts& p) {
  Kit k{p};
  for (float s : {-1.0f, 1.0f}) {
    // Separate calls because Wheels gives all its wheels one size. The yellow hubs are vertex
    // colours in the trim, so they stay yellow on a car of another colour.
    k.Wheel(s * 0.44f, -0.5f, 0.4f, 0.24f, Shade(GameColor::Yellow, Tone::Bright));
    k.Wheel(s * 0.38f, 0.72f, 0.22f, 0.16f, Shade(GameColor::Yellow, Tone::Bright));
  }
  p.paint.Box({0, 0.5f, 0.42f}, {0.56f, 0.42f, 1.1f}, 0.07f);     // bonnet
  p.paint.Box({0, 0.46f, -0.45f}, {0.72f, 0.36f, 0.66f}, 0.05f);  // seat box
  p.trim.SetColor(kGlass);
  p.trim.Box({0, 0.92f, -0.45f}, {0.62f, 0.48f, 0.56f}, 0.02f);   // cab
  p.accent.Box({0, 1.19f, -0.45f}, {0.76f, 0.06f, 0.7f}, 0.02f);  // roof
  for (float s : {-1.0f, 1.0f})
    for (float z : {-0.2f, -0.7f}) p.accent.Box({s * 0.33f, 0.92f, z}, {0.05f, 0.5f, 0.05f});
  p.trim.SetColor(kBlack);
  p.trim.CylinderY({0.18f, 0.7f, 0.6f}, 0.04f, 0.36f);  // exhaust
  p.trim.SetColor(kChrome);
  p.trim.Box({0, 0.5f, 0.98f}, {0.48f, 0.3f, 0.03f});   // grille
  p.trim.SetColor(kHeadlight);
  for (float s : {-1.0f, 1.0f}) p.trim.Box({s * 0.2f, 0.62f, 0.99f}, {0.08f, 0.06f, 0.02f});
}

void Formula(Parts& p) {
  Kit k{p};
  k.Wheels({0.7f, -0.66f}, 0.46f, 0.2f, 0.2f, kBumper);
  p.paint.Taper(0.14f, 0.38f, Kit::Rect(0.14f, 0.1f, 1.05f), Kit::Rect(0.08f, 0.1f, 0.9f));   // nose
  p.paint.Box({0, 0.3f, -0.35f}, {0.5f, 0.34f, 1.2f}, 0.08f);                                  // tub
  for (float s : {-1.0f, 1.0f}) p.paint.Box({s * 0.3f, 0.26f, -0.3f}, {0.2f, 0.2f, 0.7f}, 0.05f);  // pods
  p.accent.Box({0, 0.18f, 1.0f}, {0.98f, 0.03f, 0.18f});    // front wing
  p.accent.Box({0, 0.66f, -0.98f}, {0.8f, 0.04f, 0.22f});   // rear wing
  for (float s : {-1.0f, 1.0f}) p.trim.SetColor(kBlack), p.trim.Box({s * 0.38f, 0.52f, -0.98f}, {0.03f, 0.3f, 0.24f});
  p.trim.SetColor(kBlack);
  p.trim.Box({0, 0.47f, -0.08f}, {0.3f, 0.04f, 0.42f});
  p.accent.Ellipsoid({0, 0.58f, -0.1f}, {0.13f, 0.13f, 0.14f}, 10, 6);  // helmet
  p.trim.SetColor(kGlass);
  p.trim.Box({0, 0.6f, -0.01f}, {0.2f, 0.05f, 0.06f});
}

void HotRod(Parts& p) {
  Kit k{p};
  for (float s : {-1.0f, 1.0f}) {
    k.Wheel(s * 0.46f, -0.7f, 0.28f, 0.26f, kChrome);
    k.Wheel(s * 0.42f, 0.76f, 0.19f, 0.14f, kChrome);
  }
  p.paint.Box({0, 0.44f, -0.1f}, {0.8f, 0.3f, 1.8f}, 0.08f);
  p.paint.Box({0, 0.4f, 0.8f}, {0.56f, 0.26f, 0.5f}, 0.06f);   // narrow nose
  p.trim.SetColor(kChrome);
  p.trim.Box({0, 0.64f, 0.36f}, {0.4f, 0.14f, 0.5f}, 0.03f);    // engine
  // The four stacks start at 0.70, just below the engine's top at 0.71, so no gap shows.
  for (float s : {-1.0f, 1.0f})
    for (float z : {0.2f, 0.52f}) p.trim.CylinderY({s * 0.12f, 0.7f, z}, 0.05f, 0.14f);  // stacks
  k.Cabin(0.59f, 0.82f, Kit::Rect(0.38f, -0.7f, -0.05f), Kit::Rect(0.34f, -0.62f, -0.2f), &p.paint, 0.04f);
  // Flame tongues down the sides.
  for (float s : {-1.0f, 1.0f})
    for (int i = 0; i < 3; ++i)
      p.accent.Taper(0.4f + i * 0.05f, 0.44f + i * 0.05f, {s * 0.405f - 0.01f, s * 0.405f + 0.01f, -0.2f - i * 0.1f, 0.75f},
                     {s * 0.405f - 0.01f, s * 0.405f + 0.01f, -0.1f - i * 0.1f, 0.35f - i * 0.1f});
  p.trim.SetColor(kTaillight);
  for (float s : {-1.0f, 1.0f}) p.trim.Box({s * 0.3f, 0.46f, -1.0f}, {0.12f, 0.08f, 0.02f});
  p.trim.SetColor(kHeadlight);
  for (float s : {-1.0f, 1.0f}) p.trim.CylinderY({s * 0.34f, 0.5f, 1.02f}, 0.06f, 0.08f);
}

void RetroFins(Parts& p) {
  Kit k{p};
  k.Wheels({0.7f, -0.7f}, 0.44f, 0.19f, 0.16f, kWhite);
  p.paint.Box({0, 0.36f, 0}, {1.02f, 0.32f, 2.16f}, 0.06f);
  for (float s : {-1.0f, 1.0f})
    p.paint.Taper(0.5f, 0.72f, {s * 0.46f - 0.05f, s * 0.46f + 0.05f, -1.08f, -0.3f}, {s * 0.47f - 0.02f, s * 0.47f + 0.02f, -1.08f, -0.85f});
  // The one model that puts its roof slab in the accent, so the roof takes the Light shade over a
  // Pastel body.
  k.Cabin(0.52f, 0.8f, Kit::Rect(0.45f, -0.55f, 0.35f), Kit::Rect(0.4f, -0.35f, 0.1f), &p.accent);
  for (float s : {-1.0f, 1.0f}) p.accent.Box({s * 0.515f, 0.34f, 0}, {0.02f, 0.1f, 1.7f});  // side spear
  p.trim.SetColor(kTaillight);
  for (float s : {-1.0f, 1.0f}) p.trim.Box({s * 0.46f, 0.62f, -1.09f}, {0.06f, 0.12f, 0.02f});
  p.trim.SetColor(kHeadlight);
  for (float s : {-1.0f, 1.0f}) p.trim.CylinderY({s * 0.36f, 0.38f, 1.07f}, 0.07f, 0.1f);
  k.Bumper(1.1f, 0.22f, 1.04f, kChrome);
  k.Bumper(-1.1f, 0.22f, 1.04f, kChrome);
}

void CementMixer(Parts& p) {
  Kit k{p};
  k.Wheels({0.78f, -0.42f, -0.8f}, 0.46f, 0.22f, 0.2f);
  p.paint.Box({0, 0.48f, 0.8f}, {1.0f, 0.5f, 0.56f}, 0.07f);
  k.Cabin(0.73f, 1.0f, Kit::Rect(0.46f, 0.56f, 1.02f), Kit::Rect(0.42f, 0.6f, 0.88f), &p.paint);
  p.trim.SetColor(kBumper);
  p.trim.Box({0, 0.36f, -0.3f}, {0.8f, 0.14f, 1.5f});
  // The drum lies tilted, higher at the back; two bands in the accent go round it.
  Engine::Mat4 tilt = Engine::Math::TRS({0, 0.76f, -0.4f}, Engine::Math::Euler(-12, 90, 0), {1, 1, 1});
  p.paint.SetTransform(tilt);
  p.paint.CylinderX({0, 0, 0}, 0.36f, 1.1f, 16);
  p.paint.ResetTransform();
  p.accent.SetTransform(tilt);
  // The bands stand just 0.005 out from the drum, so they need its 16 segments for the flat facets
  // to line up. With 14, the middle of a facet would be at 0.365 * cos(pi / 14), about 0.356,
  // inside the drum's 0.36.
  for (float x : {-0.25f, 0.25f}) p.accent.CylinderX({x, 0, 0}, 0.365f, 0.12f, 16);
  p.accent.CylinderX({0.6f, 0, 0}, 0.2f, 0.14f, 12);
  p.accent.ResetTransform();
  k.Lamps(1.09f, -1.06f, 0.5f, 0.33f, 0.16f, 0.1f);
  k.Bumper(1.1f, 0.26f, 1.0f, kBlack);
}

void GarbageTruck(Parts& p) {
  Kit k{p};
  k.Wheels({0.76f, -0.6f}, 0.46f, 0.22f, 0.2f);
  p.paint.Box({0, 0.5f, 0.8f}, {1.0f, 0.56f, 0.56f}, 0.07f);
  k.Cabin(0.78f, 1.0f, Kit::Rect(0.46f, 0.58f, 1.04f), Kit::Rect(0.43f, 0.62f, 0.92f), &p.paint);
  p.accent.Box({0, 0.64f, -0.32f}, {1.04f, 0.8f, 1.5f}, 0.1f);  // the container
  p.accent.Box({0, 0.55f, -1.04f}, {0.96f, 0.6f, 0.08f}, 0.04f);
  p.trim.SetColor(kWhite);
  for (float s : {-1.0f, 1.0f}) p.trim.Box({s * 0.525f, 0.64f, -0.32f}, {0.02f, 0.12f, 1.3f});
  p.trim.SetColor(kOrange);
  p.trim.Box({0, 1.06f, 0.7f}, {0.3f, 0.06f, 0.1f});
  k.Lamps(1.09f, -1.09f, 0.46f, 0.33f, 0.16f, 0.1f);
  k.Bumper(1.1f, 0.26f, 1.0f, kBlack);
}

void Taxi(Parts& p) {
  Kit k{p};
  SedanShape(k, p.paint);
  // Black-and-white checks along the doors and the lit sign on the roof.
  for (float s : {-1.0f, 1.0f})
    for (int i = 0; i < 10; ++i) {
      // Ten checks of 0.16 run without gaps, with centres from -0.72 to 0.72. The rows meet at y
      // 0.40 and take opposite colours for the same i, which makes the chequer.
      p.trim.SetColor(i % 2 ? kBlack : kWhite);
      p.trim.Box({s * 0.505f, 0.44f, -0.72f + i * 0.16f}, {0.02f, 0.08f, 0.16f});
      p.trim.SetColor(i % 2 ? kWhite : kBlack);
      p.trim.Box({s * 0.505f, 0.36f, -0.72f + i * 0.16f}, {0.02f, 0.08f, 0.16f});
    }
  // The sign's bottom at 0.90 is sunk 0.01 into the sedan roof, which ends at 0.91.
  p.accent.Box({0, 0.98f, -0.1f}, {0.46f, 0.16f, 0.2f}, 0.03f);
}

void Police(Parts& p) {
  Kit k{p};
  SedanShape(k, p.paint);
  p.accent.Box({0, 0.32f, 0.76f}, {1.02f, 0.26f, 0.56f}, 0.04f);   // black bonnet
  p.accent.Box({0, 0.32f, -0.8f}, {1.02f, 0.26f, 0.5f}, 0.04f);    // black boot
  for (float s : {-1.0f, 1.0f}) p.accent.Box({s * 0.505f, 0.36f, 0}, {0.02f, 0.14f, 1.0f});
  p.trim.SetColor(kBlack);
  p.trim.Box({0, 0.94f, -0.1f}, {0.62f, 0.04f, 0.16f});
  k.Light(p.trim, kSirenRed, {-0.17f, 0.99f, -0.1f}, {0.26f, 0.08f, 0.14f});
  k.Light(p.trim, kSirenBlue, {0.17f, 0.99f, -0.1f}, {0.26f, 0.08f, 0.14f});
}

// The band along the sides comes from Van's accent, which the catalogue row paints in kSirenRed.
void Ambulance(Parts& p) {
  Kit k{p};
  Van(p);
  // A red cross on the roof and a light bar.
  p.trim.SetColor(kSirenRed);
  p.trim.Box({0, 0.95f, -0.35f}, {0.5f, 0.01f, 0.16f});
  p.trim.Box({0, 0.95f, -0.35f}, {0.16f, 0.01f, 0.5f});
  k.Light(p.trim, kSirenRed, {-0.2f, 0.97f, 0.55f}, {0.3f, 0.08f, 0.12f});
  k.Light(p.trim, kSirenBlue, {0.2f, 0.97f, 0.55f}, {0.3f, 0.08f, 0.12f});
}

void FireEngine(Parts& p) {
  Kit k{p};
  k.Wheels({0.74f, -0.5f, -0.84f}, 0.46f, 0.22f, 0.2f);
  p.paint.Box({0, 0.52f, 0.72f}, {1.02f, 0.6f, 0.72f}, 0.07f);
  k.Cabin(0.82f, 1.02f, Kit::Rect(0.47f, 0.4f, 1.02f), Kit::Rect(0.45f, 0.44f, 0.96f), &p.paint, 0.04f);
  p.paint.Box({0, 0.55f, -0.4f}, {1.02f, 0.66f, 1.46f}, 0.06f);    // equipment body
  p.trim.SetColor(kWhite);
  for (float s : {-1.0f, 1.0f}) p.trim.Box({s * 0.515f, 0.42f, 0.05f}, {0.02f, 0.06f, 2.0f});
  // The ladder on top, silver rails and rungs.
  p.trim.SetColor(kChrome);
  for (float s : {-1.0f, 1.0f}) p.trim.Box({s * 0.22f, 0.94f, -0.35f}, {0.05f, 0.05f, 1.5f});
  // Rungs run from -1.05 to 0.35, inside the rails, which reach from -1.10 to 0.40.
  for (int i = 0; i < 8; ++i) p.trim.Box({0, 0.94f, -1.05f + i * 0.2f}, {0.44f, 0.03f, 0.03f});
  k.Light(p.trim, kSirenBlue, {0, 1.1f, 0.7f}, {0.5f, 0.08f, 0.12f});
  k.Lamps(1.09f, -1.14f, 0.46f, 0.34f, 0.16f, 0.1f);
  k.Bumper(1.11f, 0.26f, 1.02f, kChrome);
}

void IceCream(Parts& p) {
  Van(p);
  // A serving hatch, an awning, and a giant cone on the roof.
  p.trim.SetColor(kGlass);
  // Cut into the +x side only. Its outer face at 0.535 lies just beyond Van's side window at 0.53
  // and band at 0.532, so it covers them where they overlap.
  p.trim.Box({0.525f, 0.62f, -0.3f}, {0.02f, 0.26f, 0.7f});
  p.accent.Box({0.58f, 0.82f, -0.3f}, {0.14f, 0.03f, 0.76f});
  p.trim.SetColor({0.86f, 0.64f, 0.36f});
  // The base radius is the small one, so the cone widens upward from the roof at 0.94 to 1.28. The
  // scoop reaches down to 1.17 and so hides the open-looking rim.
  p.trim.CylinderY({0, 0.94f, -0.3f}, 0.02f, 0.34f, 0.16f);  // cone, point down
  p.trim.SetColor({1.0f, 0.72f, 0.82f});
  p.trim.Ellipsoid({0, 1.34f, -0.3f}, {0.2f, 0.17f, 0.2f});
  p.trim.SetColor({0.55f, 0.33f, 0.2f});
  p.trim.Ellipsoid({0, 1.47f, -0.3f}, {0.08f, 0.08f, 0.08f}, 8, 5);
}

void Shark(Parts& p) {
  Kit k{p};
  k.Wheels({0.66f, -0.66f}, 0.46f, 0.2f, 0.2f);
  p.paint.Box({0, 0.38f, -0.05f}, {1.02f, 0.4f, 1.96f}, 0.14f);
  p.paint.Taper(0.2f, 0.5f, Kit::Rect(0.48f, 0.8f, 1.1f), Kit::Rect(0.44f, 0.8f, 0.98f));
  p.accent.Box({0, 0.26f, 0}, {1.03f, 0.14f, 2.0f}, 0.06f);  // pale belly
  k.Cabin(0.58f, 0.82f, Kit::Rect(0.42f, -0.45f, 0.3f), Kit::Rect(0.36f, -0.3f, 0.12f), &p.paint, 0.04f);
  p.paint.Taper(0.86f, 1.2f, {-0.04f, 0.04f, -0.3f, 0.1f}, {-0.02f, 0.02f, -0.28f, -0.16f});  // dorsal fin
  p.paint.Taper(0.5f, 0.85f, {-0.04f, 0.04f, -1.06f, -0.8f}, {-0.02f, 0.02f, -1.18f, -1.1f});  // tail fin
  p.trim.SetColor(kWhite);
  // Each tooth is a block whose top rectangle has no width: i = 0 goes from -0.30..-0.22 at the
  // bottom to a ridge at -0.26. Face drops the zero-sized top, and the front and back become
  // triangles.
  for (int i = 0; i < 6; ++i) p.trim.Taper(0.28f, 0.36f, {-0.3f + i * 0.12f, -0.22f + i * 0.12f, 1.06f, 1.1f}, {-0.26f + i * 0.12f, -0.26f + i * 0.12f, 1.06f, 1.1f});
  p.trim.SetColor(kBlack);
  for (float s : {-1.0f, 1.0f}) p.trim.Ellipsoid({s * 0.4f, 0.5f, 0.8f}, {0.05f, 0.07f, 0.07f}, 8, 5);
  for (float s : {-1.0f, 1.0f})
    for (int i = 0; i < 3; ++i) p.trim.Box({s * 0.515f, 0.45f, 0.45f - i * 0.09f}, {0.02f, 0.14f, 0.025f});  // gills
}

void Rocket(Parts& p) {
  Kit k{p};
  k.Wheels({0.62f, -0.62f}, 0.48f, 0.2f, 0.18f, kChrome);
  Engine::Mat4 lying = Engine::Math::TRS({0, 0.46f, 0}, Engine::Math::Euler(0, -90, 0), {1, 1, 1});
  p.paint.SetTransform(lying);
  p.paint.CylinderX({0.05f, 0, 0}, 0.34f, 1.5f, 16);
  p.paint.ResetTransform();
  // Turns the cylinder's y axis to +z, so the cone starts at z = 0.8, where the hull ends (0.05 +
  // 0.75), and its tip lands at 1.22.
  p.accent.SetTransform(Engine::Math::TRS({0, 0.46f, 0.8f}, Engine::Math::Euler(90, 0, 0), {1, 1, 1}));
  p.accent.CylinderY({0, 0, 0}, 0.34f, 0.42f, 0.0f, 16);  // nose cone
  p.accent.ResetTransform();
  for (float a : {0.0f, 120.0f, 240.0f}) {
    p.accent.SetTransform(Engine::Math::TRS({0, 0.46f, -0.55f}, Engine::Math::Euler(0, 0, a + 90), {1, 1, 1}));
    // Modelled pointing up from the hull's axis and turned by 120 degrees for each fin. The root
    // at 0.30 is buried in the hull of radius 0.34, so the join stays hidden on the flat facets.
    p.accent.Taper(0.3f, 0.44f, {-0.03f, 0.03f, -0.25f, 0.2f}, {-0.02f, 0.02f, -0.4f, -0.2f});
  }
  p.accent.ResetTransform();
  p.trim.SetColor(kGlass);
  p.trim.Ellipsoid({0, 0.76f, 0.2f}, {0.2f, 0.12f, 0.3f}, 12, 6);
  p.trim.SetColor(kBumper);
  p.trim.SetTransform(Engine::Math::TRS({0, 0.46f, -0.72f}, Engine::Math::Euler(-90, 0, 0), {1, 1, 1}));
  p.trim.CylinderY({0, 0, 0}, 0.22f, 0.16f, 0.28f);
  p.trim.ResetTransform();
  p.trim.SetColor(kOrange);
  p.trim.SetTransform(Engine::Math::TRS({0, 0.46f, -0.86f}, Engine::Math::Euler(-90, 0, 0), {1, 1, 1}));
  // A top radius of 0 takes the cone path of CylinderY. The flame starts at -0.86, a little inside
  // the nozzle that ends at -0.88.
  p.trim.CylinderY({0, 0, 0}, 0.16f, 0.3f, 0.0f);
  p.trim.ResetTransform();
}

void Saucer(Parts& p) {
  // Hovers: no wheels, a landing foot under the rim.
  p.paint.Ellipsoid({0, 0.38f, 0}, {0.56f, 0.12f, 1.06f}, 20, 8);
  p.accent.Ellipsoid({0, 0.3f, 0}, {0.4f, 0.1f, 0.8f}, 16, 6);
  p.trim.SetColor({0.55f, 0.85f, 1.0f});
  p.trim.Ellipsoid({0, 0.5f, -0.05f}, {0.32f, 0.28f, 0.48f}, 16, 8);
  p.trim.SetColor({0.3f, 1.0f, 0.5f});
  for (int i = 0; i < 8; ++i) {
    float a = i * Engine::Math::kPi / 4;
    // Eight lamps, 45 degrees apart, on an ellipse of 0.5 by 0.96, slightly inside the rim's 0.56
    // by 1.06 so that they sit in the hull.
    p.trim.Ellipsoid({0.5f * std::cos(a), 0.38f, 0.96f * std::sin(a)}, {0.05f, 0.04f, 0.05f}, 6, 4);
  }
  p.trim.SetColor(kBumper);
  p.trim.CylinderY({0, 0.0f, 0}, 0.22f, 0.28f, 0.1f);
}

// A mid-engined supercar: low wedge, cabin well forward of the engine, side intakes, a tall
// wing and a diffuser.
void Supercar(Parts& p) {
  Kit k{p};
  k.Wheels({0.72f, -0.7f}, 0.49f, 0.19f, 0.24f, kBlack);
  p.paint.Taper(0.12f, 0.36f, Kit::Rect(0.54f, -1.08f, 1.1f), Kit::Rect(0.52f, -1.02f, 0.72f));
  // Set in slightly from the top of the lower wedge at the same height, 0.5 against 0.52 half
  // width, which leaves a narrow shoulder.
  p.paint.Taper(0.36f, 0.46f, Kit::Rect(0.5f, -1.0f, 0.6f), Kit::Rect(0.44f, -0.96f, 0.3f));
  k.Cabin(0.46f, 0.64f, Kit::Rect(0.4f, -0.35f, 0.45f), Kit::Rect(0.3f, -0.25f, 0.05f), &p.paint, 0.03f);
  p.trim.SetColor(kBlack);
  for (float s : {-1.0f, 1.0f}) {
    p.trim.Taper(0.2f, 0.38f, {s * 0.545f - 0.01f, s * 0.545f + 0.01f, -0.45f, -0.05f},
                 {s * 0.525f - 0.01f, s * 0.525f + 0.01f, -0.4f, -0.15f});  // intakes
    p.trim.Box({s * 0.38f, 0.56f, -0.95f}, {0.04f, 0.22f, 0.06f});
  }
  p.trim.Box({0, 0.15f, -1.06f}, {0.9f, 0.1f, 0.1f});                       // diffuser
  p.accent.Box({0, 0.69f, -0.96f}, {1.04f, 0.04f, 0.24f}, 0.015f);         // wing
  p.trim.SetColor(kGlass);
  p.trim.Box({0, 0.47f, -0.65f}, {0.5f, 0.02f, 0.42f});                     // engine cover glass
  k.Lamps(1.0f, -1.07f, 0.3f, 0.38f, 0.2f, 0.04f);
}

// A drag racer: a long needle nose on tiny wheels, huge slicks at the back, an open cockpit
// behind a roll hoop and the parachute pack.
void Dragster(Parts& p) {
  Kit k{p};
  for (float s : {-1.0f, 1.0f}) {
    k.Wheel(s * 0.42f, -0.66f, 0.34f, 0.3f, kChrome);
    k.Wheel(s * 0.3f, 0.88f, 0.13f, 0.08f, kChrome);
  }
  p.paint.Taper(0.14f, 0.32f, Kit::Rect(0.17f, -0.2f, 1.1f), Kit::Rect(0.12f, -0.2f, 0.9f));   // needle nose
  p.paint.Box({0, 0.34f, -0.55f}, {0.58f, 0.38f, 0.9f}, 0.08f);                                // engine bay
  for (float s : {-1.0f, 1.0f}) p.paint.Box({s * 0.2f, 0.2f, 0.35f}, {0.06f, 0.05f, 1.1f});      // rails to the front axle
  p.trim.SetColor(kChrome);
  p.trim.Box({0, 0.6f, -0.35f}, {0.3f, 0.16f, 0.36f}, 0.03f);                                  // blower
  p.trim.SetColor(kBlack);
  p.trim.Box({0, 0.74f, -0.3f}, {0.22f, 0.12f, 0.18f});                                        // scoop
  p.accent.Box({0, 0.62f, -1.0f}, {0.86f, 0.05f, 0.2f}, 0.015f);                              // wing
  for (float s : {-1.0f, 1.0f}) p.trim.Box({s * 0.32f, 0.5f, -1.0f}, {0.04f, 0.26f, 0.05f});
  p.accent.Ellipsoid({0, 0.5f, 0.05f}, {0.12f, 0.12f, 0.13f}, 10, 6);                         // helmet
  p.trim.SetColor(kBlack);
  p.trim.Box({0, 0.58f, -0.08f}, {0.28f, 0.04f, 0.04f});                                       // roll hoop
  p.trim.SetColor(kOrange);
  p.trim.CylinderX({0, 0.42f, -1.08f}, 0.08f, 0.18f, 10);                                      // parachute
}

// An army lorry with a canvas tilt over the load bed and six wheels.
void ArmyTruck(Parts& p) {
  Kit k{p};
  k.Wheels({0.72f, -0.42f, -0.8f}, 0.46f, 0.23f, 0.2f, kBlack);
  // Cab, bed and tilt all go into the paint, the one part that gets the pattern texture. There are
  // no accent shapes.
  p.paint.Box({0, 0.5f, 0.72f}, {1.0f, 0.5f, 0.72f}, 0.05f);
  k.Cabin(0.75f, 0.98f, Kit::Rect(0.46f, 0.42f, 0.98f), Kit::Rect(0.44f, 0.46f, 0.84f), &p.paint, 0.04f);
  p.paint.Box({0, 0.42f, -0.48f}, {1.02f, 0.2f, 1.28f}, 0.03f);   // bed
  // The tilt: a box with a rounded top, in the pattern too.
  p.paint.Box({0, 0.74f, -0.48f}, {1.0f, 0.44f, 1.24f}, 0.16f);
  p.trim.SetColor(kBlack);
  p.trim.Box({0, 0.7f, -1.11f}, {0.8f, 0.3f, 0.02f});              // open back
  p.trim.Box({0, 0.3f, 1.1f}, {0.98f, 0.12f, 0.08f});              // bumper
  p.trim.SetColor(kHeadlight);
  for (float s : {-1.0f, 1.0f}) p.trim.CylinderY({s * 0.34f, 0.56f, 1.06f}, 0.06f, 0.06f);
}

// A ladybird: a round back over a black head with feelers.
void Ladybug(Parts& p) {
  Kit k{p};
  k.Wheels({0.55f, -0.6f}, 0.42f, 0.17f, 0.14f, kBlack);
  p.paint.Ellipsoid({0, 0.42f, -0.12f}, {0.54f, 0.36f, 0.86f}, 18, 10);
  p.trim.SetColor(kBlack);
  p.trim.Box({0, 0.6f, -0.12f}, {0.025f, 0.2f, 1.5f});                     // the split of the wings
  p.trim.Ellipsoid({0, 0.38f, 0.74f}, {0.4f, 0.26f, 0.3f}, 14, 8);         // head
  for (float s : {-1.0f, 1.0f}) {
    // Places the foot of the feeler and leans it; the s * 20 mirrors the turn for the other side.
    // The reset below comes before the tip and the eyes, whose positions are in car coordinates.
    p.trim.SetTransform(Engine::Math::TRS({s * 0.14f, 0.56f, 0.86f}, Engine::Math::Euler(-35, s * 20, 0), {1, 1, 1}));
    p.trim.CylinderY({0, 0, 0}, 0.02f, 0.3f);
    p.trim.ResetTransform();
    p.trim.SetColor(kBlack);
    p.trim.Ellipsoid({s * 0.22f, 0.81f, 1.03f}, {0.05f, 0.05f, 0.05f}, 8, 5);
    p.trim.SetColor(kWhite);
    p.trim.Ellipsoid({s * 0.18f, 0.44f, 1.0f}, {0.07f, 0.07f, 0.05f}, 8, 5);  // eyes
    // The feeler at the start of the next pass sets no colour of its own, so without this the
    // second one would come out white like the eyes.
    p.trim.SetColor(kBlack);
  }
}
void ZebraSafari(Parts& p) {
  Van(p);
  // Open roof hatch with a lookout rail.
  p.trim.SetColor(kBlack);
  p.trim.Box({0, 0.95f, -0.3f}, {0.7f, 0.02f, 0.9f});
  for (float s : {-1.0f, 1.0f}) {
    p.trim.SetColor(kChrome);
    p.trim.Box({s * 0.4f, 1.06f, -0.3f}, {0.03f, 0.03f, 1.0f});
  }
  // The cross rails use the chrome that the loop left set. At z 0.2 and -0.8 they close the ends
  // of the side rails, which run 0.5 either way from -0.3.
  p.trim.Box({0, 1.06f, 0.2f}, {0.8f, 0.03f, 0.03f});
  p.trim.Box({0, 1.06f, -0.8f}, {0.8f, 0.03f, 0.03f});
}

// ------------------------------------------------------------------ the catalogue of models

struct Model {
  // Must be unique: it is the key of the mesh cache, so two rows with one id would share the
  // meshes of whichever was built first. It also begins the file name.
  int32_t id;
  const char* name;
  // Selects the branch in BuildModel, and with it which of the fields below are read.
  SkinKind kind;
  void (*build)(Parts&);
  Tone paint = Tone::Bright;
  // The accent follows the car's colour in this shade, unless a fixed colour is given.
  Tone accent = Tone::Light;
  bool fixedAccent = false;
  Color accentColor{};
  // Simple skins keep these whatever the car's colour.
  Color fixedPaint{};
  Pattern pattern = Pattern::None;
  // Texture repeats per unit of length: at 2.5 a tile covers 0.4 units, so a larger number means a
  // finer pattern.
  float patternScale = 2.5f;
};

// For rows whose accent changes with the car. The fields not named in the braces keep their
// defaults, so fixedAccent stays false.
Model Follows(int32_t id, const char* name, SkinKind kind, void (*build)(Parts&), Tone paint, Tone accent) {
  Model m{id, name, kind, build};
  m.paint = paint;
  m.accent = accent;
  return m;
}
Model FixedAccent(int32_t id, const char* name, SkinKind kind, void (*build)(Parts&), Tone paint, const Color& accent) {
  Model m{id, name, kind, build};
  m.paint = paint;
  m.fixedAccent = true;
  m.accentColor = accent;
  return m;
}
// For liveries that ignore the car's colour: both paint and accent are fixed, and the two Tone
// fields are left at defaults that nothing reads for this kind.
Model Simple(int32_t id, const char* name, void (*build)(Parts&), const Color& paint, const Color& accent) {
  Model m{id, name, SkinKind::Simple, build};
  m.fixedPaint = paint;
  m.fixedAccent = true;
  m.accentColor = accent;
  return m;
}
// The paint colour comes from PatternTexture, so there is no tone to give; the accent is always a
// fixed colour.
Model Textured(int32_t id, const char* name, void (*build)(Parts&), Pattern pattern, const Color& accent, float scale) {
  Model m{id, name, SkinKind::Texture, build};
  m.pattern = pattern;
  m.fixedAccent = true;
  m.accentColor = accent;
  m.patternScale = scale;
  return m;
}

// The one list that All, Find and RegisterPrefabs walk. It is built on first use and is const
// afterwards, so pointers to its rows stay valid and can be kept by the prefab factories. Adding a
// model means adding a shape function and a row here.
const std::vector<Model>& Models() {
  using K = SkinKind;
  static const std::vector<Model> models = {
      // The default: every player owns it and it is what a car shows when nothing else loads.
      FixedAccent(10001, "Sedan", K::Material, Sedan, Tone::Bright, kBlack),
      // Bought with coins, common.
      Follows(10002, "Hatchback", K::MaterialTwo, Hatchback, Tone::Bright, Tone::Light),
      FixedAccent(10003, "Pickup", K::Material, Pickup, Tone::Deep, kBlack),
      Follows(10004, "Van", K::MaterialTwoWithIndex, Van, Tone::Bright, Tone::Dark),
      Follows(10005, "Sports", K::MaterialTwo, Sports, Tone::Bright, Tone::Dark),
      Follows(10006, "Minibus", K::MaterialTwoWithIndex, Minibus, Tone::Pastel, Tone::Deep),
      FixedAccent(10007, "Jeep", K::SingleMaterial, Jeep, Tone::Deep, kBlack),
      FixedAccent(10008, "Beetle", K::SingleMaterial, Beetle, Tone::Pastel, kWhite),
      FixedAccent(10009, "Limousine", K::Material, Limousine, Tone::Deep, kBlack),
      Follows(10010, "Camper", K::MaterialTwo, Camper, Tone::Bright, Tone::Light),
      FixedAccent(10011, "TowTruck", K::Material, TowTruck, Tone::Bright, kOrange),
      Follows(10012, "DumpTruck", K::MaterialTwo, DumpTruck, Tone::Bright, Tone::Deep),
      FixedAccent(10013, "Bubble", K::SingleMaterial, Bubble, Tone::Bright, kWhite),
      // Bought with coins, rare.
      FixedAccent(20001, "RaceCar", K::MaterialTwo, RaceCar, Tone::Bright, kWhite),
      FixedAccent(20002, "MonsterTruck", K::Material, MonsterTruck, Tone::Bright, kOrange),
      Follows(20003, "Tractor", K::MaterialTwo, Tractor, Tone::Bright, Tone::Light),
      Follows(20004, "Formula", K::MaterialTwoWithIndex, Formula, Tone::Bright, Tone::Light),
      FixedAccent(20005, "HotRod", K::SingleMaterial, HotRod, Tone::Deep, kOrange),
      Follows(20006, "RetroFins", K::MaterialTwo, RetroFins, Tone::Pastel, Tone::Light),
      Follows(20007, "CementMixer", K::MaterialTwoWithIndex, CementMixer, Tone::Bright, Tone::Dark),
      Follows(20008, "GarbageTruck", K::MaterialTwoWithIndex, GarbageTruck, Tone::Pastel, Tone::Deep),
      // Surprise rewards: the famous liveries look the same in every colour.
      Simple(30001, "Taxi", Taxi, {1.0f, 0.78f, 0.08f}, {1.0f, 0.95f, 0.7f}),
      Simple(30002, "Police", Police, kWhite, kBlack),
      Simple(30003, "Ambulance", Ambulance, kWhite, kSirenRed),
      Simple(30004, "FireEngine", FireEngine, {0.85f, 0.08f, 0.06f}, kWhite),
      Simple(30005, "IceCream", IceCream, {1.0f, 0.8f, 0.88f}, {0.55f, 0.85f, 1.0f}),
      Textured(30006, "CheckerDragster", Dragster, Pattern::Checker, kWhite, 3.0f),
      // Found in key boxes.
      Textured(40001, "CamoTruck", ArmyTruck, Pattern::Camo, kBlack, 1.2f),
      Textured(40002, "ZebraSafari", ZebraSafari, Pattern::Zebra, kBlack, 1.4f),
      Textured(40003, "Ladybug", Ladybug, Pattern::Dots, kWhite, 2.4f),
      Follows(40004, "Shark", K::MaterialTwo, Shark, Tone::Deep, Tone::Light),
      Follows(40005, "Rocket", K::MaterialTwoWithIndex, Rocket, Tone::Light, Tone::Bright),
      FixedAccent(40006, "Saucer", K::SingleMaterial, Saucer, Tone::Bright, {0.75f, 0.78f, 0.84f}),
      Simple(40007, "GoldSupercar", Supercar, {0.95f, 0.72f, 0.2f}, kBlack),
  };
  return models;
}

// Joins id and name, as in 10001_Sedan. Find compares against it and the prefab path ends in it,
// so changing the format breaks names held elsewhere.
std::string FileName(const Model& m) { return std::to_string(m.id) + "_" + m.name; }

struct BuiltMeshes {
  // `merged` repeats the other three as sub-meshes of one mesh, for the kind that draws with a
  // single renderer.
  Engine::MeshPtr paint, accent, trim, merged;
};

// Meshes are built once per model and shared by every copy: crash dents go into a copy the
// vehicle makes (the authored meshes are never written).
const BuiltMeshes& MeshesOf(const Model& m) {
  static Engine::RunValue<std::map<int32_t, BuiltMeshes>> cache;
  auto it = cache.value.find(m.id);
  if (it != cache.value.end()) return it->second;
  Parts parts;
  m.build(parts);
  const std::string base = FileName(m);
  BuiltMeshes b;
  b.paint = parts.paint.Build(base + "_Paint");
  b.accent = parts.accent.Build(base + "_Accent");
  b.trim = parts.trim.Build(base + "_Trim");
  // The order paint, trim, accent fixes the material slots 0, 1 and 2 that BuildModel relies on
  // for MaterialTwoWithIndex. An empty accent still keeps its slot.
  b.merged = MergeAsSubMeshes(base, {b.paint.get(), b.trim.get(), b.accent.get()});
  // The returned reference stays good while other models are added, because a std::map does not
  // move its entries.
  return cache.value[m.id] = b;
}

// Adds a child object with a mesh filter and a renderer, and returns the renderer so a skin can
// hold on to it. A null material is allowed for parts that the skin is to paint.
Engine::MeshRenderer& AddPart(Engine::Object& root, const char* name, Engine::MeshPtr mesh, Engine::MaterialPtr mat) {
  Engine::Object* o = Engine::Object::Create(name, &root.transform());
  o->AddComponent<Engine::MeshFilter>().mesh = std::move(mesh);
  auto& r = o->AddComponent<Engine::MeshRenderer>();
  r.SetSharedMaterial(std::move(mat));
  return r;
}

// Entry c belongs to GameColor(c), the same order as the texture list built for the Texture kind.
std::vector<Engine::MaterialPtr> PerColor(Tone tone) {
  std::vector<Engine::MaterialPtr> out;
  for (int c = 0; c < 4; ++c) out.push_back(ToneMaterial(GameColor(c), tone));
  return out;
}

Engine::MaterialPtr AccentFixed(const Model& m) { return FixedMaterial(m.accentColor); }

// Creates a fresh object tree for a row: a root with the skin component, and children for the
// parts. The branches differ in what they give the skin: nothing but fixed materials, one or two
// renderers with a material for each colour, or a set of textures. What follows the switch is
// common to all kinds.
Engine::Object* BuildModel(const Model& m, Engine::Transform* parent) {
  const BuiltMeshes& meshes = MeshesOf(m);
  Engine::Object* root = Engine::Object::Create(FileName(m), parent);
  // Some shape functions add no accent, and an empty part would only cost an object and a
  // renderer.
  const bool hasAccent = !meshes.accent->vertices.empty();
  CarSkin* skin = nullptr;
  switch (m.kind) {
    case SkinKind::Simple: {
      AddPart(*root, "Body", meshes.paint, FixedMaterial(m.fixedPaint));
      if (hasAccent) AddPart(*root, "Accent", meshes.accent, AccentFixed(m));
      skin = &root->AddComponent<CarSkinSimple>();
      break;
    }
    case SkinKind::Material: {
      auto& s = root->AddComponent<CarSkinMaterial>();
      s._renderer = &AddPart(*root, "Body", meshes.paint, nullptr);
      s._materials = PerColor(m.paint);
      if (hasAccent) AddPart(*root, "Accent", meshes.accent, m.fixedAccent ? AccentFixed(m) : ToneMaterial(GameColor::Red, m.accent));
      skin = &s;
      break;
    }
    case SkinKind::MaterialTwo: {
      auto& s = root->AddComponent<CarSkinMaterialTwo>();
      s._renderer = &AddPart(*root, "Body", meshes.paint, nullptr);
      s._materials = PerColor(m.paint);
      s._subRenderer = &AddPart(*root, "Accent", meshes.accent, nullptr);
      // The same material four times, so the accent looks alike whichever entry is picked. RaceCar
      // is the row that needs it.
      if (m.fixedAccent) s._subMaterials.assign(4, AccentFixed(m));
      else s._subMaterials = PerColor(m.accent);
      skin = &s;
      break;
    }
    case SkinKind::MaterialTwoWithIndex: {
      // One renderer, three slots: paint, trim, accent. Only the paint and accent slots change.
      auto& s = root->AddComponent<CarSkinMaterialTwoWithIndex>();
      Engine::Object* body = Engine::Object::Create("Body", &root->transform());
      body->AddComponent<Engine::MeshFilter>().mesh = meshes.merged;
      auto& r = body->AddComponent<Engine::MeshRenderer>();
      // Slots follow the merge order in MeshesOf: 0 paint, 1 trim, 2 accent. The trim is filled in
      // here for good; the null slots are the ones that the two indices below point the skin to.
      r.sharedMaterials = {nullptr, TrimMaterial(), nullptr};
      // Both pointers name the same renderer; the slot index tells paint from accent.
      s._renderer = s._subRenderer = &r;
      s._mainMaterialIndex = 0;
      s._subMaterialIndex = 2;
      s._materials = PerColor(m.paint);
      if (m.fixedAccent) s._subMaterials.assign(4, AccentFixed(m));
      else s._subMaterials = PerColor(m.accent);
      skin = &s;
      break;
    }
    case SkinKind::SingleMaterial: {
      // The skin finds its renderers itself; the wheels, glass and a fixed accent opt out by
      // name.
      AddPart(*root, "Body", meshes.paint, ToneMaterial(GameColor::Red, m.paint));
      if (hasAccent) AddPart(*root, "Accent_ignore", meshes.accent, AccentFixed(m));
      auto& s = root->AddComponent<CarSkinSingleMaterial>();
      s._materials = PerColor(m.paint);
      skin = &s;
      break;
    }
    case SkinKind::Texture: {
      // Made anew for each copy rather than taken from the LitMaterial cache, so that two cars of
      // different colours can each have their own texture. It is white so as not to tint the
      // pattern.
      auto mat = Engine::Material::Create(Engine::Shader::Lit, FileName(m) + "_Pattern", {1, 1, 1, 1});
      mat->mainTextureScale = {m.patternScale, m.patternScale};
      auto& s = root->AddComponent<CarSkinTexture>();
      s._renderer = &AddPart(*root, "Body", meshes.paint, mat);
      for (int c = 0; c < 4; ++c) s._textures.push_back(PatternTexture(m.pattern, GameColor(c)));
      if (hasAccent) AddPart(*root, "Accent", meshes.accent, AccentFixed(m));
      skin = &s;
      break;
    }
  }
  // The merged mesh already contains the trim, so another trim part would draw it a second time in
  // the same place.
  if (m.kind != SkinKind::MaterialTwoWithIndex)
    AddPart(*root, "Trim_ignore", meshes.trim, TrimMaterial());
  skin->_id = m.id;
  // Comes last because the skin needs its renderers and its material or texture lists first. Red
  // is just a starting colour, so that a new model is not left unpainted.
  skin->SetColor(GameColor::Red);
  return root;
}

// Needs the full file name, id included: 10001_Sedan is found, Sedan is not. Returns null when no
// row matches.
const Model* Find(const std::string& file) {
  for (const Model& m : Models())
    if (FileName(m) == file) return &m;
  return nullptr;
}

}  // namespace

// The base colour that all shades start from. A value outside 0 to 3 gets the first entry, so a
// bad colour still yields a paint instead of reading past the table.
Color PaintColor(GameColor color) {
  static constexpr Color paints[] = {
      {0.9f, 0.16f, 0.14f}, {0.16f, 0.38f, 0.93f}, {0.2f, 0.74f, 0.3f}, {1.0f, 0.8f, 0.1f}};
  int i = int(color);
  return (i >= 0 && i < 4) ? paints[i] : paints[0];
}

// A public view of the catalogue without the shape functions, copied from Models on first use and
// in the same order.
const std::vector<Info>& All() {
  static const std::vector<Info> all = [] {
    std::vector<Info> out;
    for (const Model& m : Models()) out.push_back({m.id, FileName(m), m.kind});
    return out;
  }();
  return all;
}

// Returns null and logs an error for an unknown name, so the caller has to check the result before
// using it.
Engine::Object* Build(const std::string& file, Engine::Transform* parent) {
  const Model* m = Find(file);
  if (!m) {
    Engine::Log::Error("CarSkinModels.Build: no model " + file);
    return nullptr;
  }
  return BuildModel(*m, parent);
}

void RegisterPrefabs() {
  // The prefab registry lasts one run: so does the note that it holds the models.
  static Engine::RunValue<bool> registered;
  // A second call in the same run does nothing, so it may be called from more than one place.
  if (registered.value) return;
  registered.value = true;
  for (const Model& m : Models()) {
    // The factory captures this pointer and runs later, after the loop is over. That works because
    // the row lives in the static list from Models and not in a local copy.
    const Model* model = &m;
    Engine::Resources::RegisterPrefab(std::string(kRootPath) + "/" + FileName(m),
                                      [model](Engine::Transform* parent) { return BuildModel(*model, parent); });
  }
}

}  // namespace Bayline::CarSkinModels
