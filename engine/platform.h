#pragma once
// The engine's platform: device and application facts, the window, haptics.
// Game code includes this header, never the files under engine/platform/.
#include "engine/platform/haptics.h"
#include "engine/platform/platform.h"
#include "engine/platform/web.h"
#include "engine/platform/window.h"
