// Offscreen rendering: pixels that matter, read back from render textures.
#include "tests/support/picture_path.h"
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "engine/core/app.h"
#include "engine/platform/window.h"
#include "engine/render/camera.h"
#include "engine/render/image.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/primitives.h"
#include "engine/render/quad_batch.h"
#include "engine/render/render_texture.h"
#include "engine/render/renderer.h"
#include "engine/render/screenshot.h"

using namespace Engine;

namespace {

// The weights add up to 1, so a grey keeps its own value: 0.8 grey has a luma of 0.8. That lets
// the lighting tests compare brightness directly against material and ambient levels.
float Luma(const Color& c) { return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b; }

::testing::AssertionResult Near(const Color& got, const Color& want, float tol = 0.04f) {
  // Alpha is left out of the comparison, so the fourth component of an expected colour has no
  // effect. The default tolerance of 0.04 is about 10 steps of an 8-bit channel.
  if (std::abs(got.r - want.r) <= tol && std::abs(got.g - want.g) <= tol && std::abs(got.b - want.b) <= tol)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got (" << got.r << ", " << got.g << ", " << got.b << ") want (" << want.r
                                       << ", " << want.g << ", " << want.b << ")";
}

// Gives each test a fresh App, one camera and a 64 x 64 render texture to draw into. Tests add
// objects, call Render() and probe pixels of the returned image. The camera sits at z = -5, and
// most scenes are built around the origin in front of it. Render settings and the screen size are
// static state, so they are set or restored here rather than left to the previous test.
class RenderTest : public ::testing::Test {
 protected:
  // A failed ASSERT here ends SetUp early and gtest then skips the test body, so tests may use
  // cam_ and target_ without checking them. TearDown still runs in that case and therefore touches
  // neither.
  void SetUp() override {
    app_ = std::make_unique<App>();
    renderer_ = Renderer::Acquire();
    ASSERT_NE(renderer_, nullptr) << "no offscreen GL context";
    RenderSettings::ambientLight = {1, 1, 1, 1};
    RenderSettings::ambientIntensity = 0.2f;
    RenderSettings::shadowDistance = 50;
    RenderSettings::renderScale = 1;
    target_ = std::make_unique<RenderTexture>(64, 64);
    Object* camObj = Object::Create("Camera");
    cam_ = &camObj->AddComponent<Camera>();
    cam_->backgroundColor = {0, 0, 1, 1};
    // The camera holds only a raw pointer; target_ keeps ownership. A test that points the camera
    // elsewhere must read that other target itself, because Render() reads target_.
    cam_->targetTexture = target_.get();
    camObj->transform().SetPosition({0, 0, -5});
  }
  // app_ is declared before target_, so default member destruction would end the texture first.
  // Resetting it here ends the App while the texture its camera points to still exists.
  void TearDown() override {
    app_.reset();
    // Some tests shrink this static size, so it is put back for whatever runs next in the same
    // process.
    Camera::screenSize = {540, 960};
  }

  // The mesh and material are taken by value and moved into the components. A caller that passes a
  // copy of its handle can go on editing the same mesh or material between frames.
  Object* AddMesh(const char* name, MeshPtr mesh, MaterialPtr mat, const Vec3& pos = {0, 0, 0}) {
    Object* o = Object::Create(name);
    o->AddComponent<MeshFilter>().mesh = std::move(mesh);
    o->AddComponent<MeshRenderer>().SetSharedMaterial(std::move(mat));
    o->transform().SetPosition(pos);
    return o;
  }
  Image Render() {
    renderer_->RenderFrame();
    return target_->ReadImage();
  }
  // Projects through the camera as it stands now, so call it before moving the camera away from
  // where the image was taken. It does not test for occlusion: the pixel shows whatever is nearest
  // along that line of sight.
  Color At(const Image& img, const Vec3& world) {
    Vec3 s = cam_->WorldToScreenPoint(world);
    return img.GetPixel(int(s.x), int(s.y));
  }

  std::unique_ptr<App> app_;
  Renderer* renderer_ = nullptr;
  std::unique_ptr<RenderTexture> target_;
  Camera* cam_ = nullptr;
};

TEST_F(RenderTest, ContextIsOpenGlEs3) {
  std::string v = Renderer::GlVersion();
  std::printf("GL_VERSION: %s\n", v.c_str());
  // Searching backwards from position 0 can match only at the start, so this is a prefix test: 0
  // on a match, npos otherwise.
  EXPECT_EQ(v.rfind("OpenGL ES 3", 0), 0u) << v;
}

TEST_F(RenderTest, UnlitQuadShowsItsColourAtTheCentreAndClearColourAtTheCorner) {
  AddMesh("Quad", Primitives::Quad({2, 2}), Material::Create(Shader::Unlit, "Red", {1, 0, 0, 1}));
  Image img = Render();
  ASSERT_EQ(img.width, 64);
  EXPECT_TRUE(Near(img.GetPixel(32, 32), {1, 0, 0, 1}));
  EXPECT_TRUE(Near(img.GetPixel(0, 0), {0, 0, 1, 1}));
  EXPECT_TRUE(Near(img.GetPixel(63, 63), {0, 0, 1, 1}));
}

TEST_F(RenderTest, BackFacesAreCulledAndTwoSidedMaterialsShowBoth) {
  auto mat = Material::Create(Shader::Unlit, "Green", {0, 1, 0, 1});
  Object* q = AddMesh("Quad", Primitives::Quad({2, 2}), mat);
  // A culled quad leaves no pixels behind, so the centre is expected to show the blue clear
  // colour.
  q->transform().SetEulerAngles({0, 180, 0});  // now facing away from the camera
  EXPECT_TRUE(Near(Render().GetPixel(32, 32), {0, 0, 1, 1}));
  // The renderer shares this material object, so the change shows in the next frame without
  // assigning it again.
  mat->cull = CullMode::Off;
  EXPECT_TRUE(Near(Render().GetPixel(32, 32), {0, 1, 0, 1}));
}

TEST_F(RenderTest, LitBoxIsBrighterOnTheSideFacingTheLight) {
  // From this corner both the -x and the -z face are visible, so one image supplies the lit and
  // the unlit sample.
  cam_->transform().SetPosition({-4, 3, -4});
  cam_->transform().LookAt({0, 0, 0});
  AddMesh("Box", Primitives::Box({1, 1, 1}), Material::Create(Shader::Lit, "Grey", {0.8f, 0.8f, 0.8f, 1}));
  Object* lightObj = Object::Create("Sun");
  auto& light = lightObj->AddComponent<Light>();
  light.color = {1, 1, 1, 1};
  light.shadows = LightShadows::None;
  lightObj->transform().SetRotation(Math::LookRotation({1, 0, 0}));  // travels +x: lights the -x face
  Image img = Render();
  // These are the centres of the two faces of a unit box. The light travels along +x, parallel to
  // the -z face, so that face gets no direct light.
  Color lit = At(img, {-0.5f, 0, 0}), unlit = At(img, {0, 0, -0.5f});
  EXPECT_GT(Luma(lit), Luma(unlit) + 0.4f) << Luma(lit) << " vs " << Luma(unlit);
  // The face turned away still gets the ambient light, not black.
  EXPECT_GT(Luma(unlit), 0.1f);
  // 0.8 grey under the 0.2 white ambient gives 0.16, which lies between the two bounds. A result
  // above 0.3 would mean direct light is reaching the side face.
  EXPECT_LT(Luma(unlit), 0.3f);
}

TEST_F(RenderTest, BoxCastsAShadowOnTheGround) {
  // The camera is off to the side so that the box does not hide its own shadow. The sight line to
  // the origin passes z = -0.9 at the height of the box's underside, 1.5, while the box reaches
  // only to z = -0.5.
  cam_->transform().SetPosition({0, 10, -6});
  cam_->transform().LookAt({0, 0, 0});
  auto grey = Material::Create(Shader::Lit, "Grey", {0.8f, 0.8f, 0.8f, 1});
  AddMesh("Ground", Primitives::Plane({20, 20}), grey);
  AddMesh("Box", Primitives::Box({1, 1, 1}), grey, {0, 2, 0});
  Object* lightObj = Object::Create("Sun");
  auto& light = lightObj->AddComponent<Light>();
  light.color = {1, 1, 1, 1};
  // Straight down is parallel to the y axis, which therefore cannot serve as the up direction; z
  // is passed instead.
  lightObj->transform().SetRotation(Math::LookRotation({0, -1, 0}, {0, 0, 1}));  // straight down
  Image img = Render();
  // The box covers x and z from -0.5 to 0.5, so its vertical shadow includes the origin and stays
  // clear of x = 3.
  float under = Luma(At(img, {0, 0, 0})), away = Luma(At(img, {3, 0, 0}));
  EXPECT_LT(under, away - 0.4f) << under << " vs " << away;
  // Without shadows the same spot is fully lit.
  light.shadows = LightShadows::None;
  img = Render();
  EXPECT_NEAR(Luma(At(img, {0, 0, 0})), away, 0.05f);
}

TEST_F(RenderTest, CullingMaskHidesALayer) {
  Object* q = AddMesh("Quad", Primitives::Quad({2, 2}), Material::Create(Shader::Unlit, "Red", {1, 0, 0, 1}));
  q->SetLayer(8);
  // Only bit 8 is cleared, so every other layer stays visible. The second half of the test inverts
  // this and shows layer 8 alone.
  cam_->cullingMask = ~(1u << 8);
  EXPECT_TRUE(Near(Render().GetPixel(32, 32), {0, 0, 1, 1}));
  cam_->cullingMask = 1u << 8;
  EXPECT_TRUE(Near(Render().GetPixel(32, 32), {1, 0, 0, 1}));
}

TEST_F(RenderTest, CamerasDrawInDepthOrderAndDepthOnlyKeepsTheColour) {
  // A second camera of higher depth clears depth only and draws a small quad over the first.
  AddMesh("Back", Primitives::Quad({20, 20}), Material::Create(Shader::Unlit, "Red", {1, 0, 0, 1}), {0, 0, 5});
  Object* front = AddMesh("Front", Primitives::Quad({1, 1}), Material::Create(Shader::Unlit, "Green", {0, 1, 0, 1}));
  front->SetLayer(5);
  // The two masks split the scene: this camera draws all but layer 5 and the second draws only
  // layer 5. Each pixel then tells which camera drew last.
  cam_->cullingMask = ~(1u << 5);
  Object* o = Object::Create("Overlay camera");
  auto& cam2 = o->AddComponent<Camera>();
  o->transform().SetPosition({0, 0, -5});
  cam2.clearFlags = CameraClearFlags::Depth;
  cam2.cullingMask = 1u << 5;
  cam2.depth = 1;
  cam2.targetTexture = target_.get();
  cam_->depth = 0;
  Image img = Render();
  EXPECT_TRUE(Near(img.GetPixel(32, 32), {0, 1, 0, 1}));
  // This pixel lies outside the small green quad, so red here shows that the second camera left
  // the colour buffer alone.
  EXPECT_TRUE(Near(img.GetPixel(2, 2), {1, 0, 0, 1}));
  // Swap the depths: the first camera now clears over the second one's quad.
  cam2.depth = -1;
  img = Render();
  // The first camera now draws last. Its colour clear wipes the green quad and its mask keeps it
  // from drawing that quad again, so red remains.
  EXPECT_TRUE(Near(img.GetPixel(32, 32), {1, 0, 0, 1}));
}

TEST_F(RenderTest, SortingOrderAndAlphaBlending) {
  // Two overlapping transparent quads at the same depth: the higher sorting order is on top.
  auto a = Material::Create(Shader::Unlit, "A", {1, 0, 0, 1});
  a->blend = BlendMode::Alpha;
  // Both quads lie in the same plane. With depth writes off, neither can block the other through
  // the depth buffer, and the sorting order alone decides the result.
  a->depthWrite = false;
  // The clone carries over the blend mode and the depth setting, so only the colour needs
  // changing.
  auto b = a->Clone("B");
  b->color = {0, 1, 0, 0.5f};
  Object* qa = AddMesh("A", Primitives::Quad({2, 2}), a);
  Object* qb = AddMesh("B", Primitives::Quad({2, 2}), b);
  qa->GetComponent<MeshRenderer>()->sortingOrder = 1;
  qb->GetComponent<MeshRenderer>()->sortingOrder = 2;
  // Green at alpha 0.5 over opaque red: half of each, so (0.5, 0.5, 0).
  EXPECT_TRUE(Near(Render().GetPixel(32, 32), {0.5f, 0.5f, 0, 1}));
  // Order 0 puts B beneath A's order 1. A has alpha 1 and covers it completely, leaving pure red.
  qb->GetComponent<MeshRenderer>()->sortingOrder = 0;
  EXPECT_TRUE(Near(Render().GetPixel(32, 32), {1, 0, 0, 1}));
}

TEST_F(RenderTest, TexturedMaterialAndSpriteRenderer) {
  // A 2 x 1 texture: left half yellow, right half cyan; the sprite shows only its right pixel.
  auto tex = std::make_shared<Texture>(2, 1);
  tex->SetPixel(0, 0, {1, 1, 0, 1});
  tex->SetPixel(1, 0, {0, 1, 1, 1});
  // Point sampling keeps a hard edge between the two texels; linear filtering would blend yellow
  // into cyan around the middle.
  tex->filterMode = FilterMode::Point;
  tex->Apply();
  Object* q = AddMesh("Quad", Primitives::Quad({4, 2}), Material::Create(Shader::Unlit, "Tex", {1, 1, 1, 1}, tex));
  Image img = Render();
  EXPECT_TRUE(Near(At(img, {-1, 0, 0}), {1, 1, 0, 1}));
  EXPECT_TRUE(Near(At(img, {1, 0, 0}), {0, 1, 1, 1}));
  // Switched off so that the centre pixel below can come only from the sprite.
  q->SetActive(false);

  Object* s = Object::Create("Sprite");
  auto& sr = s->AddComponent<SpriteRenderer>();
  sr.sprite = Sprite::Create(tex);
  // The rectangle is x, y, width, height in texels, so this selects the single cyan texel at (1,
  // 0).
  sr.sprite->rect = {1, 0, 1, 1};
  sr.size = {2, 2};
  sr.color = {1, 0, 1, 1};  // the tint multiplies: cyan x magenta = blue
  img = Render();
  EXPECT_TRUE(Near(img.GetPixel(32, 32), {0, 0, 1, 1}));
  sr.color = {1, 1, 1, 1};
  s->transform().SetEulerAngles({0, 180, 0});  // sprites are seen from behind too
  EXPECT_TRUE(Near(Render().GetPixel(32, 32), {0, 1, 1, 1}));
}

TEST_F(RenderTest, ChangedMeshIsUploadedAgainAndBadIndicesAreDropped) {
  auto mesh = Primitives::Quad({2, 2}, {1, 0, 0, 1});
  mesh->dynamic = true;
  AddMesh("Quad", mesh, Material::Create(Shader::Unlit, "White"));
  EXPECT_TRUE(Near(Render().GetPixel(32, 32), {1, 0, 0, 1}));
  for (auto& c : mesh->colors) c = {0, 1, 0, 1};
  // The colours were edited in place, so this call is what tells the renderer that its uploaded
  // copy is out of date.
  mesh->MarkChanged();
  EXPECT_TRUE(Near(Render().GetPixel(32, 32), {0, 1, 0, 1}));
  // A triangle naming a vertex that does not exist is skipped; the rest still draws.
  mesh->triangles().insert(mesh->triangles().end(), {0, 1, 99});
  mesh->MarkChanged();
  EXPECT_TRUE(Near(Render().GetPixel(32, 32), {0, 1, 0, 1}));
  // The quad's vertices are 0 to 3, so the triangle naming 99 is dropped and also left out of the
  // count: 2, not 3.
  EXPECT_EQ(renderer_->stats().triangles, 2);
}

TEST_F(RenderTest, SubMeshesTakeOneMaterialEach) {
  auto mesh = Primitives::Quad({2, 2});
  mesh->SetSubMeshCount(2);
  // Both triangles share the diagonal from vertex 0 to vertex 2. Submesh 0 takes the lower-right
  // half and submesh 1 the upper-left, and each is drawn with the material at its own index.
  mesh->subMeshes[1] = {0, 1, 2};
  mesh->subMeshes[0] = {0, 2, 3};
  mesh->MarkChanged();
  Object* o = AddMesh("Quad", mesh, Material::Create(Shader::Unlit, "Red", {1, 0, 0, 1}));
  // Red already holds index 0 from AddMesh, so this lands at index 1 and colours submesh 1.
  o->GetComponent<MeshRenderer>()->sharedMaterials.push_back(Material::Create(Shader::Unlit, "Green", {0, 1, 0, 1}));
  Image img = Render();
  EXPECT_TRUE(Near(At(img, {0.5f, -0.5f, 0}), {1, 0, 0, 1}));  // lower-right triangle
  EXPECT_TRUE(Near(At(img, {-0.5f, 0.5f, 0}), {0, 1, 0, 1}));  // upper-left triangle
}

TEST_F(RenderTest, SameMeshAndMaterialDrawInOneCall) {
  // Moved back so that the whole row, with centres from x = -4 to 3, is in view; all eight boxes
  // must count as drawn.
  cam_->transform().SetPosition({0, 0, -30});
  auto mesh = Primitives::Box();
  auto mat = Material::Create(Shader::Unlit, "Car", {1, 1, 0, 1});
  for (int i = 0; i < 8; ++i) AddMesh("Car", mesh, mat, {float(i) - 4, 0, 0});
  Render();
  EXPECT_EQ(renderer_->stats().objects, 8);
  EXPECT_EQ(renderer_->stats().drawCalls, 1);
}

TEST_F(RenderTest, MaterialInstanceLeavesTheSharedMaterialAlone) {
  auto shared = Material::Create(Shader::Unlit, "Body", {1, 0, 0, 1});
  Object* a = AddMesh("A", Primitives::Quad({1, 2}), shared, {-0.6f, 0, 0});
  AddMesh("B", Primitives::Quad({1, 2}), shared, {0.6f, 0, 0});
  // material() gives this renderer a copy of its own on first use and puts it in place of the
  // shared one, so object B keeps the original.
  MaterialPtr own = a->GetComponent<MeshRenderer>()->material();
  EXPECT_EQ(own->name, "Body (Instance)");
  EXPECT_EQ(a->GetComponent<MeshRenderer>()->material(), own);  // made once
  own->color = {0, 1, 0, 1};
  Image img = Render();
  EXPECT_TRUE(Near(At(img, {-0.6f, 0, 0}), {0, 1, 0, 1}));
  EXPECT_TRUE(Near(At(img, {0.6f, 0, 0}), {1, 0, 0, 1}));
  EXPECT_EQ(shared->color, (Color{1, 0, 0, 1}));
  EXPECT_EQ(shared->Clone()->name, "Body (Clone)");
}

TEST_F(RenderTest, RenderTextureReadBackEncodesToJpegAndPngOfTheRightSize) {
  RenderTexture rt(96, 40);
  cam_->targetTexture = &rt;
  cam_->backgroundColor = {1, 0.5f, 0, 1};
  // The frame is drawn directly because Render() would read back target_, which the camera no
  // longer uses.
  renderer_->RenderFrame();
  auto jpg = Image::Decode(rt.EncodeToJPG(90));
  ASSERT_TRUE(jpg);
  EXPECT_EQ(jpg->width, 96);
  EXPECT_EQ(jpg->height, 40);
  // JPEG is lossy and needs the wider tolerance. PNG is lossless, so the later checks allow only
  // 0.01, enough for rounding 0.5 to 8 bits.
  EXPECT_TRUE(Near(jpg->GetPixel(10, 10), {1, 0.5f, 0, 1}, 0.06f));
  auto png = Image::Decode(rt.EncodeToPNG());
  ASSERT_TRUE(png);
  EXPECT_EQ(png->width, 96);
  EXPECT_TRUE(Near(png->GetPixel(95, 39), {1, 0.5f, 0, 1}, 0.01f));
  // The thumbnail copy keeps the pixels after the render texture is gone.
  TexturePtr copy = rt.ToTexture("thumb");
  EXPECT_EQ(copy->width(), 96);
  EXPECT_TRUE(Near(copy->GetPixel(0, 0), {1, 0.5f, 0, 1}, 0.01f));
}

TEST_F(RenderTest, DisabledThumbnailCameraDrawsOnlyWhenAskedTo) {
  RenderTexture thumb(32, 32);
  Object* o = Object::Create("Thumbnail camera");
  auto& tc = o->AddComponent<Camera>();
  tc.targetTexture = &thumb;
  tc.backgroundColor = {1, 1, 0, 1};
  // Disabling keeps the camera out of RenderFrame(), which then counts only the fixture's camera.
  // An explicit Render() on it still draws.
  tc.SetEnabled(false);
  renderer_->RenderFrame();
  EXPECT_EQ(renderer_->stats().cameras, 1);
  ASSERT_TRUE(tc.Render());
  EXPECT_TRUE(Near(thumb.ReadImage().GetPixel(16, 16), {1, 1, 0, 1}));
}

TEST_F(RenderTest, OverlayPassDrawsSortedQuadsOverTheScene) {
  cam_->targetTexture = nullptr;
  Camera::screenSize = {64, 64};
  // The pass is called with a camera, or with null for the screen overlay. Returning early for
  // cameras keeps these quads out of the scene's own drawing.
  int id = Renderer::AddOverlayPass([](const Camera* camera, QuadBatch& q) {
    if (camera) return;  // screen overlay only
    // Added first but with the higher order, so green ends on top only if the batch sorts by order
    // instead of keeping the order of the calls.
    q.AddRect({0, 0}, {32, 32}, {0, 1, 0, 1}, nullptr, {0, 0, 1, 1}, 2);
    q.AddRect({0, 0}, {32, 32}, {1, 0, 0, 1}, nullptr, {0, 0, 1, 1}, 1);  // lower order: under the green
    ScreenQuad clipped;
    clipped.pos[0] = {40, 40}, clipped.pos[1] = {40, 60}, clipped.pos[2] = {60, 60}, clipped.pos[3] = {60, 40};
    clipped.color = {1, 1, 1, 1};
    clipped.clip = true;
    // Position (40, 40) and size 10 x 20, so the quad spanning x = 40 to 60 survives only up to x
    // = 50. Pixel 45 is white and pixel 55 is cut away.
    clipped.clipRect = {40, 40, 10, 20};
    q.Add(clipped);
  });
  Image img = CaptureScreen();
  // Removed before the first ASSERT, which would leave the test on failure and keep the pass
  // registered for later tests.
  Renderer::RemoveOverlayPass(id);
  ASSERT_EQ(img.width, 64);
  EXPECT_TRUE(Near(img.GetPixel(10, 10), {0, 1, 0, 1}));
  EXPECT_TRUE(Near(img.GetPixel(45, 50), {1, 1, 1, 1}));
  EXPECT_TRUE(Near(img.GetPixel(55, 50), {0, 0, 1, 1}));  // clipped away: the camera's clear colour
  EXPECT_TRUE(Near(img.GetPixel(50, 10), {0, 0, 1, 1}));
}

TEST_F(RenderTest, ScreenshotWritesAPngOfTheScreenSize) {
  cam_->targetTexture = nullptr;
  Camera::screenSize = {54, 96};
  AddMesh("Quad", Primitives::Quad({2, 2}), Material::Create(Shader::Unlit, "Red", {1, 0, 0, 1}));
  auto path = TestSupport::PicturePath("bayline_render_shot.png");
  ASSERT_TRUE(SaveScreenshot(path));
  auto img = Image::Load(path);
  ASSERT_TRUE(img);
  EXPECT_EQ(img->width, 54);
  EXPECT_EQ(img->height, 96);
  EXPECT_TRUE(Near(img->GetPixel(27, 48), {1, 0, 0, 1}));
  std::filesystem::remove(path);
  EXPECT_FALSE(SaveScreenshot("/nonexistent-dir/x/shot.png"));
}

TEST(ImageTest, PngRoundTripKeepsPixelsAndOrientation) {
  Image img(3, 2, {0, 0, 0, 1});
  img.SetPixel(0, 0, {1, 0, 0, 1});  // bottom-left
  img.SetPixel(2, 1, {0, 0, 1, 0.5f});  // top-right
  auto back = Image::Decode(img.EncodeToPNG());
  ASSERT_TRUE(back);
  // PNG is lossless, so the data must match exactly, alpha included. The marked corners differ, so
  // a vertical or horizontal flip would show up.
  EXPECT_EQ(back->rgba, img.rgba);
  auto tex = Texture::Decode(img.EncodeToPNG(), "t");
  ASSERT_TRUE(tex);
  EXPECT_EQ(tex->GetPixel(0, 0), (Color{1, 0, 0, 1}));
}

TEST(ImageTest, BadBytesDecodeToNothing) {
  std::vector<uint8_t> garbage = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  std::string err;
  EXPECT_FALSE(Image::Decode(garbage, &err));
  EXPECT_FALSE(err.empty());
  EXPECT_FALSE(Image::Decode(std::vector<uint8_t>{}));
  auto png = Image(16, 16, {1, 1, 1, 1}).EncodeToPNG();
  // Half the file still begins with a valid PNG signature, so the decoder has to notice the
  // missing data and not just an unknown format.
  png.resize(png.size() / 2);  // truncated file
  EXPECT_FALSE(Image::Decode(png));
  EXPECT_EQ(Texture::Decode(garbage, "bad"), nullptr);
  EXPECT_FALSE(Image::Load("/nonexistent/file.png"));
}

}  // namespace

namespace {

// The window's draw decision: a frame is drawn when anything it shows changed, and only then.
TEST_F(RenderTest, WindowFrameIsDrawnOnlyWhenWhatItShowsChanged) {
  auto tex = Texture::Solid({1, 1, 1, 1});
  auto mat = Material::Create(Shader::Unlit, "Quad", {1, 0, 0, 1}, tex);
  Object* quad = AddMesh("Quad", Primitives::Quad({1, 1}), mat);
  auto& sprite = Object::Create("Sprite")->AddComponent<SpriteRenderer>();
  sprite.sprite = Sprite::Create(Texture::Solid({0, 1, 0, 1}));
  // The overlay callback captures this by reference, so changing it alters the next frame's quad.
  // The pass has to be removed before this variable goes out of scope.
  Vec2 overlayCorner{10, 10};
  int id = Renderer::AddOverlayPass([&](const Camera* c, QuadBatch& b) {
    if (!c) b.AddRect({0, 0}, overlayCorner, {1, 1, 1, 1});
  });
  MeshPtr mesh = quad->GetComponent<MeshFilter>()->mesh;
  struct Change {
    const char* what;
    std::function<void()> apply;
  };
  // The changes are applied in order and pile up. The edits to the quad's transform, colour,
  // texture and mesh must come before its renderer is switched off, since afterwards they would
  // change nothing visible.
  const Change changes[] = {
      {"a transform", [&] { quad->transform().SetPosition({0.5f, 0, 0}); }},
      {"a material colour", [&] { mat->color = {0, 1, 0, 1}; }},
      {"texture pixels applied", [&] { tex->Apply(); }},
      {"mesh data", [&] { mesh->MarkChanged(); }},
      {"a sprite's tint", [&] { sprite.color = {1, 1, 1, 0.5f}; }},
      {"a renderer switched off", [&] { quad->GetComponent<MeshRenderer>()->SetEnabled(false); }},
      {"a camera colour", [&] { cam_->backgroundColor = {1, 0, 1, 1}; }},
      {"the light settings", [&] { RenderSettings::ambientIntensity = 0.5f; }},
      {"an overlay quad", [&] { overlayCorner = {20, 10}; }},
      {"the screen size", [&] { Camera::screenSize = {500, 900}; }},
      {"nothing, but the picture was lost", [] { Renderer::Invalidate(); }},
      {"a thumbnail drawn", [&] { cam_->Render(); }},
  };
  EXPECT_TRUE(renderer_->RenderFrameIfChanged());  // the first frame
  EXPECT_FALSE(renderer_->RenderFrameIfChanged());
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    c.apply();
    EXPECT_TRUE(renderer_->RenderFrameIfChanged());
    // Each change must cause exactly one redraw; the second call sees the same state again and
    // skips.
    EXPECT_FALSE(renderer_->RenderFrameIfChanged());
  }
  // One first frame plus one for each of the 12 changes makes 13, so skipped frames do not count.
  EXPECT_EQ(renderer_->windowFramesDrawn(), 1u + std::size(changes));
  // A frame drawn unconditionally to the window leaves the decision unsure: it draws again.
  renderer_->RenderFrame();
  EXPECT_TRUE(renderer_->RenderFrameIfChanged());
  // A screenshot's frame goes to its own target and changes nothing on screen.
  RenderTexture shot(32, 32);
  renderer_->RenderFrame(&shot);
  // The previous call settled the decision, so a redraw here could come only from the screenshot's
  // frame.
  EXPECT_FALSE(renderer_->RenderFrameIfChanged());
  Renderer::RemoveOverlayPass(id);
  // The loop raised this static setting to 0.5, and TearDown does not restore it.
  RenderSettings::ambientIntensity = 0.2f;
}

}  // namespace
