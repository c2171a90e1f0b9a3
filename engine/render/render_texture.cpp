/*
 * Keeps an off-screen colour texture, with an optional depth buffer, that can be drawn into,
 * sampled and read back. The size asked for is stored at once, but GL objects are made lazily:
 * drawing, sampling and reading all pass through one check that builds them when they are absent,
 * of another size or from an earlier context generation.
 */
#include "engine/render/render_texture.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/render/gl.h"

namespace Engine {

Vec2 RenderTextureSize(const RenderTexture& rt) { return {float(rt.width()), float(rt.height())}; }

// Sizes below 1 become 1, and a positive depth request of whatever size becomes 24 bits.
RenderTexture::RenderTexture(int width, int height, int depthBits)
    : rtWidth_(std::max(1, width)), rtHeight_(std::max(1, height)), depthBits_(depthBits > 0 ? 24 : 0) {
  name = "RenderTexture";
}

RenderTexture::~RenderTexture() {
  Gpu::DeleteFramebuffer(fbo_, generation_);
  Gpu::DeleteRenderbuffer(depth_, generation_);
  Gpu::DeleteTexture(color_, generation_);
}

void RenderTexture::SetSize(int width, int height) {
  // Only the wanted size changes here; Ensure sees that it differs from madeW_ and madeH_ and
  // rebuilds on the next use.
  rtWidth_ = std::max(1, width);
  rtHeight_ = std::max(1, height);
}

// Const because sampling and reading call it, which is why the GL names are mutable. A rebuild
// leaves the new framebuffer and texture bound.
bool RenderTexture::Ensure() const {
  if (!Gpu::HasContext()) return false;
  if (fbo_ && generation_ == Gpu::Generation() && madeW_ == rtWidth_ && madeH_ == rtHeight_) return true;
  if (generation_ == Gpu::Generation()) {
    Gpu::DeleteFramebuffer(fbo_, generation_);
    Gpu::DeleteRenderbuffer(depth_, generation_);
    Gpu::DeleteTexture(color_, generation_);
  }
  // Names from an earlier generation are just forgotten: in the present context the same numbers
  // could belong to other objects.
  fbo_ = depth_ = color_ = 0;
  generation_ = Gpu::Generation();
  glGenTextures(1, &color_);
  glBindTexture(GL_TEXTURE_2D, color_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, rtWidth_, rtHeight_, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glGenFramebuffers(1, &fbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color_, 0);
  if (depthBits_ > 0) {
    glGenRenderbuffers(1, &depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, rtWidth_, rtHeight_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
  }
  GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    Log::Error("RenderTexture: framebuffer incomplete (" + std::to_string(status) + ")");
    return false;
  }
  madeW_ = rtWidth_;
  madeH_ = rtHeight_;
  return true;
}

bool RenderTexture::BindForDrawing() const {
  if (!Ensure()) return false;
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  return true;
}

uint32_t RenderTexture::GpuName() const { return Ensure() ? color_ : 0; }

bool RenderTexture::ReadPixels(std::vector<uint8_t>& out) const {
  if (!Ensure()) {
    out.clear();
    return false;
  }
  // Four bytes a pixel with no row padding: 3 x 2 pixels take 24 bytes.
  out.resize(size_t(rtWidth_) * size_t(rtHeight_) * 4);
  GLint previous = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, rtWidth_, rtHeight_, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
  // 4 is GL's default pack alignment.
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
  return true;
}

Image RenderTexture::ReadImage() const {
  Image img;
  if (ReadPixels(img.rgba)) {
    img.width = rtWidth_;
    img.height = rtHeight_;
  }
  return img;
}

TexturePtr RenderTexture::ToTexture(std::string texName) const {
  return Texture::FromImage(ReadImage(), texName.empty() ? name : std::move(texName));
}

}  // namespace Engine
