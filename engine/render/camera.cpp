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
  Vec4 v = c.viewportOnTarget();
  return {s.x > 0 ? (screen.x - v.x * full.x) / s.x : 0, s.y > 0 ? (screen.y - v.y * full.y) / s.y : 0};
}
}  // namespace

Vec2 Camera::screenSize{540, 960};
Vec4 Camera::screenArea{0, 0, 1, 1};
Camera::AreaRule Camera::areaRule;

void Camera::SetScreenSize(const Vec2& pixels) {
  screenSize = pixels;
  screenArea = {0, 0, 1, 1};
  if (pixels.x <= 0 || pixels.y <= 0) return;
  const float aspect = pixels.x / pixels.y;
  float shown = aspect;
  if (areaRule.landscapeAspect > 0 && aspect >= 1) shown = areaRule.landscapeAspect;
  else if (areaRule.maxAspect > 0 && aspect > areaRule.maxAspect) shown = areaRule.maxAspect;
  else if (areaRule.minAspect > 0 && aspect < areaRule.minAspect) shown = areaRule.minAspect;
  if (shown < aspect) {
    // Bars at the sides; the area keeps whole pixels so nothing is drawn across a half pixel.
    const float w = std::max(1.0f, std::round(pixels.y * shown));
    const float x = std::floor((pixels.x - w) * 0.5f);
    screenArea = {x / pixels.x, 0, w / pixels.x, 1};
  } else if (shown > aspect) {
    const float h = std::max(1.0f, std::round(pixels.x / shown));
    const float y = std::floor((pixels.y - h) * 0.5f);
    screenArea = {0, y / pixels.y, 1, h / pixels.y};
  }
}

Vec4 Camera::ScreenAreaPixels() {
  return {screenArea.x * screenSize.x, screenArea.y * screenSize.y, screenArea.z * screenSize.x,
          screenArea.w * screenSize.y};
}

bool Camera::InScreenArea(const Vec2& p) {
  const Vec4 a = ScreenAreaPixels();
  return p.x >= a.x && p.y >= a.y && p.x <= a.x + a.z && p.y <= a.y + a.w;
}

Vec4 Camera::viewportOnTarget() const {
  if (targetTexture) return {viewportX, viewportY, viewportW, viewportH};
  const Vec4& a = screenArea;
  return {a.x + viewportX * a.z, a.y + viewportY * a.w, viewportW * a.z, viewportH * a.w};
}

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
  Vec4 v = viewportOnTarget();
  return {full.x * v.z, full.y * v.w};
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
  Vec4 o = viewportOnTarget();
  return {o.x * full.x + v.x * s.x, o.y * full.y + v.y * s.y, v.z};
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
