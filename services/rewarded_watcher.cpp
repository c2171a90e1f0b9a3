#include "services/rewarded_watcher.h"

#include "engine/ui.h"

namespace {
void Collect(Engine::Object& o, std::vector<Engine::Ref<Engine::UI::Graphic>>& out) {
  for (auto& c : o.components())
    if (auto* g = dynamic_cast<Engine::UI::Graphic*>(c.get())) out.emplace_back(g);
  for (auto& child : o.children()) Collect(*child, out);
}
}  // namespace

void RewardedWatcher::Awake() { SetDriven(DriveUpdate); }

// The graphics are collected at the first frame rather than at creation, so a template may add
// the button's children after the watcher.
void RewardedWatcher::Start() {
  Collect(gameObject(), _graphics);
  for (auto& g : _graphics) {
    g->raycastTarget = true;
    g->color = {1, 1, 1, 1};
  }
  _prevReady = true;
}

void RewardedWatcher::Update() {
  const bool ready = canShowRewarded && canShowRewarded();
  if (ready == _prevReady) return;
  _prevReady = ready;
  Apply(ready);
}

void RewardedWatcher::Apply(bool ready) {
  for (auto& ref : _graphics) {
    Engine::UI::Graphic* g = ref.get();
    if (!g) continue;
    if (_byDisable) {
      g->SetEnabled(ready);
    } else {
      g->raycastTarget = ready;
      g->color = ready ? Engine::Color{1, 1, 1, 1} : Engine::Color{0.5f, 0.5f, 0.5f, 1};
    }
  }
}
