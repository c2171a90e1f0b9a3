/*
 * Assembles a complete car in code and wires the raw pointers between its parts, so the vehicle
 * and the car need no search for them. The root carries physics and logic, one child the touch
 * sphere, another the animator with two box-built models beneath it. The second model is painted
 * and hidden here, while the first gets its colour only when Car::Init updates the skin.
 */
#include "level/car_factory.h"

#include "engine/physics.h"
#include "engine/render.h"
#include "level/car.h"
#include "level/layers.h"
#include "level/level_fx.h"
#include "level/vehicle.h"

namespace Bayline {

using Engine::Vec3;

void DefaultCarSkin::SetColor(GameColor color) {
  // The colour is written into the material itself, so whatever shares that material changes too;
  // each model built here therefore gets new ones.
  const Engine::Color c = GameColorExtension::GetColor(color);
  for (auto* r : _bodyRenderers)
    if (r)
      if (auto m = r->sharedMaterial()) m->color = c;
}

Engine::Component* DefaultCarSkin::CloneTo(Engine::Object& target) const {
  // A copied model rebuilds its list from its own renderers named "Body" and "Cabin".
  auto& c = target.AddComponent<DefaultCarSkin>();
  c._id = _id;
  // Copying the source's pointers would make the copy recolour the original. The children must
  // already be on the target, or the list stays empty.
  for (auto* r : target.GetComponentsInChildren<Engine::MeshRenderer>(true))
    if (r->gameObject().name() == "Body" || r->gameObject().name() == "Cabin") c._bodyRenderers.push_back(r);
  return &c;
}

namespace {

Engine::MeshRenderer& AddBox(Engine::Transform& parent, const char* name, const Vec3& center, const Vec3& size,
                             Engine::MaterialPtr material) {
  Engine::Object* o = Engine::Object::Create(name, &parent);
  o->transform().SetLocalPosition(center);
  auto& f = o->AddComponent<Engine::MeshFilter>();
  // The size goes into the mesh, so the object keeps its default scale.
  f.mesh = Engine::Primitives::Box(size);
  f.mesh->name = std::string(name) + "Mesh";
  auto& r = o->AddComponent<Engine::MeshRenderer>();
  r.SetSharedMaterial(std::move(material));
  return r;
}

}  // namespace

DefaultCarSkin& BuildDefaultCarModel(Engine::Transform& parent, const std::string& name) {
  Engine::Object* root = Engine::Object::Create(name, &parent);
  auto& skin = root->AddComponent<DefaultCarSkin>();
  skin._id = 10001;
  // Car::SetAutoCarSkin finds the paint of an enemy car by "Carbody" in the material name; tyres
  // and glass lack it and stay as they are.
  auto body = Engine::Material::Create(Engine::Shader::Lit, "Carbody");
  auto cabin = Engine::Material::Create(Engine::Shader::Lit, "Carbody");
  auto dark = Engine::Material::Create(Engine::Shader::Lit, "CarTyre", {0.12f, 0.12f, 0.14f, 1});
  auto glass = Engine::Material::Create(Engine::Shader::Lit, "CarGlass", {0.2f, 0.27f, 0.35f, 1});
  const float w = CarModelSize::kWidth, l = CarModelSize::kLength;
  // The body spans heights 0.17 to 0.67 and the cabin starts at 0.67, so they meet without a gap.
  skin._bodyRenderers.push_back(&AddBox(root->transform(), "Body", {0, 0.42f, 0}, {w, 0.5f, l}, body));
  skin._bodyRenderers.push_back(&AddBox(root->transform(), "Cabin", {0, 0.85f, -0.12f}, {w * 0.84f, 0.36f, l * 0.48f}, cabin));
  AddBox(root->transform(), "Windscreen", {0, 0.85f, 0.42f}, {w * 0.8f, 0.3f, 0.04f}, glass);
  for (int i = 0; i < 4; ++i) {
    // Bit 0 of i picks the side and bit 1 the end: i = 2 gives x = -0.55 and z = 0.704.
    const float x = (i & 1) ? w * 0.5f : -w * 0.5f;
    const float z = (i & 2) ? l * 0.32f : -l * 0.32f;
    AddBox(root->transform(), "Wheel", {x, 0.2f, z}, {0.18f, 0.4f, 0.4f}, dark);
  }
  return skin;
}

Car& BuildCar(Engine::Transform* parent, const CarSettings& s, const std::string& name) {
  Engine::Object* root = Engine::Object::Create(name, parent);
  root->SetLayer(Layers::Car);
  root->transform().SetLocalPosition(s.position);
  root->transform().SetLocalEulerAngles({0, s.rotationY, 0});

  auto& rb = root->AddComponent<Engine::Rigidbody>();
  rb.SetMass(s.mass);
  rb.SetDrag(s.drag);
  rb.SetAngularDrag(s.angularDrag);
  rb.SetIsKinematic(true);  // at rest until the first run starts
  auto& box = root->AddComponent<Engine::BoxCollider>();
  // Half the height as centre puts the bottom face at the root's origin, on the ground.
  box.SetCenter({0, CarModelSize::kHeight * 0.5f, 0});
  box.SetSize({CarModelSize::kWidth, CarModelSize::kHeight, CarModelSize::kLength});

  auto& vehicle = root->AddComponent<Vehicle>();
  vehicle._rigidbody = &rb;
  vehicle._crashCar = s.crashCar;
  vehicle._crashBlock = s.crashBlock;
  vehicle._crashPole = s.crashPole;
  vehicle._auto = s.isAuto;

  Engine::Object* touch = Engine::Object::Create("Touch", &root->transform());
  touch->SetLayer(Layers::CarTouch);
  auto& touchCollider = touch->AddComponent<Engine::SphereCollider>();
  // As a trigger the sphere pushes nothing. Its radius of 1.2 reaches past the car's half length
  // of 1.1, so the target is larger than the body.
  touchCollider.SetIsTrigger(true);
  touchCollider.SetCenter({0, 0.5f, 0});
  touchCollider.SetRadius(1.2f);
  vehicle._raycastTarget = &touchCollider;

  Engine::Object* modelRoot = Engine::Object::Create("Model", &root->transform());
  auto& anim = modelRoot->AddComponent<StateAnimator>();

  auto& car = root->AddComponent<Car>();
  car._vehicle = &vehicle;
  car._bodyColor = s.color;
  car._collider = &box;
  car._animator = &anim;
  car._enemy = s.enemy;
  car._defaultCarSkin = &BuildDefaultCarModel(modelRoot->transform());
  DefaultCarSkin& autoSkin = BuildDefaultCarModel(modelRoot->transform(), "AutoCarSkin");
  // Car::SetColor never paints this model, so its colour has to be set here.
  autoSkin.SetColor(GameColor::Bulldozer);
  autoSkin.gameObject().SetActive(false);
  car._autoCarSkin = &autoSkin;
  car._enemyCarBodyMaterial = Engine::Material::Create(Engine::Shader::Lit, "EnemyCarbody", {0.1f, 0.1f, 0.1f, 1});
  return car;
}

}  // namespace Bayline
