#include "level/touch_effect.h"

#include "engine/render.h"

namespace Merrow::Input {

void TouchEffect::Follow(const Engine::Vec2& screenPosition) {
  // The marker lives on a screen-space canvas, whose world units are screen pixels: the
  // pointer is brought into the parent's local space and the marker keeps its own depth.
  Engine::Transform& t = transform();
  const Engine::Vec3 world(screenPosition, 0);
  Engine::Vec3 local = t.parent() ? t.parent()->InverseTransformPoint(world) : world;
  local.z = t.localPosition().z;
  t.SetLocalPosition(local);
}

void TouchEffect::OnPointerDown(Engine::PointerEventData& eventData) {
  Follow(eventData.position);
  if (_animator) _animator->Play("Down");
}

void TouchEffect::OnPointerUp(Engine::PointerEventData&) {
  if (_animator) _animator->Play("Up");
}

void TouchEffect::OnBeginDrag(Engine::PointerEventData& eventData) { Follow(eventData.position); }
void TouchEffect::OnDrag(Engine::PointerEventData& eventData) { Follow(eventData.position); }
void TouchEffect::OnEndDrag(Engine::PointerEventData& eventData) { Follow(eventData.position); }

void TouchEffect::OnPointerDownEvent(Engine::PointerEventData* e) {
  if (e) OnPointerDown(*e);
}
void TouchEffect::OnPointerUpEvent(Engine::PointerEventData* e) {
  if (e) OnPointerUp(*e);
}
void TouchEffect::OnBeginDragEvent(Engine::PointerEventData* e) {
  if (e) OnBeginDrag(*e);
}
void TouchEffect::OnDragEvent(Engine::PointerEventData* e) {
  if (e) OnDrag(*e);
}
void TouchEffect::OnEndDragEvent(Engine::PointerEventData* e) {
  if (e) OnEndDrag(*e);
}

}  // namespace Merrow::Input
