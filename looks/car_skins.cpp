/*
 * Recolours a car's model by using the colour's number as an index into the skin's lists of
 * materials or textures. Each lookup goes through PerColor, which gives a pointer into the skin's
 * own list, or null after a warning, and SetColor then writes that entry to the renderers. A
 * missing entry or renderer skips just that part, so a two-part skin can still change its other
 * half.
 */
#include "looks/car_skins.h"

#include <string>

#include "engine/core.h"

namespace Bayline {
namespace {

// Bulldozers never wear a skin and nothing else lies outside the four colours, but a bad
// colour must not read past a list: it leaves the model as it is.
template <class T>
const T* PerColor(const std::vector<T>& list, GameColor color, const CarSkin& skin, const char* what) {
  int i = int(color);
  // With four entries, Bulldozer (4) fails this test and yields null.
  if (i >= 0 && i < int(list.size())) return &list[size_t(i)];
  Engine::Log::Warning(std::string("CarSkin.SetColor: ") + what + " of skin " + std::to_string(skin.id()) +
                       " has no entry for colour " + std::to_string(i));
  return nullptr;
}

// Replaces one slot of a renderer's material list, or its single material when `index` < 0.
void ApplyMaterial(Engine::RendererComponent* renderer, const Engine::MaterialPtr& material, int32_t index,
                   const CarSkin& skin) {
  if (!renderer) return;
  if (index < 0) {
    renderer->SetSharedMaterial(material);
    return;
  }
  // The list is copied, edited and assigned back whole, so the other slots keep their materials:
  // index 1 of three leaves 0 and 2 alone.
  std::vector<Engine::MaterialPtr> list = renderer->sharedMaterials;
  if (index >= int32_t(list.size())) {
    Engine::Log::Warning("CarSkin.SetColor: skin " + std::to_string(skin.id()) + " has no material slot " +
                         std::to_string(index));
    return;
  }
  list[size_t(index)] = material;
  renderer->sharedMaterials = std::move(list);
}

}  // namespace

void CarSkinSimple::SetColor(GameColor) {}

void CarSkinMaterial::SetColor(GameColor color) {
  if (const auto* m = PerColor(_materials, color, *this, "_materials"); m && _renderer) _renderer->SetSharedMaterial(*m);
}

void CarSkinMaterialTwo::SetColor(GameColor color) {
  CarSkinMaterial::SetColor(color);
  if (const auto* m = PerColor(_subMaterials, color, *this, "_subMaterials"); m && _subRenderer)
    _subRenderer->SetSharedMaterial(*m);
}

// Doesn't call the parent's SetColor, which would set a renderer's material without regard to the
// slot indexes.
void CarSkinMaterialTwoWithIndex::SetColor(GameColor color) {
  if (const auto* m = PerColor(_materials, color, *this, "_materials")) ApplyMaterial(_renderer, *m, _mainMaterialIndex, *this);
  if (const auto* m = PerColor(_subMaterials, color, *this, "_subMaterials"))
    ApplyMaterial(_subRenderer, *m, _subMaterialIndex, *this);
}

void CarSkinSingleMaterial::SetColor(GameColor color) {
  if (_renderers.empty() && !_collected)
    for (auto* r : gameObject().GetComponentsInChildren<Engine::RendererComponent>(true))
      if (r->gameObject().name().find("ignore") == std::string::npos) _renderers.push_back(r);
  // Set even when nothing was found or the list was given, so the tree is searched at most once.
  _collected = true;
  const auto* m = PerColor(_materials, color, *this, "_materials");
  if (!m) return;
  for (auto* r : _renderers)
    if (r) r->SetSharedMaterial(*m);
}

void CarSkinTexture::SetColor(GameColor color) {
  const auto* t = PerColor(_textures, color, *this, "_textures");
  if (t && _renderer) _renderer->material()->mainTexture = *t;
}

}  // namespace Bayline
