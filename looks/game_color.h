#pragma once
// The car colours of the puzzle and the display colour each one is drawn with.
#include <cstdint>

#include "engine/core.h"

namespace Bayline {

/// Stored as a 32-bit int in level templates and records.
enum class GameColor : int32_t {
  Red = 0,
  Blue = 1,
  Green = 2,
  Yellow = 3,
  /// Not a parking colour: a player-drawn vehicle that needs no goal and keeps its own model.
  Bulldozer = 4,
};

struct GameColorExtension {
  /// The colour of a car's line, start marker, gravel and goal fill. An unknown value reads red.
  static Engine::Color GetColor(GameColor color);
};

/// "Red", "Blue", ... ("Red" for an unknown value); and back, false for an unknown name.
const char* GameColorName(GameColor color);
bool TryParseGameColor(const char* name, GameColor& out);

}  // namespace Bayline
