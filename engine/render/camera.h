#pragma once
// Cameras: projection maths here; drawing lives in the renderer.
#include <cstdint>

#include "engine/core/math.h"
#include "engine/core/object.h"

namespace Engine {

class RenderTexture;

struct Ray {
  Vec3 origin{0};
  Vec3 direction{0, 0, 1};
  Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

enum class CameraClearFlags { SolidColor, Depth, Nothing };

/// A camera looks along its transform's +z. Screen coordinates are pixels with (0, 0) at the
/// bottom-left of the target, as touch positions are reported to the game.
class Camera : public Component {
 public:
  Camera();
  ~Camera() override;

  bool orthographic = false;
  float fieldOfView = 60;      // vertical, degrees
  float orthographicSize = 5;  // half the vertical extent
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000;
  CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
  Color backgroundColor{0.19f, 0.3f, 0.47f, 1};
  uint32_t cullingMask = 0xFFFFFFFFu;
  float depth = 0;  // cameras draw in increasing depth order
  RenderTexture* targetTexture = nullptr;
  /// Normalised viewport rectangle on the target.
  float viewportX = 0, viewportY = 0, viewportW = 1, viewportH = 1;

  /// Size in pixels of what this camera draws into (the target texture, else the screen).
  Vec2 pixelSize() const;
  float aspect() const;

  Mat4 worldToCameraMatrix() const;  // view: camera space is left-handed, +z forward
  Mat4 projectionMatrix() const;     // GL clip space
  Ray ScreenPointToRay(const Vec2& screen) const;
  /// x, y in pixels; z the distance in front of the camera.
  Vec3 WorldToScreenPoint(const Vec3& world) const;
  /// screen x, y in pixels; z the distance from the camera.
  Vec3 ScreenToWorldPoint(const Vec3& screen) const;
  Vec3 WorldToViewportPoint(const Vec3& world) const;
  Vec3 ViewportToWorldPoint(const Vec3& viewport) const;

  /// Draws this camera now into its target (thumbnails), even while it is disabled. Makes an
  /// offscreen GL context first when there is none (headless), which costs a good part of a
  /// second the first time. False, with a log line, when GL cannot be had.
  bool Render();

  /// The camera tagged main (the first enabled camera created, unless set).
  static Camera* main();
  static void SetMain(Camera* c);
  static const std::vector<Camera*>& all();

  /// The screen size in pixels all cameras without a target texture use.
  static Vec2 screenSize;
};

}  // namespace Engine
