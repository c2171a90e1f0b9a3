// Placeholder until the renderer defines render textures: the renderer replaces this file.
#include "engine/render/render_texture_size.h"
namespace Engine {
class RenderTexture {};
Vec2 RenderTextureSize(const RenderTexture&) { return {0, 0}; }
}  // namespace Engine
