// The browser build's standard library has neither floating-point to_chars/from_chars nor the
// desktop's distributions; the engine's own stand-ins must give exactly what the desktop's
// library gives, so saves, event logs and seeded runs match between the two builds.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "engine/core/number_text.h"
#include "engine/core/random.h"

namespace {

// The expected text. 64 bytes are plenty for a shortest form: a double needs at most 24
// characters.
template <class T>
std::string StdText(T v) {
  char buf[64];
  return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

template <class T>
std::string OurText(T v) {
  char buf[64];
  auto r = Engine::NumberText::ShortestText(buf, buf + sizeof buf, v);
  EXPECT_EQ(r.ec, std::errc());
  return std::string(buf, r.ptr);
}

TEST(ShortestText, MatchesToCharsAtTheFormBoundaries) {
  // Around each switch between fixed and scientific, for one and for several digits.
  const double cases[] = {0.0, -0.0, 1, -1, 0.1, 0.001, 0.0001, 1e-5, 1.5e-5, 1.25e-6, 1e4, 1e5, 1.5e5, 12e5,
                          12e6, 123456789, 1e15, 1e16, 1e21, 1e22, 1e100, 1e-100, 1.7976931348623157e308,
                          5e-324, 2.2250738585072014e-308, 0.3, 2.0 / 3, 100, 1234.5, 1e-7, 9.5367431640625e-7,
                          std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
  for (double v : cases) {
    // Run once as double and once narrowed to float, because the shortest text depends on the
    // type. Values outside float's range, such as 1e100 or 5e-324, turn into infinity or zero
    // there.
    EXPECT_EQ(OurText(v), StdText(v)) << v;
    EXPECT_EQ(OurText(float(v)), StdText(float(v))) << v;
  }
  EXPECT_EQ(OurText(std::nan("")), "nan");
  // The float overload must be chosen: widened to double, the same value would need
  // "0.10000000149011612".
  EXPECT_EQ(Engine::NumberText::Shortest(0.1f), "0.1");
}

TEST(ShortestText, MatchesToCharsOnRandomBitPatterns) {
  // The fixed seed gives the same patterns on each run, and a failure prints the bits that caused
  // it.
  std::mt19937_64 g(11);
  for (int i = 0; i < 200000; ++i) {
    uint64_t bits = g();
    double d = std::bit_cast<double>(bits);
    float f = std::bit_cast<float>(uint32_t(bits));
    // Random bits can also form infinities and NaNs; those are left to the test above.
    if (std::isfinite(d)) ASSERT_EQ(OurText(d), StdText(d)) << bits;
    if (std::isfinite(f)) ASSERT_EQ(OurText(f), StdText(f)) << uint32_t(bits);
    // Values of everyday size, where the fixed form is chosen.
    float everyday = float(double(bits >> 11) * 0x1.0p-53 * std::pow(10.0, int(bits % 12) - 4));
    // The top 53 bits give a fraction from 0 up to 1, which is scaled by a power of ten from -4 to
    // 7.
    ASSERT_EQ(OurText(everyday), StdText(everyday)) << everyday;
  }
}

TEST(ShortestText, RefusesABufferTooSmall) {
  char buf[4];
  // "1234.5" needs six characters and the buffer holds four, so the call must report an error.
  auto r = Engine::NumberText::ShortestText(buf, buf + sizeof buf, 1234.5);
  EXPECT_EQ(r.ec, std::errc::value_too_large);
}

// Compares the error code, the place where reading stopped and the value. "12abc" must stop after
// the 2, while "+1" and "  1" are refused, as from_chars takes neither a plus sign nor leading
// spaces.
TEST(ParseNumber, MatchesFromChars) {
  const char* cases[] = {"0", "1", "-2.5", "0.1", "1e5", "1E-5", "123456789012345678901234567890", ".5", "5.",
                         "1e", "e5", "", "-", "inf", "nan", "0x10", "1.7976931348623157e308", "4.9e-324",
                         "12abc", "  1", "+1", "1e+3", "2.2250738585072011e-308"};
  for (const char* text : cases) {
    const char* end = text + std::char_traits<char>::length(text);
    double ours = -7, theirs = -7;
    auto a = Engine::NumberText::ParseNumber(text, end, ours);
    auto b = std::from_chars(text, end, theirs, std::chars_format::general);
    EXPECT_EQ(a.ec, b.ec) << text;
    EXPECT_EQ(a.ptr, b.ptr) << text;
    // Comparing bits demands the exact double and tells 0 from -0. NaN is left out, since its bits
    // may differ.
    if (b.ec == std::errc() && !std::isnan(theirs)) EXPECT_EQ(std::bit_cast<uint64_t>(ours), std::bit_cast<uint64_t>(theirs)) << text;
  }
  // Past the range: what strtod gives, where from_chars reports an error.
  double v = 0;
  const char huge[] = "1e999", tiny[] = "1e-999";
  // The end pointer leaves out the closing zero byte: "1e999" has five characters, "1e-999" six.
  EXPECT_EQ(Engine::NumberText::ParseNumber(huge, huge + 5, v).ec, std::errc());
  EXPECT_EQ(v, std::strtod(huge, nullptr));
  EXPECT_EQ(Engine::NumberText::ParseNumber(tiny, tiny + 6, v).ec, std::errc());
  EXPECT_EQ(v, std::strtod(tiny, nullptr));
}

TEST(Random, DrawsWhatTheDesktopLibraryDraws) {
  // Each pair starts from the same seed, one engine for our functions and one for the library's.
  // Both sides must also take equally many raw values per draw, or the draws after it would
  // differ.
  std::mt19937_64 a(5), b(5);
  std::mt19937 c(6), d(6);
  const int64_t spans[][2] = {{0, 0}, {0, 1}, {0, 2}, {-10, 9}, {0, 59}, {0, 4}, {0, 1000000007},
                              {INT32_MIN, INT32_MAX}, {0, (int64_t(1) << 40) + 3}};
  for (int i = 0; i < 20000; ++i) {
    for (auto& s : spans) {
      ASSERT_EQ(Engine::RandomInt<int64_t>(a, s[0], s[1]), std::uniform_int_distribution<int64_t>(s[0], s[1])(b));
      // mt19937 yields 32 bits at a time, so the span above 2^40 is skipped for it. The full int32
      // span is exactly UINT32_MAX wide and still runs.
      if (s[1] - s[0] <= UINT32_MAX)
        ASSERT_EQ(Engine::RandomInt<int64_t>(c, s[0], s[1]), std::uniform_int_distribution<int64_t>(s[0], s[1])(d));
    }
    ASSERT_EQ(Engine::RandomInt<size_t>(a, 0, 6), std::uniform_int_distribution<size_t>(0, 6)(b));
    ASSERT_EQ(Engine::RandomInt<int>(c, 0, 9), std::uniform_int_distribution<int>(0, 9)(d));
    // The full range is an edge case of its own: its number of values, 2^64, does not fit in 64
    // bits.
    ASSERT_EQ(Engine::RandomInt<uint64_t>(a, 0, UINT64_MAX), std::uniform_int_distribution<uint64_t>()(b));
    // Floats are compared by their bits, so a difference in the last place already fails.
    ASSERT_EQ(std::bit_cast<uint32_t>(Engine::RandomFloat(a, 0, 1)),
              std::bit_cast<uint32_t>(std::uniform_real_distribution<float>(0, 1)(b)));
    ASSERT_EQ(std::bit_cast<uint32_t>(Engine::RandomFloat(c, -3.5f, 2)),
              std::bit_cast<uint32_t>(std::uniform_real_distribution<float>(-3.5f, 2)(d)));
  }
}

}  // namespace
