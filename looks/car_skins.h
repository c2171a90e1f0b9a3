#pragma once
// The family of car skins: components on the root of a skin template that recolour the model
// for the car that wears it. The car creates a copy of the template, then calls SetColor with
// its own colour; the kinds differ in what they touch.
#include <vector>

#include "engine/render.h"
#include "looks/car_skin.h"

namespace Bayline {

/// Looks the same in every colour (a taxi is yellow whoever drives it).
class CarSkinSimple : public CarSkin {
 public:
  void SetColor(GameColor color) override;
};

/// One renderer whose material is swapped for the colour's.
class CarSkinMaterial : public CarSkin {
 public:
  Engine::RendererComponent* _renderer = nullptr;
  std::vector<Engine::MaterialPtr> _materials;  // indexed by GameColor
  void SetColor(GameColor color) override;
};

/// As CarSkinMaterial, then a second renderer (stripes, a roof) takes its own colour's material.
class CarSkinMaterialTwo : public CarSkinMaterial {
 public:
  Engine::RendererComponent* _subRenderer = nullptr;
  std::vector<Engine::MaterialPtr> _subMaterials;  // indexed by GameColor
  void SetColor(GameColor color) override;
};

/// As CarSkinMaterialTwo, but a renderer with several material slots can have one slot
/// replaced: an index below 0 replaces the renderer's single material.
class CarSkinMaterialTwoWithIndex : public CarSkinMaterialTwo {
 public:
  int32_t _mainMaterialIndex = -1;
  int32_t _subMaterialIndex = -1;
  void SetColor(GameColor color) override;
};

/// Every listed renderer takes the colour's material. An empty list is filled once, at the
/// first SetColor, with every renderer of the skin's tree except those on objects whose name
/// contains "ignore" (wheels, glass).
class CarSkinSingleMaterial : public CarSkin {
 public:
  std::vector<Engine::RendererComponent*> _renderers;
  std::vector<Engine::MaterialPtr> _materials;  // indexed by GameColor
  void SetColor(GameColor color) override;

 private:
  bool _collected = false;
};

/// The main texture of the renderer's own material becomes the colour's picture.
class CarSkinTexture : public CarSkin {
 public:
  Engine::RendererComponent* _renderer = nullptr;
  std::vector<Engine::TexturePtr> _textures;  // indexed by GameColor
  void SetColor(GameColor color) override;
};

}  // namespace Bayline
