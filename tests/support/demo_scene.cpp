/*
 * Builds a fixed tableau out of box and plane primitives together with the game's own background,
 * ground, route and coin classes, and hands back pointers to the parts a caller may want to drive.
 * The camera and the sun come first because the background is created from both. Small helpers
 * assemble each car and bay under one parent object, so a whole prop is placed by moving its
 * parent. Render settings and the main camera are global and keep the values set here after the
 * scene is returned.
 */
#include "tests/support/demo_scene.h"

#include <cmath>
#include <vector>

#include "engine/core.h"
#include "engine/render.h"
#include "engine/ui.h"
#include "level/background.h"
#include "level/coin_get_effect_manager.h"
#include "level/ground_mesh_generator.h"
#include "level/path_renderer.h"
#include "play/camera_controller.h"

namespace Bayline::Demo {

using Engine::Color;
using Engine::Vec3;

namespace {

// The position is local to the parent. The mesh and material come in by value, so a caller can
// pass one material to several parts, as the wheels do, and keep its own pointer.
Engine::Object* Solid(const char* name, Engine::Transform* parent, Engine::MeshPtr mesh, Engine::MaterialPtr mat,
                      const Vec3& position) {
  Engine::Object* o = Engine::Object::Create(name, parent);
  o->transform().SetLocalPosition(position);
  o->AddComponent<Engine::MeshFilter>().mesh = std::move(mesh);
  o->AddComponent<Engine::MeshRenderer>().SetSharedMaterial(std::move(mat));
  return o;
}

// A toy car from boxes: body, cabin and four dark wheels, about 1.1 x 1 x 2.2.
void Car(const char* name, const Vec3& position, float yaw, const Color& paint) {
  // The parts stack from ground level up: wheels reach from 0 to 0.36, the body from 0.15 to 0.65,
  // and the cabin from 0.65 to 1.07. The car therefore stands on the ground when its position has
  // y = 0.
  Engine::Object* car = Engine::Object::Create(name);
  car->transform().SetPosition(position);
  car->transform().SetEulerAngles({0, yaw, 0});
  auto body = Engine::Material::Create(Engine::Shader::Lit, "CarBody", paint);
  auto cabin = Engine::Material::Create(Engine::Shader::Lit, "CarCabin", Color::Lerp(paint, {1, 1, 1, 1}, 0.3f));
  auto glass = Engine::Material::Create(Engine::Shader::Lit, "CarGlass", {0.2f, 0.26f, 0.34f, 1});
  auto tyre = Engine::Material::Create(Engine::Shader::Lit, "CarTyre", {0.12f, 0.12f, 0.13f, 1});
  Solid("Body", &car->transform(), Engine::Primitives::Box({1.1f, 0.5f, 2.2f}), body, {0, 0.4f, 0});
  Solid("Cabin", &car->transform(), Engine::Primitives::Box({0.92f, 0.42f, 1.05f}), cabin, {0, 0.86f, -0.15f});
  // The cabin's front face is at z = -0.15 + 0.525 = 0.375. The glass spans 0.36 to 0.42, so it is
  // sunk slightly into the cabin and its front stays clear of that face.
  Solid("Windscreen", &car->transform(), Engine::Primitives::Box({0.86f, 0.3f, 0.06f}), glass, {0, 0.86f, 0.39f});
  for (int i = 0; i < 4; ++i) {
    // Bit 0 of i picks the side and i < 2 the front pair: i = 1 gives (0.5, 0.68), i = 2 gives
    // (-0.5, -0.68). The outer faces reach 0.59, just beyond the body's 0.55.
    const float x = (i % 2 ? 0.5f : -0.5f), z = (i < 2 ? 0.68f : -0.68f);
    Solid("Wheel", &car->transform(), Engine::Primitives::Box({0.18f, 0.36f, 0.36f}), tyre, {x, 0.18f, z});
  }
}

// A parking spot: a tinted bay with a painted frame open toward the entry.
void Spot(const Vec3& position, const Color& colour) {
  Engine::Object* spot = Engine::Object::Create("Goal");
  spot->transform().SetPosition(position);
  Color fill = colour;
  fill.a = 0.45f;
  auto tint = Engine::Material::Create(Engine::Shader::Unlit, "GoalFill", fill);
  // The translucent fill blends over the ground and writes no depth, so it cannot hide things
  // drawn after it.
  tint->blend = Engine::BlendMode::Alpha;
  tint->depthWrite = false;
  auto paint = Engine::Material::Create(Engine::Shader::Lit, "GoalLine", Color::Lerp(colour, {1, 1, 1, 1}, 0.35f));
  // The small heights keep the fill from sharing a plane with ground at y = 0, which would
  // flicker. The entry is on the -z side, where no line is drawn.
  Solid("Fill", &spot->transform(), Engine::Primitives::Plane({2, 3}), tint, {0, 0.01f, 0});
  Solid("Back", &spot->transform(), Engine::Primitives::Box({2.2f, 0.03f, 0.12f}), paint, {0, 0.015f, 1.5f});
  Solid("Left", &spot->transform(), Engine::Primitives::Box({0.12f, 0.03f, 3}), paint, {-1.05f, 0.015f, 0});
  Solid("Right", &spot->transform(), Engine::Primitives::Box({0.12f, 0.03f, 3}), paint, {1.05f, 0.015f, 0});
}

}  // namespace

PresentationScene BuildPresentationScene(int backgroundIndex) {
  PresentationScene scene;
  Engine::RenderSettings::ambientLight = {0.62f, 0.66f, 0.74f, 1};
  Engine::RenderSettings::shadowDistance = 60;

  // Camera rig looking down at 60 degrees, framing the 12 x 24 lot.
  scene.rig = Engine::Object::Create("CameraRig");
  Engine::Object* camObj = Engine::Object::Create("Main Camera", &scene.rig->transform());
  scene.camera = &camObj->AddComponent<Engine::Camera>();
  scene.camera->fieldOfView = 38;
  scene.camera->farClipPlane = 200;
  Engine::Camera::SetMain(scene.camera);
  const float pitch = 60 * Engine::Math::Deg2Rad;
  const Vec3 forward(0, -std::sin(pitch), std::cos(pitch));
  // From here the 60 degree view line meets the ground near z = -18 + 30 / tan 60 = -0.7, close to
  // the lot's centre, which gives the fit a sensible start.
  scene.rig->transform().SetPosition({0, 30, -18});
  scene.rig->transform().SetRotation(Engine::Math::LookRotation(forward));
  // The controller lives only as long as this function, so the fit has to be finished here instead
  // of over later frames.
  Quillon::CameraController rig(*scene.camera, scene.rig->transform(), true);
  // The four ground corners plus the two far ones raised by 1, so that objects of about a car's
  // height at the far edge are framed too.
  const std::vector<Vec3> bounds = {{-6, 0, -12}, {6, 0, -12}, {-6, 0, 12}, {6, 0, 12}, {-6, 1, 12}, {6, 1, 12}};
  rig.FitByMove(forward, 0.0615f, 0.1231f, 0.02f, 0.02f, bounds);
  rig.Converge();

  Engine::Object* sunObj = Engine::Object::Create("Sun");
  Engine::Light* sun = &sunObj->AddComponent<Engine::Light>();
  sun->shadowStrength = 0.55f;

  scene.background = &Background::Create(*scene.camera, sun);
  // Every negative index selects the bonus background, not just -1.
  if (backgroundIndex < 0)
    scene.background->SetBonus();
  else
    scene.background->Set(backgroundIndex);

  // Ground slab with the asphalt texture laid out in world space.
  Engine::Object* ground = Engine::Object::Create("Ground");
  ground->transform().SetLocalPosition({0, -0.5f, 0});
  ground->transform().SetLocalScale({12, 1, 24});
  ground->AddComponent<Engine::MeshFilter>();
  auto asphalt = Engine::Material::Create(Engine::Shader::Lit, "Ground", {1, 1, 1, 1},
                                          Engine::Texture::Load(Engine::Resources::Locate("Ground/Textures/Ground")));
  // Trilinear filtering blends between mipmap levels, so the two settings go together. Without a
  // texture the ground keeps its plain white material.
  if (asphalt->mainTexture) asphalt->mainTexture->mipmaps = true, asphalt->mainTexture->filterMode = Engine::FilterMode::Trilinear;
  ground->AddComponent<Engine::MeshRenderer>().SetSharedMaterial(asphalt);
  // Runs last, once the scale, the empty mesh filter and the renderer are in place on the object.
  ground->AddComponent<GroundMeshGenerator>().Generate();

  const Color red{0.91f, 0.25f, 0.23f, 1}, blue{0.2f, 0.48f, 0.9f, 1}, green{0.26f, 0.74f, 0.38f, 1},
      yellow{0.98f, 0.78f, 0.2f, 1};
  Spot({3, 0, 8.5f}, red);
  Spot({-3, 0, 8.5f}, blue);
  Spot({3, 0, -1}, green);
  Spot({-3.5f, 0, -1}, yellow);
  Car("RedCar", {-3, 0, -9}, 0, red);
  Car("BlueCar", {3, 0, -9}, 0, blue);
  Car("GreenCar", {-0.5f, 0, 3.5f}, 90, green);
  Car("YellowCar", {-3.5f, 0, -1}, 0, yellow);

  // The red car's route: out of its start, across to the right, up into its bay.
  scene.route = Engine::Object::Create("Route");
  // The ribbon lies in its object's ground plane; lift the object just clear of the asphalt.
  scene.route->transform().SetPosition({0, 0.03f, 0});
  scene.route->AddComponent<Engine::MeshFilter>();
  auto routeMat = Engine::Material::Create(Engine::Shader::Unlit, "Route", red);
  scene.route->AddComponent<Engine::MeshRenderer>().SetSharedMaterial(routeMat);
  auto& path = scene.route->AddComponent<PathRenderer>();
  path._width = 0.45f;
  std::vector<Vec3> points;
  for (int i = 0; i <= 48; ++i) {
    const float t = float(i) / 48;
    // z advances evenly from -7.5 to 7.5, while x eases from -3 to 3 with a sideways bulge that is
    // zero at both ends. At t = 0.5 the point is (1.6, 0, 0).
    const float z = -7.5f + 15.0f * t;
    const float x = -3 + 6 * (t * t * (3 - 2 * t)) + 1.6f * std::sin(t * Engine::Math::kPi);
    points.push_back({x, 0, z});
  }
  path.SetPositions(points);

  // A coin burst where the route picks up a coin.
  Engine::Object* fx = Engine::Object::Create("CoinGetEffectManager");
  scene.coins = &fx->AddComponent<CoinGetEffectManager>();
  scene.coins->_count = 2;
  scene.coins->Play({1.2f, 0.6f, 1.0f});

  // The level label at the top of the screen.
  Engine::Object* canvasObj = Engine::Object::Create("Canvas");
  canvasObj->AddComponent<Engine::Canvas>();
  canvasObj->AddComponent<Engine::UI::CanvasScaler>();
  Engine::Object* plate = Engine::Object::Create("LevelPlate", &canvasObj->transform());
  auto& plateRect = Engine::GetRectTransform(*plate);
  // Anchors and pivot both sit at the top centre, so the plate hangs 70 units below the canvas's
  // top edge whatever the screen height.
  plateRect.SetAnchors({0.5f, 1}, {0.5f, 1});
  plateRect.SetPivot({0.5f, 1});
  plateRect.SetAnchoredPosition({0, -70});
  plateRect.SetSizeDelta({520, 130});
  plate->AddComponent<Engine::UI::Image>().color = {0.05f, 0.08f, 0.16f, 0.45f};
  Engine::Object* label = Engine::Object::Create("LevelLabel", &plate->transform());
  Engine::GetRectTransform(*label).Stretch();
  auto& text = label->AddComponent<Engine::UI::Text>();
  text.SetFont("mplus-1c-heavy");
  text.SetText("LEVEL 12");
  text.fontSize = 84;
  text.color = {1, 1, 1, 1};
  text.alignment = Engine::UI::TextAnchor::MiddleCenter;
  return scene;
}

}  // namespace Bayline::Demo
