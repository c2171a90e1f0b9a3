#include "engine/input/event_system.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "engine/core/app.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"


namespace Engine {
namespace {

PointerButton ButtonOf(int pointerId) {
  switch (pointerId) {
    case EventSystem::kMouseRight: return PointerButton::Right;
    case EventSystem::kMouseMiddle: return PointerButton::Middle;
    default: return PointerButton::Left;
  }
}

// Mouse ids -1, -2, -3 map to bits 0, 1, 2; anything else is not a mouse button.
int MouseBit(int pointerId) { return (pointerId <= -1 && pointerId >= -3) ? (-pointerId - 1) : -1; }

bool DefaultWorldRaycast(const Vec3& origin, const Vec3& direction, float maxDistance, uint32_t layerMask,
                         RaycastResult& out) {
  App* app = App::current();
  if (!app) return false;
  RaycastHit hit;
  // Touch targets are usually triggers (a start marker must not stop the car driving over
  // it), so the pointer ray sees triggers as well as solid colliders.
  if (!app->physics().Raycast(origin, direction, hit, maxDistance, layerMask, /*hitTriggers=*/true)) return false;
  if (!hit.collider) return false;
  out.gameObject = &hit.collider->gameObject();
  out.worldPosition = hit.point;
  out.worldNormal = hit.normal;
  out.distance = hit.distance;
  return true;
}


template <class H>
bool HasHandler(const Object& o) {
  if (!o.activeInHierarchy()) return false;
  for (auto& c : o.components())
    if (c->isActiveAndEnabled() && dynamic_cast<H*>(c.get())) return true;
  return false;
}

// Calls every enabled component of `target` implementing H. The handlers are taken as handles
// before the first call (a handler may destroy the others), held in place for the few an
// object has: every move of a finger runs this, and it must not allocate.
template <class H, class F>
bool Execute(Object* target, F&& call) {
  if (!target || !target->activeInHierarchy()) return false;
  constexpr size_t kInPlace = 8;
  std::array<Ref<Component>, kInPlace> inPlace;
  std::vector<Ref<Component>> more;
  size_t count = 0;
  for (auto& c : target->components()) {
    if (!c->isActiveAndEnabled() || !dynamic_cast<H*>(c.get())) continue;
    if (count < kInPlace) inPlace[count] = c.get();
    else more.emplace_back(c.get());
    ++count;
  }
  for (size_t i = 0; i < count; ++i)
    if (Component* c = (i < kInPlace ? inPlace[i] : more[i - kInPlace]).get())
      if (c->isActiveAndEnabled()) call(*dynamic_cast<H*>(c));
  return count > 0;
}

}  // namespace

EventSystem::EventSystem() : worldRaycaster_(DefaultWorldRaycast) {}
EventSystem::~EventSystem() = default;

float EventSystem::dragThreshold() const {
  // 160 dpi is the baseline density phones describe their sizes in.
  return dpi > 0 ? pixelDragThreshold * dpi / 160.0f : pixelDragThreshold;
}

void EventSystem::SetWorldRaycaster(WorldRaycaster raycaster) {
  worldRaycaster_ = raycaster ? std::move(raycaster) : WorldRaycaster(DefaultWorldRaycast);
}

void EventSystem::SetEventCamera(Camera* camera) { camera_ = camera; }
Camera* EventSystem::eventCamera() const {
  if (Camera* c = camera_.get()) return c;
  return Camera::main();
}

int EventSystem::AddObserver(Observer observer) {
  observers_.emplace_back(nextObserverId_, std::move(observer));
  return nextObserverId_++;
}
void EventSystem::RemoveObserver(int id) {
  for (auto& o : observers_)
    if (o.first == id) o.second = nullptr;  // removed after the walk that may be running
}

void EventSystem::Inject(Kind kind, int pointerId, const Vec2& screen, bool world, const Vec3& worldPosition) {
  queue_.push_back({kind, pointerId, screen, world, worldPosition});
}
void EventSystem::InjectPointerDown(int id, const Vec2& p) { Inject(Kind::Down, id, p, false, {}); }
void EventSystem::InjectPointerMove(int id, const Vec2& p) { Inject(Kind::Move, id, p, false, {}); }
void EventSystem::InjectPointerUp(int id, const Vec2& p) { Inject(Kind::Up, id, p, false, {}); }
void EventSystem::InjectPointerDownAtWorld(int id, const Vec3& w) { Inject(Kind::Down, id, {}, true, w); }
void EventSystem::InjectPointerMoveAtWorld(int id, const Vec3& w) { Inject(Kind::Move, id, {}, true, w); }
void EventSystem::InjectPointerUpAtWorld(int id, const Vec3& w) { Inject(Kind::Up, id, {}, true, w); }

void EventSystem::ReleaseAll() {
  // Ups go after everything already waiting, where each pointer will be by then: a pointer
  // last placed at a world point is released at that world point.
  struct Last {
    bool pressed;
    Raw raw;
  };
  std::map<int, Last> last;
  for (auto& [id, p] : pointers_) last[id] = {p.pressed, {Kind::Move, id, p.position, false, {}}};
  for (auto& r : queue_) last[r.pointerId] = {r.kind != Kind::Up, r};
  for (auto& [id, l] : last)
    if (l.pressed) Inject(Kind::Up, id, l.raw.screen, l.raw.world, l.raw.worldPosition);
}

RaycastResult EventSystem::RaycastAll(const Vec2& screen) const {
  RaycastResult r;
  r.screenPosition = screen;
  if (uiRaycaster_)
    if (Object* ui = uiRaycaster_(screen)) {
      r.gameObject = ui;
      r.module = RaycastModule::UI;
      return r;
    }
  Camera* cam = eventCamera();
  if (!cam || !worldRaycaster_) return r;
  Ray ray = cam->ScreenPointToRay(screen);
  RaycastResult hit;
  // The ray starts on the near plane, so what lies beyond the far plane is out of sight.
  float maxDistance = cam->farClipPlane - cam->nearClipPlane;
  if (worldRaycaster_(ray.origin, ray.direction, maxDistance, eventMask, hit) && hit.gameObject) {
    hit.module = RaycastModule::World;
    hit.screenPosition = screen;
    return hit;
  }
  return r;
}

template <class H>
Object* EventSystem::FindHandler(const RaycastResult& hit) const {
  for (Object* o = hit.gameObject.get(); o; o = o->parentObject())
    if (HasHandler<H>(*o)) return o;
  if (hit.module == RaycastModule::UI) return nullptr;
  Object* fb = fallback_.get();
  if (fb && HasHandler<H>(*fb)) return fb;
  return nullptr;
}

bool EventSystem::IsPointerOverUI(int pointerId) const {
  auto it = pointers_.find(pointerId);
  return it != pointers_.end() && it->second.pointerCurrentRaycast.module == RaycastModule::UI &&
         it->second.pointerCurrentRaycast.isValid();
}

bool EventSystem::IsPointerOverUI() const {
  for (auto& [id, p] : pointers_)
    if (IsPointerOverUI(id)) return true;
  return false;
}

const PointerEventData* EventSystem::GetPointer(int pointerId) const {
  auto it = pointers_.find(pointerId);
  return it == pointers_.end() ? nullptr : &it->second;
}

bool EventSystem::mouseButton(int button) const { return button >= 0 && button < 3 && (mouseHeld_ >> button & 1u); }
bool EventSystem::mouseButtonDown(int button) const {
  return button >= 0 && button < 3 && (mouseDown_ >> button & 1u);
}
bool EventSystem::mouseButtonUp(int button) const { return button >= 0 && button < 3 && (mouseUp_ >> button & 1u); }

void EventSystem::Process() {
  // A new frame: ended touches leave the list, the rest stand still until they move.
  touches_.erase(std::remove_if(touches_.begin(), touches_.end(),
                                [](const Touch& t) {
                                  return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
                                }),
                 touches_.end());
  for (auto& t : touches_) {
    t.phase = TouchPhase::Stationary;
    t.deltaPosition = Vec2(0);
  }
  mouseDown_ = mouseUp_ = 0;

  // Handlers may inject more input; it waits for the next frame. The two lists take turns,
  // so neither gives up its storage.
  batch_.swap(queue_);
  for (const Raw& raw : batch_) Deliver(raw);
  batch_.clear();

  observers_.erase(std::remove_if(observers_.begin(), observers_.end(), [](auto& o) { return !o.second; }),
                   observers_.end());
}

void EventSystem::Deliver(const Raw& raw) {
  Vec2 screen = raw.screen;
  if (raw.world) {
    Camera* cam = eventCamera();
    if (!cam) {
      Log::Warning("EventSystem: no camera to place a world pointer event; pointer " +
                   std::to_string(raw.pointerId) + " event dropped");
      return;
    }
    Vec3 s = cam->WorldToScreenPoint(raw.worldPosition);
    if (!(s.z > 0) || !std::isfinite(s.x) || !std::isfinite(s.y)) {
      Log::Warning("EventSystem: world point behind the camera; pointer " + std::to_string(raw.pointerId) +
                   " event dropped");
      return;
    }
    screen = {s.x, s.y};
  }
  if (!std::isfinite(screen.x) || !std::isfinite(screen.y)) {
    Log::Warning("EventSystem: pointer " + std::to_string(raw.pointerId) + " at a non-finite position; dropped");
    return;
  }

  const int id = raw.pointerId;
  const bool mouse = MouseBit(id) >= 0;
  if (mouse) mousePosition_ = screen;
  auto it = pointers_.find(id);

  // The bars around the screen area are no part of the game: a press there reaches nothing
  // (a press that began inside keeps being followed when it slides out).
  if (raw.kind == Kind::Down && !Camera::InScreenArea(screen) && (it == pointers_.end() || !it->second.pressed)) {
    if (std::find(barPresses_.begin(), barPresses_.end(), id) == barPresses_.end()) barPresses_.push_back(id);
    return;
  }
  if (auto bar = std::find(barPresses_.begin(), barPresses_.end(), id); bar != barPresses_.end()) {
    if (raw.kind == Kind::Up) barPresses_.erase(bar);
    if (raw.kind != Kind::Down) return;
    barPresses_.erase(bar);
  }

  switch (raw.kind) {
    case Kind::Down: {
      if (it != pointers_.end() && it->second.pressed) {
        // A lost release (a window that missed the up): end the old press before the new one.
        Log::Warning("EventSystem: pointer " + std::to_string(id) + " went down twice; releasing the first press");
        PointerEventData& old = it->second;
        old.delta = screen - old.position;
        old.position = screen;
        old.pointerCurrentRaycast = RaycastAll(screen);
        Release(old);
        Notify(old);
      }
      PointerEventData& p = pointers_[id];
      p.pointerId = id;
      p.button = ButtonOf(id);
      p.delta = it != pointers_.end() ? screen - p.position : Vec2(0);
      p.position = screen;
      p.pointerCurrentRaycast = RaycastAll(screen);
      Press(p);
      Notify(p);
      break;
    }
    case Kind::Move: {
      // A finger that is not down has nothing to move; a mouse hovers.
      if (!mouse && (it == pointers_.end() || !it->second.pressed)) return;
      if (it == pointers_.end()) {
        PointerEventData& p = pointers_[id];
        p.pointerId = id;
        p.button = ButtonOf(id);
        p.position = screen;
        it = pointers_.find(id);
      }
      PointerEventData& p = it->second;
      p.delta = screen - p.position;
      p.position = screen;
      p.pointerCurrentRaycast = RaycastAll(screen);
      Move(p);
      Notify(p);
      break;
    }
    case Kind::Up: {
      if (it == pointers_.end() || !it->second.pressed) {
        Log::Warning("EventSystem: pointer " + std::to_string(id) + " released but not down; ignored");
        return;
      }
      PointerEventData& p = it->second;
      p.delta = screen - p.position;
      p.position = screen;
      p.pointerCurrentRaycast = RaycastAll(screen);
      Release(p);
      Notify(p);
      break;
    }
  }
}

void EventSystem::Press(PointerEventData& p) {
  p.pressed = true;
  p.eligibleForClick = true;
  p.delta = Vec2(0);
  p.dragging = false;
  p.useDragThreshold = true;
  p.pressPosition = p.position;
  p.pointerPressRaycast = p.pointerCurrentRaycast;
  p.rawPointerPress = p.pointerCurrentRaycast.gameObject;
  UpdateTouch(p, TouchPhase::Began);
  if (int bit = MouseBit(p.pointerId); bit >= 0) {
    mouseHeld_ |= 1u << bit;
    mouseDown_ |= 1u << bit;
  }

  const RaycastResult hit = p.pointerPressRaycast;
  Object* downHandler = FindHandler<IPointerDownHandler>(hit);
  // Without a down handler the click handler takes the press, so a click can still land.
  Object* newPressed = downHandler ? downHandler : FindHandler<IPointerClickHandler>(hit);
  // Counted before the down handler runs, so a double tap is known at its second press.
  const float now = Time::unscaledTime;
  if (newPressed && p.lastPress.get() == newPressed && now - p.clickTime < multiClickTime)
    ++p.clickCount;
  else
    p.clickCount = 1;
  p.clickTime = now;
  Ref<Object> pressed = newPressed;
  Execute<IPointerDownHandler>(downHandler, [&](IPointerDownHandler& h) { h.OnPointerDown(p); });
  p.pointerPress = pressed;
  p.lastPress = pressed;

  p.pointerDrag = FindHandler<IDragHandler>(hit);
  Execute<IInitializePotentialDragHandler>(p.pointerDrag.get(), [&](IInitializePotentialDragHandler& h) {
    h.OnInitializePotentialDrag(p);
  });
}

void EventSystem::Move(PointerEventData& p) {
  if (!p.pressed) return;  // a hovering mouse only updates what it is over
  if (!p.IsPointerMoving()) return;
  UpdateTouch(p, TouchPhase::Moved);
  Object* drag = p.pointerDrag.get();
  if (!drag) return;
  if (!p.dragging) {
    Vec2 moved = p.position - p.pressPosition;
    float t = dragThreshold();
    if (p.useDragThreshold && glm::dot(moved, moved) < t * t) return;
    Execute<IBeginDragHandler>(drag, [&](IBeginDragHandler& h) { h.OnBeginDrag(p); });
    p.dragging = true;
    // A press that became a drag is no longer a tap.
    p.eligibleForClick = false;
  }
  // The press lets go of its object once someone else drags (a button inside a scrolling list).
  Object* press = p.pointerPress.get();
  if (press && press != drag) {
    Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(p); });
    p.pointerPress = nullptr;
    p.rawPointerPress = nullptr;
  }
  Execute<IDragHandler>(p.pointerDrag.get(), [&](IDragHandler& h) { h.OnDrag(p); });
}

void EventSystem::Release(PointerEventData& p) {
  UpdateTouch(p, TouchPhase::Ended);
  if (int bit = MouseBit(p.pointerId); bit >= 0) {
    mouseHeld_ &= ~(1u << bit);
    mouseUp_ |= 1u << bit;
  }
  Object* press = p.pointerPress.get();
  Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(p); });
  Object* clickTarget = FindHandler<IPointerClickHandler>(p.pointerCurrentRaycast);
  press = p.pointerPress.get();  // the up handler may have destroyed it
  if (press && press == clickTarget && p.eligibleForClick)
    Execute<IPointerClickHandler>(press, [&](IPointerClickHandler& h) { h.OnPointerClick(p); });
  p.eligibleForClick = false;
  p.pointerPress = nullptr;
  p.rawPointerPress = nullptr;
  if (p.dragging)
    Execute<IEndDragHandler>(p.pointerDrag.get(), [&](IEndDragHandler& h) { h.OnEndDrag(p); });
  p.dragging = false;
  p.pointerDrag = nullptr;
  p.pressed = false;
}

void EventSystem::UpdateTouch(const PointerEventData& p, TouchPhase phase) {
  if (p.pointerId < 0) return;
  auto t = std::find_if(touches_.begin(), touches_.end(), [&](const Touch& x) {
    return x.fingerId == p.pointerId && x.phase != TouchPhase::Ended && x.phase != TouchPhase::Canceled;
  });
  if (phase == TouchPhase::Began || t == touches_.end()) {
    touches_.push_back({p.pointerId, p.position, Vec2(0), TouchPhase::Began});
    return;
  }
  t->deltaPosition += p.position - t->position;
  t->position = p.position;
  // A touch that began this frame reports Began until the next frame, whatever it did since.
  if (t->phase != TouchPhase::Began || phase == TouchPhase::Ended) t->phase = phase;
}

void EventSystem::Notify(const PointerEventData& p) {
  for (size_t i = 0; i < observers_.size(); ++i)
    if (auto fn = observers_[i].second) fn(p);
}

// ---- Input facade ----

namespace {
EventSystem* Events() {
  App* app = App::current();
  return app ? &app->events() : nullptr;
}
}  // namespace

int Input::touchCount() {
  EventSystem* e = Events();
  return e ? int(e->touches().size()) : 0;
}
Touch Input::GetTouch(int index) {
  EventSystem* e = Events();
  if (!e || index < 0 || index >= int(e->touches().size())) {
    Log::Error("Input.GetTouch: index " + std::to_string(index) + " out of range");
    return {};
  }
  return e->touches()[size_t(index)];
}
bool Input::GetMouseButton(int b) {
  EventSystem* e = Events();
  return e && e->mouseButton(b);
}
bool Input::GetMouseButtonDown(int b) {
  EventSystem* e = Events();
  return e && e->mouseButtonDown(b);
}
bool Input::GetMouseButtonUp(int b) {
  EventSystem* e = Events();
  return e && e->mouseButtonUp(b);
}
Vec2 Input::mousePosition() {
  EventSystem* e = Events();
  return e ? e->mousePosition() : Vec2(0);
}

}  // namespace Engine
