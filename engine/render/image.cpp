/*
 * Turns PNG and JPEG bytes into bottom-up RGBA pixels and back. Load reads a file and hands its
 * bytes to Decode, which checks the header, decodes and flips; the save calls encode a flipped
 * copy into memory, then pass the bytes to SaveBytes for an atomic write. Pixel access and the row
 * copies index rgba by width and height, so the three must be changed together.
 */
#include "engine/render/image.h"

#include <algorithm>
#include <cstring>

#include "engine/core/atomic_file.h"
#include "engine/core/log.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
// The game's pictures are PNG and JPEG; the other decoders (BMP, GIF, PSD, TGA, HDR...) would
// only be code in the executable and more ways for a hostile file in.
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wdouble-promotion"
#endif
#include <stb_image.h>
#include <stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace Engine {
namespace {
// Clamps first, so out-of-range colours saturate instead of wrapping; the added half rounds to
// nearest, so 0.5 becomes 127.5 + 0.5 = 128.
uint8_t ToByte(float v) { return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

// The encoders may hand over their output in several pieces, so each call appends to the vector
// passed as context.
void AppendBytes(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<uint8_t>*>(context);
  auto* p = static_cast<const uint8_t*>(data);
  out->insert(out->end(), p, p + size);
}

// The encoders want top-down rows; we keep bottom-up ones. A flipped copy keeps the encoders'
// global flip switch untouched, so encoding stays safe on background threads.
std::vector<uint8_t> TopDown(const Image& img) {
  std::vector<uint8_t> flipped(img.rgba.size());
  size_t row = size_t(img.width) * 4;
  for (int y = 0; y < img.height; ++y)
    std::memcpy(flipped.data() + size_t(img.height - 1 - y) * row, img.rgba.data() + size_t(y) * row, row);
  return flipped;
}
}  // namespace

Image::Image(int w, int h, const Color& fill) : width(std::max(0, w)), height(std::max(0, h)) {
  // Widened to size_t before multiplying, so large sides don't overflow int; a negative side was
  // clamped to 0 and gives no pixels.
  rgba.resize(size_t(width) * size_t(height) * 4);
  uint8_t px[4] = {ToByte(fill.r), ToByte(fill.g), ToByte(fill.b), ToByte(fill.a)};
  for (size_t i = 0; i < rgba.size(); i += 4) std::memcpy(&rgba[i], px, 4);
}

Color Image::GetPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return {0, 0, 0, 0};
  const uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
  return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

void Image::SetPixel(int x, int y, const Color& c) {
  if (x < 0 || y < 0 || x >= width || y >= height) return;
  uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
  p[0] = ToByte(c.r);
  p[1] = ToByte(c.g);
  p[2] = ToByte(c.b);
  p[3] = ToByte(c.a);
}

void Image::FlipVertically() {
  size_t row = size_t(width) * 4;
  std::vector<uint8_t> tmp(row);
  // Swaps rows from both ends inwards and leaves the middle row of an odd height: 5 rows swap 0
  // with 4 and 1 with 3.
  for (int y = 0; y < height / 2; ++y) {
    uint8_t* a = rgba.data() + size_t(y) * row;
    uint8_t* b = rgba.data() + size_t(height - 1 - y) * row;
    std::memcpy(tmp.data(), a, row);
    std::memcpy(a, b, row);
    std::memcpy(b, tmp.data(), row);
  }
}

std::optional<Image> Image::Decode(const void* data, size_t size, std::string* error) {
  // stb_image takes the length as an int, so longer input is refused here rather than cut by the
  // cast below.
  if (!data || size == 0 || size > size_t(INT32_MAX)) {
    if (error) *error = "empty image data";
    return std::nullopt;
  }
  int w = 0, h = 0, n = 0;
  // Refuse absurd sizes before allocating: a hostile header can claim gigapixels.
  if (!stbi_info_from_memory(static_cast<const stbi_uc*>(data), int(size), &w, &h, &n)) {
    if (error) *error = stbi_failure_reason() ? stbi_failure_reason() : "unknown image format";
    return std::nullopt;
  }
  // The product is taken in 64 bits. The limit is 67,108,864 pixels, so 8192 x 8192 just passes,
  // at 256 MiB of RGBA.
  if (w <= 0 || h <= 0 || int64_t(w) * int64_t(h) > (int64_t(1) << 26)) {
    if (error) *error = "image too large";
    return std::nullopt;
  }
  // The last argument asks for four channels whatever the file holds, so n, the file's own count,
  // plays no part in the size.
  stbi_uc* px = stbi_load_from_memory(static_cast<const stbi_uc*>(data), int(size), &w, &h, &n, 4);
  if (!px) {
    if (error) *error = stbi_failure_reason() ? stbi_failure_reason() : "decode failed";
    return std::nullopt;
  }
  Image img;
  img.width = w;
  img.height = h;
  img.rgba.assign(px, px + size_t(w) * size_t(h) * 4);
  stbi_image_free(px);
  // stb_image puts the top row first; the flip brings it to the bottom-up order GetPixel and the
  // encoders count on.
  img.FlipVertically();
  return img;
}

std::optional<Image> Image::Load(const std::string& path) {
  auto bytes = AtomicFile::ReadAll(path);
  if (!bytes) {
    Log::Error("Image: cannot read \"" + path + "\"");
    return std::nullopt;
  }
  std::string err;
  auto img = Decode(bytes->data(), bytes->size(), &err);
  if (!img) Log::Error("Image: cannot decode \"" + path + "\": " + err);
  return img;
}

std::vector<uint8_t> Image::EncodeToPNG() const {
  std::vector<uint8_t> out;
  if (empty()) return out;
  std::vector<uint8_t> td = TopDown(*this);
  stbi_write_png_to_func(AppendBytes, &out, width, height, 4, td.data(), width * 4);
  return out;
}

std::vector<uint8_t> Image::EncodeToJPG(int quality) const {
  std::vector<uint8_t> out;
  if (empty()) return out;
  std::vector<uint8_t> td = TopDown(*this);
  // JPEG has no alpha, so the fourth channel is not stored.
  stbi_write_jpg_to_func(AppendBytes, &out, width, height, 4, td.data(), std::clamp(quality, 1, 100));
  return out;
}

namespace {
bool SaveBytes(const std::string& path, const std::vector<uint8_t>& bytes, const char* what) {
  // The encoders return no bytes for an empty image; stopping here keeps an existing file from
  // being replaced by an empty one.
  if (bytes.empty()) {
    Log::Error(std::string("Image: nothing to write as ") + what + " to \"" + path + "\"");
    return false;
  }
  std::string err;
  if (!AtomicFile::Write(path, bytes.data(), bytes.size(), &err)) {
    Log::Error("Image: cannot write \"" + path + "\": " + err);
    return false;
  }
  return true;
}
}  // namespace

bool Image::SavePNG(const std::string& path) const { return SaveBytes(path, EncodeToPNG(), "PNG"); }
bool Image::SaveJPG(const std::string& path, int quality) const {
  return SaveBytes(path, EncodeToJPG(quality), "JPEG");
}

}  // namespace Engine
