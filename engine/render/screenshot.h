#pragma once
// Screenshots of the current frame, rendered offscreen (works headless).
#include <string>

#include "engine/render/image.h"

namespace Engine {

/// Renders the current frame (all cameras and overlays) at the screen size into an image.
/// Empty, with a log line, when no GL context can be had.
Image CaptureScreen();
/// Renders the current frame and writes it as a PNG; false and a log line on failure.
bool SaveScreenshot(const std::string& path);

}  // namespace Engine
