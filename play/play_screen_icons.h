#pragma once
// The play screen's small pictures, painted in code once and shared: the mission icons, the
// check mark, the undo arrow, the skip and hint icons with and without the ad badge, a finger.
#include "engine/render.h"

namespace Bayline::PlayScreenIcons {

Engine::SpritePtr Car();
Engine::SpritePtr Park();
Engine::SpritePtr Check();
Engine::SpritePtr Undo();
Engine::SpritePtr Skip(bool withMovie);
Engine::SpritePtr Hint(bool withMovie);
Engine::SpritePtr Movie();
Engine::SpritePtr Finger();
/// A horizontal bar with round ends, white; tinted and filled by the gauges.
Engine::SpritePtr Bar();

}  // namespace Bayline::PlayScreenIcons
