/*
 * Samples a smooth curve by summing, for each position, the degree + 1 nearest control points
 * weighted by Basis. Degree 2 uses a closed form and other degrees a recursion. Open and cyclic
 * curves differ only in where sampling starts and in how indices outside the list are brought
 * back.
 */
#include "level/curve_util.h"

#include <cmath>
#include <string>

#include "engine/core.h"

namespace Quillon {

namespace {

// Quadratic basis centred at 0. The lower bound is compared in double precision, as the
// shared library has always done it; for float input the answer is the same either way.
float BasisQuadratic(float x) {
  if (double(x) < -1.5) return 0.0f;
  if (x < -0.5f) return 0.5f * (x + 1.5f) * (x + 1.5f);
  // At a control point the weights are 0.125, 0.75 and 0.125: they sum to 1, and the curve passes
  // near the point, not through it.
  if (x < 0.5f) return 0.75f - x * x;
  if (x < 1.5f) return 0.5f * (x - 1.5f) * (x - 1.5f);
  return 0.0f;
}

// Cardinal B-spline of order p + 1 on [0, p + 1] (Cox-de Boor on integer knots).
float Cardinal(int p, float x) {
  // The interval is half open, so a value on a knot belongs to one piece and is not counted twice.
  if (p == 0) return (x >= 0.0f && x < 1.0f) ? 1.0f : 0.0f;
  return (x * Cardinal(p - 1, x) + (float(p) + 1.0f - x) * Cardinal(p - 1, x - 1.0f)) / float(p);
}

int ClampIndex(int k, int count) { return k < 0 ? 0 : (k >= count ? count - 1 : k); }

int WrapIndex(int k, int count) {
  // The remainder keeps the sign of k: with five points, -1 stays -1 and becomes 4.
  int r = k % count;
  return r < 0 ? r + count : r;
}

}  // namespace

float CurveUtil::Basis(int degree, float x) {
  if (degree == 2) return BasisQuadratic(x);
  if (degree < 0) return 0.0f;
  return Cardinal(degree, x + float(degree + 1) * 0.5f);
}

std::vector<Engine::Vec3> CurveUtil::GenerateBSpline(std::span<const Engine::Vec3> points, int div,
                                                     int degree, bool cyclic) {
  std::vector<Engine::Vec3> out;
  GenerateBSpline(points, div, degree, cyclic, out);
  return out;
}

void CurveUtil::GenerateBSpline(std::span<const Engine::Vec3> points, int div, int degree,
                                bool cyclic, std::vector<Engine::Vec3>& out) {
  // Cleared before the checks, so rejected input leaves no old samples. The points must not view
  // this same vector.
  out.clear();
  const int count = int(points.size());
  if (count == 0 || div < 1 || degree < 0) {
    Engine::Log::Warning("CurveUtil.GenerateBSpline: nothing to sample (points=" +
                         std::to_string(count) + " div=" + std::to_string(div) +
                         " degree=" + std::to_string(degree) + ")");
    return;
  }
  const int n = count * div;
  Engine::ReserveGrowing(out, size_t(n) + 1);
  // For degree 2 and four points, t runs from -0.5 to 3.5; at -0.5 the indices -1 and 0 weigh 0.5
  // each and both clamp to point 0. A cyclic curve ends on a repeat of its first sample.
  const float offset = cyclic ? 0.0f : -0.5f;
  const float half = float(degree + 1) * 0.5f;
  for (int i = 0; i <= n; ++i) {
    const float t = offset + float(i) / float(div);
    const int first = int(std::ceil(t - half));
    Engine::Vec3 sum(0.0f);
    for (int k = first; k <= first + degree; ++k) {
      const float w = Basis(degree, t - float(k));
      const int index = cyclic ? WrapIndex(k, count) : ClampIndex(k, count);
      sum += points[size_t(index)] * w;
    }
    out.push_back(sum);
  }
}

}  // namespace Quillon
