#pragma once
// Fonts through FreeType, with one glyph atlas per font that grows on demand.
//
// Fonts are named ("mplus-1c-heavy"); the font map (the resource "Fonts/fontmap") lists for each
// name the font files to try, in order, with the face index inside a collection, and the names
// of fonts to take a glyph from when this one has none. A font file shipped as a resource under
// "Fonts/" wins over the map. A name that cannot be loaded logs a line and falls back to any font
// that can (the map's "default", then any entry, then a few well-known system files); Load only
// returns nullptr when no font at all is on the machine.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/texture.h"

namespace Engine {

struct Glyph {
  // Atlas rectangle in pixels (x, y from the bottom-left); w == 0 for blank glyphs (a space).
  int x = 0, y = 0, w = 0, h = 0;
  // Offset of the bitmap's left edge from the pen, and of its top edge above the baseline.
  float bearingX = 0, bearingY = 0;
  float advance = 0;
  bool found = false;  // false: no face of the font has the character (a box is drawn)
};

class Font {
 public:
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  /// The font of a name or resource path ("mplus-1c-heavy" or "Fonts/mplus-1c-heavy"), cached.
  static std::shared_ptr<Font> Load(const std::string& nameOrPath);
  /// The font map's default font.
  static std::shared_ptr<Font> Default();
  /// Opens a font file directly (face index for collections); nullptr and a log line on failure.
  static std::shared_ptr<Font> FromFile(const std::string& path, int faceIndex = 0, std::string name = {});
  /// Drops the cache of loaded fonts (tests).
  static void ClearCache();

  const std::string& name() const { return name_; }
  /// The file actually opened, and its face index.
  const std::string& filePath() const { return path_; }
  int faceIndex() const { return faceIndex_; }
  /// The name asked for fell back to another font.
  bool isFallback() const { return isFallback_; }

  /// The glyph of a character at a pixel size, rasterised into the atlas on first use.
  const Glyph& GetGlyph(char32_t codepoint, int pixelSize);
  /// Whether some face of this font has the character.
  bool HasCharacter(char32_t codepoint);
  /// Ascender, descender (negative) and line height in pixels at a pixel size.
  float Ascender(int pixelSize);
  float Descender(int pixelSize);
  float LineHeight(int pixelSize);

  /// The atlas texture (Alpha8). It grows, so glyph UVs are read against its current size.
  const Texture& atlas() const { return *atlas_; }
  /// Counts atlas resets (a full atlas starts again); layouts made before a reset are stale.
  uint64_t atlasVersion() const { return atlasVersion_; }
  size_t glyphCount() const { return glyphs_.size(); }

  /// Internal: one FreeType face.
  struct Face;

 private:
  Font();
  Face* FaceFor(char32_t cp);
  bool Place(int w, int h, int& x, int& y);
  void Grow();
  void ResetAtlas();
  struct Metrics {
    float ascender, descender, lineHeight;
  };
  const Metrics& MetricsAt(int pixelSize);

  std::string name_, path_;
  int faceIndex_ = 0;
  bool isFallback_ = false;
  std::vector<std::unique_ptr<Face>> faces_;  // the font's own first, then its fallbacks
  std::unordered_map<uint64_t, Glyph> glyphs_;
  std::unordered_map<int, Metrics> metrics_;
  std::shared_ptr<Texture> atlas_;
  uint64_t atlasVersion_ = 0;
  // Shelf packing from the bottom of the atlas up.
  int shelfX_ = 0, shelfY_ = 0, shelfH_ = 0;
  int currentSize_ = -1;
  Face* currentFace_ = nullptr;
};

using FontPtr = std::shared_ptr<Font>;

}  // namespace Engine
