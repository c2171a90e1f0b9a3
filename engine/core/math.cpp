/*
 * Builds the engine's rotation and interpolation helpers on glm; angles are in degrees for callers
 * and radians stay inside. Rotations come from an angle and axis, Euler angles or direction
 * vectors, and the angle functions measure the gap that the step functions turn into a blend
 * fraction. The functions share no state. Much of the code handles inputs where the plain formula
 * would divide by zero or leave the domain of acos.
 */
#include "engine/core/math.h"

#include <algorithm>
#include <cmath>

namespace Engine {

Color Color::Lerp(const Color& a, const Color& b, float t) {
  t = Math::Clamp01(t);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

namespace Math {

Quat AngleAxis(float degrees, const Vec3& axis) {
  return glm::angleAxis(degrees * Deg2Rad, glm::normalize(axis));
}

Quat Euler(float x, float y, float z) {
  return AngleAxis(y, {0, 1, 0}) * AngleAxis(x, {1, 0, 0}) * AngleAxis(z, {0, 0, 1});
}
Quat Euler(const Vec3& d) { return Euler(d.x, d.y, d.z); }

// Maps an angle into [0, 360): -90 becomes 270. Values within 0.0001 of a full turn snap to 0, so
// a tiny negative rounding error does not read as almost 360.
static float Wrap360(float a) {
  a = std::fmod(a, 360.0f);
  if (a < 0) a += 360.0f;
  if (a >= 359.9999f) a = 0;
  return a;
}

Vec3 EulerAngles(const Quat& qIn) {
  // Decompose R = Ry * Rx * Rz. With m = rotation matrix (column vectors):
  // m[2][1] (row 1, column 2) = -sin(x).
  const glm::mat3 m = glm::mat3_cast(glm::normalize(qIn));
  float sx = -m[2][1];
  sx = std::clamp(sx, -1.0f, 1.0f);
  float x = std::asin(sx);
  float y, z;
  // Both atan2 arguments carry a factor cos(x), which cancels. Past about 89.2 degrees that factor
  // is close to zero and the quotient would be mostly noise.
  if (std::fabs(sx) < 0.9999f) {
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    // Gimbal lock: put everything into y.
    y = std::atan2(-m[0][2], m[0][0]);
    z = 0;
  }
  return {Wrap360(x * Rad2Deg), Wrap360(y * Rad2Deg), Wrap360(z * Rad2Deg)};
}

Quat LookRotation(const Vec3& forward, const Vec3& up) {
  float len = glm::length(forward);
  if (len < 1e-6f) return Identity;
  Vec3 z = forward / len;
  Vec3 x = glm::cross(up, z);
  if (glm::length(x) < 1e-6f) {
    // forward parallel to up: pick any perpendicular right vector
    x = glm::cross(std::fabs(z.y) < 0.9f ? Vec3(0, 1, 0) : Vec3(1, 0, 0), z);
  }
  x = glm::normalize(x);
  Vec3 y = glm::cross(z, x);
  glm::mat3 m(x, y, z);
  return glm::normalize(glm::quat_cast(m));
}

Quat FromToRotation(const Vec3& from, const Vec3& to) {
  Vec3 a = glm::normalize(from), b = glm::normalize(to);
  float d = glm::dot(a, b);
  if (d > 0.999999f) return Identity;
  if (d < -0.999999f) {
    Vec3 axis = glm::cross(Vec3(1, 0, 0), a);
    if (glm::length(axis) < 1e-6f) axis = glm::cross(Vec3(0, 1, 0), a);
    return glm::angleAxis(kPi, glm::normalize(axis));
  }
  Vec3 c = glm::cross(a, b);
  // (1 + cos, sin * axis) is a multiple of the half-angle quaternion, so normalising is enough: 90
  // degrees gives (1, axis), then (0.707, 0.707 * axis). For opposite vectors both parts vanish,
  // hence the branch above.
  Quat q(1 + d, c.x, c.y, c.z);
  return glm::normalize(q);
}

float Angle(const Quat& a, const Quat& b) {
  // q and -q are the same rotation, so dropping the sign measures the shorter way round.
  float d = std::min(std::fabs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.0f);
  return d > 0.999999f ? 0.0f : 2.0f * std::acos(d) * Rad2Deg;
}

float Angle(const Vec3& a, const Vec3& b) {
  float den = std::sqrt(glm::dot(a, a) * glm::dot(b, b));
  if (den < 1e-15f) return 0;
  return std::acos(std::clamp(glm::dot(a, b) / den, -1.0f, 1.0f)) * Rad2Deg;
}

float SignedAngle(const Vec3& from, const Vec3& to, const Vec3& axis) {
  float u = Angle(from, to);
  Vec3 c = glm::cross(from, to);
  float s = glm::dot(axis, c) < 0 ? -1.0f : 1.0f;
  return u * s;
}

Quat Slerp(const Quat& a, const Quat& b, float t) { return glm::slerp(a, b, Clamp01(t)); }

Quat RotateTowards(const Quat& from, const Quat& to, float maxDegrees) {
  float angle = Angle(from, to);
  if (angle == 0) return to;
  return glm::slerp(from, to, std::min(1.0f, maxDegrees / angle));
}

Vec3 MoveTowards(const Vec3& from, const Vec3& to, float maxDelta) {
  Vec3 d = to - from;
  float len = glm::length(d);
  if (len <= maxDelta || len == 0) return to;
  return from + d / len * maxDelta;
}

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
float InverseLerp(float a, float b, float v) { return a != b ? Clamp01((v - a) / (b - a)) : 0.0f; }
float Repeat(float t, float length) { return std::clamp(t - std::floor(t / length) * length, 0.0f, length); }
float DeltaAngle(float current, float target) {
  float d = Repeat(target - current, 360.0f);
  // Going from 10 to 350 gives 340 and then -20, the short way round.
  if (d > 180.0f) d -= 360.0f;
  return d;
}
float MoveTowardsAngle(float current, float target, float maxDelta) {
  float d = DeltaAngle(current, target);
  if (-maxDelta < d && d < maxDelta) return target;
  // With current 350, target 10 and maxDelta 5, d is 20, target becomes 370 and the result is 355.
  // The result is not wrapped into [0, 360).
  target = current + d;
  return current + std::clamp(target - current, -maxDelta, maxDelta);
}

Mat4 TRS(const Vec3& t, const Quat& r, const Vec3& s) {
  Mat4 m = glm::mat4_cast(r);
  m[0] *= s.x;
  m[1] *= s.y;
  m[2] *= s.z;
  m[3] = Vec4(t, 1);
  return m;
}

}  // namespace Math
}  // namespace Engine
