#include "play/camera_controller.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core.h"
#include "engine/render.h"

namespace Quillon {

using Engine::Vec3;
namespace Math = Engine::Math;

namespace {

// The frame the fit works in: at `origin`, looking along `forward` with the world's up, so x is
// the screen's right, y its up and z the depth.
Engine::Mat4 ViewFrame(const Vec3& origin, const Vec3& forward) {
  return Math::TRS(origin, Math::LookRotation(forward, Vec3(0, 1, 0)), Vec3(1));
}

Vec3 Apply(const Engine::Mat4& m, const Vec3& p) { return Vec3(m * Engine::Vec4(p, 1)); }

Vec3 SafeNormalize(const Vec3& v) {
  float len = glm::length(v);
  return len < 0.00001f ? Vec3(0) : v / len;
}

}  // namespace

CameraController::CameraController(Engine::Camera& camera, Engine::Transform& controlTransform, bool processFov)
    : camera_(camera), controlTransform_(controlTransform), processFov_(processFov) {
  Engine::Transform& ct = camera.transform();
  position_ = positionGoal_ = ct.position();
  target_ = targetGoal_ = position_ + ct.forward();
  upVector_ = upVectorGoal_ = ct.up();
  fieldOfViewGoal_ = camera.fieldOfView;
}

void CameraController::FitByMove(const Vec3& forward, float top, float bottom, float left, float right,
                                 std::span<const Vec3> points) {
  if (points.empty()) {
    Engine::Log::Warning("CameraController.FitByMove: no points; the goal is kept");
    return;
  }
  const Engine::Mat4 frame = ViewFrame(camera_.transform().position(), forward);
  const Engine::Mat4 inverse = glm::inverse(frame);
  const float tv = std::tan(camera_.fieldOfView * 0.5f * Math::Deg2Rad);
  const float th = tv * camera_.aspect();

  tmpPoints_.clear();
  for (const Vec3& p : points) tmpPoints_.push_back(Apply(inverse, p));

  // The point that presses hardest against each side of the frustum.
  const Vec3* lf = &tmpPoints_[0];
  const Vec3* rt = lf;
  const Vec3* bt = lf;
  const Vec3* tp = lf;
  for (const Vec3& p : tmpPoints_) {
    if (p.x + th * p.z < lf->x + th * lf->z) lf = &p;
    if (p.x - th * p.z > rt->x - th * rt->z) rt = &p;
    if (p.y + tv * p.z < bt->y + tv * bt->z) bt = &p;
    if (p.y - tv * p.z > tp->y - tv * tp->z) tp = &p;
  }

  // Each side plane, tilted inward by its margin, is made to pass through its extreme point;
  // the camera sits where the opposite planes meet.
  const float sl = (2 * left - 1) * th;
  const float sr = (1 - 2 * right) * th;
  const float sb = (2 * bottom - 1) * tv;
  const float st = (1 - 2 * top) * tv;
  if (std::abs(sl - sr) < 1e-6f || std::abs(sb - st) < 1e-6f) {
    // Margins that leave no room: the planes never meet.
    Engine::Log::Warning("CameraController.FitByMove: margins leave no room; the goal is kept");
    return;
  }
  const float b = rt->x - sr * rt->z;
  const float c = lf->x - sl * lf->z;
  const float v = tp->y - st * tp->z;
  const float a = bt->y - sb * bt->z;

  Vec3 local;
  local.x = (sl * b - sr * c) / (sl - sr);
  local.y = (sb * v - st * a) / (sb - st);
  // The farther back of the vertical and the horizontal fit, so both fit.
  local.z = std::min((v - a) / (sb - st), (b - c) / (sl - sr));

  positionGoal_ = Apply(frame, local);
  targetGoal_ = positionGoal_ + forward;
}

void CameraController::FitByMoveSphere(const Vec3& forward, const Vec3& center, float radius, float top,
                                       float bottom) {
  const Engine::Mat4 frame = ViewFrame(center, forward);
  const float tv = std::tan(camera_.fieldOfView * 0.5f * Math::Deg2Rad);
  const float l = radius / (1 - bottom - top);
  const float off = (top - bottom) * l;
  const float d = std::max(l / tv, radius / (tv * camera_.aspect()));
  positionGoal_ = Apply(frame, Vec3(0, off, -d));
  targetGoal_ = Apply(frame, Vec3(0, off, 0));
}

void CameraController::Converge() {
  position_ = positionGoal_;
  target_ = targetGoal_;
  upVector_ = upVectorGoal_;
  camera_.fieldOfView = fieldOfViewGoal_;
  PlaceRig();
}

void CameraController::ManualUpdate(float deltaTime) {
  // A frame longer than 1 / Stiffness would carry the rig past its goal (and, frame after
  // frame, ever farther): the step never goes beyond the goal.
  const float k = std::clamp(stiffness_ * deltaTime, 0.0f, 1.0f);
  const Vec3 oldPosition = position_;
  position_ += (positionGoal_ - position_) * k;

  const Vec3 current = target_ - oldPosition;
  const Vec3 goal = targetGoal_ - positionGoal_;
  float lc = glm::length(current);
  const float lg = glm::length(goal);
  const Vec3 cu = SafeNormalize(current);
  const Vec3 gu = SafeNormalize(goal);
  const Engine::Quat turn = Math::Slerp(Math::Identity, Math::FromToRotation(cu, gu), k);
  const Vec3 direction = SafeNormalize(turn * cu);
  lc += (lg - lc) * k;
  target_ = position_ + direction * lc;

  upVector_ += (upVectorGoal_ - upVector_) * k;
  PlaceRig();
  if (processFov_) camera_.fieldOfView += k * (fieldOfViewGoal_ - camera_.fieldOfView);
}

void CameraController::PlaceRig() {
  controlTransform_.SetPosition(position_);
  if (glm::length(target_ - position_) > 0.00001f) controlTransform_.LookAt(target_, upVector_);
}

}  // namespace Quillon
