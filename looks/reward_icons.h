#pragma once
// The counters' pictures, painted in code: a gold coin with a rim and a star, a golden key and
// its empty slot, the rounded plates behind the counters, the get button's plus and the rays of
// the coin shine. Each is painted once and shared.
#include "engine/render.h"

namespace Bayline::Rewards::Icons {

/// Pixel pictures, for tools and tests that look at the artwork itself.
Engine::Image PaintCoin(int size);
Engine::Image PaintKey(int size, bool empty);
Engine::Image PaintRoundedPlate(int size, float radius);
Engine::Image PaintPlus(int size);
Engine::Image PaintShine(int size);

Engine::SpritePtr Coin();
Engine::SpritePtr Key();
Engine::SpritePtr KeyEmpty();
/// White rounded rectangle, nine-sliced: tint it through the image colour.
Engine::SpritePtr RoundedPlate();
Engine::SpritePtr Plus();
Engine::SpritePtr Shine();

}  // namespace Bayline::Rewards::Icons
