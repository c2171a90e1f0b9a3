/*
 * Turns a parsed template into a live object tree, either at once through Build or later through a
 * prefab factory. Both ways hand a shared, read-only template to BuildShared, so instances of one
 * registered path read the same data. TryRegister is the route from a resource path: it reads the
 * template and passes it to Register, which only stores a factory and creates no objects.
 * BuildShared also leaves a reference to the template on the root, and TemplateOf finds it there.
 */
#include "level/level_loader.h"

#include <memory>

#include "engine/core.h"
#include "level/level.h"
#include "level/level_parts.h"

namespace Bayline {

namespace {

// Keeps the template a level was built from on its root, for the tools that check a level
// against what was authored (hint lines, counts).
class LevelTemplateSource : public Engine::Component {
 public:
  // Shared ownership keeps the pointer returned by TemplateOf valid for as long as this component
  // holds it.
  std::shared_ptr<const LevelTemplate> source;
};

// "Levels/Main/Level_012" gives "Level_012"; a path without a slash comes back whole.
std::string LastPathPart(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

Engine::Object* BuildShared(const std::shared_ptr<const LevelTemplate>& shared, const std::string& name,
                            Engine::Transform* parent);

}  // namespace

Engine::Object* LevelLoader::Build(const LevelTemplate& t, const std::string& name, Engine::Transform* parent) {
  // Copies the template, so the caller's own may change or go away once the level is built.
  return BuildShared(std::make_shared<const LevelTemplate>(t), name, parent);
}

namespace {

Engine::Object* BuildShared(const std::shared_ptr<const LevelTemplate>& shared, const std::string& name,
                            Engine::Transform* parent) {
  using Engine::Object;
  const LevelTemplate& t = *shared;
  Object* root = Object::Create(name, parent);
  auto& level = root->AddComponent<Level>();
  root->AddComponent<LevelTemplateSource>().source = shared;
  level._hintLines = t.hintLines;
  level._type = t.type;
  level._isAutoSetImmersiveAds = t.isAutoSetImmersiveAds;

  // Containers sit at the level's origin, so a part's local position is its level position
  // (the camera's bounding box reads the ground pieces' local positions).
  auto container = [&](const char* n) { return &Object::Create(n, &root->transform())->transform(); };
  Engine::Transform* ground = container("Ground");
  for (const auto& g : t.ground) LevelParts::BuildGround(g, ground);
  Engine::Transform* goals = container("Goals");
  for (const auto& g : t.goals) LevelParts::BuildGoal(g, goals);
  Engine::Transform* cars = container("Cars");
  for (const auto& c : t.cars) LevelParts::BuildCar(c, cars);
  Engine::Transform* blocks = container("Blocks");
  for (const auto& b : t.blocks) LevelParts::BuildBlock(b, blocks);
  Engine::Transform* poles = container("Poles");
  for (const auto& p : t.poles) LevelParts::BuildPole(p, poles);
  Engine::Transform* items = container("Items");
  for (const auto& i : t.items) LevelParts::BuildItem(i, items);
  level._routeLineRoot = container("RouteLines");
  level._startLineRoot = container("StartLines");
  return root;
}

}  // namespace

void LevelLoader::Register(const std::string& path, LevelTemplate levelTemplate) {
  auto shared = std::make_shared<const LevelTemplate>(std::move(levelTemplate));
  std::string name = LastPathPart(path);
  // The factory captures the shared pointer by value and so keeps the template alive between
  // instantiations.
  Engine::Resources::RegisterPrefab(path, [shared, name](Engine::Transform* parent) {
    return BuildShared(shared, name, parent);
  });
}

bool LevelLoader::TryRegister(const std::string& path) {
  // Asked before reading, so a path that is already registered costs no file access and keeps its
  // present prefab.
  if (Engine::Resources::HasPrefab(path)) return true;
  auto t = Read(path);
  if (!t) return false;
  Register(path, std::move(*t));
  return true;
}

const LevelTemplate* LevelLoader::TemplateOf(const Engine::Object& levelRoot) {
  auto* s = levelRoot.GetComponent<LevelTemplateSource>();
  return s ? s->source.get() : nullptr;
}

}  // namespace Bayline
