#pragma once
// The built-in looks of the small level parts, made in code: parking-spot marks, the
// automatic-goal mark, the arrival ring of a spot, the pulsing start point, and prefabs of
// goals, poles, coins, keys, blocks and start markers.
//
// RegisterPrefabs puts the prefabs at the paths of level/level_parts.h ("Prefabs/Level/Goal",
// ...) and at kStartLinePrefab, so the level builder and the level's Init pick them up; the
// parts still work without them (plain boxes and planes).
#include <vector>

#include "engine/core.h"
#include "engine/render.h"
#include "looks/game_color.h"

namespace Bayline::PartLooks {

constexpr const char* kStartLinePrefab = "Prefabs/Level/StartLine";

/// One mark per GameColor (Red … Bulldozer): a ring and a "P" in the colour. Shared.
const std::vector<Engine::SpritePtr>& GoalMarks();
/// The mark of an automatic car's spot: a grey ring and an "A".
const Engine::SpritePtr& AutoGoalMark();
/// A soft white disc with a rim, tinted by the start marker.
const Engine::SpritePtr& StartPointSprite();

/// A ring that widens and fades, with a burst of sparks, each time it is shown.
Engine::Object* BuildGoalArrivedEffect(GameColor color, Engine::Transform* parent);
/// Adds "StartPointRoot" (sized by ShowStartPoint) and its flat pulsing "StartPoint" under
/// the marker; returns the point's sprite.
Engine::SpriteRenderer& BuildStartPoint(Engine::Transform& marker);

/// Registers the prefabs (once per process; later calls do nothing).
void RegisterPrefabs();

}  // namespace Bayline::PartLooks
