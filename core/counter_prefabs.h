#pragma once
// Templates of the counters, laid out for a 1080 x 1920 portrait canvas: the coin counter at the
// top right, the key counter at the top left, the centred coin display with its burst, and the
// coin stream.
#include "engine/core.h"

namespace Bayline {
class CoinCounter;
class KeyCounter;
class CoinGetAnimation;
class CoinShooter;

/// Each builds the widget under `parent` (a rectangle on a canvas) and returns its component.
CoinCounter* BuildCoinCounter(Engine::Transform* parent);
KeyCounter* BuildKeyCounter(Engine::Transform* parent);
/// On a canvas of its own, drawn above the screens.
CoinGetAnimation* BuildCoinGetAnimation(Engine::Transform* parent, int burstCoins = 20);
/// Its pooled coins fly into `target`. Call Init before shooting.
CoinShooter* BuildCoinShooter(Engine::Transform* parent, CoinCounter* target);

/// "Prefabs/CoinCounter", "Prefabs/KeyCounter", "Prefabs/CoinGetAnimation".
void RegisterCounterPrefabs();

}  // namespace Bayline
