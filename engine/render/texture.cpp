/*
 * Keeps a texture's pixels in CPU memory and brings the GL copy up to date when GpuName() is
 * called. Edits change pixels_ and then raise version_, through Apply() for the whole picture or
 * ApplyRegion() for a rectangle; GpuName() compares it with uploadedVersion_ and sends what
 * changed. SetPixel() raises nothing by itself, so on an already uploaded texture it shows only
 * after Apply(). The GL name is tied to a context generation, and a new generation brings a new
 * name and a full upload.
 */
#include "engine/render/texture.h"

#include <algorithm>
#include <cstring>

#include "engine/core/log.h"
#include "engine/core/run_state.h"
#include "engine/render/gl.h"

namespace Engine {
namespace {
// Rounds to the nearest byte instead of cutting off: 0.5 gives 127.5 + 0.5 = 128. Clamping first
// keeps the cast within a byte.
uint8_t ToByte(float v) { return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }
int Bpp(TextureFormat f) { return f == TextureFormat::Alpha8 ? 1 : 4; }
}  // namespace

Texture::Texture(int width, int height, TextureFormat format)
    : width_(std::max(0, width)), height_(std::max(0, height)), format_(format) {
  pixels_.assign(size_t(width_) * size_t(height_) * size_t(Bpp(format_)), 0);
}

// The generation goes along because a GL name has meaning only in the context that made it.
Texture::~Texture() { Gpu::DeleteTexture(glName_, glGeneration_); }

std::shared_ptr<Texture> Texture::FromImage(const Image& image, std::string name) {
  auto t = std::make_shared<Texture>();
  t->SetImage(image);
  t->name = std::move(name);
  return t;
}

// Takes over the image's pixels without a copy. No Apply() is needed: a new texture starts at
// version 1 with nothing uploaded, so its first upload is a full one.
std::shared_ptr<Texture> Texture::FromImage(Image&& image, std::string name) {
  auto t = std::make_shared<Texture>();
  t->width_ = image.width;
  t->height_ = image.height;
  t->pixels_ = std::move(image.rgba);
  t->name = std::move(name);
  return t;
}

std::shared_ptr<Texture> Texture::Decode(const std::vector<uint8_t>& bytes, std::string name) {
  std::string err;
  auto img = Image::Decode(bytes, &err);
  if (!img) {
    Log::Error("Texture: cannot decode \"" + name + "\": " + err);
    return nullptr;
  }
  return FromImage(std::move(*img), std::move(name));
}

std::shared_ptr<Texture> Texture::Load(const std::string& path) {
  auto img = Image::Load(path);
  if (!img) return nullptr;
  // Keeps the bare file name: "art/hero.png" becomes "hero". Without a slash, npos + 1 wraps to 0
  // and the whole path is used; without a dot nothing is cut.
  std::string name = path.substr(path.find_last_of('/') + 1);
  name = name.substr(0, name.find_last_of('.'));
  return FromImage(std::move(*img), name);
}

std::shared_ptr<Texture> Texture::Solid(const Color& c) {
  auto t = std::make_shared<Texture>(1, 1);
  t->SetPixel(0, 0, c);
  return t;
}

const std::shared_ptr<Texture>& Texture::White() {
  static RunValue<std::shared_ptr<Texture>> white;
  if (!white.value) white.value = [] {
    auto t = Solid({1, 1, 1, 1});
    t->name = "White";
    t->filterMode = FilterMode::Point;
    return t;
  }();
  return white.value;
}

Color Texture::GetPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_ || pixels_.empty()) return {0, 0, 0, 0};
  // Rows are packed without padding: in an RGBA texture 4 wide, pixel (1, 2) starts at byte (2 * 4
  // + 1) * 4 = 36.
  size_t i = (size_t(y) * size_t(width_) + size_t(x)) * size_t(Bpp(format_));
  if (format_ == TextureFormat::Alpha8) return {1, 1, 1, pixels_[i] / 255.0f};
  return {pixels_[i] / 255.0f, pixels_[i + 1] / 255.0f, pixels_[i + 2] / 255.0f, pixels_[i + 3] / 255.0f};
}

void Texture::SetPixel(int x, int y, const Color& c) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_ || pixels_.empty()) return;
  size_t i = (size_t(y) * size_t(width_) + size_t(x)) * size_t(Bpp(format_));
  if (format_ == TextureFormat::Alpha8) {
    pixels_[i] = ToByte(c.a);
    return;
  }
  pixels_[i] = ToByte(c.r);
  pixels_[i + 1] = ToByte(c.g);
  pixels_[i + 2] = ToByte(c.b);
  pixels_[i + 3] = ToByte(c.a);
}

// The texture's own format decides what is kept: Alpha8 takes byte 3 of each RGBA pixel. The image
// must hold 4 bytes for every pixel of its size.
void Texture::SetImage(const Image& image) {
  width_ = image.width;
  height_ = image.height;
  if (format_ == TextureFormat::Alpha8) {
    pixels_.resize(size_t(width_) * size_t(height_));
    for (size_t i = 0; i < pixels_.size(); ++i) pixels_[i] = image.rgba[i * 4 + 3];
  } else {
    pixels_ = image.rgba;
  }
  Apply();
}

void Texture::Resize(int width, int height) {
  width = std::max(0, width);
  height = std::max(0, height);
  int bpp = Bpp(format_);
  std::vector<uint8_t> next(size_t(width) * size_t(height) * size_t(bpp), 0);
  // Copied row by row because the row length may differ between the two buffers; pixels outside
  // the overlap stay zero.
  int cw = std::min(width, width_), ch = std::min(height, height_);
  for (int y = 0; y < ch; ++y)
    std::memcpy(&next[size_t(y) * size_t(width) * size_t(bpp)], &pixels_[size_t(y) * size_t(width_) * size_t(bpp)],
                size_t(cw) * size_t(bpp));
  pixels_ = std::move(next);
  width_ = width;
  height_ = height;
  Apply();
}

void Texture::ApplyRegion(int x, int y, int w, int h) {
  x = std::max(0, x);
  y = std::max(0, y);
  w = std::min(w, width_ - x);
  h = std::min(h, height_ - y);
  if (w <= 0 || h <= 0) return;
  if (dirtyW_ == 0) {
    dirtyX_ = x, dirtyY_ = y, dirtyW_ = w, dirtyH_ = h;
  } else {
    // Grows the pending region to the box around both. The far edges are computed first because
    // they need the old origin: (2, 2) sized 4 x 4 joined with (5, 1) sized 3 x 2 has far edges 8
    // and 6, giving (2, 1) sized 6 x 5.
    int x1 = std::max(dirtyX_ + dirtyW_, x + w), y1 = std::max(dirtyY_ + dirtyH_, y + h);
    dirtyX_ = std::min(dirtyX_, x);
    dirtyY_ = std::min(dirtyY_, y);
    dirtyW_ = x1 - dirtyX_;
    dirtyH_ = y1 - dirtyY_;
  }
  ++version_;
}

Image Texture::ToImage() const {
  Image img;
  img.width = width_;
  img.height = height_;
  if (format_ == TextureFormat::RGBA32) {
    img.rgba = pixels_;
  } else {
    img.rgba.resize(pixels_.size() * 4);
    for (size_t i = 0; i < pixels_.size(); ++i) {
      img.rgba[i * 4] = img.rgba[i * 4 + 1] = img.rgba[i * 4 + 2] = 255;
      img.rgba[i * 4 + 3] = pixels_[i];
    }
  }
  return img;
}

void Texture::ApplySampler() const {
  // Mip filters are chosen only with mipmaps on, since GL treats a texture lacking its mip levels
  // as incomplete; Trilinear without them is plain linear. Point ignores the levels.
  GLint minF = filterMode == FilterMode::Point ? GL_NEAREST
               : (mipmaps && filterMode == FilterMode::Trilinear) ? GL_LINEAR_MIPMAP_LINEAR
               : mipmaps ? GL_LINEAR_MIPMAP_NEAREST
                         : GL_LINEAR;
  GLint magF = filterMode == FilterMode::Point ? GL_NEAREST : GL_LINEAR;
  GLint wrap = wrapMode == WrapMode::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minF);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magF);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  uploadedFilter_ = filterMode;
  uploadedWrap_ = wrapMode;
}

namespace {

// Levels 1.. of the mip chain of the bound texture, each a 2x2 box filter of the one above
// (an odd last column or row is reused), made on the CPU: Mesa's software glGenerateMipmap
// costs tens of milliseconds a texture, this a few.
void UploadMipChain(const uint8_t* base, int width, int height, int channels, GLenum fmt, GLenum ifmt) {
  std::vector<uint8_t> levels[2];
  const uint8_t* src = base;
  int w = width, h = height;
  // Runs down to 1 x 1, as GL wants the whole chain: 4 x 2 gives 2 x 1, then 1 x 1.
  for (int level = 1; w > 1 || h > 1; ++level) {
    const int nw = std::max(1, w / 2), nh = std::max(1, h / 2);
    // Two buffers take turns, so a level is not written over the one it is read from.
    std::vector<uint8_t>& dst = levels[level & 1];
    dst.resize(size_t(nw) * size_t(nh) * size_t(channels));
    for (int y = 0; y < nh; ++y) {
      // The clamp matters once a side has shrunk to 1: row 2 * 0 + 1 becomes row 0, which then
      // counts twice.
      const uint8_t* r0 = src + size_t(std::min(2 * y, h - 1)) * size_t(w) * size_t(channels);
      const uint8_t* r1 = src + size_t(std::min(2 * y + 1, h - 1)) * size_t(w) * size_t(channels);
      uint8_t* out = dst.data() + size_t(y) * size_t(nw) * size_t(channels);
      for (int x = 0; x < nw; ++x) {
        const size_t a = size_t(std::min(2 * x, w - 1)) * size_t(channels);
        const size_t b = size_t(std::min(2 * x + 1, w - 1)) * size_t(channels);
        // Adding 2 before dividing by 4 rounds to nearest: 1, 2, 2 and 2 sum to 7, and 9 / 4 gives
        // 2.
        for (int c = 0; c < channels; ++c)
          out[size_t(x) * size_t(channels) + size_t(c)] =
              uint8_t((unsigned(r0[a + size_t(c)]) + r0[b + size_t(c)] + r1[a + size_t(c)] + r1[b + size_t(c)] + 2) / 4);
      }
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, level, GLint(ifmt), nw, nh, 0, fmt, GL_UNSIGNED_BYTE, dst.data());
    src = dst.data();
    w = nw, h = nh;
  }
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

}  // namespace

uint32_t Texture::GpuName() const {
  if (!Gpu::HasContext() || width_ <= 0 || height_ <= 0) return 0;
  bool fresh = false;
  // A name from another generation belongs to an earlier context, so it is replaced without being
  // deleted here.
  if (glName_ == 0 || glGeneration_ != Gpu::Generation()) {
    glGenTextures(1, &glName_);
    glGeneration_ = Gpu::Generation();
    fresh = true;
  }
  // Nothing to send, so this returns without binding. Past this point the texture is left bound to
  // the active unit; callers cannot count on either state.
  if (!fresh && uploadedVersion_ == version_ && uploadedFilter_ == filterMode && uploadedWrap_ == wrapMode)
    return glName_;
  glBindTexture(GL_TEXTURE_2D, glName_);
  if (fresh || uploadedVersion_ != version_) {
    bool alpha = format_ == TextureFormat::Alpha8;
    GLenum fmt = alpha ? GL_RED : GL_RGBA;
    GLenum ifmt = alpha ? GL_R8 : GL_RGBA8;
    const uint8_t* data = pixels_.data();
#ifdef __EMSCRIPTEN__
    // WebGL has no texture swizzle: an alpha texture goes up as white luminance with its alpha.
    std::vector<uint8_t> whiteWithAlpha;
    if (alpha) {
      whiteWithAlpha.resize(pixels_.size() * 2);
      for (size_t i = 0; i < pixels_.size(); ++i) {
        whiteWithAlpha[2 * i] = 255;
        whiteWithAlpha[2 * i + 1] = pixels_[i];
      }
      data = whiteWithAlpha.data();
      fmt = ifmt = GL_LUMINANCE_ALPHA;
      alpha = false;
    }
#endif
    // Rows are tightly packed; GL's default alignment of 4 would misread one-byte pixels when the
    // width is not a multiple of 4.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    auto* self = const_cast<Texture*>(this);
    // A new name or size needs new storage, and fullDirty_ outranks a pending region, which may
    // cover only part of the change.
    if (fresh || fullDirty_ || uploadedW_ != width_ || uploadedH_ != height_) {
      glTexImage2D(GL_TEXTURE_2D, 0, GLint(ifmt), width_, height_, 0, fmt, GL_UNSIGNED_BYTE, data);
      uploadedW_ = width_;
      uploadedH_ = height_;
    } else if (dirtyW_ > 0) {
      // The data pointer is the start of the whole picture, so GL is told the full row length and
      // where the region begins. These settings belong to the context, not the texture, and must
      // be put back or later uploads would be read with them.
      glPixelStorei(GL_UNPACK_ROW_LENGTH, width_);
      glPixelStorei(GL_UNPACK_SKIP_PIXELS, dirtyX_);
      glPixelStorei(GL_UNPACK_SKIP_ROWS, dirtyY_);
      glTexSubImage2D(GL_TEXTURE_2D, 0, dirtyX_, dirtyY_, dirtyW_, dirtyH_, fmt, GL_UNSIGNED_BYTE, data);
      glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
      glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
      glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    if (alpha) {
      // Sampled as white with the stored alpha, so every shader treats it as an RGBA texture.
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, GL_ONE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, GL_ONE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_ONE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_RED);
    }
    if (mipmaps) UploadMipChain(pixels_.data(), width_, height_, alpha ? 1 : 4, fmt, ifmt);
    self->fullDirty_ = false;
    self->dirtyW_ = self->dirtyH_ = 0;
    uploadedVersion_ = version_;
  }
  ApplySampler();
  return glName_;
}

}  // namespace Engine
