#pragma once
// CPU images: decoding PNG/JPEG and encoding RGBA pixels to PNG/JPEG bytes or files.
//
// Rows are stored bottom-up (row 0 is the bottom of the picture), as GL textures and read-back
// use them and as mesh UVs (v = 0 at the bottom) expect. Decoding and encoding flip to and from
// the top-down order of the file formats. Every function here is safe on a background thread.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace Engine {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4 bytes, bottom-up rows

  Image() = default;
  Image(int w, int h, const Color& fill = {0, 0, 0, 0});
  bool empty() const { return width <= 0 || height <= 0; }
  /// x from the left, y from the bottom; out of range reads transparent black.
  Color GetPixel(int x, int y) const;
  void SetPixel(int x, int y, const Color& c);
  void FlipVertically();

  /// Decodes PNG or JPEG (nothing else); nullopt and `error` on bad data or another format.
  static std::optional<Image> Decode(const void* data, size_t size, std::string* error = nullptr);
  static std::optional<Image> Decode(const std::vector<uint8_t>& bytes, std::string* error = nullptr) {
    return Decode(bytes.data(), bytes.size(), error);
  }
  /// Reads and decodes a file; nullopt and a log line when it is missing or unreadable.
  static std::optional<Image> Load(const std::string& path);

  std::vector<uint8_t> EncodeToPNG() const;
  /// quality 1..100 (clamped).
  std::vector<uint8_t> EncodeToJPG(int quality = 75) const;
  /// Writes atomically; false and a log line on failure, leaving any old file untouched.
  bool SavePNG(const std::string& path) const;
  bool SaveJPG(const std::string& path, int quality = 75) const;
};

}  // namespace Engine
