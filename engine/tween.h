#pragma once
// The engine's tweens: moves, fades, sequences, eases.
// Game code includes this header, never the files under engine/tween/.
#include "engine/tween/tween.h"
