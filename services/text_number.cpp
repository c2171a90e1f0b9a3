/*
 * Turns text into numbers and back, and measures UTF-8 text in UTF-16 units. The readers strip or
 * check characters first, then hand the rest to a parser and demand that it is used up whole, so
 * "12x" gives nullopt and not 12. Float readings go through double and are narrowed in one last
 * step. The writers take the engine's shortest text and respell it. No function keeps state, so
 * the order of calls is free.
 */
#include "services/text_number.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "engine/core.h"

namespace Quillon::TextNumber {

namespace {
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view t) {
  while (!t.empty() && IsSpace(t.front())) t.remove_prefix(1);
  while (!t.empty() && IsSpace(t.back())) t.remove_suffix(1);
  return t;
}

bool AllDigits(std::string_view t) {
  if (t.empty()) return false;
  for (char c : t)
    if (c < '0' || c > '9') return false;
  return true;
}

std::optional<double> ReadDouble(const std::string& s) {
  if (s.empty()) return std::nullopt;
  double v = 0;
  // Past the range of a double this gives an infinity or zero, as strtod does.
  auto r = Engine::NumberText::ParseNumber(s.data(), s.data() + s.size(), v);
  if (r.ptr != s.data() + s.size() || r.ec != std::errc()) return std::nullopt;
  if (std::isnan(v)) return std::nullopt;
  return v;
}

// Compares before narrowing, because casting a double beyond float's range is undefined: 1e39
// becomes infinity here.
float ToFloat(double v) {
  constexpr double kMax = std::numeric_limits<float>::max();
  if (v > kMax) return std::numeric_limits<float>::infinity();
  if (v < -kMax) return -std::numeric_limits<float>::infinity();
  return float(v);
}

void UppercaseExponent(std::string& s) {
  for (char& c : s)
    if (c == 'e') c = 'E';
  if (s == "inf") s = "Infinity";
  else if (s == "-inf") s = "-Infinity";
  else if (s == "nan" || s == "-nan") s = "NaN";
}
}  // namespace

std::optional<int32_t> ParseInt(std::string_view text) {
  // from_chars takes a leading minus but no plus, so one plus is dropped by hand; "++5" still
  // fails.
  std::string_view t = Trim(text);
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  if (t.empty() || t.front() == '+') return std::nullopt;
  int32_t v = 0;
  auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return std::nullopt;
  return v;
}

std::optional<float> ParseFloat(std::string_view text) {
  std::string_view t = Trim(text);
  bool negative = false;
  if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
    negative = t.front() == '-';
    t.remove_prefix(1);
  }
  if (t == "Infinity" || t == "\xE2\x88\x9E")  // the en-US infinity texts
    return negative ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
  // Thousands separators may appear in the integer part only.
  std::string s;
  // Commas are dropped while the integer part lasts and a digit has been seen: "1,234.5" is read
  // as "1234.5", while ",5" and "1.5,0" fail.
  bool intPart = true;
  int digitsBeforePoint = 0;
  for (char c : t) {
    if (c == '.' || c == 'e' || c == 'E') intPart = false;
    if (c == ',') {
      if (!intPart || digitsBeforePoint == 0) return std::nullopt;
      continue;
    }
    if (intPart && c >= '0' && c <= '9') ++digitsBeforePoint;
    // Only plain decimal texts: from_chars alone would also take "inf", "nan" and hex forms.
    bool ok = (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-';
    if (!ok) return std::nullopt;
    s += c;
  }
  // The one permitted sign is already gone, so another in front, as in "--5", fails.
  if (s.empty() || s.front() == '+' || s.front() == '-') return std::nullopt;
  auto v = ReadDouble(s);
  if (!v) return std::nullopt;
  return ToFloat(negative ? -*v : *v);
}

std::optional<int32_t> ParseDigitsInt(std::string_view text) {
  // Rules out the minus that from_chars would accept; leading zeros pass, so "007" gives 7.
  if (!AllDigits(text)) return std::nullopt;
  int32_t v = 0;
  auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
  return v;
}

std::optional<float> ParseDigitsFloat(std::string_view text) {
  if (!AllDigits(text)) return std::nullopt;
  auto v = ReadDouble(std::string(text));
  if (!v) return std::nullopt;
  // Size alone does not fail here, unlike in the integer form: a 1 with 39 zeros gives infinity.
  return ToFloat(*v);
}

std::string Format(float value) {
  // Stays in float: widened to double first, 0.1f would print as 0.10000000149011612.
  std::string s = Engine::NumberText::Shortest(value);
  UppercaseExponent(s);
  return s;
}

std::string Format(double value) {
  std::string s = Engine::NumberText::Shortest(value);
  UppercaseExponent(s);
  return s;
}

std::string Fixed(double value, int decimals) {
  // Infinities and NaN take the spelling Format gives them, not printf's.
  if (!std::isfinite(value)) return Format(value);
  char buf[512];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
  return buf;
}

int32_t SaturateInt32(double value) {
  // NaN fails both comparisons below and would reach the cast, which is undefined for it.
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return int32_t(value);  // truncates toward zero
}

namespace {
// Length in bytes of the UTF-8 sequence starting with `lead`, and its UTF-16 width.
void CharAt(std::string_view t, size_t i, size_t& bytes, size_t& units) {
  // Plain char may be signed; a negative value would spoil the shifts below.
  unsigned char c = static_cast<unsigned char>(t[i]);
  if (c < 0x80) bytes = 1;
  else if ((c >> 5) == 0x6) bytes = 2;
  else if ((c >> 4) == 0xE) bytes = 3;
  else if ((c >> 3) == 0x1E) bytes = 4;
  else bytes = 1;  // a stray byte counts as one unit
  // Text cut off inside a character yields just the bytes left, so callers never step past the
  // end.
  if (i + bytes > t.size()) bytes = t.size() - i;
  units = bytes == 4 ? 2 : 1;
}
}  // namespace

std::string CutUtf16(std::string_view text, size_t maxUnits) {
  size_t i = 0, units = 0;
  while (i < text.size()) {
    size_t b, u;
    CharAt(text, i, b, u);
    // A character that does not fit whole ends the cut: with "a" and an emoji, a limit of 2 keeps
    // "a", since 1 + 2 exceeds it.
    if (units + u > maxUnits) break;
    units += u;
    i += b;
  }
  return std::string(text.substr(0, i));
}

// Steps exactly as CutUtf16 does, so a text no longer than the limit comes back from it uncut.
size_t Utf16Length(std::string_view text) {
  size_t i = 0, units = 0;
  while (i < text.size()) {
    size_t b, u;
    CharAt(text, i, b, u);
    units += u;
    i += b;
  }
  return units;
}

}  // namespace Quillon::TextNumber
