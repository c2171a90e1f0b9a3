/*
 * Builds the object for each record of a level template. Most builders follow one order:
 * instantiate the look, place it, then find the part's component on it and write the template
 * values into that component. The values go in last because a prefab knows nothing of the
 * template. A look that lacks its component is still returned, so a level is built with the part
 * in place but without its values. Cars differ in falling back to the car factory instead of a
 * bare object.
 */
#include "level/level_parts.h"

#include "engine/core.h"
#include "engine/physics.h"
#include "engine/render.h"
#include "level/block.h"
#include "level/car.h"
#include "level/car_factory.h"
#include "level/goal.h"
#include "level/ground_mesh_generator.h"
#include "level/item.h"
#include "level/layers.h"
#include "level/part_looks.h"
#include "level/level_fx.h"
#include "level/pole.h"
#include "level/vehicle.h"

namespace Bayline::LevelParts {

namespace {

using Engine::Object;
using Engine::Transform;
using Engine::Vec3;

// The part's look: the prefab at `path` (the shared looks register themselves on first use; a
// look registered at that path before them replaces theirs). A missing prefab gives a bare
// object and an error line.
Object* FromPrefab(const char* path, Transform* parent, const char* name) {
  PartLooks::RegisterPrefabs();
  // `name` goes only to the bare fallback object; an instantiated look keeps the name its prefab
  // gives it, unless the builder renames it.
  if (Object* o = Engine::Resources::HasPrefab(path) ? Engine::Resources::Instantiate(path, parent) : nullptr) return o;
  Engine::Log::Error(std::string("LevelParts: no look at ") + path);
  return Object::Create(name, parent);
}

// Both values are local to the parent and replace whatever the prefab's root had. Only the turn
// about the y axis comes from the template, and scale is left alone.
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
  Object* o = FromPrefab(kGroundPrefab, parent, "Ground");
  o->SetLayerRecursively(Layers::Ground);
  Place(*o, def.position, def.rotationY);
  o->transform().SetLocalScale(def.scale);
  // A look without a generator is accepted without a log line, and the four roundings are then
  // unused.
  if (auto* g = Find<GroundMeshGenerator>(*o)) {
    g->topLeftRounding = def.topLeftRounding;
    g->topRightRounding = def.topRightRounding;
    g->bottomLeftRounding = def.bottomLeftRounding;
    g->bottomRightRounding = def.bottomRightRounding;
  }
  return o;
}

Object* BuildCar(const LevelTemplate::Car& def, Transform* parent) {
  // A missing car prefab is a normal case here, not an error as in FromPrefab: the factory below
  // builds the car from the same template values.
  Object* o = Engine::Resources::HasPrefab(kCarPrefab) ? Engine::Resources::Instantiate(kCarPrefab, parent) : nullptr;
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
    // The qualified name selects the car factory's function rather than this namespace's builder
    // of the same name.
    o = &::Bayline::BuildCar(parent, settings).gameObject();
  }
  // From here both kinds of car are treated alike. For a factory car this repeats its settings;
  // for a prefab car it is the only place where the template's values are applied.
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
    // The rigidbody is optional: without one the template's mass is dropped, with no log line.
    if (vehicle->_rigidbody) vehicle->_rigidbody->SetMass(def.mass);
  }
  if (!car || !vehicle) Engine::Log::Error("LevelParts.BuildCar: the car prefab has no Car or no Vehicle");
  return o;
}

Object* BuildGoal(const LevelTemplate::Goal& def, Transform* parent) {
  Object* o = FromPrefab(kGoalPrefab, parent, "Goal");
  Place(*o, def.position, def.rotationY);
  o->SetName(std::string("Goal_") + GameColorName(def.color));
  if (auto* goal = Find<Goal>(*o)) goal->_color = def.color;
  else Engine::Log::Error("LevelParts.BuildGoal: the goal prefab has no Goal");
  return o;
}

Object* BuildBlock(const LevelTemplate::Block& def, Transform* parent) {
  Object* o = FromPrefab(kBlockPrefab, parent, "Block");
  Place(*o, def.position, def.rotationY);
  // The block's size is its scale, so the box collider and mesh of size 1 follow it.
  o->transform().SetLocalScale(def.size);
  auto* block = Find<Block>(*o);
  // The mass needs both the block and its rigidbody, but only a missing Block is logged below.
  if (block && block->_rigidbody) block->_rigidbody->SetMass(def.mass);
  if (!block) Engine::Log::Error("LevelParts.BuildBlock: the block prefab has no Block");
  return o;
}

Object* BuildPole(const LevelTemplate::Pole& def, Transform* parent) {
  Object* o = FromPrefab(kPolePrefab, parent, "Pole");
  Place(*o, def.position, 0);
  if (auto* pole = Find<Pole>(*o)) pole->_group = def.group;
  else Engine::Log::Error("LevelParts.BuildPole: the pole prefab has no Pole");
  return o;
}

Object* BuildItem(const LevelTemplate::Item& def, Transform* parent) {
  // This one flag picks the prefab, the fallback name and the component's type, so the three
  // always agree.
  bool key = def.type == LevelTemplate::ItemType::Key;
  Object* o = FromPrefab(key ? kKeyPrefab : kCoinPrefab, parent, key ? "Key" : "Coin");
  Place(*o, def.position, 0);
  if (auto* item = Find<Item>(*o)) item->_type = key ? Item::Type::Key : Item::Type::Coin;
  else Engine::Log::Error("LevelParts.BuildItem: the item prefab has no Item");
  return o;
}

}  // namespace Bayline::LevelParts
