#pragma once
// Textures: pixels kept on the CPU, uploaded to the GPU before they are first drawn.
//
// Textures can be built headless (no GL context): the upload waits until something draws them.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/image.h"

namespace Engine {

enum class FilterMode { Point, Bilinear, Trilinear };
enum class WrapMode { Clamp, Repeat };
/// Alpha8 keeps one byte a pixel (glyph atlases); it reads as white with that alpha.
enum class TextureFormat { RGBA32, Alpha8 };

class Texture {
 public:
  Texture() = default;
  Texture(int width, int height, TextureFormat format = TextureFormat::RGBA32);
  virtual ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  static std::shared_ptr<Texture> FromImage(const Image& image, std::string name = {});
  static std::shared_ptr<Texture> FromImage(Image&& image, std::string name = {});
  /// Decodes PNG/JPEG bytes; nullptr and a log line when they do not decode.
  static std::shared_ptr<Texture> Decode(const std::vector<uint8_t>& bytes, std::string name = {});
  /// Loads a PNG/JPEG file; nullptr and a log line when it is missing or bad.
  static std::shared_ptr<Texture> Load(const std::string& path);
  /// A 1 x 1 texture of one colour.
  static std::shared_ptr<Texture> Solid(const Color& c);
  /// The shared 1 x 1 opaque white texture, drawn when a material has no texture.
  static const std::shared_ptr<Texture>& White();

  std::string name;
  FilterMode filterMode = FilterMode::Bilinear;
  WrapMode wrapMode = WrapMode::Clamp;
  bool mipmaps = false;

  virtual int width() const { return width_; }
  virtual int height() const { return height_; }
  TextureFormat format() const { return format_; }

  /// CPU pixels, bottom-up rows (4 bytes a pixel, or 1 for Alpha8). Call Apply() after editing.
  std::vector<uint8_t>& pixels() { return pixels_; }
  const std::vector<uint8_t>& pixels() const { return pixels_; }
  Color GetPixel(int x, int y) const;
  void SetPixel(int x, int y, const Color& c);
  /// Replaces size and pixels (RGBA32 images; an Alpha8 texture keeps the alpha channel).
  void SetImage(const Image& image);
  /// Grows or shrinks the texture, keeping the overlap of the old pixels at the bottom-left.
  void Resize(int width, int height);
  /// Marks the pixels changed; the next draw re-uploads them.
  void Apply() {
    ++version_;
    fullDirty_ = true;
  }
  /// Marks a rectangle changed (glyph atlases): only it is re-uploaded when nothing else changed.
  void ApplyRegion(int x, int y, int w, int h);
  uint64_t version() const { return version_; }

  /// An RGBA copy of the pixels.
  Image ToImage() const;
  std::vector<uint8_t> EncodeToPNG() const { return ToImage().EncodeToPNG(); }
  std::vector<uint8_t> EncodeToJPG(int quality = 75) const { return ToImage().EncodeToJPG(quality); }

  /// Internal: the GL texture name, uploading first when needed; 0 without a context.
  virtual uint32_t GpuName() const;
  /// Internal: true for render textures.
  virtual bool isRenderTexture() const { return false; }

 protected:
  void ApplySampler() const;
  int width_ = 0;
  int height_ = 0;
  TextureFormat format_ = TextureFormat::RGBA32;
  std::vector<uint8_t> pixels_;
  uint64_t version_ = 1;
  mutable uint32_t glName_ = 0;
  mutable uint32_t glGeneration_ = 0;
  mutable uint64_t uploadedVersion_ = 0;
  mutable int uploadedW_ = 0, uploadedH_ = 0;
  mutable FilterMode uploadedFilter_ = FilterMode::Bilinear;
  mutable WrapMode uploadedWrap_ = WrapMode::Clamp;
  // Pending sub-rectangle upload (ApplyRegion); empty when w == 0.
  int dirtyX_ = 0, dirtyY_ = 0, dirtyW_ = 0, dirtyH_ = 0;
  bool fullDirty_ = true;
};

using TexturePtr = std::shared_ptr<Texture>;

}  // namespace Engine
