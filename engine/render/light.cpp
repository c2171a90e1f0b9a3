#include "engine/render/light.h"
#include "engine/core/run_state.h"

#include <algorithm>
#include <cmath>


namespace Engine {

namespace {
// A level's lighting writes the render settings; each run starts from the values the program
// starts with (the header's initialisers run before this file's).
struct RenderDefaults {
  Color ambientLight = RenderSettings::ambientLight;
  float ambientIntensity = RenderSettings::ambientIntensity;
  float shadowDistance = RenderSettings::shadowDistance;
  int shadowMapSize = RenderSettings::shadowMapSize;
  float renderScale = RenderSettings::renderScale;
};
const AtRunEnd kResetRenderSettings([d = RenderDefaults{}] {
  RenderSettings::ambientLight = d.ambientLight;
  RenderSettings::ambientIntensity = d.ambientIntensity;
  RenderSettings::shadowDistance = d.shadowDistance;
  RenderSettings::shadowMapSize = d.shadowMapSize;
  RenderSettings::renderScale = d.renderScale;
});

std::vector<Light*>& Lights() {
  static std::vector<Light*> v;
  return v;
}
}  // namespace

Light::Light() { Lights().push_back(this); }
Light::~Light() {
  auto& v = Lights();
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

const std::vector<Light*>& Light::all() { return Lights(); }

bool RenderSettings::Scaled() { return renderScale > 0 && renderScale < 0.999f; }

Vec2 RenderSettings::ScaledSize(Vec2 screen) {
  if (!Scaled()) return screen;
  // Products like 1080 × (480 / 1080) land a hair above the whole pixel they mean.
  auto side = [](float x) { return std::max(1.0, std::ceil(double(x) * double(renderScale) - 1e-3)); };
  return {float(side(screen.x)), float(side(screen.y))};
}

Light* Light::Main() {
  Light* best = nullptr;
  for (Light* l : Lights())
    if (l->isActiveAndEnabled() && (!best || l->intensity > best->intensity)) best = l;
  return best;
}

}  // namespace Engine
