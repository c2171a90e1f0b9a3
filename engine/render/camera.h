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

  /// Size in pixels of what this camera draws into: its viewport of the target texture, else
  /// of the screen area.
  Vec2 pixelSize() const;
  /// Where the camera draws on its target, normalised (x, y, width, height): the viewport
  /// rectangle, placed inside the screen area when the camera draws to the screen.
  Vec4 viewportOnTarget() const;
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
  /// The part of the screen the game uses, normalised over it (x, y, width, height; the whole
  /// screen by default). Cameras drawing to the screen place their viewport inside it and
  /// overlay canvases fill it; the rest of the screen stays black (bars), and touches there
  /// reach nothing.
  static Vec4 screenArea;

  /// The shapes (width over height) the screen area keeps: a screen narrower than
  /// `minAspect` gets bars above and below, one wider than `maxAspect` bars at the sides,
  /// and a landscape or square screen (wider than 1) shows `landscapeAspect` when it is set.
  /// All zero (the default): the whole screen, whatever its shape.
  struct AreaRule {
    float minAspect = 0, maxAspect = 0, landscapeAspect = 0;
  };
  static AreaRule areaRule;
  /// Sets the screen size and, by `areaRule`, a screen area centred in it.
  static void SetScreenSize(const Vec2& pixels);
  /// The screen area in pixels (x, y, width, height).
  static Vec4 ScreenAreaPixels();
  /// Whether a screen point lies in the screen area.
  static bool InScreenArea(const Vec2& screen);
};

}  // namespace Engine
