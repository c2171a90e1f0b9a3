// Pointer events through a real app loop: hit order, bubbling, click versus drag, several
// fingers, world-point injection.
#include "engine/input/event_system.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/app.h"
#include "engine/core/log.h"
#include "engine/render/camera.h"

using namespace Engine;

namespace {

// One log for all handlers, so it also shows the order of events between different objects.
std::vector<std::string> gLog;

// Writes "name.kind#pointer" for every event it gets and keeps a copy of the event data.
class Recorder : public Component,
                 public IPointerDownHandler,
                 public IPointerUpHandler,
                 public IPointerClickHandler,
                 public IBeginDragHandler,
                 public IDragHandler,
                 public IEndDragHandler {
 public:
  // Copies taken at delivery, so each entry keeps the position, delta and press state the handler
  // saw, whatever the pointer does later.
  std::vector<PointerEventData> got;
  void OnPointerDown(PointerEventData& e) override { Add("down", e); }
  void OnPointerUp(PointerEventData& e) override { Add("up", e); }
  void OnPointerClick(PointerEventData& e) override { Add("click", e); }
  void OnBeginDrag(PointerEventData& e) override { Add("begin", e); }
  void OnDrag(PointerEventData& e) override { Add("drag", e); }
  void OnEndDrag(PointerEventData& e) override { Add("end", e); }

 private:
  void Add(const char* kind, const PointerEventData& e) {
    gLog.push_back(name() + "." + kind + "#" + std::to_string(e.pointerId));
    got.push_back(e);
  }
};

// Hears presses and releases only: a drag over it is not its business.
class DownUp : public Component, public IPointerDownHandler, public IPointerUpHandler {
 public:
  // Logs no pointer id, so its entries read "c.down" where a Recorder's read "a.down#0".
  void OnPointerDown(PointerEventData&) override { gLog.push_back(name() + ".down"); }
  void OnPointerUp(PointerEventData&) override { gLog.push_back(name() + ".up"); }
};

// The centre is not stored but read from the object at each cast, so the sphere follows it. The
// Ref lets an entry outlast its object: a destroyed target is skipped, and nobody has to remove
// the entry.
struct Sphere {
  Ref<Object> object;
  float radius;
};
// Corners in screen pixels, both edges included. Later entries lie on top of earlier ones.
struct UiRect {
  Ref<Object> object;
  Vec2 min, max;
};

class EventSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gLog.clear();
    // The screen size is static and outlives the fixture, so TearDown puts it back.
    savedScreen_ = Camera::screenSize;
    Camera::screenSize = {1080, 1920};
    Object* camObj = Object::Create("Camera");
    cam = &camObj->AddComponent<Camera>();
    // Above and behind the origin, looking down at it, so a screen point inside the view meets the
    // ground plane that the tests aim at.
    camObj->transform().SetPosition({0, 20, -14});
    camObj->transform().LookAt({0, 0, 0});
    Camera::SetMain(cam);
    events().SetWorldRaycaster([this](const Vec3& o, const Vec3& d, float maxDistance, uint32_t mask,
                                      RaycastResult& hit) { return CastSpheres(o, d, maxDistance, mask, hit); });
    events().SetUiRaycaster([this](const Vec2& p) -> Object* {
      // Searches from the back so that the entry added last wins where rectangles overlap.
      for (auto it = ui.rbegin(); it != ui.rend(); ++it)
        if (it->object && p.x >= it->min.x && p.x <= it->max.x && p.y >= it->min.y && p.y <= it->max.y)
          return it->object.get();
      return nullptr;
    });
  }
  void TearDown() override { Camera::screenSize = savedScreen_; }

  EventSystem& events() { return app.events(); }

  // A 3D object with a touch sphere at a ground point.
  Object* Target(const std::string& name, const Vec3& at, float radius = 1, Transform* parent = nullptr) {
    Object* o = Object::Create(name, parent);
    o->transform().SetPosition(at);
    spheres.push_back({o, radius});
    return o;
  }
  // Gives the pixel at which a world point is drawn, without its depth, so tests can aim at
  // targets by their place in the world.
  Vec2 ScreenOf(const Vec3& world) const {
    Vec3 s = cam->WorldToScreenPoint(world);
    return {s.x, s.y};
  }
  // Queues press and release together, so a single frame delivers both and no time passes between
  // them.
  void Tap(int id, const Vec2& at) {
    events().InjectPointerDown(id, at);
    events().InjectPointerUp(id, at);
    app.Frame(1.0f / 60);
  }

  // Finds the nearest sphere hit by a ray whose direction must have length 1. Here b is the
  // distance along the ray to the point closest to the centre and q the squared distance from
  // there to the centre. With the centre 10 ahead and 0.6 to the side and a radius of 1, q is 0.36
  // and the entry point is at 10 - 0.8 = 9.2. On a miss, hit is left untouched.
  bool CastSpheres(const Vec3& o, const Vec3& d, float maxDistance, uint32_t mask, RaycastResult& hit) const {
    ++raycasts;
    // Shrinks with each accepted sphere, so the nearest one wins whatever the list order; at equal
    // distance the later entry wins.
    float best = maxDistance;
    bool found = false;
    for (auto& s : spheres) {
      Object* obj = s.object.get();
      if (!obj || !obj->activeInHierarchy() || !(mask & (1u << obj->layer()))) continue;
      Vec3 c = obj->transform().position();
      float b = glm::dot(c - o, d);
      float q = glm::dot(c - o, c - o) - b * b;
      if (q > s.radius * s.radius) continue;
      float t = b - std::sqrt(s.radius * s.radius - q);
      // A negative entry distance also rules out a sphere that the ray starts inside.
      if (t < 0 || t > best) continue;
      best = t;
      found = true;
      hit.gameObject = obj;
      hit.distance = t;
      hit.worldPosition = o + d * t;
      hit.worldNormal = glm::normalize(hit.worldPosition - c);
    }
    return found;
  }

  App app;
  Camera* cam = nullptr;
  std::vector<Sphere> spheres;
  std::vector<UiRect> ui;
  mutable int raycasts = 0;

 private:
  Vec2 savedScreen_;
};

TEST_F(EventSystemTest, ClickOrDragDependsOnTheThreshold) {
  struct Case {
    float dpi, move;
    bool drag;
  };
  // 10 px at an unknown density; 20 px at 320 dpi.
  const Case cases[] = {{0, 0, false}, {0, 9.5f, false}, {0, 10, true}, {0, 40, true},
                        {320, 15, false}, {320, 20.5f, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE("dpi " + std::to_string(c.dpi) + " move " + std::to_string(c.move));
    gLog.clear();
    Object* car = Target("car", {0, 0, 0});
    car->AddComponent<Recorder>();
    events().dpi = c.dpi;
    Vec2 at = ScreenOf({0, 0, 0});
    events().InjectPointerDown(0, at);
    // The factors 0.6 and 0.8 give a step exactly c.move long: 10 becomes (6, 8). Neither axis
    // reaches 10 alone, so this row passes only if the threshold is measured along the straight
    // line.
    events().InjectPointerMove(0, at + Vec2(c.move * 0.6f, c.move * 0.8f));
    events().InjectPointerUp(0, at + Vec2(c.move * 0.6f, c.move * 0.8f));
    EXPECT_TRUE(gLog.empty()) << "delivered before the next frame";
    app.Frame(1.0f / 60);
    // A drag ends with the release first and the end of the drag second, and gives no click.
    std::vector<std::string> expected =
        c.drag ? std::vector<std::string>{"car.down#0", "car.begin#0", "car.drag#0", "car.up#0", "car.end#0"}
               : std::vector<std::string>{"car.down#0", "car.up#0", "car.click#0"};
    EXPECT_EQ(gLog, expected);
    // Each round makes a new car at the same spot, so the old one has to be gone at once and not
    // at the end of a frame.
    DestroyImmediate(car);
  }
}

TEST_F(EventSystemTest, EventDataTracksPressAndMovement) {
  Object* car = Target("car", {0, 0, 0});
  auto& rec = car->AddComponent<Recorder>();
  Vec2 at = glm::floor(ScreenOf({0, 0, 0}));  // whole pixels keep the deltas exact
  events().InjectPointerDown(0, at);
  // Both moves fall in one frame and both are delivered: the first gives begin and drag, the
  // second a drag of its own with its own delta.
  events().InjectPointerMove(0, at + Vec2(30, 0));
  events().InjectPointerMove(0, at + Vec2(30, 150));
  app.Frame(1.0f / 60);
  // The release lies 10 px beyond the last move. That distance appears as the delta of the end
  // event, without another drag before it.
  events().InjectPointerUp(0, at + Vec2(30, 160));
  app.Frame(1.0f / 60);
  ASSERT_EQ(rec.got.size(), 6u);  // down, begin, drag, drag, up, end
  const PointerEventData& secondDrag = rec.got[3];
  EXPECT_EQ(secondDrag.position, at + Vec2(30, 150));
  EXPECT_EQ(secondDrag.delta, Vec2(0, 150));
  EXPECT_EQ(secondDrag.pressPosition, at);
  EXPECT_TRUE(secondDrag.dragging);
  EXPECT_EQ(secondDrag.pointerPressRaycast.gameObject.get(), car);
  EXPECT_EQ(secondDrag.pointerPressRaycast.module, RaycastModule::World);
  EXPECT_EQ(secondDrag.pointerDrag.get(), car);
  EXPECT_EQ(secondDrag.pointerCurrentRaycast.gameObject.get(), nullptr) << "well off the car's sphere";
  // The camera is about 24.4 from the origin. The ray meets the sphere 1 unit before the centre,
  // and its distance is counted from the near plane, so both are taken off. The tolerance covers
  // the press having been rounded to whole pixels.
  EXPECT_NEAR(rec.got[0].pointerPressRaycast.distance,
              glm::length(cam->transform().position()) - 1 - cam->nearClipPlane, 0.05f);
  const PointerEventData& end = rec.got[5];
  EXPECT_EQ(end.position, at + Vec2(30, 160));
  EXPECT_EQ(end.delta, Vec2(0, 10));
}

TEST_F(EventSystemTest, TwoFingersDragAtOnceWithTheirOwnState) {
  Object* a = Target("a", {-3, 0, 0});
  Object* b = Target("b", {3, 0, 0});
  auto& ra = a->AddComponent<Recorder>();
  auto& rb = b->AddComponent<Recorder>();
  Vec2 pa = ScreenOf({-3, 0, 0}), pb = ScreenOf({3, 0, 0});
  events().InjectPointerDown(0, pa);
  events().InjectPointerDown(1, pb);
  app.Frame(1.0f / 60);
  EXPECT_EQ(Input::touchCount(), 2);
  // Finger 1 is moved before finger 0 on purpose, so that the steps of the two drags interleave
  // and any shared state would show in the recorded data.
  for (int i = 1; i <= 3; ++i) {
    events().InjectPointerMove(1, pb + Vec2(0, 20.0f * i));
    events().InjectPointerMove(0, pa + Vec2(0, -20.0f * i));
    app.Frame(1.0f / 60);
  }
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
  events().InjectPointerUp(0, pa + Vec2(0, -60));
  events().InjectPointerMove(1, pb + Vec2(0, 80));
  app.Frame(1.0f / 60);
  EXPECT_EQ(Input::touchCount(), 2) << "the lifted finger stays listed, as ended, for its frame";
  app.Frame(1.0f / 60);
  EXPECT_EQ(Input::touchCount(), 1);
  events().InjectPointerUp(1, pb + Vec2(0, 80));
  app.Frame(1.0f / 60);

  // Picks one recorder's lines out of the shared log. The dot is part of the prefix, so a longer
  // name with the same beginning does not match.
  auto kinds = [](const Recorder& r) {
    std::vector<std::string> out;
    for (auto& line : gLog)
      if (line.rfind(r.name() + ".", 0) == 0) out.push_back(line);
    return out;
  };
  // Three moves give three drags. The release repeats the last position and adds none, while b
  // gets a fourth drag from its move in that same frame.
  EXPECT_EQ(kinds(ra), (std::vector<std::string>{"a.down#0", "a.begin#0", "a.drag#0", "a.drag#0", "a.drag#0",
                                                  "a.up#0", "a.end#0"}));
  EXPECT_EQ(kinds(rb), (std::vector<std::string>{"b.down#1", "b.begin#1", "b.drag#1", "b.drag#1", "b.drag#1",
                                                  "b.drag#1", "b.up#1", "b.end#1"}));
  // Press position and press hit must stay as they were at the touch through the whole drag, for
  // each finger separately.
  for (auto& e : ra.got) {
    EXPECT_EQ(e.pointerId, 0);
    EXPECT_EQ(e.pressPosition, pa);
    EXPECT_EQ(e.pointerPressRaycast.gameObject.get(), a);
  }
  for (auto& e : rb.got) {
    EXPECT_EQ(e.pointerId, 1);
    EXPECT_EQ(e.pressPosition, pb);
    EXPECT_EQ(e.pointerPressRaycast.gameObject.get(), b);
  }
  EXPECT_EQ(rb.got.back().position, pb + Vec2(0, 80));
  EXPECT_EQ(Input::touchCount(), 1);
  // The argument is an index into the current touches, not a pointer id: with finger 0 gone, index
  // 0 is finger 1.
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  app.Frame(1.0f / 60);
  EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(EventSystemTest, ReleaseOverAnotherObjectIsNoClick) {
  Object* a = Target("a", {-3, 0, 0});
  Object* b = Target("b", {3, 0, 0});
  a->AddComponent<Recorder>();
  b->AddComponent<Recorder>();
  // Nothing takes the drag of a pointer pressed on DownUp, so moving away is no drag either.
  Object* c = Target("c", {0, 0, 6});
  c->AddComponent<DownUp>();
  events().InjectPointerDown(0, ScreenOf({-3, 0, 0}));
  events().InjectPointerUp(0, ScreenOf({3, 0, 0}));
  events().InjectPointerDown(1, ScreenOf({0, 0, 6}));
  events().InjectPointerMove(1, ScreenOf({3, 0, 0}));
  events().InjectPointerUp(1, ScreenOf({3, 0, 0}));
  app.Frame(1.0f / 60);
  // The release goes to whoever took the press, wherever the finger is by then, so b hears
  // nothing. Finger 0 was sent no move event, so no drag begins on a even though it is let go far
  // away.
  EXPECT_EQ(gLog, (std::vector<std::string>{"a.down#0", "a.up#0", "c.down", "c.up"}));
}

TEST_F(EventSystemTest, EventsBubbleToTheNearestHandlingParent) {
  Object* car = Object::Create("car");
  auto& carRec = car->AddComponent<Recorder>();
  // The ray through (0, 0, 4) passes about 3 units from this sphere's centre, outside its radius
  // of 1, so the taps below hit only the child.
  Object* body = Target("body", {0, 0, 0}, 1, &car->transform());
  Object* trigger = Target("touch", {0, 0, 4}, 1, &body->transform());
  // A disabled handler on the hit object is passed over.
  auto& off = trigger->AddComponent<Recorder>();
  off.SetEnabled(false);
  Tap(0, ScreenOf({0, 0, 4}));
  EXPECT_EQ(gLog, (std::vector<std::string>{"car.down#0", "car.up#0", "car.click#0"}));
  ASSERT_FALSE(carRec.got.empty());
  EXPECT_EQ(carRec.got[0].pointerCurrentRaycast.gameObject.get(), trigger) << "the hit stays the child";
  EXPECT_EQ(carRec.got[0].pointerPress.get(), nullptr) << "set once the press is taken";
  EXPECT_EQ(carRec.got[1].pointerPress.get(), car);

  // A handler between the hit and the parent takes it; the parent hears nothing.
  gLog.clear();
  body->AddComponent<DownUp>();
  Tap(0, ScreenOf({0, 0, 4}));
  // The click bubbles past DownUp (no click handler) and finds the car, which did not take the
  // press: no click.
  EXPECT_EQ(gLog, (std::vector<std::string>{"body.down", "body.up"}));
}

TEST_F(EventSystemTest, UiWinsOverTheWorldAndBlocksThePlayArea) {
  Object* playArea = Object::Create("play");
  playArea->AddComponent<Recorder>();
  events().SetFallbackHandler(playArea);
  Object* car = Target("car", {0, 0, 0});
  car->AddComponent<Recorder>();
  Vec2 at = ScreenOf({0, 0, 0});
  Object* button = Object::Create("button");
  button->AddComponent<Recorder>();
  // A 100 px square centred on the touch, so the button and the car both lie under the finger.
  ui.push_back({button, at - Vec2(50), at + Vec2(50)});
  Tap(0, at);
  EXPECT_EQ(gLog, (std::vector<std::string>{"button.down#0", "button.up#0", "button.click#0"}));

  // A panel without handlers on top still keeps the touch off the car and the play area.
  gLog.clear();
  Object* panel = Object::Create("panel");
  // Covers the whole screen and is added last, which puts it above the button as well.
  ui.push_back({panel, Vec2(0), Vec2(1080, 1920)});
  events().InjectPointerDown(0, at);
  app.Frame(1.0f / 60);
  EXPECT_TRUE(gLog.empty());
  EXPECT_TRUE(events().IsPointerOverUI(0));
  EXPECT_TRUE(events().IsPointerOverUI());
  EXPECT_FALSE(events().IsPointerOverUI(1));
  events().InjectPointerUp(0, at);
  app.Frame(1.0f / 60);
  // Without rectangles, the next tap finds no UI, and that clears the pointer's over-UI state.
  ui.clear();
  Tap(0, at);
  EXPECT_FALSE(events().IsPointerOverUI(0));
}

TEST_F(EventSystemTest, WorldHitBeatsThePlayAreaWhichHearsTheRest) {
  Object* playArea = Object::Create("play");
  auto& play = playArea->AddComponent<Recorder>();
  events().SetFallbackHandler(playArea);
  Object* block = Target("block", {-3, 0, 0});
  block->AddComponent<Recorder>();
  Object* car = Target("car", {3, 0, 0});  // a touch target without handlers of its own
  // A layer of its own, so the mask further down can hide the car without hiding the block.
  car->SetLayer(8);

  Tap(0, ScreenOf({-3, 0, 0}));
  EXPECT_EQ(gLog, (std::vector<std::string>{"block.down#0", "block.up#0", "block.click#0"}));

  // A touch on the car goes to the play area, which learns it was the car.
  gLog.clear();
  Vec2 onCar = ScreenOf({3, 0, 0});
  events().InjectPointerDown(0, onCar);
  events().InjectPointerMove(0, onCar + Vec2(0, 200));
  events().InjectPointerUp(0, onCar + Vec2(0, 200));
  app.Frame(1.0f / 60);
  EXPECT_EQ(gLog, (std::vector<std::string>{"play.down#0", "play.begin#0", "play.drag#0", "play.up#0",
                                            "play.end#0"}));
  ASSERT_EQ(play.got.size(), 5u);
  EXPECT_EQ(play.got[0].pointerCurrentRaycast.gameObject.get(), car);
  // The hit lies on a sphere of radius 1 around x = 3, so x can differ from 3 by at most 1, plus a
  // little rounding.
  EXPECT_NEAR(play.got[0].pointerCurrentRaycast.worldPosition.x, 3, 1.01f);
  // The press hit still names the car at the end of the drag, 200 px away from where it began.
  EXPECT_EQ(play.got[4].pointerPressRaycast.gameObject.get(), car);

  // Empty ground, and the car once its layer leaves the event mask: the play area, no hit.
  for (Vec2 at : {ScreenOf({0, 0, 8}), onCar}) {
    // Clears bit 8 and keeps the other layers, so the ray passes through the car. For the empty
    // ground point this changes nothing.
    events().eventMask = ~(1u << 8);
    gLog.clear();
    play.got.clear();
    Tap(0, at);
    EXPECT_EQ(gLog, (std::vector<std::string>{"play.down#0", "play.up#0", "play.click#0"}));
    EXPECT_FALSE(play.got[0].pointerCurrentRaycast.isValid());
    // The screen position is filled in even when nothing was hit, so the play area can still tell
    // where the touch was.
    EXPECT_EQ(play.got[0].pointerCurrentRaycast.screenPosition, at);
  }

  // Without a play area, a touch on nothing goes nowhere.
  events().SetFallbackHandler(nullptr);
  gLog.clear();
  Tap(0, ScreenOf({0, 0, 8}));
  EXPECT_TRUE(gLog.empty());
}

TEST_F(EventSystemTest, WorldInjectionLandsOnTheGroundPoint) {
  Object* playArea = Object::Create("play");
  auto& play = playArea->AddComponent<Recorder>();
  events().SetFallbackHandler(playArea);
  struct Case {
    bool ortho;
    float viewportX, viewportW;
  };
  // Perspective and orthographic over the full width, then perspective in the middle half of the
  // screen, from 0.25 to 0.75, where a conversion that ignored the viewport would miss the ground
  // point.
  for (Case c : {Case{false, 0, 1}, Case{true, 0, 1}, Case{false, 0.25f, 0.5f}}) {
    cam->orthographic = c.ortho;
    cam->orthographicSize = 14;
    cam->viewportX = c.viewportX;
    cam->viewportW = c.viewportW;
    for (Vec3 g : {Vec3(0, 0, 0), Vec3(5.5f, 0, -11), Vec3(-6, 0, 12), Vec3(1.25f, 0, 3.75f)}) {
      SCOPED_TRACE(std::to_string(g.x) + "," + std::to_string(g.z) + (c.ortho ? " ortho" : " persp") +
                   " vx " + std::to_string(c.viewportX));
      play.got.clear();
      events().InjectPointerDownAtWorld(0, g);
      events().InjectPointerMoveAtWorld(0, g + Vec3(2, 0, 2));
      events().InjectPointerUpAtWorld(0, g + Vec3(2, 0, 2));
      app.Frame(1.0f / 60);
      ASSERT_FALSE(play.got.empty());
      // The first recorded event carries the press position and the last one the release position;
      // each is compared with its own ground point.
      for (auto& [e, want] : {std::pair{play.got.front(), g}, std::pair{play.got.back(), g + Vec3(2, 0, 2)}}) {
        Ray r = cam->ScreenPointToRay(e.position);
        // Meets the ray with the plane y = 0. From a height of 20 with a direction of -0.8 in y,
        // the factor is 25. The ray must not run level, which holds for this downward-looking
        // camera.
        Vec3 ground = r.origin + r.direction * (-r.origin.y / r.direction.y);
        EXPECT_NEAR(ground.x, want.x, 1e-3f);
        EXPECT_NEAR(ground.z, want.z, 1e-3f);
      }
    }
  }
  // The point straight ahead of a camera drawing into the right half is at 3/4 of the screen.
  cam->orthographic = false;
  cam->viewportX = 0.5f;
  cam->viewportW = 0.5f;
  Vec3 ahead = cam->transform().position() + cam->transform().forward() * 10.0f;
  EXPECT_NEAR(cam->WorldToScreenPoint(ahead).x, 1080 * 0.75f, 1e-2f);
  EXPECT_NEAR(cam->WorldToScreenPoint(ahead).y, 960, 1e-2f);
}

// The screen area keeps the game's shape in any window: bars where the window's shape
// differs, cameras drawn inside it, presses in the bars reaching nothing.
TEST_F(EventSystemTest, TheScreenAreaBoxesOtherShapesAndItsBarsTakeNoTouches) {
  // The rule is static and TearDown restores only the screen size, so this test has to put the
  // rule back itself.
  const Camera::AreaRule saved = Camera::areaRule;
  // Ratios of width to height. In the cases below the first is the narrowest area allowed, the
  // second the widest for a portrait window, and the third the shape used for landscape and square
  // windows.
  Camera::areaRule = {9.0f / 21, 3.0f / 4, 9.0f / 16};
  struct Case {
    Vec2 screen;
    // Left and vertical offset, then width and height.
    Vec4 area;  // in pixels
  };
  // At 1200x1400 the width is limited to 1400 * 3/4 = 1050, and the 150 px left over make two bars
  // of 75. At 900x2400 the height is limited to 900 * 21/9 = 2100, with bars of 150 above and
  // below. At 1280x720 the width is 720 * 9/16 = 405.
  const Case cases[] = {
      {{1280, 720}, {437, 0, 405, 720}},     // landscape: 9:16 in the middle
      {{1000, 1000}, {218, 0, 563, 1000}},   // square: the same
      {{1080, 1440}, {0, 0, 1080, 1440}},    // 3:4 portrait: all of it
      {{1200, 1400}, {75, 0, 1050, 1400}},   // wider portrait: boxed to 3:4
      {{900, 2400}, {0, 150, 900, 2100}},    // taller than 9:21: bars above and below
      {{1080, 2340}, {0, 0, 1080, 2340}},    // 9:19.5: all of it
  };
  for (const Case& c : cases) {
    Camera::SetScreenSize(c.screen);
    const Vec4 a = Camera::ScreenAreaPixels();
    EXPECT_NEAR(a.x, c.area.x, 0.5f) << c.screen.x << "x" << c.screen.y;
    EXPECT_NEAR(a.y, c.area.y, 0.5f) << c.screen.x << "x" << c.screen.y;
    EXPECT_NEAR(a.z, c.area.z, 0.5f) << c.screen.x << "x" << c.screen.y;
    EXPECT_NEAR(a.w, c.area.w, 0.5f) << c.screen.x << "x" << c.screen.y;
    EXPECT_NEAR(cam->pixelSize().x, c.area.z, 0.5f);
    // The camera's centre is the area's centre.
    const Vec3 ahead = cam->transform().position() + cam->transform().forward() * 10.0f;
    EXPECT_NEAR(cam->WorldToScreenPoint(ahead).x, a.x + a.z * 0.5f, 0.01f);
  }

  Camera::SetScreenSize({1280, 720});
  Object* car = Target("car", {0, 0, 0});
  auto& rec = car->AddComponent<Recorder>();
  Object* playArea = Object::Create("play");
  auto& play = playArea->AddComponent<Recorder>();
  events().SetFallbackHandler(playArea);
  Tap(0, ScreenOf({0, 0, 0}));
  EXPECT_EQ(rec.got.size(), 3u);  // down, up, click on the car drawn in the area
  // The area spans roughly x 437 to 842, so 100 lies in the left bar and 1200 in the right. Even
  // the fallback handler, which otherwise hears touches on nothing, must stay silent.
  Tap(1, {100, 360});
  Tap(1, {1200, 360});
  EXPECT_TRUE(play.got.empty());
  // A press that starts inside is followed out into the bar and released there.
  gLog.clear();
  events().InjectPointerDown(2, ScreenOf({0, 0, 8}));
  events().InjectPointerMove(2, {100, 360});
  events().InjectPointerUp(2, {100, 360});
  app.Frame(1.0f / 60);
  EXPECT_EQ(gLog.front(), "play.down#2");
  EXPECT_EQ(gLog.back(), "play.end#2");
  Camera::areaRule = saved;
  Camera::SetScreenSize({1080, 1920});
}

TEST_F(EventSystemTest, WorldInjectionFollowsACameraThatMovesBeforeDelivery) {
  Object* playArea = Object::Create("play");
  auto& play = playArea->AddComponent<Recorder>();
  events().SetFallbackHandler(playArea);
  // Queued with the old camera and delivered after the camera has moved. The position is worked
  // out at delivery, so the expected pixel below comes from the new view.
  events().InjectPointerDownAtWorld(0, {2, 0, 3});
  cam->transform().SetPosition({4, 18, -10});
  cam->transform().LookAt({1, 0, 1});
  app.Frame(1.0f / 60);
  ASSERT_EQ(play.got.size(), 1u);
  Vec3 s = cam->WorldToScreenPoint({2, 0, 3});
  EXPECT_NEAR(play.got[0].position.x, s.x, 1e-3f);
  EXPECT_NEAR(play.got[0].position.y, s.y, 1e-3f);
}

TEST_F(EventSystemTest, QuickTapsCountClicks) {
  Object* car = Target("car", {0, 0, 0});
  auto& rec = car->AddComponent<Recorder>();
  Vec2 at = ScreenOf({0, 0, 0});
  Tap(0, at);
  Tap(0, at);
  for (int i = 0; i < 30; ++i) app.Frame(1.0f / 60);  // half a second later: a new series
  Tap(0, at);
  std::vector<int> counts;
  for (auto& e : rec.got) counts.push_back(e.clickCount);
  // Each tap records down, up and click, all with the same count. The second tap comes one frame
  // after the first and counts 2; the third, after 30 more frames, starts again at 1.
  EXPECT_EQ(counts, (std::vector<int>{1, 1, 1, 2, 2, 2, 1, 1, 1}));
}

TEST_F(EventSystemTest, BadSequencesAreLoggedAndSurvived) {
  Object* car = Target("car", {0, 0, 0});
  car->AddComponent<Recorder>();
  std::vector<std::string> warnings;
  int listener = Log::AddListener([&](LogLevel level, const std::string& m, const std::string&) {
    if (level == LogLevel::Warning) warnings.push_back(m);
  });
  Vec2 at = ScreenOf({0, 0, 0});
  events().InjectPointerUp(3, at);                    // never went down
  events().InjectPointerMove(4, at);                  // a finger that is not down
  events().InjectPointerDown(0, at);
  // A second press of a pointer that is already down first finishes the old one, so the log shows
  // two complete taps.
  events().InjectPointerDown(0, at + Vec2(1, 0));     // the first release was lost
  // A position that is not a number is dropped. It starts no drag, and the release 1 px away still
  // counts as a click.
  events().InjectPointerMove(0, {NAN, 10});
  events().InjectPointerUp(0, at + Vec2(1, 0));
  app.Frame(1.0f / 60);
  Log::RemoveListener(listener);
  EXPECT_EQ(gLog, (std::vector<std::string>{"car.down#0", "car.up#0", "car.click#0", "car.down#0", "car.up#0",
                                            "car.click#0"}));
  // Four of the calls above are irregular but only three warnings are expected. The test fixes
  // their number, not which call stays silent.
  EXPECT_EQ(warnings.size(), 3u);
}

TEST_F(EventSystemTest, DestroyedTargetsMidDragAreLeftAlone) {
  Object* car = Target("car", {0, 0, 0});
  car->AddComponent<Recorder>();
  Vec2 at = ScreenOf({0, 0, 0});
  events().InjectPointerDown(0, at);
  events().InjectPointerMove(0, at + Vec2(0, 40));
  app.Frame(1.0f / 60);
  // This destroy is deferred, so a frame runs before the log is cleared; from then on the held
  // pointer has no living target.
  Destroy(car);
  app.Frame(1.0f / 60);
  gLog.clear();
  events().InjectPointerMove(0, at + Vec2(0, 80));
  events().InjectPointerUp(0, at + Vec2(0, 80));
  app.Frame(1.0f / 60);
  EXPECT_TRUE(gLog.empty());
  // The release must still end the press in the pointer's own state, although no object is left to
  // hear it.
  EXPECT_FALSE(events().GetPointer(0)->pressed);
}

TEST_F(EventSystemTest, HandlersInjectingInputWaitForTheNextFrame) {
  // Answers a press by queueing the release of the same pointer from inside the handler, while the
  // event system is still delivering.
  struct Echo : Component, IPointerDownHandler {
    void OnPointerDown(PointerEventData& e) override {
      gLog.push_back("down");
      App::current()->events().InjectPointerUp(e.pointerId, e.position);
    }
  };
  Object* playArea = Object::Create("play");
  playArea->AddComponent<Echo>();
  events().SetFallbackHandler(playArea);
  std::vector<std::string> seen;
  int id = events().AddObserver([&](const PointerEventData& e) { seen.push_back(e.pressed ? "pressed" : "free"); });
  events().InjectPointerDown(0, {10, 10});
  app.Frame(1.0f / 60);
  // Only the press has arrived. The release queued by the handler waits for the next frame, so
  // handlers that answer input with input cannot keep one frame going for ever.
  EXPECT_EQ(seen, (std::vector<std::string>{"pressed"}));
  app.Frame(1.0f / 60);
  EXPECT_EQ(seen, (std::vector<std::string>{"pressed", "free"}));
  events().RemoveObserver(id);
  Tap(0, {10, 10});
  // The observer was removed before the last tap, so the count stays at 2.
  EXPECT_EQ(seen.size(), 2u);
}

TEST_F(EventSystemTest, MouseButtonsArePointersOfTheirOwn) {
  Object* playArea = Object::Create("play");
  auto& play = playArea->AddComponent<Recorder>();
  events().SetFallbackHandler(playArea);
  events().InjectPointerMove(EventSystem::kMouseLeft, {100, 200});  // hovering: no event
  app.Frame(1.0f / 60);
  EXPECT_TRUE(gLog.empty());
  EXPECT_EQ(Input::mousePosition(), Vec2(100, 200));
  events().InjectPointerDown(EventSystem::kMouseRight, {100, 200});
  app.Frame(1.0f / 60);
  EXPECT_TRUE(Input::GetMouseButton(1));
  EXPECT_TRUE(Input::GetMouseButtonDown(1));
  EXPECT_FALSE(Input::GetMouseButton(0));
  // A pressed mouse button is a pointer but not a touch, so the touch list stays empty.
  EXPECT_EQ(Input::touchCount(), 0);
  // The button stays held, but GetMouseButtonDown is true only for the frame in which the press
  // arrived.
  app.Frame(1.0f / 60);
  EXPECT_FALSE(Input::GetMouseButtonDown(1));
  events().InjectPointerUp(EventSystem::kMouseRight, {100, 200});
  app.Frame(1.0f / 60);
  EXPECT_TRUE(Input::GetMouseButtonUp(1));
  EXPECT_FALSE(Input::GetMouseButton(1));
  ASSERT_FALSE(play.got.empty());
  EXPECT_EQ(play.got[0].button, PointerButton::Right);
  // The right button's id is -2, apart from the finger ids from 0 upwards used elsewhere, while
  // the mouse button queries call it 1.
  EXPECT_EQ(play.got[0].pointerId, -2);
}

TEST_F(EventSystemTest, ReleaseAllLetsGoOfEveryPressedPointer) {
  Object* playArea = Object::Create("play");
  playArea->AddComponent<Recorder>();
  events().SetFallbackHandler(playArea);
  events().InjectPointerDown(0, {10, 10});
  events().InjectPointerDown(1, {500, 500});
  app.Frame(1.0f / 60);
  events().InjectPointerMove(1, {500, 560});
  events().InjectPointerDownAtWorld(2, {1, 0, 2});
  // The releases queue behind the input already waiting, so the move of pointer 1 and the press of
  // pointer 2 are still delivered first. Pointer 2 is let go too, although its press had not been
  // delivered when this was called.
  events().ReleaseAll();
  app.Frame(1.0f / 60);
  // Pointer 1 moved 60 px and so ends as a drag; 0 and 2 stayed put and end as clicks.
  EXPECT_EQ(gLog, (std::vector<std::string>{"play.down#0", "play.down#1", "play.begin#1", "play.drag#1",
                                            "play.down#2", "play.up#0", "play.click#0", "play.up#1", "play.end#1",
                                            "play.up#2", "play.click#2"}));
  // The release happens at the pointer's latest position, not where it was pressed.
  EXPECT_EQ(events().GetPointer(1)->position, Vec2(500, 560));
  EXPECT_FALSE(events().GetPointer(2)->pressed);
}

}  // namespace
