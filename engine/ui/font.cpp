/*
 * Opens fonts by name through FreeType and renders glyphs on demand into one growing Alpha8 atlas
 * per font. Load tries a shipped file, then the font map, then substitutes, and caches the result
 * by name. The first face gives the metrics and the missing-glyph box, and later faces supply
 * characters it lacks. GetGlyph finds room with Place, copies the bitmap and uploads just that
 * region. When the atlas can grow no further, ResetAtlas drops the glyphs and raises
 * atlasVersion_, so atlas positions taken earlier hold only while that number is unchanged.
 */
#include "engine/ui/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>

#include <nlohmann/json.hpp>

#include "engine/core/json_fields.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/run_state.h"

namespace Engine {

namespace {

constexpr int kAtlasStart = 256;
constexpr int kAtlasMax = 4096;
// Empty pixels on each side of a glyph, so that filtered sampling at its edge does not pick up a
// neighbour.
constexpr int kPadding = 1;

// Started on first use. A failed start is kept as null and not retried, so the error is logged
// once and Face::Open then returns null.
FT_Library Library() {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) {
      Log::Error("Font: FreeType could not start");
      return FT_Library(nullptr);
    }
    return l;
  }();
  return lib;
}

// Files the machine is likely to have, for when the font map gives nothing that opens.
const char* const kLastResort[] = {
    "/usr/share/fonts/opentype/mplus/Mplus1-Black.otf",
    "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
};

struct FileChoice {
  std::string path;
  int face = 0;
};

struct FontMapEntry {
  std::vector<FileChoice> files;
  std::vector<std::string> fallbacks;
};

struct FontMap {
  std::string defaultName;
  std::vector<std::string> order;  // names in file order
  std::map<std::string, FontMapEntry> entries;
};

// The map is read from the resources, whose root may change between runs: it lasts one run.
const FontMap& Map() {
  static RunValue<std::optional<FontMap>> map;
  // The empty map from a failed load is stored too, so the error is not repeated at each lookup.
  if (!map.value) map.value = [] {
    FontMap m;
    auto j = Resources::LoadJson("Fonts/fontmap");
    if (!j || !j->is_object()) {
      Log::Error("Font: the font map \"Fonts/fontmap\" is missing or not a JSON object; using system fonts");
      return m;
    }
    using namespace JsonFields;
    const Reader<nlohmann::json> top(*j, Mode::Lenient, "Font: Fonts/fontmap");
    top.Read("default", m.defaultName);
    const std::optional<Reader<nlohmann::json>> fonts = top.Object("fonts");
    if (!fonts) return m;
    for (auto it = fonts->object().begin(); it != fonts->object().end(); ++it) {
      // A font that is not an object is named with no files: its text falls back to the default.
      FontMapEntry e;
      const std::string name = fonts->Name(it.key());
      if (!it->is_object()) {
        fonts->Problem(name, "is not an object");
      } else {
        const Reader<nlohmann::json> font = fonts->At(*it, name);
        // A file is a path, or {"path", "face"} for one face of a collection.
        if (const nlohmann::json* files = font.Array("files"))
          for (size_t k = 0; k < files->size(); ++k) {
            const nlohmann::json& file = (*files)[k];
            const std::string fileName = font.Name("files") + "[" + std::to_string(k) + "]";
            FileChoice choice;
            if (file.is_string()) {
              choice.path = file.get<std::string>();
            } else if (file.is_object()) {
              const Reader<nlohmann::json> one = font.At(file, fileName);
              one.Read("path", choice.path);
              // FreeType takes the low 16 bits of a face index as the face and the bits above as a
              // named variation, so the range stays in the low half.
              one.Read("face", choice.face, {0, 0xFFFF});
            }
            // An entry without a path is reported and left out; the files after it are still read.
            if (!choice.path.empty()) e.files.push_back(std::move(choice));
            else font.Problem(fileName, "names no file");
          }
        font.Read("fallbacks", e.fallbacks);
      }
      m.order.push_back(it.key());
      m.entries[it.key()] = std::move(e);
    }
    return m;
  }();
  return *map.value;
}

std::map<std::string, std::shared_ptr<Font>>& Cache() {
  static RunValue<std::map<std::string, std::shared_ptr<Font>>> c;
  return c.value;
}

// "Fonts/Title" and "Title" both become "Title" and so share one cache entry. Only a leading
// folder is removed.
std::string StripFolder(const std::string& s) { return s.rfind("Fonts/", 0) == 0 ? s.substr(6) : s; }

}  // namespace

// Owns one FT_Face and closes it. The starting size of -1 matches no clamped pixel size, so the
// first SetSize reaches FreeType.
struct Font::Face {
  FT_Face face = nullptr;
  int size = -1;
  ~Face() {
    if (face) FT_Done_Face(face);
  }
  static std::unique_ptr<Face> Open(const std::string& path, int index) {
    if (!Library()) return nullptr;
    std::error_code ec;
    // The error_code overload returns false for a path it cannot examine, where the other one
    // would throw.
    if (!std::filesystem::is_regular_file(path, ec)) return nullptr;
    FT_Face f = nullptr;
    if (FT_New_Face(Library(), path.c_str(), index, &f) != 0 || !f) return nullptr;
    auto out = std::make_unique<Face>();
    out->face = f;
    return out;
  }
  // The size is state of the face, shared by its users, so GetGlyph and MetricsAt each set it
  // before reading anything.
  void SetSize(int px) {
    if (size != px) {
      FT_Set_Pixel_Sizes(face, 0, FT_UInt(px));
      size = px;
    }
  }
};

namespace {
// The first file of a name that opens: a shipped resource under Fonts/, else the font map's.
std::unique_ptr<Font::Face> OpenNamed(const std::string& name, std::string& path, int& index);
}  // namespace

Font::Font() = default;
Font::~Font() = default;

// Neither looks in the cache nor adds fallback faces, so each call opens the file again. An empty
// name becomes the file's stem: "a/Title.otf" gives "Title".
std::shared_ptr<Font> Font::FromFile(const std::string& path, int faceIndex, std::string name) {
  auto face = Face::Open(path, faceIndex);
  if (!face) {
    Log::Error("Font.FromFile: cannot open " + path + " face " + std::to_string(faceIndex));
    return nullptr;
  }
  std::shared_ptr<Font> f(new Font());
  f->name_ = name.empty() ? std::filesystem::path(path).stem().string() : std::move(name);
  f->path_ = path;
  f->faceIndex_ = faceIndex;
  f->faces_.push_back(std::move(face));
  f->ResetAtlas();
  return f;
}

namespace {
// `path` and `index` are written only on success, so a failed name leaves them as they were for
// the caller's next candidate.
std::unique_ptr<Font::Face> OpenNamed(const std::string& name, std::string& path, int& index) {
  std::string shipped = Resources::Locate("Fonts/" + name);
  if (!shipped.empty()) {
    auto ext = std::filesystem::path(shipped).extension().string();
    // The comparison is case-sensitive. A resource with another extension, or one that does not
    // open, falls through to the font map.
    if (ext == ".ttf" || ext == ".otf" || ext == ".ttc")
      if (auto f = Font::Face::Open(shipped, 0)) {
        path = shipped, index = 0;
        return f;
      }
  }
  const FontMap& m = Map();
  if (auto it = m.entries.find(name); it != m.entries.end())
    for (auto& file : it->second.files)
      if (auto f = Font::Face::Open(file.path, file.face)) {
        path = file.path, index = file.face;
        return f;
      }
  return nullptr;
}
}  // namespace

// A substitute is cached under the requested name, so its warning is not repeated while the entry
// lasts. A complete failure is not cached: the next call searches again.
std::shared_ptr<Font> Font::Load(const std::string& nameOrPath) {
  std::string name = StripFolder(nameOrPath);
  auto& cache = Cache();
  if (auto it = cache.find(name); it != cache.end()) return it->second;

  std::shared_ptr<Font> f(new Font());
  f->name_ = name;
  std::string path;
  int index = 0;
  auto face = OpenNamed(name, path, index);
  if (!face) {
    // Any font is better than no text: the map's default, any entry, then well-known files.
    const FontMap& m = Map();
    std::vector<std::string> candidates;
    if (!m.defaultName.empty() && m.defaultName != name) candidates.push_back(m.defaultName);
    for (auto& n : m.order)
      if (n != name) candidates.push_back(n);
    for (auto& n : candidates)
      if ((face = OpenNamed(n, path, index))) break;
    if (!face)
      for (const char* file : kLastResort)
        if ((face = Face::Open(file, 0))) {
          path = file, index = 0;
          break;
        }
    if (!face) {
      Log::Error("Font.Load: no font can be opened for \"" + name + "\" (nor any fallback)");
      return nullptr;
    }
    Log::Warning("Font.Load: font \"" + name + "\" is not available; using " + path);
    f->isFallback_ = true;
  }
  f->path_ = path;
  f->faceIndex_ = index;
  f->faces_.push_back(std::move(face));
  const FontMap& m = Map();
  // Looked up by the requested name, so its listed fallbacks are added even when the first face is
  // a substitute. Those that do not open are skipped without a message.
  if (auto it = m.entries.find(name); it != m.entries.end())
    for (auto& fb : it->second.fallbacks) {
      std::string p;
      int i = 0;
      if (auto extra = OpenNamed(fb, p, i)) f->faces_.push_back(std::move(extra));
    }
  f->ResetAtlas();
  cache[name] = f;
  return f;
}

std::shared_ptr<Font> Font::Default() {
  const FontMap& m = Map();
  // Without a default in the map, the plain name "default" goes through Load and its substitutes.
  // The result is null if none of them opens.
  return Load(m.defaultName.empty() ? std::string("default") : m.defaultName);
}

// Drops only the cache's references: a font still held elsewhere lives on, and the next Load of
// its name builds a separate one.
void Font::ClearCache() { Cache().clear(); }

// Needs name_ to be set. A grown texture keeps its size, and glyphs_ is cleared with the pixels
// because its entries hold atlas positions. metrics_ does not depend on the atlas and stays.
void Font::ResetAtlas() {
  if (!atlas_) atlas_ = std::make_shared<Texture>(kAtlasStart, kAtlasStart, TextureFormat::Alpha8);
  std::fill(atlas_->pixels().begin(), atlas_->pixels().end(), uint8_t(0));
  atlas_->name = "GlyphAtlas:" + name_;
  atlas_->Apply();
  glyphs_.clear();
  shelfX_ = shelfY_ = shelfH_ = 0;
  ++atlasVersion_;
}

// Doubles the shorter side, height first when equal: 256 x 256, 256 x 512, 512 x 512 and so on.
// Place stops calling it once both sides are at kAtlasMax.
void Font::Grow() {
  int w = atlas_->width(), h = atlas_->height();
  if (h <= w) h *= 2;
  else w *= 2;
  atlas_->Resize(w, h);  // keeps the placed glyphs where they are (bottom-left)
}

// Packs boxes left to right on shelves stacked upwards, each as tall as its tallest box. In an
// atlas 256 wide with shelfX_ 250 and shelfH_ 20, a box 10 wide starts a new shelf at x 0, 20
// pixels higher.
bool Font::Place(int w, int h, int& x, int& y) {
  if (w > kAtlasMax || h > kAtlasMax) return false;
  for (;;) {
    // Repeating this while the atlas grows leaves shelfY_ alone, since shelfX_ and shelfH_ are 0
    // after the first time.
    if (shelfX_ + w > atlas_->width()) {
      shelfY_ += shelfH_;
      shelfX_ = 0;
      shelfH_ = 0;
    }
    if (shelfY_ + h <= atlas_->height() && shelfX_ + w <= atlas_->width()) break;
    if (atlas_->width() >= kAtlasMax && atlas_->height() >= kAtlasMax) return false;
    Grow();
  }
  x = shelfX_, y = shelfY_;
  shelfX_ += w;
  shelfH_ = std::max(shelfH_, h);
  return true;
}

Font::Face* Font::FaceFor(char32_t cp) {
  for (auto& f : faces_)
    if (FT_Get_Char_Index(f->face, FT_ULong(cp)) != 0) return f.get();
  return nullptr;
}

bool Font::HasCharacter(char32_t cp) { return FaceFor(cp) != nullptr; }

// The reference points into glyphs_, which a later call clears if it has to restart the atlas, so
// copy what must outlast the next call.
const Glyph& Font::GetGlyph(char32_t cp, int pixelSize) {
  pixelSize = std::clamp(pixelSize, 1, 1024);
  // The size takes the low 11 bits, enough for 2047, so the clamp to 1024 keeps it out of the
  // character's bits. Character 65 at size 32 gives 65 * 2048 + 32 = 133152.
  uint64_t key = (uint64_t(cp) << 11) | uint64_t(pixelSize);
  if (auto it = glyphs_.find(key); it != glyphs_.end()) return it->second;

  Glyph g;
  Face* face = FaceFor(cp);
  g.found = face != nullptr;
  if (!face) face = faces_.front().get();  // its missing-glyph box
  face->SetSize(pixelSize);
  FT_UInt index = FT_Get_Char_Index(face->face, FT_ULong(cp));
  if (FT_Load_Glyph(face->face, index, FT_LOAD_RENDER) == 0) {
    FT_GlyphSlot slot = face->face->glyph;
    const FT_Bitmap& bm = slot->bitmap;
    // FreeType counts advances in 1/64 pixel: 640 is 10 pixels.
    g.advance = float(slot->advance.x) / 64.0f;
    g.bearingX = float(slot->bitmap_left);
    g.bearingY = float(slot->bitmap_top);
    int w = int(bm.width), h = int(bm.rows);
    // Glyphs without a bitmap, such as a space, keep just their advance and bearings. Bitmaps that
    // are not 8-bit gray are not copied either.
    if (w > 0 && h > 0 && bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
      int x = 0, y = 0;
      if (!Place(w + 2 * kPadding, h + 2 * kPadding, x, y)) {
        // The atlas is full at its largest: start it again. Layouts notice the new version.
        Log::Warning("Font: glyph atlas of \"" + name_ + "\" is full; starting it again");
        ResetAtlas();
        // Too large even for an empty atlas: cached without a rectangle, so it is not rendered
        // again at each request.
        if (!Place(w + 2 * kPadding, h + 2 * kPadding, x, y)) return glyphs_[key] = g;
      }
      g.x = x + kPadding, g.y = y + kPadding, g.w = w, g.h = h;
      auto& px = atlas_->pixels();
      // Read after Place, which may have widened the atlas; an older width would address the wrong
      // rows.
      int aw = atlas_->width();
      for (int row = 0; row < h; ++row) {
        // FreeType rows run top-down; the atlas is stored bottom-up.
        const uint8_t* src = bm.buffer + ptrdiff_t(row) * bm.pitch;
        // With h = 12 and g.y = 1, row 0 goes to atlas row 12 and row 11 to row 1. Source rows are
        // `pitch` bytes apart, which may be more than the w bytes copied.
        std::memcpy(&px[size_t(g.y + h - 1 - row) * size_t(aw) + size_t(g.x)], src, size_t(w));
      }
      atlas_->ApplyRegion(g.x, g.y, w, h);
    }
  }
  return glyphs_[key] = g;
}

// Measured on the first face alone, so line spacing does not change when a fallback face supplies
// a character.
const Font::Metrics& Font::MetricsAt(int pixelSize) {
  pixelSize = std::clamp(pixelSize, 1, 1024);
  if (auto it = metrics_.find(pixelSize); it != metrics_.end()) return it->second;
  Face* f = faces_.front().get();
  f->SetSize(pixelSize);
  const FT_Size_Metrics& sm = f->face->size->metrics;
  Metrics m{float(sm.ascender) / 64.0f, float(sm.descender) / 64.0f, float(sm.height) / 64.0f};
  // For a face that reports no usable height: size 20 gives 24.
  if (m.lineHeight <= 0) m.lineHeight = float(pixelSize) * 1.2f;
  return metrics_[pixelSize] = m;
}

float Font::Ascender(int pixelSize) { return MetricsAt(pixelSize).ascender; }
float Font::Descender(int pixelSize) { return MetricsAt(pixelSize).descender; }
float Font::LineHeight(int pixelSize) { return MetricsAt(pixelSize).lineHeight; }

}  // namespace Engine
