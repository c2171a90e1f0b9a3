/*
 * Maps car colours to display colours and to names, and names back to colours.
 */
#include "looks/game_color.h"

#include <cstring>

namespace Bayline {

Engine::Color GameColorExtension::GetColor(GameColor color) {
  switch (color) {
    case GameColor::Red: return {1, 0, 0, 1};
    case GameColor::Blue: return {0.149f, 0.149f, 1, 1};
    case GameColor::Green: return {0, 1, 0, 1};
    case GameColor::Yellow: return {1, 0.92156863f, 0.015686275f, 1};
    case GameColor::Bulldozer: return {1, 0.95f, 0.8f, 1};
  }
  return {1, 0, 0, 1};
}

namespace {
// The order must follow GameColor's numbers, since the functions below use the index as the
// colour: 3 is Yellow.
constexpr const char* kNames[] = {"Red", "Blue", "Green", "Yellow", "Bulldozer"};
}

const char* GameColorName(GameColor color) {
  const int i = int(color);
  return (i >= 0 && i < 5) ? kNames[i] : kNames[0];
}

bool TryParseGameColor(const char* name, GameColor& out) {
  if (!name) return false;
  // The match is case-sensitive, and `out` is left untouched without one.
  for (int i = 0; i < 5; ++i)
    if (std::strcmp(name, kNames[i]) == 0) {
      out = GameColor(i);
      return true;
    }
  return false;
}

}  // namespace Bayline
