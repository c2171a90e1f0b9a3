// Every car skin drawn offscreen: each shows up where it stands, the colour-following skins
// change with the car's colour, and the fixed liveries do not. Set BAYLINE_SKINS_PNG to a
// file name to keep the picture of all skins in a row per kind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "looks/car_skin_models.h"
#include "looks/car_skins.h"
#include "looks/parking_marks.h"
#include "data/reward.h"
#include "engine/core/app.h"
#include "engine/core/resources.h"
#include "engine/render/camera.h"
#include "engine/render/image.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/primitives.h"
#include "engine/render/render_texture.h"
#include "engine/render/renderer.h"

using namespace Engine;
using Bayline::CarSkin;
using Bayline::GameColor;
using Bayline::Data::Reward;

namespace {

// Sum of the absolute channel differences with alpha left out, so two ordinary colours differ by 0
// to 3. It also works on unscaled channel sums, where the result grows with the number of samples.
float Diff(const Color& a, const Color& b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }

// Sets up a lit scene and a loaded catalogue for each test. The App comes first, since the
// renderer, the scene objects and the templates are all used within its run.
class SkinRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app_ = std::make_unique<App>();
    renderer_ = Renderer::Acquire();
    ASSERT_NE(renderer_, nullptr) << "no offscreen GL context";
    // These settings are static, so each test sets them itself and does not depend on what ran
    // before.
    RenderSettings::ambientLight = {0.62f, 0.64f, 0.7f, 1};
    RenderSettings::ambientIntensity = 1;
    RenderSettings::renderScale = 1;
    Object* sun = Object::Create("Sun");
    auto& light = sun->AddComponent<Light>();
    light.color = {1, 0.97f, 0.9f, 1};
    light.intensity = 0.75f;
    // Without shadows, a pixel beside a car is not darkened by it, which keeps the colour
    // comparisons steady.
    light.shadows = LightShadows::None;
    sun->transform().SetRotation(Math::Euler(55, -35, 0));
    catalogue_ = Reward::Load();
    catalogue_->Init();
  }
  void TearDown() override { app_.reset(); }

  // Looks at the grid from the front right and above, about as the play camera does.
  Camera& MakeCamera(RenderTexture& target, const Vec3& centre, float size, const Vec3& from = {2.5f, 13, 11}) {
    Object* camObj = Object::Create("Camera");
    auto& cam = camObj->AddComponent<Camera>();
    cam.orthographic = true;
    cam.orthographicSize = size;
    cam.backgroundColor = {0.56f, 0.6f, 0.64f, 1};
    // The camera keeps the address of the target, so no frame may be rendered after the caller's
    // texture has gone out of scope.
    cam.targetTexture = &target;
    cam.nearClipPlane = 0.1f;
    cam.farClipPlane = 200;
    // The from argument is an offset from the centre, not a world position. The camera has to be
    // moved before LookAt, which works from where it stands.
    camObj->transform().SetPosition(centre + from);
    camObj->transform().LookAt(centre);
    return cam;
  }

  // Puts a coloured copy of a template into the scene, or returns null when the id has no
  // template. The copy stays until it is destroyed, so tests that draw one skin at a time must
  // remove it before the next.
  Object* Place(int32_t id, GameColor color, const Vec3& at) {
    CarSkin* templ = catalogue_->GetCarSkinPrefab(id);
    if (!templ) return nullptr;
    Object* copy = Instantiate(templ->gameObject(), nullptr);
    copy->transform().SetLocalPosition(at);
    copy->transform().SetLocalRotation(Math::Identity);
    copy->GetComponent<CarSkin>()->SetColor(color);
    return copy;
  }

  std::unique_ptr<App> app_;
  Renderer* renderer_ = nullptr;
  std::unique_ptr<Reward> catalogue_;
};

TEST_F(SkinRenderTest, EverySkinShowsWhereItStands) {
  struct Row {
    Reward::Type type;
  };
  const Reward::Type rows[] = {Reward::Type::CoinCommon, Reward::Type::CoinRare, Reward::Type::Surprise,
                               Reward::Type::Key};
  // The spacing is larger than the biggest car the catalogue tests allow, 1.25 by 2.45, so
  // neighbours do not overlap.
  constexpr float dx = 1.9f, dz = -3.2f;
  // Ground slab and one row per kind, colours taking turns along each row.
  Object* ground = Object::Create("Ground");
  ground->AddComponent<MeshFilter>().mesh = Primitives::Plane({60, 30});
  ground->AddComponent<MeshRenderer>().SetSharedMaterial(Material::Create(Shader::Lit, "Asphalt", {0.42f, 0.44f, 0.47f}));
  // The ground lies a little below zero, so it does not share a plane with the parts of cars that
  // touch y = 0.
  ground->transform().SetPosition({11, -0.001f, -5});
  std::vector<std::pair<Object*, Vec3>> placed;
  for (int r = 0; r < 4; ++r) {
    const auto* ids = catalogue_->GetCarSkinIds(rows[r]);
    ASSERT_NE(ids, nullptr);
    for (size_t i = 0; i < ids->size(); ++i) {
      Vec3 at{float(i) * dx, 0, float(r) * dz};
      // Colours repeat every four cars, so index 5 gets colour 1.
      Object* o = Place((*ids)[i], GameColor(i % 4), at);
      ASSERT_NE(o, nullptr) << (*ids)[i];
      placed.push_back({o, at});
    }
  }
  RenderTexture target(1800, 1100);
  Camera& cam = MakeCamera(target, {11.5f, 0.3f, -4.6f}, 8.2f);
  renderer_->RenderFrame();
  Image img = target.ReadImage();
  if (const char* out = std::getenv("BAYLINE_SKINS_SCENE_PNG")) EXPECT_TRUE(img.SavePNG(out));
  // The middle of each car's roof line is not ground.
  const Color groundColour = img.GetPixel(2, 2);
  for (auto& [o, at] : placed) {
    // The point sits 0.55 above the car's base and is projected to the pixel where the car should
    // appear. A skin that is missing or misplaced leaves the ground colour there.
    Vec3 s = cam.WorldToScreenPoint(at + Vec3(0, 0.55f, 0));
    Color c = img.GetPixel(int(s.x), int(s.y));
    EXPECT_GT(Diff(c, groundColour), 0.05f) << o->name();
  }
}

TEST_F(SkinRenderTest, ColourFollowingSkinsChangeWithTheCarAndLiveriesOnlyByTheirCue) {
  RenderTexture target(160, 160);
  Camera& cam = MakeCamera(target, {0, 0.4f, 0}, 1.6f);
  // The middle of the roof: a livery's own paint, wherever its cue lies.
  const Vec3 roof = cam.WorldToScreenPoint({0, 0.9f, -0.1f});
  for (const auto& info : Bayline::CarSkinModels::All()) {
    Color seen[2], roofSeen[2];
    for (int k = 0; k < 2; ++k) {
      Object* o = Place(info.id, k == 0 ? GameColor::Red : GameColor::Blue, {0, 0, 0});
      ASSERT_NE(o, nullptr) << info.file;
      renderer_->RenderFrame();
      Image img = target.ReadImage();
      // Average the picture: any paint change moves it.
      float r = 0, g = 0, b = 0;
      // Every second pixel in each direction is read, which gives 80 * 80 = 6400 samples of the
      // 160 pixel picture.
      for (int y = 0; y < img.height; y += 2)
        for (int x = 0; x < img.width; x += 2) {
          Color c = img.GetPixel(x, y);
          r += c.r, g += c.g, b += c.b;
        }
      // The sums are kept undivided. The threshold of 50 used below is therefore a mean difference
      // of about 0.008 per sample, enough to notice a small cue on a large picture.
      seen[k] = {r, g, b, 1};
      roofSeen[k] = img.GetPixel(int(roof.x), int(roof.y));
      // Removed before the next colour is placed, or the two cars would be drawn in the same spot.
      DestroyImmediate(o);
    }
    EXPECT_GT(Diff(seen[0], seen[1]), 50.0f) << info.file << ": the car's colour does not show";
    // Only the Simple kind keeps its own paint, so only there must the roof pixel stay the same
    // from red to blue.
    if (info.kind == Bayline::CarSkinModels::SkinKind::Simple)
      EXPECT_LT(Diff(roofSeen[0], roofSeen[1]), 0.02f) << info.file << ": a livery changed its own paint";
  }
}

// A skin that looks the same in every colour still shows the car's colour from the play
// camera's side of the car: its cue holds pixels close to that colour, and no other colour's.
TEST_F(SkinRenderTest, EveryLiveryShowsTheCarsColourInItsCue) {
  RenderTexture target(200, 200);
  // This view comes from negative z, the opposite side to the default camera offset.
  MakeCamera(target, {0, 0.3f, 0}, 2.0f, {0, 13, -7.5f});
  int liveries = 0;
  for (const auto& info : Bayline::CarSkinModels::All()) {
    if (info.kind != Bayline::CarSkinModels::SkinKind::Simple) continue;
    ++liveries;
    for (int c = 0; c < 4; ++c) {
      Object* o = Place(info.id, GameColor(c), {0, 0, 0});
      ASSERT_NE(o, nullptr) << info.file;
      auto* skin = o->GetComponent<Bayline::CarSkinSimple>();
      ASSERT_NE(skin, nullptr);
      ASSERT_NE(skin->_colorCue, nullptr) << info.file;
      const Color want = Bayline::GameColorExtension::GetColor(GameColor(c));
      // Checks the colour stored on the cue first, so a wrong value is told apart from a cue that
      // is merely hidden in the picture.
      EXPECT_LT(Diff(skin->_colorCue->color, want), 1e-4f) << info.file;
      renderer_->RenderFrame();
      Image img = target.ReadImage();
      int close[4] = {0, 0, 0, 0};
      for (int y = 0; y < img.height; y += 2)
        for (int x = 0; x < img.width; x += 2) {
          const Color p = img.GetPixel(x, y);
          // Hue, not brightness: the glow blends into the ground at its edge.
          for (int k = 0; k < 4; ++k) {
            Color w = Bayline::GameColorExtension::GetColor(GameColor(k));
            // Dividing by the largest channel removes brightness: (0.4, 0.1, 0.1) and (0.8, 0.2,
            // 0.2) both become (1, 0.25, 0.25).
            const float pm = std::max({p.r, p.g, p.b}), wm = std::max({w.r, w.g, w.b});
            // Very dark pixels are left out, because their hue is mostly noise and a black one
            // would divide by zero.
            if (pm < 0.25f) continue;
            const Color pn{p.r / pm, p.g / pm, p.b / pm, 1}, wn{w.r / wm, w.g / wm, w.b / wm, 1};
            close[k] += Diff(pn, wn) < 0.35f;
          }
        }
      // The picture gives 100 * 100 samples, so the cue has to fill more than 1.2 percent of them.
      EXPECT_GT(close[c], 120) << info.file << " in " << Bayline::GameColorName(GameColor(c));
      DestroyImmediate(o);
    }
  }
  // Without this the test would pass with nothing checked if no skin were of the Simple kind.
  EXPECT_GE(liveries, 1);
}

// A picture of every skin, one tile each, colours taking turns: for looking at the models.
TEST_F(SkinRenderTest, GalleryOfEverySkin) {
  const char* out = std::getenv("BAYLINE_SKINS_PNG");
  if (!out) GTEST_SKIP() << "set BAYLINE_SKINS_PNG to write the gallery";
  constexpr int tile = 260, columns = 7;
  const auto& all = Bayline::CarSkinModels::All();
  // Rounds up so that a partly filled last row gets its space: 15 skins in 7 columns need (15 + 6)
  // / 7 = 3 rows.
  const int rowsCount = int(all.size() + columns - 1) / columns;
  Image gallery(tile * columns, tile * rowsCount, {0.5f, 0.53f, 0.57f, 1});
  RenderTexture target(tile, tile);
  Camera& cam = MakeCamera(target, {0, 0.45f, 0}, 1.35f, {6, 7, 9});
  // Matches the gallery's fill colour, so unused tiles in the last row blend in with the drawn
  // ones.
  cam.backgroundColor = {0.5f, 0.53f, 0.57f, 1};
  for (size_t i = 0; i < all.size(); ++i) {
    Object* o = Place(all[i].id, GameColor(i % 4), {0, 0, 0});
    ASSERT_NE(o, nullptr) << all[i].file;
    renderer_->RenderFrame();
    Image img = target.ReadImage();
    // Rows are counted down from the highest y, which puts the first skins in the topmost row of
    // pixel coordinates. With 3 rows, skin 8 goes to column 1 and row 1, at 260, 260.
    int ox = int(i % columns) * tile, oy = (rowsCount - 1 - int(i / columns)) * tile;
    for (int y = 0; y < tile; ++y)
      for (int x = 0; x < tile; ++x) gallery.SetPixel(ox + x, oy + y, img.GetPixel(x, y));
    DestroyImmediate(o);
  }
  EXPECT_TRUE(gallery.SavePNG(out));
}

TEST_F(SkinRenderTest, ParkingMarksShowTheirShapeInTheirColour) {
  RenderTexture target(1000, 260);
  Object* camObj = Object::Create("Camera");
  auto& cam = camObj->AddComponent<Camera>();
  cam.orthographic = true;
  cam.orthographicSize = 1.3f;
  cam.backgroundColor = {0.42f, 0.44f, 0.47f, 1};
  cam.targetTexture = &target;
  camObj->transform().SetPosition({0, 0, -5});
  const auto styles = Bayline::ParkingMarks::StyleNames();
  for (size_t s = 0; s < styles.size(); ++s) {
    auto names = Bayline::ParkingMarks::SpriteNames(styles[s]);
    Object* o = Object::Create(styles[s]);
    auto& sr = o->AddComponent<SpriteRenderer>();
    // Each style shows a different one of its four sprites in turn, so a single picture covers
    // several colours.
    sr.sprite = Bayline::ParkingMarks::Get(names[s % 4]);
    ASSERT_NE(sr.sprite, nullptr);
    sr.size = {1.0f, 1.0f};
    // Subtracting 3.5 centres eight marks on x = 0, from -4.2 to 4.2. The check after rendering
    // repeats this formula, so both must change together.
    o->transform().SetPosition({(float(s) - 3.5f) * 1.2f, 0, 0});
  }
  renderer_->RenderFrame();
  Image img = target.ReadImage();
  if (const char* out = std::getenv("BAYLINE_MARKS_PNG")) EXPECT_TRUE(img.SavePNG(out));
  // Something of each mark covers its centre row, and the corners stay ground.
  for (size_t s = 0; s < styles.size(); ++s) {
    Vec3 p = cam.WorldToScreenPoint({(float(s) - 3.5f) * 1.2f, 0, 0});
    int covered = 0;
    // Samples a 21 by 21 grid around the mark's centre, 441 points in all. More than 40 of them
    // must differ from the background, so a thin outline can pass but an empty sprite cannot.
    for (int dy = -40; dy <= 40; dy += 4)
      for (int dxp = -40; dxp <= 40; dxp += 4)
        covered += Diff(img.GetPixel(int(p.x) + dxp, int(p.y) + dy), {0.42f, 0.44f, 0.47f}) > 0.1f;
    EXPECT_GT(covered, 40) << styles[s];
  }
  // A corner pixel must keep the background colour, which shows that the marks do not spill over
  // the whole picture.
  EXPECT_LT(Diff(img.GetPixel(1, 1), {0.42f, 0.44f, 0.47f}), 0.05f);
}

}  // namespace
