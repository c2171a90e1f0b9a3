#pragma once
// The engine's input: pointer events, the event system and the screen keyboard.
// Game code includes this header, never the files under engine/input/.
#include "engine/input/event_system.h"
#include "engine/input/screen_keyboard.h"
