#pragma once
// Canvases: the roots of UI trees, drawn after the 3D pass.
//
// Canvas, CanvasGroup and RectTransform live in Engine; the widgets (images, texts, buttons,
// masks, scroll lists, the canvas scaler) in Engine::UI, beside Engine::Image, the CPU picture.
//
// A screen-space overlay canvas covers the screen, and its world units are screen pixels. A
// screen-space camera canvas is placed in front of `worldCamera` at `planeDistance`, facing it
// and scaled to fill its view, so its elements have real world corners (coins can fly from a
// 3D car to a counter); it is drawn in that camera's pixels, after that camera's 3D pass.
// Canvases draw in increasing `sortingOrder`; among equal orders a farther camera canvas first.
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/ui/rect_transform.h"

namespace Engine {

class Camera;

enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera };

class Canvas : public Component {
 public:
  Canvas();
  ~Canvas() override;

  RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
  /// The camera of a ScreenSpaceCamera canvas; without one it behaves as an overlay.
  Ref<Camera> worldCamera;
  float planeDistance = 100;
  int sortingOrder = 0;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  /// Screen pixels per canvas unit (from the CanvasScaler, else 1).
  float scaleFactor() const;
  /// The pixels this canvas covers: the screen area (Camera::screenArea), or its camera's view.
  Vec2 pixelSize() const;
  /// The camera screen points go through; nullptr when drawn as an overlay.
  Camera* eventCamera() const;
  bool isRootCanvas() const;
  /// The canvas this object's UI belongs to (the nearest one up the parents).
  static Canvas* Of(const Object& o);
  /// The camera screen points of `o`'s UI go through (its canvas's event camera); nullptr for
  /// an overlay or outside any canvas.
  static Camera* EventCameraOf(const Object& o);
  /// Where the pivot of `t` (a UI element) is on the screen now, in pixels. Brings the element's
  /// rectangle up to date first: rectangles are placed by the UI pass, and the point may be
  /// asked for before it.
  static Vec2 ScreenPointOf(const Transform& t);

  /// Places the canvas, works out every rectangle below it and writes their positions.
  void UpdateLayout();
  /// Places the canvas object itself (its pose, scale and root rectangle).
  void PlaceRoot();

  /// Works out every enabled canvas now (the UI pass and raycasts do it themselves).
  static void ForceUpdateCanvases();

 private:
  uint64_t order_ = 0;  // creation order, to keep ties stable
  friend struct UiSystem;
};

namespace UI {
enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };

/// Scales a canvas from a reference resolution (1080 x 1920 portrait by default), matching
/// the width, the height or a blend of the two in log space, as phone games do.
class CanvasScaler : public Component {
 public:
  ScaleMode uiScaleMode = ScaleMode::ScaleWithScreenSize;
  Vec2 referenceResolution{1080, 1920};
  /// 0 matches the width, 1 the height.
  float matchWidthOrHeight = 0;
  /// The factor of ConstantPixelSize.
  float scaleFactor = 1;

  float ScaleFor(const Vec2& screenPixels) const;
};
}  // namespace UI

/// Alpha, interactivity and raycast blocking for a whole subtree; groups multiply down the
/// tree unless a group ignores its parents.
class CanvasGroup : public Component {
 public:
  float alpha = 1;
  bool interactable = true;
  bool blocksRaycasts = true;
  bool ignoreParentGroups = false;

  /// The product of the alphas of the enabled groups over `o` (itself included).
  static float EffectiveAlpha(const Object& o);
  static bool AllowsInteraction(const Object& o);
  static bool AllowsRaycasts(const Object& o);
};

}  // namespace Engine
