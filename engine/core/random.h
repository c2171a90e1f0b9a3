#pragma once
// Uniform draws that give the same numbers under every standard library.
//
// The engines (std::mt19937, std::mt19937_64) are defined exactly by the standard, but the
// distributions are not: libc++ (the browser build) and libstdc++ (the desktop build) turn the
// same engine output into different integers. A seeded run must replay the same rewards and
// write the same event log everywhere, so the game draws through these two functions. They are
// the algorithms of GCC 12's libstdc++ (Lemire's nearly divisionless downscaling for integers,
// one engine call scaled to [0, 1) for reals), so desktop runs keep the numbers they had.
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace Engine {

namespace RandomDetail {

template <class Wide, class Narrow, class Urbg>
Narrow Downscale(Urbg& g, Narrow range) {
  constexpr int kBits = std::numeric_limits<Narrow>::digits;
  Wide product = Wide(Narrow(g() - Urbg::min())) * Wide(range);
  Narrow low = Narrow(product);
  if (low < range) {
    Narrow threshold = Narrow(-range) % range;
    while (low < threshold) {
      product = Wide(Narrow(g() - Urbg::min())) * Wide(range);
      low = Narrow(product);
    }
  }
  return Narrow(product >> kBits);
}

}  // namespace RandomDetail

/// A whole number in [lo, hi], every value equally likely (lo <= hi).
template <class Int, class Urbg>
Int RandomInt(Urbg& g, Int lo, Int hi) {
  static_assert(std::is_integral_v<Int> && sizeof(Int) <= 8);
  using U = uint64_t;
  constexpr U engineRange = U(Urbg::max()) - U(Urbg::min());
  static_assert(engineRange == UINT64_MAX || engineRange == UINT32_MAX, "a 32- or 64-bit engine");
  // The span in the distribution's own unsigned type, as the standard library computes it.
  using Unsigned = std::make_unsigned_t<Int>;
  const U range = U(Unsigned(Unsigned(hi) - Unsigned(lo)));
  U value;
  if (range == engineRange) {
    value = U(g() - Urbg::min());
  } else if constexpr (engineRange == UINT64_MAX) {
    value = RandomDetail::Downscale<unsigned __int128, uint64_t>(g, range + 1);
  } else {
    value = RandomDetail::Downscale<uint64_t, uint32_t>(g, uint32_t(range + 1));
  }
  return Int(Unsigned(Unsigned(lo) + Unsigned(value)));
}

/// A float in [0, 1) from one engine call.
template <class Urbg>
float RandomCanonicalFloat(Urbg& g) {
  constexpr float kSpan = float(double(Urbg::max() - Urbg::min()) + 1.0);  // 2^32 or 2^64, exact
  float r = float(g() - Urbg::min()) / kSpan;
  return r >= 1.0f ? std::nextafter(1.0f, 0.0f) : r;
}

/// A float in [lo, hi).
template <class Urbg>
float RandomFloat(Urbg& g, float lo, float hi) {
  return RandomCanonicalFloat(g) * (hi - lo) + lo;
}

}  // namespace Engine
