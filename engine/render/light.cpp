#include "engine/render/light.h"

#include <algorithm>

namespace Engine {
namespace {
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
