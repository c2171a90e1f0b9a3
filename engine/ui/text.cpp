/*
 * Turns a label's UTF-8 string, with its size and colour tags, into textured quads. Populate asks
 * Layout for placed glyphs. When the cached key or text no longer matches, Layout parses the
 * string into characters with their own size and colour, then has LayoutAt measure them, break
 * lines and place glyphs. Best fit first runs LayoutAt as a measuring pass at several sizes. These
 * passes overwrite the same member buffers, so the list Layout returns holds only until the next
 * layout. Placed glyphs point at the font's glyph entries, which is why the key carries the atlas
 * version.
 */
#include "engine/ui/text.h"

#include <algorithm>
#include <cmath>
#include <cctype>
#include <cstdlib>

#include "engine/core/log.h"

namespace Engine::UI {

std::u32string DecodeUtf8(std::string_view s) {
  std::u32string out;
  DecodeUtf8Into(s, out);
  return out;
}

void DecodeUtf8Into(std::string_view s, std::u32string& out) {
  out.clear();
  // The byte count is an upper bound, since a character takes at least one byte.
  out.reserve(s.size());
  size_t i = 0, n = s.size();
  while (i < n) {
    auto b = uint8_t(s[i]);
    char32_t cp;
    int extra;
    if (b < 0x80) cp = b, extra = 0;
    else if ((b & 0xE0) == 0xC0) cp = b & 0x1F, extra = 1;
    else if ((b & 0xF0) == 0xE0) cp = b & 0x0F, extra = 2;
    else if ((b & 0xF8) == 0xF0) cp = b & 0x07, extra = 3;
    else {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    // Each continuation byte adds six bits: E2 82 AC starts as 0x02, becomes 0x82, then 0x20AC.
    int k = 1;
    for (; k <= extra; ++k) {
      if (i + size_t(k) >= n || (uint8_t(s[i + size_t(k)]) & 0xC0) != 0x80) break;
      cp = (cp << 6) | (uint8_t(s[i + size_t(k)]) & 0x3F);
    }
    if (k <= extra) {
      out.push_back(0xFFFD);  // one replacement for the whole broken sequence
      // k is the offset of the first byte that did not continue the sequence, so that byte is
      // decoded afresh: E2 82 41 gives one U+FFFD and then 'A'.
      i += size_t(k);
      continue;
    }
    out.push_back(cp);
    i += size_t(extra) + 1;
  }
}

namespace {

// Accepts a listed name, #RRGGBB or #RRGGBBAA, optionally in matching quotes. c is written only on
// success, so a false return lets the caller keep the tag as plain text.
bool ParseColor(std::u32string_view v, Color& c) {
  std::string s;
  for (char32_t ch : v) {
    if (ch > 0x7F) return false;
    s.push_back(char(ch));
  }
  if (!s.empty() && (s.front() == '"' || s.front() == '\'') && s.size() >= 2 && s.back() == s.front())
    s = s.substr(1, s.size() - 2);
  static const std::pair<const char*, Color> kNames[] = {
      {"white", {1, 1, 1, 1}}, {"black", {0, 0, 0, 1}},       {"red", {1, 0, 0, 1}},
      {"green", {0, 0.5f, 0, 1}}, {"blue", {0, 0, 1, 1}},     {"yellow", {1, 0.92f, 0.016f, 1}},
      {"orange", {1, 0.65f, 0, 1}}, {"grey", {0.5f, 0.5f, 0.5f, 1}}, {"gray", {0.5f, 0.5f, 0.5f, 1}}};
  for (auto& [name, col] : kNames)
    if (s == name) {
      c = col;
      return true;
    }
  if (s.size() != 7 && s.size() != 9) return false;
  if (s[0] != '#') return false;
  // Digits are checked first because strtol would quietly accept signs and spaces or stop early.
  for (size_t i = 1; i < s.size(); ++i)
    if (!std::isxdigit(static_cast<unsigned char>(s[i]))) return false;
  // For #FF8000 the pairs at 1, 3 and 5 give 1, 128/255 (about 0.5) and 0, and the alpha defaults
  // to 1.
  auto byte = [&](size_t at) { return float(std::strtol(s.substr(at, 2).c_str(), nullptr, 16)) / 255.0f; };
  c = {byte(1), byte(3), byte(5), s.size() == 9 ? byte(7) : 1.0f};
  return true;
}

bool ParseSize(std::u32string_view v, float& size) {
  std::string s;
  for (char32_t ch : v) {
    if (ch > 0x7F) return false;
    s.push_back(char(ch));
  }
  if (s.empty()) return false;
  char* end = nullptr;
  float f = std::strtof(s.c_str(), &end);
  // The whole string must be a number, so "12px" fails; !(f > 0) also turns away NaN, and the
  // upper limit infinity.
  if (end == s.c_str() || *end != '\0' || !(f > 0) || f > 10000) return false;
  size = f;
  return true;
}

// Where a line may break before character i: after a space, or beside Chinese and Japanese
// characters (which have no spaces), but never before closing punctuation or after opening.
bool IsCjk(char32_t c) {
  return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x2FFFF);
}
bool NoBreakBefore(char32_t c) {
  static const std::u32string_view kClosing = U"、。，．・：；？！ー）」』】〕〉》’”ぁぃぅぇぉっゃゅょァィゥェォッャュョ!?.,:;)]}%";
  return kClosing.find(c) != std::u32string_view::npos;
}
bool NoBreakAfter(char32_t c) {
  static const std::u32string_view kOpening = U"（「『【〔〈《‘“([{";
  return kOpening.find(c) != std::u32string_view::npos;
}
// The order of the tests matters. A space never starts a line, so a run of spaces stays with the
// line before it; after a space a break is allowed even before closing punctuation; only then do
// the punctuation rules override the freedom to break beside CJK characters.
bool CanBreakBefore(const std::vector<RichChar>& ch, size_t i) {
  if (i == 0) return false;
  char32_t prev = ch[i - 1].codepoint, cur = ch[i].codepoint;
  if (cur == ' ') return false;
  if (prev == ' ') return true;
  if (NoBreakBefore(cur) || NoBreakAfter(prev)) return false;
  return IsCjk(prev) || IsCjk(cur);
}

}  // namespace

std::vector<RichChar> ParseRichText(std::string_view text, float baseSize, bool richText) {
  std::vector<RichChar> out;
  std::u32string scratch;
  ParseRichTextInto(text, baseSize, richText, out, scratch);
  return out;
}

void ParseRichTextInto(std::string_view text, float baseSize, bool richText, std::vector<RichChar>& out,
                       std::u32string& scratch) {
  DecodeUtf8Into(text, scratch);
  const std::u32string& s = scratch;
  out.clear();
  out.reserve(s.size());
  // Sizes and colours nest on separate stacks, so their tags may cross each other; one left open
  // lasts to the end of the text.
  std::vector<float> sizes;
  std::vector<Color> colors;
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    if (richText && c == '<') {
      size_t close = s.find(U'>', i + 1);
      if (close != std::u32string::npos) {
        std::u32string_view tag(s.data() + i + 1, close - i - 1);
        bool taken = false;
        if (tag.rfind(U"size=", 0) == 0) {
          float v;
          if (ParseSize(tag.substr(5), v)) sizes.push_back(v), taken = true;
        } else if (tag == U"/size") {
          if (!sizes.empty()) sizes.pop_back(), taken = true;
        } else if (tag.rfind(U"color=", 0) == 0) {
          Color col;
          if (ParseColor(tag.substr(6), col)) colors.push_back(col), taken = true;
        } else if (tag == U"/color") {
          if (!colors.empty()) colors.pop_back(), taken = true;
        } else if (tag == U"b" || tag == U"/b" || tag == U"i" || tag == U"/i") {
          taken = true;  // no bold or italic faces: the tags are dropped
        }
        // A tag not taken falls through and only its '<' is emitted, so scanning resumes right
        // after it. In "a<b <size=20>x" the first '<' stays as text and the size tag still works.
        if (taken) {
          i = close;
          continue;
        }
      }
    }
    if (c == '\r') continue;  // CR LF line ends count once
    RichChar rc{c, sizes.empty() ? baseSize : sizes.back(), !colors.empty(), colors.empty() ? Color{} : colors.back()};
    out.push_back(rc);
  }
}

// ---------------------------------------------------------------------------------------------

Text::Text() { color = {0.196f, 0.196f, 0.196f, 1}; }

// No cache needs clearing in the setters: Layout compares the text and the font pointer itself.
void Text::SetText(std::string t) { text_ = std::move(t); }
void Text::SetFont(FontPtr f) { font_ = std::move(f); }


// The result has two meanings. With fitCheck it tells whether the text fits r, and glyphs_ is left
// alone; without it the glyphs are placed and the result tells whether the atlas stayed the same
// throughout. Either way preferred_ and lineCount_ are overwritten, so the placing pass must come
// last.
bool Text::LayoutAt(const std::vector<RichChar>& chars, float sizeScale, float scale, const Rect& r, bool fitCheck) {
  Font& font = *font_;
  const uint64_t version = font.atlasVersion();
  // Glyphs are rasterised in whole pixels, at least one: size 40 at sizeScale 0.5 and scale 1.5
  // gives 30. Dividing metrics by scale brings them back to local units.
  auto pixelSize = [&](size_t i) { return std::max(1, int(std::lround(chars[i].size * sizeScale * scale))); };
  std::vector<float>& adv = adv_;
  adv.resize(chars.size());
  for (size_t i = 0; i < chars.size(); ++i)
    adv[i] = chars[i].codepoint == '\n' ? 0 : font.GetGlyph(chars[i].codepoint, pixelSize(i)).advance / scale;

  const bool wrap = horizontalOverflow == HorizontalWrapMode::Wrap && r.width > 0;
  std::vector<LineSpan>& lines = lines_;
  lines.clear();
  auto endLine = [&](size_t b, size_t e) {
    LineSpan l{b, e};
    // Trailing spaces stay in the span but not in the width, so they don't shift centred or
    // right-aligned lines.
    size_t last = e;
    while (last > b && chars[last - 1].codepoint == ' ') --last;
    for (size_t k = b; k < last; ++k) l.width += adv[k];
    lines.push_back(l);
  };
  size_t lineStart = 0, lastBreak = 0;
  float x = 0;
  for (size_t i = 0; i < chars.size(); ++i) {
    if (chars[i].codepoint == '\n') {
      endLine(lineStart, i);
      lineStart = i + 1, lastBreak = lineStart, x = 0;
      continue;
    }
    if (i > lineStart && CanBreakBefore(chars, i)) lastBreak = i;
    // Requiring i > lineStart leaves at least one character on each wrapped line; otherwise one
    // wider than the rectangle would loop forever. Spaces may hang over the edge.
    if (wrap && i > lineStart && x + adv[i] > r.width + 1e-3f && chars[i].codepoint != ' ') {
      // With no break opportunity on this line, the word is split at i. With width 50 and advances
      // of 10, "abc defg" overflows at 'e', breaks at 'd' and yields lines of width 30 and 40.
      size_t at = lastBreak > lineStart ? lastBreak : i;
      endLine(lineStart, at);
      while (at < chars.size() && chars[at].codepoint == ' ') ++at;
      lineStart = at, lastBreak = at, x = 0;
      i = at - 1;  // measure the carried-over characters again on the new line
      continue;
    }
    x += adv[i];
  }
  // Runs even for empty text or after a final newline, so there is at least one line.
  endLine(lineStart, chars.size());

  // Line metrics: the tallest character of a line sets its height.
  float baseSize = float(fontSize) * sizeScale;
  int basePx = std::max(1, int(std::lround(baseSize * scale)));
  float total = 0;
  for (size_t k = 0; k < lines.size(); ++k) {
    LineSpan& l = lines[k];
    // Starting from the label's own size gives blank lines a height and keeps smaller tags from
    // shrinking a line.
    int px = basePx;
    for (size_t i = l.begin; i < l.end; ++i) px = std::max(px, pixelSize(i));
    l.ascender = font.Ascender(px) / scale;
    l.descender = font.Descender(px) / scale;
    l.height = font.LineHeight(px) / scale * lineSpacing;
    total += k == 0 ? l.ascender : l.height;
  }
  // The total runs from the first line's ascender to the last one's descender: two lines with
  // ascender 30, height 40 and descender -10 make 30 + 40 + 10 = 80.
  if (!lines.empty()) total -= lines.back().descender;
  float widest = 0;
  for (auto& l : lines) widest = std::max(widest, l.width);
  preferred_ = {widest, total};
  lineCount_ = int(lines.size());

  if (fitCheck) {
    // When wrapping, a word split across lines still counts as fitting.
    bool fitsWidth = horizontalOverflow == HorizontalWrapMode::Overflow ? widest <= r.width + 1e-3f : true;
    if (wrap) {
      // A single character wider than the rectangle cannot be wrapped away.
      for (size_t i = 0; i < chars.size(); ++i)
        if (adv[i] > r.width + 1e-3f) fitsWidth = false;
    }
    return fitsWidth && total <= r.height + 1e-3f;
  }

  // Relies on the order of TextAnchor: MiddleRight is 5, so row 1 and column 2. With y up, a box
  // from 0 to 100 and a total of 80, top is 100, 90 or 80.
  int row = int(alignment) / 3, col = int(alignment) % 3;
  float top = row == 0 ? r.y + r.height : row == 1 ? r.y + (r.height + total) * 0.5f : r.y + total;
  glyphs_.clear();
  float baseline = top;
  for (size_t k = 0; k < lines.size(); ++k) {
    const LineSpan& l = lines[k];
    baseline -= k == 0 ? l.ascender : l.height;
    if (verticalOverflow == VerticalWrapMode::Truncate && baseline + l.descender < r.y - 1e-3f) break;
    float pen = col == 0 ? r.x : col == 1 ? r.x + (r.width - l.width) * 0.5f : r.x + r.width - l.width;
    for (size_t i = l.begin; i < l.end; ++i) {
      const Glyph& g = font.GetGlyph(chars[i].codepoint, pixelSize(i));
      // Glyphs without pixels, such as spaces, only move the pen.
      if (g.w > 0) {
        PlacedGlyph pg;
        pg.min = {pen + g.bearingX / scale, baseline + (g.bearingY - float(g.h)) / scale};
        pg.max = pg.min + Vec2{float(g.w), float(g.h)} / scale;
        pg.glyph = &g;
        pg.ownColor = chars[i].hasColor;
        pg.color = chars[i].color;
        glyphs_.push_back(pg);
      }
      pen += adv[i];
    }
  }
  // A full atlas started again while we laid out: the earlier glyphs point at stale entries.
  return font.atlasVersion() == version;
}

const std::vector<PlacedGlyph>& Text::Layout(float pixelsPerUnit) {
  if (!font_) font_ = Font::Default();
  if (!font_) {
    glyphs_.clear();
    return glyphs_;
  }
  // Snapping to 1/64 steps keeps tiny scale changes from forcing a new layout: 1.503 becomes 1.5.
  // Values under 1/128 would round to zero, which LayoutAt divides by, hence the floor below.
  float scale = pixelsPerUnit > 0 ? std::round(pixelsPerUnit * 64.0f) / 64.0f : 1.0f;
  if (scale <= 0) scale = 1.0f / 64.0f;
  Rect r = rectTransform().rect();
  Key key{font_.get(),        fontSize,    resizeTextMinSize, resizeTextMaxSize, alignment, horizontalOverflow,
          verticalOverflow, lineSpacing, scale,             supportRichText,   resizeTextForBestFit, r,
          font_->atlasVersion()};
  // The text is compared apart from the key and copied into storage kept between layouts, so
  // neither an unchanged label nor one whose text changed allocates once its buffers are grown.
  if (haveLayout_ && key == key_ && layoutText_ == text_) return glyphs_;

  ParseRichTextInto(text_, float(fontSize), supportRichText, chars_, decoded_);
  float sizeScale = 1;
  fontSizeUsed_ = fontSize;
  if (resizeTextForBestFit && fontSize > 0) {
    // The largest size in range whose layout fits; tags scale along with the label's size.
    int lo = std::max(1, resizeTextMinSize), hi = std::max(lo, resizeTextMaxSize), best = lo;
    // Binary search that assumes smaller sizes fit whenever a larger one does. For 10 to 40 with
    // 27 the largest that fits, it tries 25, 33, 29, 27 and 28. If nothing fits, best stays at the
    // minimum.
    while (lo <= hi) {
      int mid = (lo + hi) / 2;
      if (LayoutAt(chars_, float(mid) / float(fontSize), scale, r, true)) best = mid, lo = mid + 1;
      else hi = mid - 1;
    }
    fontSizeUsed_ = best;
    // With fontSize 40 and best 30 the factor is 0.75, so <size=20> is drawn at 15.
    sizeScale = float(best) / float(fontSize);
  }
  // The second pass runs only if the atlas restarted during the first.
  for (int attempt = 0; attempt < 2; ++attempt)
    if (LayoutAt(chars_, sizeScale, scale, r, false)) break;
  // Read again after placing, because the layout itself may have changed the version; the old
  // value would make the next call miss the cache.
  key.atlasVersion = font_->atlasVersion();
  key_ = key;
  layoutText_.assign(text_);
  haveLayout_ = true;
  return glyphs_;
}

void Text::Populate(std::vector<UiQuad>& out) {
  const auto& glyphs = Layout(rasterScale);
  // Also covers a label with no font at all, so font_ can be used below.
  if (glyphs.empty()) return;
  const Texture& atlas = font_->atlas();
  float aw = float(atlas.width()), ah = float(atlas.height());
  Color base = drawColor();
  for (const PlacedGlyph& pg : glyphs) {
    const Glyph& g = *pg.glyph;
    UiQuad q;
    // Corners run lower left, upper left, upper right, lower right, and the texture coordinates
    // must follow the same order.
    q.pos[0] = pg.min, q.pos[1] = {pg.min.x, pg.max.y}, q.pos[2] = pg.max, q.pos[3] = {pg.max.x, pg.min.y};
    float u0 = float(g.x) / aw, v0 = float(g.y) / ah, u1 = float(g.x + g.w) / aw, v1 = float(g.y + g.h) / ah;
    q.uv[0] = {u0, v0}, q.uv[1] = {u0, v1}, q.uv[2] = {u1, v1}, q.uv[3] = {u1, v0};
    // A tag's colour replaces the label's but still takes the tint and the label's alpha, so
    // tagged words fade with the rest.
    q.color = pg.ownColor ? Color{pg.color.r * tint.r, pg.color.g * tint.g, pg.color.b * tint.b, pg.color.a * base.a}
                          : base;
    q.texture = &atlas;
    out.push_back(q);
  }
}

// Copies settings but no layout buffers or key, so the clone lays itself out in its own rectangle.
Component* Text::CloneTo(Object& target) const {
  auto& c = target.AddComponent<Text>();
  c.color = color, c.raycastTarget = raycastTarget, c.text_ = text_, c.font_ = font_;
  c.fontSize = fontSize, c.alignment = alignment, c.horizontalOverflow = horizontalOverflow;
  c.verticalOverflow = verticalOverflow, c.lineSpacing = lineSpacing, c.supportRichText = supportRichText;
  c.resizeTextForBestFit = resizeTextForBestFit, c.resizeTextMinSize = resizeTextMinSize;
  c.resizeTextMaxSize = resizeTextMaxSize;
  return &c;
}

}  // namespace Engine::UI
