#pragma once
// Internal to engine/ui: the registry of canvases, the UI draw pass and the UI raycaster.
#include <vector>

#include "engine/core/math.h"

namespace Engine {

class Canvas;
class Camera;
class Object;
class QuadBatch;
class RectTransform;

/// A screen point on the plane of `rect` in its local units, reading poses as they are.
bool UiScreenToLocal(const RectTransform& rect, const Vec2& screen, const Camera* camera, Vec2& local);

struct UiSystem {
  static void Register(Canvas* c);
  static void Unregister(Canvas* c);
  /// Enabled root canvases in drawing order (bottom first).
  static std::vector<Canvas*> DrawOrder(bool includeAll, const Camera* camera);
  static void DrawOrderInto(bool includeAll, const Camera* camera, std::vector<Canvas*>& out);
  /// The top-most raycast target at a screen point (the event system's UI stage).
  static Object* Raycast(const Vec2& screen);
  /// Adds the quads of every canvas drawn with `camera` (nullptr: overlay canvases).
  static void Draw(const Camera* camera, QuadBatch& quads);
  /// Hooks the UI into the renderer and into the current app's event system.
  static void Install();
};

}  // namespace Engine
