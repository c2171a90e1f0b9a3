/*
 * Grows a finger-drawn route step by step and answers the geometric questions around it.
 * ExtendLine does the main work: it puts every step to the caller's ground test, consults
 * TestContinuity before merging a straight stretch, and lets IsWithinGoalSnap decide when the line
 * ends. Nothing is kept between calls; the caller's point list carries the state.
 */
#include "level/path_geometry.h"

#include <algorithm>
#include <cmath>

namespace Bayline {

using Engine::Vec3;
using namespace PathDrawing;

float TestContinuity(const Vec3& a, const Vec3& b, float unitDistance, const GroundTest& isOnGround) {
  if (!(unitDistance > 0.0f)) return 1.0f;
  // Only interior probes are tested, not the two ends. For a length of 1 and a unit of 0.25, n is
  // 4, and a first miss at i = 3 returns 0.5, the last probe that held.
  const int n = int(std::ceil(glm::length(b - a) / unitDistance));
  if (n < 2) return 1.0f;
  for (int i = 1; i < n; ++i)
    if (!isOnGround(a + (b - a) * (float(i) / float(n)))) return float(i - 1) / float(n);
  return 1.0f;
}

bool SegmentMeetsBox(const Vec3& a, const Vec3& b, const Vec3& half) {
  // The slab method: clip the segment's parameter range [0, 1] by each pair of faces.
  float t0 = 0.0f, t1 = 1.0f;
  const Vec3 d = b - a;
  for (int i = 0; i < 3; ++i) {
    // Parallel to this pair of faces, the division below would be by zero, so position alone
    // decides.
    if (d[i] == 0.0f) {
      if (a[i] < -half[i] || a[i] > half[i]) return false;
      continue;
    }
    float u0 = (-half[i] - a[i]) / d[i], u1 = (half[i] - a[i]) / d[i];
    if (u0 > u1) std::swap(u0, u1);
    t0 = std::max(t0, u0);
    t1 = std::min(t1, u1);
    if (t0 > t1) return false;
  }
  return true;
}

bool IsWithinGoalSnap(const Vec3& goal, const Vec3& candidate) {
  return std::fabs(goal.x - candidate.x) < kGoalSnapX && std::fabs(goal.z - candidate.z) < kGoalSnapZ;
}

std::optional<Vec3> GroundIntersection(const Vec3& origin, const Vec3& direction) {
  if (direction.y == 0.0f) return std::nullopt;
  return origin + direction * (-origin.y / direction.y);
}

// Height counts too: a position 0.5 above the goal's centre passes only because the comparison is
// inclusive.
bool EndsOnGoal(const Vec3& lastPosition, const Vec3& goal) {
  return glm::length(goal - lastPosition) <= kGoalReachDistance;
}

bool IsUpright(const Vec3& carUp) { return glm::dot(carUp, Vec3(0, 1, 0)) >= kUprightLimit; }

LineExtension ExtendLine(std::vector<Vec3>& points, const Vec3& from, const Vec3& target,
                         const std::optional<Vec3>& goal, const GroundTest& isOnGround) {
  LineExtension result;
  Vec3 t = target;
  Vec3 last = points.empty() ? from : points.back();
  bool stoppedShort = false;
  Vec3 rejected{0};

  for (int step = 0; step < kMaxPointsPerEvent; ++step) {
    const float dx = t.x - last.x, dz = t.z - last.z;
    const float d = std::sqrt(dx * dx + dz * dz);
    // With the finger 1 unit away on open ground, d runs 1, 0.75, 0.5, 0.25: three points are
    // appended, and the remainder waits for a later event.
    if (d < kMinFingerDistance) break;
    const Vec3 u(dx / d, 0.0f, dz / d);
    Vec3 c = last + u * kStepLength;

    if (!isOnGround(c)) {
      // Slide along the edge: try directions turned ever further from the finger's, left
      // first, up to 72 degrees. The step shrinks toward the finger's projection so the line
      // does not overshoot along the wall.
      bool found = false;
      float stepLength = 0.0f;
      for (int k = 1; k <= kSideStepTries && !found; ++k) {
        for (float sign : {1.0f, -1.0f}) {
          const float a = sign * float(k) * kSideStepAngle;
          const float ca = std::cos(a), sa = std::sin(a);
          const Vec3 r(u.x * ca - u.z * sa, 0.0f, u.x * sa + u.z * ca);
          stepLength = std::min(kStepLength, dx * r.x + dz * r.z);
          c = last + r * stepLength;
          if (isOnGround(c)) {
            found = true;
            break;
          }
        }
      }
      if (!found) break;
      if (stepLength < kShortestSideStep) {
        stoppedShort = true;
        rejected = c;
        break;
      }
    }

    if (points.size() >= 2) {
      const Vec3& a = points[points.size() - 2];
      const Vec3& b = points.back();
      const float cross = (c.z - a.z) * (b.x - a.x) - (c.x - a.x) * (b.z - a.z);
      // The cross product is twice the area of triangle a, b, c, near zero when b adds no bend.
      // The continuity test keeps b where the shortcut from a to c would cross a gap.
      if (std::fabs(cross) < kStraightnessTolerance && TestContinuity(a, c, kStepLength, isOnGround) >= 1.0f)
        points.pop_back();
    }

    if (goal && IsWithinGoalSnap(*goal, c)) {
      result.arrived = true;
      c = *goal;
      // Moving the target as well makes the next d zero, which ends the loop.
      t = *goal;
    }
    points.push_back(c);
    ++result.appended;
    last = c;
  }

  if (result.appended > 0) result.effectPosition = stoppedShort ? rejected : points.back();
  return result;
}

}  // namespace Bayline
