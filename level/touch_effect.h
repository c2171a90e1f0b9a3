#pragma once
// A screen-space marker that follows the finger: it jumps to the pointer and plays "Down" when
// the finger touches, follows it while it drags, and plays "Up" when it lifts.
#include "engine/core.h"
#include "engine/input.h"

namespace Engine {
class Animator;
}

namespace Merrow::Input {

class TouchEffect : public Engine::Component,
                    public Engine::IPointerDownHandler,
                    public Engine::IPointerUpHandler,
                    public Engine::IBeginDragHandler,
                    public Engine::IDragHandler,
                    public Engine::IEndDragHandler {
 public:
  Engine::Animator* _animator = nullptr;

  void OnPointerDown(Engine::PointerEventData& eventData) override;
  void OnPointerUp(Engine::PointerEventData& eventData) override;
  void OnBeginDrag(Engine::PointerEventData& eventData) override;
  void OnDrag(Engine::PointerEventData& eventData) override;
  void OnEndDrag(Engine::PointerEventData& eventData) override;

  // The same for event-trigger bindings in templates, which hand over a generic event record
  // (null is ignored).
  void OnPointerDownEvent(Engine::PointerEventData* eventData);
  void OnPointerUpEvent(Engine::PointerEventData* eventData);
  void OnBeginDragEvent(Engine::PointerEventData* eventData);
  void OnDragEvent(Engine::PointerEventData* eventData);
  void OnEndDragEvent(Engine::PointerEventData* eventData);

 private:
  void Follow(const Engine::Vec2& screenPosition);
};

}  // namespace Merrow::Input
