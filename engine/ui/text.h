#pragma once
// Text labels: FreeType glyphs laid out in the label's rectangle, with line breaks, wrapping,
// alignment, best fit and the rich-text tags <size=N>…</size> and <color=#RRGGBB[AA]>…</color>.
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/font.h"
#include "engine/ui/graphic.h"

namespace Engine {
namespace UI {

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };
enum class HorizontalWrapMode { Wrap, Overflow };
enum class VerticalWrapMode { Truncate, Overflow };

/// One character of a parsed text with the size and colour its tags give it.
struct RichChar {
  char32_t codepoint;
  float size;     // in canvas units
  bool hasColor;  // from a <color> tag, else the label's colour
  Color color;
};

/// Splits UTF-8 text into characters, applying <size=N> and <color=…> tags (nested, each
/// closed by its own end tag). A tag that does not parse is kept as plain text, as are end tags
/// with nothing open. Invalid UTF-8 bytes become U+FFFD.
std::vector<RichChar> ParseRichText(std::string_view text, float baseSize, bool richText = true);
/// The same into `out`, and the characters into `scratch`, reusing their storage.
void ParseRichTextInto(std::string_view text, float baseSize, bool richText, std::vector<RichChar>& out,
                       std::u32string& scratch);
std::u32string DecodeUtf8(std::string_view text);
void DecodeUtf8Into(std::string_view text, std::u32string& out);

/// A glyph placed by the layout, in the label's local units.
struct PlacedGlyph {
  Vec2 min, max;       // quad corners
  const Glyph* glyph;  // atlas rectangle (nullptr: a missing-glyph box)
  Color color;
  bool ownColor;
};

class Text : public Graphic {
 public:
  Text();

  const std::string& text() const { return text_; }
  void SetText(std::string t);
  /// Assigns only a text that differs from the one shown, in place: a list that rewrites its
  /// labels as it scrolls keeps their layout when nothing changed and allocates nothing once
  /// the storage is large enough. True when the text changed.
  bool SetTextIfChanged(std::string_view t) {
    if (text_ == t) return false;
    text_.assign(t.data(), t.size());
    return true;
  }
  const FontPtr& font() const { return font_; }
  void SetFont(FontPtr f);
  /// Sets the font by name through the font map.
  void SetFont(const std::string& name) { SetFont(Font::Load(name)); }

  int fontSize = 40;
  TextAnchor alignment = TextAnchor::UpperLeft;
  HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
  VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
  float lineSpacing = 1;
  bool supportRichText = true;
  bool resizeTextForBestFit = false;
  int resizeTextMinSize = 10;
  int resizeTextMaxSize = 40;

  /// Lays the text out in its rectangle for glyphs rasterised at `pixelsPerUnit` screen pixels
  /// per local unit (the canvas scale), and returns the glyphs. Cached until something changes.
  const std::vector<PlacedGlyph>& Layout(float pixelsPerUnit);
  /// The size of the laid-out text and the font size best fit chose (after Layout).
  Vec2 preferredSize() const { return preferred_; }
  int fontSizeUsed() const { return fontSizeUsed_; }
  int lineCount() const { return lineCount_; }

  void Populate(std::vector<UiQuad>& out) override;
  Component* CloneTo(Object& target) const override;

  /// Screen pixels per local unit the next Populate rasterises at; set by the UI pass.
  float rasterScale = 1;

 private:
  struct Key {
    const Font* font;
    int fontSize, minSize, maxSize;
    TextAnchor alignment;
    HorizontalWrapMode h;
    VerticalWrapMode v;
    float lineSpacing, scale;
    bool rich, bestFit;
    Rect rect;
    uint64_t atlasVersion;
    bool operator==(const Key&) const = default;
  };
  bool LayoutAt(const std::vector<RichChar>& chars, float sizeScale, float scale, const Rect& r, bool fitCheck);

  /// One laid-out line: characters [begin, end), trailing spaces not counted in the width.
  struct LineSpan {
    size_t begin, end;
    float width = 0, ascender = 0, descender = 0, height = 0;
  };

  std::string text_;
  FontPtr font_;
  Key key_{};
  std::string layoutText_;      // the text key_ was laid out for
  std::u32string decoded_;      // scratch of the layout, kept to reuse its storage
  std::vector<float> adv_;
  std::vector<LineSpan> lines_;
  bool haveLayout_ = false;
  std::vector<RichChar> chars_;
  std::vector<PlacedGlyph> glyphs_;
  Vec2 preferred_{0, 0};
  int fontSizeUsed_ = 0;
  int lineCount_ = 0;
};

}  // namespace UI
}  // namespace Engine
