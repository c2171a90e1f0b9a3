#pragma once
// The built-in looks of the level's scenery pieces, made in code: the asphalt ground piece and
// the gravel a finger kicks up while it draws.
//
// RegisterPrefabs puts them at LevelParts::kGroundPrefab and kGravelEffectPrefab, so every
// owner of levels gets them: the level builder instantiates the ground prefab, and a level
// whose owner hands it no gravel template takes the registered one.
#include "engine/core.h"
#include "engine/render.h"

namespace Bayline::SceneryLooks {

constexpr const char* kGravelEffectPrefab = "Prefabs/Level/GravelEffect";

/// The asphalt of "Ground/Textures/Ground", lit and mip-mapped; shared while any ground uses
/// it. nullptr when the texture is not shipped (the ground then stays plain grey).
Engine::MaterialPtr GroundMaterial();
/// A ground piece as the level builder expects it: box collider, mesh filter and renderer, and
/// the GroundMeshGenerator that shapes the slab with world-aligned texture coordinates.
Engine::Object* BuildGround(Engine::Transform* parent);
/// The level's GravelEffect switch with a particle system that follows it.
Engine::Object* BuildGravelEffect(Engine::Transform* parent);

/// A fresh seed for an effect's particle system, so effects never draw from the app's random
/// source, which the puzzle's own randomness (crash dents) shares.
uint32_t NextEffectSeed();

/// Registers both prefabs (once per process).
void RegisterPrefabs();

}  // namespace Bayline::SceneryLooks
