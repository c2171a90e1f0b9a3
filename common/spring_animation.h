#pragma once
// An undamped spring for labels and tiles that pulse for as long as they are shown: the value
// swings around `center` by `halfWidth` once every `period` seconds and never settles.
#include <algorithm>
#include <cmath>

namespace Bayline {

class SpringAnimation {
 public:
  float value = 0;
  float velocity = 0;
  float center = 0;
  float stiffness = 0;

  SpringAnimation() = default;
  /// Starts at `center` + `initialDisplacement`, moving so that the swing reaches `halfWidth`.
  SpringAnimation(float period, float halfWidth, float initialDisplacement, float center) : center(center) {
    value = initialDisplacement + center;
    // A zero or broken period or width would make the spring fly off to infinity: it stays still.
    if (!(period > 0) || !std::isfinite(period) || !(halfWidth != 0) || !std::isfinite(halfWidth)) return;
    const float omega = 2.0f * float(M_PI) / period;
    stiffness = omega * omega;
    const float phase = std::asin(std::clamp(initialDisplacement / halfWidth, -1.0f, 1.0f));
    velocity = omega * halfWidth * std::cos(omega * phase);
  }

  /// One semi-implicit Euler step: the velocity first, then the value from the new velocity,
  /// which keeps an undamped spring's swing from growing over time.
  float Update(float deltaTime) {
    velocity += (center - value) * stiffness * deltaTime;
    value += velocity * deltaTime;
    return value;
  }
};

}  // namespace Bayline
