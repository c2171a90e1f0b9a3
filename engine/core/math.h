#pragma once
// Vector maths conventions: y up, x right, z forward (left-handed, as the game's formulas assume).
// Euler angles are degrees applied Z, then X, then Y (rotation = Ry * Rx * Rz).
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace Engine {
using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
  bool operator==(const Color&) const = default;
  static Color Lerp(const Color& a, const Color& b, float t);
  Vec4 vec() const { return {r, g, b, a}; }
};

namespace Math {
constexpr float kPi = 3.14159265358979323846f;
constexpr float Deg2Rad = kPi / 180.0f;
constexpr float Rad2Deg = 180.0f / kPi;

inline const Quat Identity{1, 0, 0, 0};
Quat Euler(const Vec3& degrees);
Quat Euler(float x, float y, float z);
/// Euler degrees (each in [0, 360)) such that Euler(EulerAngles(q)) == q.
Vec3 EulerAngles(const Quat& q);
Quat AngleAxis(float degrees, const Vec3& axis);
/// Rotation whose +z is `forward` and +y lies in the plane of `forward` and `up`.
Quat LookRotation(const Vec3& forward, const Vec3& up = {0, 1, 0});
Quat FromToRotation(const Vec3& from, const Vec3& to);
float Angle(const Quat& a, const Quat& b);  // degrees
float Angle(const Vec3& a, const Vec3& b);  // degrees
float SignedAngle(const Vec3& from, const Vec3& to, const Vec3& axis);  // degrees
Quat Slerp(const Quat& a, const Quat& b, float t);
Quat RotateTowards(const Quat& from, const Quat& to, float maxDegrees);
Vec3 MoveTowards(const Vec3& from, const Vec3& to, float maxDelta);
float Clamp01(float v);
float Lerp(float a, float b, float t);
float InverseLerp(float a, float b, float v);
float Repeat(float t, float length);
float DeltaAngle(float current, float target);
float MoveTowardsAngle(float current, float target, float maxDelta);
Mat4 TRS(const Vec3& t, const Quat& r, const Vec3& s);
}  // namespace Math
}  // namespace Engine
