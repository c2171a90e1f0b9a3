/*
 * Converts floats and doubles to their shortest decimal text and parses text back to a double. On
 * the way out, the Shortest template settles the sign, NaN, infinity and zero, then takes digits
 * and a decimal exponent from Dragonbox. Write picks the shorter of the two notations and builds
 * it in a local buffer, and Put copies the finished text to the caller. Parsing is handed to
 * fast_float. Nothing is kept between calls.
 */
#include "engine/core/number_text.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

// {fmt}'s shortest-digits search (Dragonbox) and fast_float's parser, both header-only here.
#define FMT_HEADER_ONLY
#include <fast_float/fast_float.h>
#include <fmt/format.h>

namespace Engine::NumberText {
namespace {

int DigitCount(uint64_t n) {
  int count = 1;
  while (n >= 10) {
    n /= 10;
    ++count;
  }
  return count;
}

std::to_chars_result Put(char* first, char* last, const char* text, size_t length) {
  // The length is checked before anything is copied, so a range that is too small stays untouched
  // and no partial number is written.
  if (size_t(last - first) < length) return {last, std::errc::value_too_large};
  std::memcpy(first, text, length);
  return {first + length, std::errc()};
}

// The exact whole number a value of at least 1 and below 2^127 holds.
template <class T>
unsigned __int128 WholeValue(T value) {
  int e = 0;
  const T fraction = std::frexp(value, &e);  // value = fraction * 2^e, fraction in [0.5, 1)
  constexpr int kBits = std::numeric_limits<T>::digits;
  const auto mantissa = static_cast<unsigned __int128>(std::ldexp(fraction, kBits));
  // The mantissa is now an integer scaled by 2^kBits, and the shift undoes the scaling. For the
  // float 8, frexp gives 0.5 and e = 4, the mantissa is 2^23 and the shift is 4 - 24 = -20, which
  // yields 8.
  const int shift = e - kBits;
  return shift >= 0 ? mantissa << shift : mantissa >> -shift;
}

// value = digits * 10^exponent, digits without trailing zeros. In the fixed form a whole number
// is written with every digit of its exact value, as printf's %.0f would ("123456792" for the
// float nearest 123456789, whose shortest digits are 12345679).
template <class T>
std::to_chars_result Write(char* first, char* last, T value, bool negative, uint64_t digits, int exponent) {
  char out[64];
  char* p = out;
  if (negative) *p++ = '-';
  char d[24];
  const int n = DigitCount(digits);
  for (int i = n - 1; i >= 0; --i, digits /= 10) d[i] = char('0' + digits % 10);

  // Lengths of the two forms, signs aside: fixed 123000 / 1.23 / 0.00123, scientific 1.23e+05.
  const int sciExponent = exponent + n - 1;
  const int absSci = sciExponent < 0 ? -sciExponent : sciExponent;
  const int sciLength = n + (n > 1 ? 1 : 0) + 2 + (absSci >= 100 ? 3 : 2);
  int fixedLength;
  if (exponent >= 0)
    fixedLength = n + exponent;
  else if (-exponent < n)
    fixedLength = n + 1;
  else
    fixedLength = 2 + (-exponent - n) + n;

  // A tie goes to the fixed form: 10000 and 1e+04 both take five characters, so 10000 is written,
  // while 100000 loses to 1e+05. This also keeps exponent at 5 or less in the whole-number branch,
  // well within what WholeValue can hold.
  if (fixedLength <= sciLength) {
    if (exponent > 0) {
      unsigned __int128 whole = WholeValue(value);
      char w[40];
      int count = 0;
      do {
        w[count++] = char('0' + int(whole % 10));
        whole /= 10;
      } while (whole != 0);
      while (count > 0) *p++ = w[--count];
    } else if (exponent == 0) {
      std::memcpy(p, d, size_t(n));
      p += n;
    } else if (-exponent < n) {
      const int whole = n + exponent;
      std::memcpy(p, d, size_t(whole));
      p += whole;
      *p++ = '.';
      std::memcpy(p, d + whole, size_t(n - whole));
      p += n - whole;
    } else {
      *p++ = '0';
      *p++ = '.';
      // 0.00123 has digits 123 and exponent -5, so 5 - 3 = 2 zeros follow the point.
      for (int i = 0; i < -exponent - n; ++i) *p++ = '0';
      std::memcpy(p, d, size_t(n));
      p += n;
    }
  } else {
    *p++ = d[0];
    if (n > 1) {
      *p++ = '.';
      std::memcpy(p, d + 1, size_t(n - 1));
      p += n - 1;
    }
    *p++ = 'e';
    *p++ = sciExponent < 0 ? '-' : '+';
    if (absSci >= 100) *p++ = char('0' + absSci / 100);
    *p++ = char('0' + absSci / 10 % 10);
    *p++ = char('0' + absSci % 10);
  }
  return Put(first, last, out, size_t(p - out));
}

template <class T>
std::to_chars_result Shortest(char* first, char* last, T value) {
  // signbit also sees the minus on -0 and on a NaN, which a test for value < 0 would miss.
  const bool negative = std::signbit(value);
  if (std::isnan(value)) return negative ? Put(first, last, "-nan", 4) : Put(first, last, "nan", 3);
  if (std::isinf(value)) return negative ? Put(first, last, "-inf", 4) : Put(first, last, "inf", 3);
  if (value == 0) return negative ? Put(first, last, "-0", 2) : Put(first, last, "0", 1);
  const T magnitude = std::fabs(value);
  auto decimal = fmt::detail::dragonbox::to_decimal(magnitude);
  return Write(first, last, magnitude, negative, uint64_t(decimal.significand), decimal.exponent);
}

}  // namespace

std::to_chars_result ShortestText(char* first, char* last, float value) { return Shortest(first, last, value); }
std::to_chars_result ShortestText(char* first, char* last, double value) { return Shortest(first, last, value); }

std::string Shortest(float value) {
  // The longest text is a double in scientific form: sign, 17 digits, point, "e-" and three
  // exponent digits, 24 characters in all. The buffer therefore cannot run out, and the error code
  // need not be looked at.
  char buf[32];
  return std::string(buf, ShortestText(buf, buf + sizeof buf, value).ptr);
}

std::string Shortest(double value) {
  char buf[32];
  return std::string(buf, ShortestText(buf, buf + sizeof buf, value).ptr);
}

std::from_chars_result ParseNumber(const char* first, const char* last, double& value) {
  auto r = fast_float::from_chars(first, last, value, fast_float::chars_format::general);
  return {r.ptr, r.ec};
}

}  // namespace Engine::NumberText
