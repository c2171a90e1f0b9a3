#include "engine/render/camera.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/log.h"
#include "engine/render/render_texture_size.h"
#include "engine/render/renderer.h"

namespace Engine {
namespace {
std::vector<Camera*>& Cameras() {
  static std::vector<Camera*> v;
  return v;
}
Ref<Camera>& MainRef() {
  static Ref<Camera> m;
  return m;
}
// The whole target in pixels; the camera's viewport rectangle is a part of it, so screen
// points are offset by the viewport's corner.
Vec2 TargetSize(const Camera& c) { return c.targetTexture ? RenderTextureSize(*c.targetTexture) : Camera::screenSize; }
Vec2 ScreenToViewport(const Camera& c, const Vec2& screen) {
  Vec2 full = TargetSize(c), s = c.pixelSize();
  return {s.x > 0 ? (screen.x - c.viewportX * full.x) / s.x : 0, s.y > 0 ? (screen.y - c.viewportY * full.y) / s.y : 0};
}
}  // namespace

Vec2 Camera::screenSize{540, 960};

Camera::Camera() { Cameras().push_back(this); }
Camera::~Camera() {
  auto& v = Cameras();
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

Camera* Camera::main() {
  if (Camera* m = MainRef().get()) return m;
  for (Camera* c : Cameras())
    if (c->isActiveAndEnabled()) return c;
  return nullptr;
}
void Camera::SetMain(Camera* c) { MainRef() = c; }
const std::vector<Camera*>& Camera::all() { return Cameras(); }

bool Camera::Render() {
  Renderer* r = Renderer::Acquire();
  if (!r) {
    Log::Error("Camera: cannot render \"" + name() + "\" without a graphics context");
    return false;
  }
  r->RenderCamera(*this);
  return true;
}

Vec2 Camera::pixelSize() const {
  Vec2 full = TargetSize(*this);
  return {full.x * viewportW, full.y * viewportH};
}
float Camera::aspect() const {
  Vec2 s = pixelSize();
  return s.y > 0 ? s.x / s.y : 1.0f;
}

Mat4 Camera::worldToCameraMatrix() const {
  // Camera space keeps the world's handedness: x right, y up, z forward.
  return glm::inverse(Math::TRS(transform().position(), transform().rotation(), Vec3(1)));
}

Mat4 Camera::projectionMatrix() const {
  // Left-handed camera space (z forward) to GL clip space.
  if (orthographic) {
    float h = orthographicSize, w = h * aspect();
    return glm::orthoLH_NO(-w, w, -h, h, nearClipPlane, farClipPlane);
  }
  return glm::perspectiveLH_NO(fieldOfView * Math::Deg2Rad, aspect(), nearClipPlane, farClipPlane);
}

Vec3 Camera::WorldToViewportPoint(const Vec3& world) const {
  Vec4 cam = worldToCameraMatrix() * Vec4(world, 1);
  Vec4 clip = projectionMatrix() * cam;
  if (clip.w == 0) return {0, 0, cam.z};
  Vec3 ndc = Vec3(clip) / clip.w;
  return {(ndc.x + 1) * 0.5f, (ndc.y + 1) * 0.5f, cam.z};
}

Vec3 Camera::WorldToScreenPoint(const Vec3& world) const {
  Vec3 v = WorldToViewportPoint(world);
  Vec2 s = pixelSize(), full = TargetSize(*this);
  return {viewportX * full.x + v.x * s.x, viewportY * full.y + v.y * s.y, v.z};
}

Vec3 Camera::ViewportToWorldPoint(const Vec3& vp) const {
  Mat4 inv = glm::inverse(projectionMatrix() * worldToCameraMatrix());
  // Find the point on the view ray at camera-space depth vp.z.
  Vec4 nearP = inv * Vec4(vp.x * 2 - 1, vp.y * 2 - 1, -1, 1);
  Vec4 farP = inv * Vec4(vp.x * 2 - 1, vp.y * 2 - 1, 1, 1);
  Vec3 a = Vec3(nearP) / nearP.w, b = Vec3(farP) / farP.w;
  Vec3 fwd = transform().forward();
  Vec3 camPos = transform().position();
  float da = glm::dot(a - camPos, fwd), db = glm::dot(b - camPos, fwd);
  if (db == da) return a;
  float t = (vp.z - da) / (db - da);
  return a + (b - a) * t;
}

Vec3 Camera::ScreenToWorldPoint(const Vec3& screen) const {
  Vec2 vp = ScreenToViewport(*this, {screen.x, screen.y});
  return ViewportToWorldPoint({vp.x, vp.y, screen.z});
}

Ray Camera::ScreenPointToRay(const Vec2& screen) const {
  // Built from the frustum rather than by inverting the projection: unprojecting a point on
  // a far plane 1000 units away loses the last digits of float precision, and touches are
  // turned into ground points through this ray.
  Vec2 vp = ScreenToViewport(*this, screen);
  float nx = vp.x * 2 - 1, ny = vp.y * 2 - 1;
  Quat rot = transform().rotation();
  Vec3 pos = transform().position();
  if (orthographic) {
    float h = orthographicSize, w = h * aspect();
    return {pos + rot * Vec3(nx * w, ny * h, nearClipPlane), glm::normalize(rot * Vec3(0, 0, 1))};
  }
  float t = std::tan(fieldOfView * Math::Deg2Rad * 0.5f);
  Vec3 local(nx * t * aspect(), ny * t, 1);  // camera space, at depth 1
  return {pos + rot * (local * nearClipPlane), glm::normalize(rot * local)};
}

}  // namespace Engine
