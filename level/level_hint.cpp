// Hints: the solution lines of the player's cars drawn as faint ribbons, with a trail of coin
// bursts along them.
#include "engine/routine/routine.h"
#include "level/level.h"
#include "level/path_renderer.h"

namespace Bayline {

namespace {
constexpr float kHintHeight = 0.005f;  // under every route line
constexpr int kBurstSpacing = 10;
constexpr int kFramesBetweenBursts = 3;

Engine::Routine CoBurstTrail(std::vector<Engine::Vec3> points, ILevelOwner* manager) {
  for (const Engine::Vec3& p : points) {
    if (manager)
      if (ICoinGetEffectManager* fx = manager->coinGetEffectManager()) fx->Play(p);
    for (int i = 0; i < kFramesBetweenBursts; ++i) co_await Engine::NextFrame();
  }
}
}  // namespace

void Level::ShowHint() {
  if (_hintLines.empty()) return;
  std::vector<Engine::Vec3> bursts;
  int counter = 0;
  for (const HintLine& line : _hintLines) {
    if (line.points.empty() || IsForAuto(line)) continue;
    Engine::Object* o = _routeLinePrefab ? Engine::Instantiate(*_routeLinePrefab, _routeLineRoot)
                                         : Engine::Object::Create("HintLine", _routeLineRoot);
    PathRenderer* ribbon = o->GetComponentInChildren<PathRenderer>(true);
    if (!ribbon) ribbon = &o->AddComponent<PathRenderer>();
    ribbon->SetEnabled(true);
    std::vector<Engine::Vec3> points;
    for (const Engine::Vec2& p : line.points) {
      points.emplace_back(p.x, 0.0f, p.y);
      if (++counter == kBurstSpacing) {
        bursts.push_back(points.back());
        counter = 0;
      }
    }
    ribbon->SetPositions(points);
    Engine::Vec3 lp = ribbon->transform().localPosition();
    ribbon->transform().SetLocalPosition({lp.x, kHintHeight, lp.z});
    if (const auto& m = ribbon->material()) m->color = {line.color.r, line.color.g, line.color.b, line.color.a * 0.5f};
  }
  StartRoutine(CoBurstTrail(std::move(bursts), _manager));
}

}  // namespace Bayline
