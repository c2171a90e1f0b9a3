#pragma once
// The car skin templates, modelled in code. Each skin is a prefab registered with the engine's
// resources at kRootPath + "/" + its file name ("CarSkins/10001_Sedan"); the catalogue lists
// the file names. A model is about 1.1 wide, 2.2 long and 1 high, faces +z and stands with
// its origin at the centre of its footprint on the ground.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core.h"
#include "looks/game_color.h"

namespace Bayline::CarSkinModels {

inline constexpr const char* kRootPath = "CarSkins";
inline constexpr const char* kDefaultSkinFile = "10001_Sedan";

/// Which member of the CarSkin family a model's root carries.
enum class SkinKind { Simple, Material, MaterialTwo, MaterialTwoWithIndex, SingleMaterial, Texture };

struct Info {
  int32_t id;
  std::string file;  // "<id>_<Name>"
  SkinKind kind;
};

/// Every model there is, by id.
const std::vector<Info>& All();
/// Registers every model as a prefab; later calls do nothing.
void RegisterPrefabs();
/// Builds the model of a file name ("10004_Van") under `parent`, coloured red; nullptr and a
/// log line for a name that is not a model.
Engine::Object* Build(const std::string& file, Engine::Transform* parent);

/// The body paint a car of `color` gets on the plain skins.
Engine::Color PaintColor(GameColor color);

}  // namespace Bayline::CarSkinModels
