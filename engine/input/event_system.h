#pragma once
// Pointers and the event system.
//
// Every mouse button and every finger is a pointer with an id: the mouse buttons are -1 (left),
// -2 (right) and -3 (middle); fingers are their finger index 0, 1, 2, ... The window layer and
// headless scripts inject raw downs, moves and ups; Process() turns them, in order, into pointer
// down, up, click, begin drag, drag and end drag events at step 1 of the next frame.
//
// What a pointer hits is decided in this order: the UI (the top-most raycast target at the
// point, through a raycaster the UI module plugs in), then the 3D colliders the event camera
// sees on the layers of `eventMask`, then the play area (the fall-back handler). An event goes
// to the first object, walking from the hit object up its parents, that has a component
// implementing the event's handler interface. For 3D hits and for empty space the fall-back
// handler is the last stop of that walk, so the play-screen controller hears every touch no UI
// element took, with the 3D hit (a car, a start marker) as its raycast object. A UI hit blocks
// the walk at the UI: a panel without handlers still keeps touches off the play area behind it.
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"

namespace Engine {

class Camera;

enum class PointerButton { Left, Right, Middle };

/// Which stage of the hit order produced a raycast result.
enum class RaycastModule { None, UI, World };

struct RaycastResult {
  /// The object hit; empty when nothing was hit (or the object has since been destroyed).
  Ref<Object> gameObject;
  RaycastModule module = RaycastModule::None;
  Vec3 worldPosition{0};
  Vec3 worldNormal{0};
  float distance = 0;
  Vec2 screenPosition{0};
  bool isValid() const { return gameObject.get() != nullptr; }
};

/// Everything a handler learns about one pointer. One record lives per pointer from its press
/// to its release, so a handler sees the same press data at begin drag, drag and end drag.
struct PointerEventData {
  int pointerId = 0;
  PointerButton button = PointerButton::Left;
  Vec2 position{0};       // screen pixels, origin bottom-left
  Vec2 delta{0};          // movement since the previous event of this pointer
  Vec2 pressPosition{0};  // where the pointer went down
  RaycastResult pointerCurrentRaycast;  // what the pointer is over now
  RaycastResult pointerPressRaycast;    // what it was over when it went down
  /// The object that took the press (the pointer-down handler, else the click handler), the
  /// object hit at the press whether or not it handles anything, and the object taking drags.
  Ref<Object> pointerPress;
  Ref<Object> rawPointerPress;
  Ref<Object> pointerDrag;
  /// The object that took the previous press of this pointer (for counting multi-clicks).
  Ref<Object> lastPress;
  int clickCount = 0;
  float clickTime = 0;  // unscaled time of the last press
  bool eligibleForClick = false;
  bool dragging = false;
  /// A handler of OnInitializePotentialDrag may clear this to start a drag at the first move.
  bool useDragThreshold = true;
  /// The pointer is down (between its press and its release).
  bool pressed = false;

  bool IsPointerMoving() const { return delta.x != 0 || delta.y != 0; }
  bool IsTouch() const { return pointerId >= 0; }
};

// Handler interfaces. A component that wants an event derives from Component and from the
// interface; the event system finds it with a cast, so nothing needs registering.
class IPointerDownHandler {
 public:
  virtual ~IPointerDownHandler() = default;
  virtual void OnPointerDown(PointerEventData& eventData) = 0;
};
class IPointerUpHandler {
 public:
  virtual ~IPointerUpHandler() = default;
  /// Sent to the object that took the press, wherever the pointer is released.
  virtual void OnPointerUp(PointerEventData& eventData) = 0;
};
class IPointerClickHandler {
 public:
  virtual ~IPointerClickHandler() = default;
  /// Released over the object that took the press, and no drag started in between.
  virtual void OnPointerClick(PointerEventData& eventData) = 0;
};
class IInitializePotentialDragHandler {
 public:
  virtual ~IInitializePotentialDragHandler() = default;
  /// Sent at the press to the object that will take the drag, before any movement.
  virtual void OnInitializePotentialDrag(PointerEventData& eventData) = 0;
};
class IBeginDragHandler {
 public:
  virtual ~IBeginDragHandler() = default;
  virtual void OnBeginDrag(PointerEventData& eventData) = 0;
};
/// An object takes a pointer's drag by implementing this one; begin and end drag go to the
/// same object, so implement them beside it.
class IDragHandler {
 public:
  virtual ~IDragHandler() = default;
  virtual void OnDrag(PointerEventData& eventData) = 0;
};
class IEndDragHandler {
 public:
  virtual ~IEndDragHandler() = default;
  virtual void OnEndDrag(PointerEventData& eventData) = 0;
};

/// A touch as the Input facade reports it.
enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };
struct Touch {
  int fingerId = 0;
  Vec2 position{0};
  Vec2 deltaPosition{0};
  TouchPhase phase = TouchPhase::Began;
};

class EventSystem {
 public:
  /// Returns the top-most UI raycast target at a screen point, or nullptr.
  using UiRaycaster = std::function<Object*(const Vec2& screenPosition)>;
  /// Casts a world ray; fills `hit` (gameObject, worldPosition, worldNormal, distance) and
  /// returns true on a hit.
  using WorldRaycaster = std::function<bool(const Vec3& origin, const Vec3& direction, float maxDistance,
                                            uint32_t layerMask, RaycastResult& hit)>;
  /// Sees every pointer event after it was handled (debug tap codes and the like).
  using Observer = std::function<void(const PointerEventData&)>;

  static constexpr int kMouseLeft = -1;
  static constexpr int kMouseRight = -2;
  static constexpr int kMouseMiddle = -3;

  EventSystem();
  ~EventSystem();
  EventSystem(const EventSystem&) = delete;
  EventSystem& operator=(const EventSystem&) = delete;

  /// Delivers the pointer events queued since the last frame, in the order they were injected.
  /// Events injected by a handler wait for the next frame.
  void Process();

  /// Layers whose colliders take pointer events.
  uint32_t eventMask = 0xFFFFFFFFu;
  /// Movement in pixels before a press becomes a drag, at 160 dpi; scaled by `dpi` when known.
  float pixelDragThreshold = 10;
  /// Screen dots per inch; 0 when unknown (the threshold is then used as it is).
  float dpi = 0;
  /// Two presses on the same object within this many seconds count up `clickCount`.
  float multiClickTime = 0.3f;
  /// The threshold in pixels in effect.
  float dragThreshold() const;

  void SetUiRaycaster(UiRaycaster raycaster) { uiRaycaster_ = std::move(raycaster); }
  /// Replaces the 3D stage (nullptr restores the default: the physics world of the current app).
  void SetWorldRaycaster(WorldRaycaster raycaster);
  /// The play area: the object that hears what neither the UI nor a 3D object took.
  void SetFallbackHandler(Object* handler) { fallback_ = handler; }
  Object* fallbackHandler() const { return fallback_.get(); }
  /// The camera that casts 3D rays and converts world injections; nullptr: Camera::main().
  void SetEventCamera(Camera* camera);
  Camera* eventCamera() const;

  int AddObserver(Observer observer);
  void RemoveObserver(int id);

  // Raw input. Positions are screen pixels with the origin at the bottom-left.
  void InjectPointerDown(int pointerId, const Vec2& screenPosition);
  void InjectPointerMove(int pointerId, const Vec2& screenPosition);
  void InjectPointerUp(int pointerId, const Vec2& screenPosition);
  /// The same, at a world point (normally on the ground plane y = 0) seen through the event
  /// camera. The point is converted when the event is delivered, so a camera that moves in
  /// between still puts the pointer over that ground point.
  void InjectPointerDownAtWorld(int pointerId, const Vec3& worldPosition);
  void InjectPointerMoveAtWorld(int pointerId, const Vec3& worldPosition);
  void InjectPointerUpAtWorld(int pointerId, const Vec3& worldPosition);
  /// Releases every pressed pointer where it is (focus lost, screen changed).
  void ReleaseAll();

  /// Runs the hit order at a screen point without sending anything.
  RaycastResult RaycastAll(const Vec2& screenPosition) const;
  /// The pointer is over a UI element (as of its last event).
  bool IsPointerOverUI(int pointerId) const;
  /// Any pointer is over a UI element.
  bool IsPointerOverUI() const;
  /// The record of a pointer seen before (pressed or not), else nullptr.
  const PointerEventData* GetPointer(int pointerId) const;

  // What the Input facade reads.
  const std::vector<Touch>& touches() const { return touches_; }
  bool mouseButton(int button) const;
  bool mouseButtonDown(int button) const;
  bool mouseButtonUp(int button) const;
  Vec2 mousePosition() const { return mousePosition_; }

 private:
  enum class Kind { Down, Move, Up };
  struct Raw {
    Kind kind;
    int pointerId;
    Vec2 screen;
    bool world;
    Vec3 worldPosition;
  };
  void Inject(Kind kind, int pointerId, const Vec2& screen, bool world, const Vec3& worldPosition);
  void Deliver(const Raw& raw);
  void Press(PointerEventData& p);
  void Move(PointerEventData& p);
  void Release(PointerEventData& p);
  void UpdateTouch(const PointerEventData& p, TouchPhase phase);
  void Notify(const PointerEventData& p);
  /// The first object from `hit` up its parents (then the play area, unless the hit is UI)
  /// with an enabled component implementing H.
  template <class H>
  Object* FindHandler(const RaycastResult& hit) const;

  UiRaycaster uiRaycaster_;
  WorldRaycaster worldRaycaster_;
  Ref<Object> fallback_;
  Ref<Camera> camera_;
  std::vector<int> barPresses_;  // pointers pressed in the bars, whose release is theirs too
  std::vector<Raw> queue_;
  std::vector<Raw> batch_;  // the events Process is delivering
  std::map<int, PointerEventData> pointers_;
  std::vector<std::pair<int, Observer>> observers_;
  int nextObserverId_ = 1;
  std::vector<Touch> touches_;
  Vec2 mousePosition_{0};
  unsigned mouseHeld_ = 0, mouseDown_ = 0, mouseUp_ = 0;  // bit per button, this frame
};

/// The usual static input queries, read from the current app's event system.
struct Input {
  static int touchCount();
  /// Touch i of this frame (fingers down now, and those that ended this frame).
  static Touch GetTouch(int index);
  /// 0 left, 1 right, 2 middle.
  static bool GetMouseButton(int button);
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButtonUp(int button);
  static Vec2 mousePosition();
};

}  // namespace Engine
