#include "level/level_parts.h"

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/resources.h"
#include "engine/physics/physics.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/primitives.h"
#include "level/block.h"
#include "level/car.h"
#include "level/car_factory.h"
#include "level/goal.h"
#include "level/ground_mesh_generator.h"
#include "level/item.h"
#include "level/layers.h"
#include "level/level_fx.h"
#include "level/pole.h"
#include "level/vehicle.h"

namespace Bayline::LevelParts {

namespace {

using Engine::Object;
using Engine::Transform;
using Engine::Vec3;

Object* AddBox(const char* name, Transform* parent, const Vec3& size, const Vec3& center,
               const Engine::MaterialPtr& material) {
  Object* o = Object::Create(name, parent);
  o->transform().SetLocalPosition(center);
  o->AddComponent<Engine::MeshFilter>().mesh = Engine::Primitives::Box(size);
  o->AddComponent<Engine::MeshRenderer>().SetSharedMaterial(material);
  return o;
}

Object* AddPlane(const char* name, Transform* parent, const Engine::Vec2& size, float height,
                 const Engine::MaterialPtr& material) {
  Object* o = Object::Create(name, parent);
  o->transform().SetLocalPosition({0, height, 0});
  o->AddComponent<Engine::MeshFilter>().mesh = Engine::Primitives::Plane(size);
  auto& r = o->AddComponent<Engine::MeshRenderer>();
  r.SetSharedMaterial(material);
  r.castShadows = false;
  return o;
}

// A replacement look registered at `path`, or nullptr for the built-in one.
Object* FromPrefab(const char* path, Transform* parent) {
  if (!Engine::Resources::HasPrefab(path)) return nullptr;
  return Engine::Resources::Instantiate(path, parent);
}

void Place(Object& o, const Vec3& position, float rotationY) {
  o.transform().SetLocalPosition(position);
  o.transform().SetLocalRotation(Engine::Math::Euler(0, rotationY, 0));
}

template <class T>
T* Find(Object& o) {
  return o.GetComponentInChildren<T>(true);
}

}  // namespace

Object* BuildGround(const LevelTemplate::Ground& def, Transform* parent) {
  Object* o = FromPrefab(kGroundPrefab, parent);
  if (!o) {
    o = Object::Create("Ground", parent);
    o->AddComponent<Engine::BoxCollider>();
    o->AddComponent<Engine::MeshFilter>();
    auto& r = o->AddComponent<Engine::MeshRenderer>();
    r.SetSharedMaterial(Engine::Material::Create(Engine::Shader::Lit, "Ground", {0.36f, 0.38f, 0.42f, 1}));
    r.castShadows = false;
    o->AddComponent<GroundMeshGenerator>();
  }
  o->SetLayerRecursively(Layers::Ground);
  Place(*o, def.position, def.rotationY);
  o->transform().SetLocalScale(def.scale);
  if (auto* g = Find<GroundMeshGenerator>(*o)) {
    g->topLeftRounding = def.topLeftRounding;
    g->topRightRounding = def.topRightRounding;
    g->bottomLeftRounding = def.bottomLeftRounding;
    g->bottomRightRounding = def.bottomRightRounding;
  }
  return o;
}

Object* BuildCar(const LevelTemplate::Car& def, Transform* parent) {
  Object* o = FromPrefab(kCarPrefab, parent);
  if (!o) {
    CarSettings settings;
    settings.position = def.position;
    settings.rotationY = def.rotationY;
    settings.color = def.color;
    settings.isAuto = def.autoDrive;
    settings.enemy = def.enemy;
    settings.crashCar = def.crashCar;
    settings.crashBlock = def.crashBlock;
    settings.crashPole = def.crashPole;
    settings.mass = def.mass;
    o = &::Bayline::BuildCar(parent, settings).gameObject();
  }
  Place(*o, def.position, def.rotationY);
  o->SetName(std::string("Car_") + GameColorName(def.color));
  auto* car = Find<Car>(*o);
  auto* vehicle = Find<Vehicle>(*o);
  if (car) {
    car->_bodyColor = def.color;
    car->_enemy = def.enemy;
  }
  if (vehicle) {
    vehicle->_auto = def.autoDrive;
    vehicle->_crashCar = def.crashCar;
    vehicle->_crashBlock = def.crashBlock;
    vehicle->_crashPole = def.crashPole;
    if (vehicle->_rigidbody) vehicle->_rigidbody->SetMass(def.mass);
  }
  if (!car || !vehicle) Engine::Log::Error("LevelParts.BuildCar: the car prefab has no Car or no Vehicle");
  return o;
}

Object* BuildGoal(const LevelTemplate::Goal& def, Transform* parent) {
  Object* o = FromPrefab(kGoalPrefab, parent);
  if (!o) {
    o = Object::Create("Goal", parent);
    o->SetLayer(Layers::Goal);
    auto& goal = o->AddComponent<Goal>();
    auto& box = o->AddComponent<Engine::BoxCollider>();
    box.SetIsTrigger(true);
    box.SetSize({kGoalWidth, 0.2f, kGoalLength});
    box.SetCenter({0, 0.1f, 0});
    goal._collider = &box;
    auto lines = Engine::Material::Create(Engine::Shader::Unlit, "GoalLines", {0.95f, 0.95f, 0.95f, 1});
    // Three painted lines frame the spot; the open end faces the way in (-z).
    AddBox("LineLeft", &o->transform(), {0.1f, 0.02f, kGoalLength}, {-kGoalWidth * 0.5f, 0.01f, 0}, lines);
    AddBox("LineRight", &o->transform(), {0.1f, 0.02f, kGoalLength}, {kGoalWidth * 0.5f, 0.01f, 0}, lines);
    AddBox("LineBack", &o->transform(), {kGoalWidth + 0.1f, 0.02f, 0.1f}, {0, 0.01f, kGoalLength * 0.5f}, lines);
    goal._fillMaterial = Engine::Material::Create(Engine::Shader::Unlit, "GoalFill", {1, 1, 1, 0.35f});
    goal._fillMaterial->blend = Engine::BlendMode::Alpha;
    Object* fill = AddPlane("Fill", &o->transform(), {kGoalWidth - 0.1f, kGoalLength - 0.1f}, 0.015f, goal._fillMaterial);
    goal._fill = fill->GetComponent<Engine::MeshRenderer>();
    Object* mark = Object::Create("Mark", &o->transform());
    mark->transform().SetLocalPosition({0, 0.02f, 0});
    mark->transform().SetLocalRotation(Engine::Math::Euler(90, 0, 0));
    auto& sprite = mark->AddComponent<Engine::SpriteRenderer>();
    sprite.size = {1.2f, 1.2f};
    goal._mark = &sprite;
    Object* arrived = Object::Create("Arrived", &o->transform());
    arrived->SetActive(false);
    goal._arrivedRoot = arrived;
  }
  Place(*o, def.position, def.rotationY);
  o->SetName(std::string("Goal_") + GameColorName(def.color));
  if (auto* goal = Find<Goal>(*o)) goal->_color = def.color;
  else Engine::Log::Error("LevelParts.BuildGoal: the goal prefab has no Goal");
  return o;
}

Object* BuildBlock(const LevelTemplate::Block& def, Transform* parent) {
  Object* o = FromPrefab(kBlockPrefab, parent);
  if (!o) {
    o = Object::Create("Block", parent);
    o->SetLayer(Layers::Block);
    auto& rb = o->AddComponent<Engine::Rigidbody>();
    rb.SetAngularDrag(0.5f);
    o->AddComponent<Engine::BoxCollider>();
    o->AddComponent<Engine::MeshFilter>().mesh = Engine::Primitives::Box({1, 1, 1});
    o->AddComponent<Engine::MeshRenderer>().SetSharedMaterial(
        Engine::Material::Create(Engine::Shader::Lit, "Block", {0.93f, 0.55f, 0.2f, 1}));
    o->AddComponent<Block>()._rigidbody = &rb;
  }
  Place(*o, def.position, def.rotationY);
  // The block's size is its scale, so the box collider and mesh of size 1 follow it.
  o->transform().SetLocalScale(def.size);
  auto* block = Find<Block>(*o);
  if (block && block->_rigidbody) block->_rigidbody->SetMass(def.mass);
  if (!block) Engine::Log::Error("LevelParts.BuildBlock: the block prefab has no Block");
  return o;
}

Object* BuildPole(const LevelTemplate::Pole& def, Transform* parent) {
  Object* o = FromPrefab(kPolePrefab, parent);
  if (!o) {
    o = Object::Create("Pole", parent);
    o->SetLayer(Layers::Pole);
    auto& pole = o->AddComponent<Pole>();
    auto& slot = o->AddComponent<Engine::BoxCollider>();
    slot.SetIsTrigger(true);
    slot.SetSize({1.5f, 1.0f, 1.5f});
    slot.SetCenter({0, 0.5f, 0});
    pole._collider = &slot;
    pole._normalSlitMaterial = Engine::Material::Create(Engine::Shader::Unlit, "PoleSlit", {0.2f, 0.2f, 0.22f, 1});
    pole._triggeredSlitMaterial =
        Engine::Material::Create(Engine::Shader::Unlit, "PoleSlitTriggered", {0.95f, 0.75f, 0.1f, 1});
    Object* slit = AddPlane("Slit", &o->transform(), {0.9f, 0.9f}, 0.012f, pole._normalSlitMaterial);
    pole._slitRenderer = slit->GetComponent<Engine::MeshRenderer>();

    Object* dummy = Object::Create("TweenDummy", &o->transform());
    dummy->transform().SetLocalPosition(Pole::_closePosition);
    pole._tweenDummy = &dummy->transform();

    Object* bollard = Object::Create("Bollard", &o->transform());
    bollard->SetLayer(Layers::Pole);
    bollard->transform().SetLocalPosition(Pole::_closePosition);
    auto& rb = bollard->AddComponent<Engine::Rigidbody>();
    rb.SetIsKinematic(true);
    rb.SetUseGravity(false);
    auto& solid = bollard->AddComponent<Engine::BoxCollider>();
    solid.SetSize({0.5f, 2.0f, 0.5f});
    solid.SetCenter({0, 1.0f, 0});
    bollard->AddComponent<PoleCollider>();
    AddBox("Post", &bollard->transform(), {0.5f, 2.0f, 0.5f}, {0, 1.0f, 0},
           Engine::Material::Create(Engine::Shader::Lit, "Pole", {0.95f, 0.8f, 0.1f, 1}));
    pole._rigidbody = &rb;
  }
  Place(*o, def.position, 0);
  if (auto* pole = Find<Pole>(*o)) pole->_group = def.group;
  else Engine::Log::Error("LevelParts.BuildPole: the pole prefab has no Pole");
  return o;
}

Object* BuildItem(const LevelTemplate::Item& def, Transform* parent) {
  bool key = def.type == LevelTemplate::ItemType::Key;
  Object* o = FromPrefab(key ? kKeyPrefab : kCoinPrefab, parent);
  if (!o) {
    o = Object::Create(key ? "Key" : "Coin", parent);
    o->SetLayer(Layers::Item);
    auto& item = o->AddComponent<Item>();
    auto& sphere = o->AddComponent<Engine::SphereCollider>();
    sphere.SetIsTrigger(true);
    sphere.SetRadius(kItemRadius);
    item._collider = &sphere;
    item._animator = &o->AddComponent<StateAnimator>();
    Engine::Color color = key ? Engine::Color(0.75f, 0.85f, 1.0f, 1) : Engine::Color(1.0f, 0.82f, 0.1f, 1);
    Object* model = AddBox("Model", &o->transform(), key ? Vec3(0.25f, 0.6f, 0.1f) : Vec3(0.6f, 0.6f, 0.12f), {0, 0, 0},
                           Engine::Material::Create(Engine::Shader::Lit, key ? "Key" : "Coin", color));
    (void)model;
  }
  Place(*o, def.position, 0);
  if (auto* item = Find<Item>(*o)) item->_type = key ? Item::Type::Key : Item::Type::Coin;
  else Engine::Log::Error("LevelParts.BuildItem: the item prefab has no Item");
  return o;
}

}  // namespace Bayline::LevelParts
