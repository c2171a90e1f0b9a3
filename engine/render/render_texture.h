#pragma once
// Render targets: a colour texture (and a depth buffer) cameras draw into, with read-back.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/render_texture_size.h"
#include "engine/render/texture.h"

namespace Engine {

class RenderTexture : public Texture {
 public:
  /// depthBits 0 or 24. The GPU side is made the first time it is drawn into or sampled.
  RenderTexture(int width, int height, int depthBits = 24);
  ~RenderTexture() override;

  int width() const override { return rtWidth_; }
  int height() const override { return rtHeight_; }
  int depthBits() const { return depthBits_; }
  /// Changes the size; the contents are lost.
  void SetSize(int width, int height);

  /// Reads the colour pixels back (bottom-up RGBA rows) into `out`, reusing its storage.
  /// False (and `out` emptied) without a GL context.
  bool ReadPixels(std::vector<uint8_t>& out) const;
  /// The pixels as an image (empty without a GL context).
  Image ReadImage() const;
  /// Copies the pixels into a CPU texture, as taking a thumbnail does.
  TexturePtr ToTexture(std::string name = {}) const;
  std::vector<uint8_t> EncodeToPNG() const { return ReadImage().EncodeToPNG(); }
  std::vector<uint8_t> EncodeToJPG(int quality = 75) const { return ReadImage().EncodeToJPG(quality); }
  bool SavePNG(const std::string& path) const { return ReadImage().SavePNG(path); }
  bool SaveJPG(const std::string& path, int quality = 75) const { return ReadImage().SaveJPG(path, quality); }

  uint32_t GpuName() const override;
  bool isRenderTexture() const override { return true; }
  /// Internal: binds the framebuffer for drawing; false without a context.
  bool BindForDrawing() const;

 private:
  bool Ensure() const;
  int rtWidth_, rtHeight_, depthBits_;
  mutable uint32_t fbo_ = 0, depth_ = 0, color_ = 0;
  mutable uint32_t generation_ = 0;
  mutable int madeW_ = 0, madeH_ = 0;
};

}  // namespace Engine
