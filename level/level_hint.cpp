// Hints: the solution lines of the player's cars drawn as faint ribbons on the ground, with a
// trail of coin bursts along them.
#include "engine/core.h"
#include "engine/render.h"
#include "engine/routine.h"
#include "level/hint.h"
#include "level/level.h"
#include "level/path_renderer.h"

namespace Bayline {

namespace {

// The owner outlives its level, and the routine stops with the level it runs on.
Engine::Routine CoCoinBurstTrail(ILevelOwner* manager, std::vector<Engine::Vec3> points) {
  for (const Engine::Vec3& p : points) {
    if (ICoinGetEffectManager* fx = manager ? manager->coinGetEffectManager() : nullptr) fx->Play(p);
    for (int i = 0; i < Hint::kFramesBetweenBursts; ++i) co_await Engine::NextFrame();
  }
}

PathRenderer* NewHintRibbon(const Engine::Object* prefab, Engine::Transform* parent) {
  Engine::Object* o = prefab ? Engine::Instantiate(*prefab, parent) : Engine::Object::Create("HintLine", parent);
  o->SetName("HintLine");
  PathRenderer* ribbon = o->GetComponentInChildren<PathRenderer>(true);
  if (!ribbon) {
    o->AddComponent<Engine::MeshFilter>();
    auto& r = o->AddComponent<Engine::MeshRenderer>();
    r.SetSharedMaterial(Engine::Material::Create(Engine::Shader::Unlit, "HintLine"));
    r.castShadows = false;
    ribbon = &o->AddComponent<PathRenderer>();
  }
  o->SetActive(true);
  ribbon->SetEnabled(true);
  return ribbon;
}

}  // namespace

void Level::ShowHint() {
  if (_hintLines.empty()) return;
  Engine::Transform* root = _routeLineRoot ? _routeLineRoot : &transform();
  std::vector<Engine::Vec3> bursts;
  // Counted across the lines, so a trail over short lines still bursts every tenth point.
  int counter = 0;
  for (const HintLine& line : _hintLines) {
    if (line.points.empty() || IsForAuto(line)) continue;
    PathRenderer* ribbon = NewHintRibbon(_routeLinePrefab.get(), root);
    std::vector<Engine::Vec3> points;
    points.reserve(line.points.size());
    for (const Engine::Vec2& p : line.points) {
      points.emplace_back(p.x, 0.0f, p.y);
      if (++counter == Hint::kBurstSpacing) {
        bursts.push_back(root->TransformPoint(points.back()));
        counter = 0;
      }
    }
    ribbon->SetPositions(points);
    Engine::Transform& t = ribbon->transform();
    const Engine::Vec3 lp = t.localPosition();
    t.SetLocalPosition({lp.x, Hint::kRibbonHeight, lp.z});
    if (const Engine::MaterialPtr& m = ribbon->material()) {
      m->color = Engine::Color(line.color.r, line.color.g, line.color.b, line.color.a * 0.5f);
      // Half alpha only reads as faint on a blended surface.
      m->blend = Engine::BlendMode::Alpha;
    }
  }
  StartRoutine(CoCoinBurstTrail(_manager, std::move(bursts)));
}

}  // namespace Bayline
