#pragma once
// The engine's UI toolkit: canvases, rect transforms, images, text, buttons, scroll rects, UI
// tweens and the builder vocabulary.
// Game code includes this header, never the files under engine/ui/.
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/font.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/shapes.h"
#include "engine/ui/text.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_build.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/ui_tween.h"
