/*
 * Keeps one alive flag and a counter that goes up with each new GL context, and lets a delete
 * through only when the name is non-zero and its generation is the live one. After a loss, stale
 * names are dropped without a GL call.
 */
#include "engine/render/gl.h"

namespace Engine::Gpu {
namespace {
bool alive = false;
uint32_t generation = 0;
bool Live(uint32_t name, uint32_t gen) { return name != 0 && alive && gen == generation; }
}  // namespace

bool HasContext() { return alive; }
uint32_t Generation() { return generation; }
void ContextCreated() {
  ++generation;
  alive = true;
}
void ContextLost() { alive = false; }

void DeleteTexture(uint32_t name, uint32_t gen) {
  if (Live(name, gen)) glDeleteTextures(1, &name);
}
void DeleteFramebuffer(uint32_t name, uint32_t gen) {
  if (Live(name, gen)) glDeleteFramebuffers(1, &name);
}
void DeleteRenderbuffer(uint32_t name, uint32_t gen) {
  if (Live(name, gen)) glDeleteRenderbuffers(1, &name);
}
void DeleteBuffer(uint32_t name, uint32_t gen) {
  if (Live(name, gen)) glDeleteBuffers(1, &name);
}
void DeleteVertexArray(uint32_t name, uint32_t gen) {
  if (Live(name, gen)) glDeleteVertexArrays(1, &name);
}

}  // namespace Engine::Gpu
