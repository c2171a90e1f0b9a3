#include "engine/render/light.h"
#include "engine/core/run_state.h"

#include <algorithm>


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

Light* Light::Main() {
  Light* best = nullptr;
  for (Light* l : Lights())
    if (l->isActiveAndEnabled() && (!best || l->intensity > best->intensity)) best = l;
  return best;
}

}  // namespace Engine
