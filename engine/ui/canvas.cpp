/*
 * Places canvases in the world, lays out the rectangles below them and answers which canvas,
 * camera and group settings apply to an object. UpdateLayout runs PlaceRoot first, because that
 * sets the root rectangle from which the walk down the children starts. A canvas is registered
 * with UiSystem while enabled. The CanvasGroup queries walk up the parents instead and read the
 * groups afresh on each call.
 */
#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/render/camera.h"
#include "engine/ui/ui_system.h"

namespace Engine {

namespace {
uint64_t gCanvasOrder = 0;
}

Canvas::Canvas() : order_(++gCanvasOrder) {}
// OnDisable, OnDestroy and the destructor each unregister, so Unregister has to accept a canvas
// that has already left.
Canvas::~Canvas() { UiSystem::Unregister(this); }

void Canvas::Awake() {
  GetRectTransform(gameObject());
  UiSystem::Install();
}
void Canvas::OnEnable() { UiSystem::Register(this); }
void Canvas::OnDisable() { UiSystem::Unregister(this); }
void Canvas::OnDestroy() { UiSystem::Unregister(this); }

// Null for an unset or inactive camera as well, which sends pixelSize and PlaceRoot down their
// overlay paths.
Camera* Canvas::eventCamera() const {
  if (renderMode != RenderMode::ScreenSpaceCamera) return nullptr;
  Camera* c = worldCamera.get();
  return c && c->isActiveAndEnabled() ? c : nullptr;
}

Vec2 Canvas::pixelSize() const {
  if (Camera* c = eventCamera()) return c->pixelSize();
  const Vec4 area = Camera::ScreenAreaPixels();
  return {area.z, area.w};
}

float Canvas::scaleFactor() const {
  auto* scaler = gameObject().GetComponent<UI::CanvasScaler>();
  if (!scaler || !scaler->enabled()) return 1;
  return scaler->ScaleFor(pixelSize());
}

bool Canvas::isRootCanvas() const {
  for (Transform* p = transform().parent(); p; p = p->parent())
    if (auto* c = p->gameObject().GetComponent<Canvas>(); c && c->enabled()) return false;
  return true;
}

// The climb goes on after a match, so the outermost enabled canvas is returned; `o` itself is
// searched too.
Canvas* Canvas::Of(const Object& o) {
  Canvas* found = nullptr;
  for (const Object* p = &o; p; p = p->parentObject())
    if (auto* c = p->GetComponent<Canvas>(); c && c->enabled()) found = c;  // the root one draws
  return found;
}

Camera* Canvas::EventCameraOf(const Object& o) {
  Canvas* canvas = Of(o);
  return canvas ? canvas->eventCamera() : nullptr;
}

Vec2 Canvas::ScreenPointOf(const Transform& t) {
  if (auto* r = t.gameObject().GetComponent<RectTransform>()) r->ForceUpdate();
  return RectTransformUtility::WorldToScreenPoint(EventCameraOf(t.gameObject()), t.position());
}

void Canvas::PlaceRoot() {
  auto& rt = GetRectTransform(gameObject());
  Vec2 px = pixelSize();
  // The floor keeps the division below finite when the scaler gives 0.
  float s = std::max(1e-6f, scaleFactor());
  rt.SetPivot({0.5f, 0.5f});
  rt.SetRootRect(px / s);
  Transform& t = transform();
  if (Camera* cam = eventCamera()) {
    // Fill the camera's view at the plane distance: one canvas unit is `s` pixels there.
    const Transform& ct = cam->transform();
    // The height the camera sees at planeDistance: a 60 degree view at distance 100 gives 2 * 100
    // * tan(30) = about 115.5 world units.
    float worldHeight = cam->orthographic
                            ? 2 * cam->orthographicSize
                            : 2 * planeDistance * std::tan(cam->fieldOfView * 0.5f * Math::Deg2Rad);
    float unit = px.y > 0 ? s * worldHeight / px.y : 1;
    t.SetPosition(ct.position() + ct.forward() * planeDistance);
    t.SetRotation(ct.rotation());
    // The scale is set relative to the parent, so the parent's world scale is divided out; it must
    // not be 0 on any axis.
    Vec3 parentScale = t.parent() ? t.parent()->lossyScale() : Vec3{1, 1, 1};
    t.SetLocalScale({unit / parentScale.x, unit / parentScale.y, unit / parentScale.z});
  } else {
    // An overlay fills the screen area; its world units are the screen's pixels.
    const Vec4 area = Camera::ScreenAreaPixels();
    // The pivot is the centre, so the position is too: an area of 1080 x 1920 at (0, 100) puts it
    // at (540, 1060).
    t.SetPosition({area.x + px.x * 0.5f, area.y + px.y * 0.5f, 0});
    t.SetRotation(Math::Identity);
    Vec3 parentScale = t.parent() ? t.parent()->lossyScale() : Vec3{1, 1, 1};
    t.SetLocalScale({s / parentScale.x, s / parentScale.y, s / parentScale.z});
  }
}

namespace {
// An inactive child is skipped with its whole subtree. A child without a RectTransform passes a
// default Rect down, not its parent's rectangle.
void ApplyTree(Object& o, const Rect& parentRect) {
  for (auto& child : o.children()) {
    if (!child->activeSelf()) continue;
    Rect r{};
    if (auto* rt = child->GetComponent<RectTransform>()) r = rt->Apply(parentRect);
    ApplyTree(*child, r);
  }
}
}  // namespace

void Canvas::UpdateLayout() {
  PlaceRoot();
  auto& rt = GetRectTransform(gameObject());
  ApplyTree(gameObject(), rt.Apply({}));
}

void Canvas::ForceUpdateCanvases() {
  for (Canvas* c : UiSystem::DrawOrder(true, nullptr)) c->UpdateLayout();
}

float UI::CanvasScaler::ScaleFor(const Vec2& screen) const {
  if (uiScaleMode == UI::ScaleMode::ConstantPixelSize) return scaleFactor;
  if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1;
  // Blend in log space so that a screen twice as wide and half as tall scales by 1 at 0.5.
  float lw = std::log2(screen.x / referenceResolution.x), lh = std::log2(screen.y / referenceResolution.y);
  float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
  // Against 1080 x 1920, a 2160 x 1920 screen gives lw = 1 and lh = 0: the factor is 2 at match 0,
  // 1 at match 1 and about 1.41 at 0.5.
  return std::exp2(lw + (lh - lw) * m);
}

float CanvasGroup::EffectiveAlpha(const Object& o) {
  float a = 1;
  for (const Object* p = &o; p; p = p->parentObject()) {
    bool stop = false;
    for (auto* g : p->GetComponents<CanvasGroup>())
      if (g->enabled()) {
        a *= g->alpha;
        // Only ends the climb after this object: its other enabled groups still count.
        stop = stop || g->ignoreParentGroups;
      }
    if (stop) break;
  }
  return a;
}

bool CanvasGroup::AllowsInteraction(const Object& o) {
  for (const Object* p = &o; p; p = p->parentObject()) {
    bool stop = false;
    for (auto* g : p->GetComponents<CanvasGroup>())
      if (g->enabled()) {
        // Refuses even when the same group ignores its parents, as that flag only hides groups
        // further up.
        if (!g->interactable) return false;
        stop = stop || g->ignoreParentGroups;
      }
    if (stop) break;
  }
  return true;
}

bool CanvasGroup::AllowsRaycasts(const Object& o) {
  for (const Object* p = &o; p; p = p->parentObject()) {
    bool stop = false;
    for (auto* g : p->GetComponents<CanvasGroup>())
      if (g->enabled()) {
        if (!g->blocksRaycasts) return false;
        stop = stop || g->ignoreParentGroups;
      }
    if (stop) break;
  }
  return true;
}

}  // namespace Engine
