#pragma once
// The pixel size of a render texture, without pulling in the renderer's headers.
#include "engine/core/math.h"

namespace Engine {
class RenderTexture;
/// Defined by the renderer; (0, 0) until it exists.
Vec2 RenderTextureSize(const RenderTexture& rt);
}  // namespace Engine
