#pragma once
// Curve helpers of the shared library: the route smoothing the drawing and the cars rely on.
#include <span>
#include <vector>

#include "engine/core.h"

namespace Quillon {

class CurveUtil {
 public:
  /// Samples the uniform B-spline whose control points are `points`.
  ///
  /// The result has points.size() * div + 1 samples, taken every 1/div of a control-point
  /// step. An open curve starts exactly at the first point and ends exactly at the last
  /// one (its end indices are clamped); a cyclic curve wraps its indices. Degree 2 is what
  /// the game uses; other degrees use the centred cardinal B-spline of that degree.
  /// No points, div < 1 or a negative degree give an empty result (with a warning).
  static std::vector<Engine::Vec3> GenerateBSpline(std::span<const Engine::Vec3> points, int div,
                                                   int degree, bool cyclic);

  /// Same as above, writing into `out` (cleared first) so a caller can reuse its storage.
  static void GenerateBSpline(std::span<const Engine::Vec3> points, int div, int degree,
                              bool cyclic, std::vector<Engine::Vec3>& out);

  /// Value at x of the basis function of the given degree centred at 0.
  static float Basis(int degree, float x);
};

}  // namespace Quillon
