#pragma once
// The engine's audio: channels, clips, gain, pitch and position.
// Game code includes this header, never the files under engine/audio/.
#include "engine/audio/audio.h"
