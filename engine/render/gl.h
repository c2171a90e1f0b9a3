#pragma once
// Private to engine/render and engine/platform: the GL ES 3.0 API and the context's lifetime.
#include <GLES3/gl3.h>

#include <cstdint>

namespace Engine::Gpu {

/// True while a GL context is current on the main thread.
bool HasContext();
/// Changes every time a context is created; GL names made under an older one are dead.
uint32_t Generation();
void ContextCreated();
void ContextLost();

/// Deletes GL names only when they belong to the live context.
void DeleteTexture(uint32_t name, uint32_t generation);
void DeleteFramebuffer(uint32_t name, uint32_t generation);
void DeleteRenderbuffer(uint32_t name, uint32_t generation);
void DeleteBuffer(uint32_t name, uint32_t generation);
void DeleteVertexArray(uint32_t name, uint32_t generation);

}  // namespace Engine::Gpu
