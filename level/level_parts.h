#pragma once
// The objects a level template is made of: one builder per part, each returning the part's
// object with its components wired (fields such as `_vehicle`, `_collider`, `_rigidbody` set)
// and its template values applied.
//
// A richer look can replace the built-in one without touching the loader: register a prefab
// at one of the paths below and the builder instantiates it instead, then finds the part's
// components on it (by type, anywhere in the prefab) and applies the template values. The
// built-in parts are plain boxes and planes in the level's colours, on the layers of
// level/layers.h.
#include "level/level_template.h"

namespace Engine {
class Object;
class Transform;
}  // namespace Engine

namespace Bayline::LevelParts {

constexpr const char* kCarPrefab = "Prefabs/Level/Car";
constexpr const char* kGoalPrefab = "Prefabs/Level/Goal";
constexpr const char* kBlockPrefab = "Prefabs/Level/Block";
constexpr const char* kPolePrefab = "Prefabs/Level/Pole";
constexpr const char* kCoinPrefab = "Prefabs/Level/Coin";
constexpr const char* kKeyPrefab = "Prefabs/Level/Key";
constexpr const char* kGroundPrefab = "Prefabs/Level/Ground";

/// Sizes of the built-in parts, in world units (a spot 2 x 3; cars are sized by CarModelSize).
constexpr float kGoalWidth = 2.0f, kGoalLength = 3.0f;
constexpr float kItemRadius = 0.5f;

Engine::Object* BuildGround(const LevelTemplate::Ground& def, Engine::Transform* parent);
Engine::Object* BuildCar(const LevelTemplate::Car& def, Engine::Transform* parent);
Engine::Object* BuildGoal(const LevelTemplate::Goal& def, Engine::Transform* parent);
Engine::Object* BuildBlock(const LevelTemplate::Block& def, Engine::Transform* parent);
Engine::Object* BuildPole(const LevelTemplate::Pole& def, Engine::Transform* parent);
Engine::Object* BuildItem(const LevelTemplate::Item& def, Engine::Transform* parent);

}  // namespace Bayline::LevelParts
