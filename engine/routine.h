#pragma once
// The engine's stepped routines (coroutines) and their waits.
// Game code includes this header, never the files under engine/routine/.
#include "engine/routine/coroutine.h"
#include "engine/routine/routine.h"
