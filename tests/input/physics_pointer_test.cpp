// The default 3D stage: pointer rays against the physics world's colliders.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/app.h"
#include "engine/input/event_system.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"

using namespace Engine;

namespace {

// Checks where a touch goes: through the main camera to a trigger collider on a child of the car,
// or to the fallback handler when the event mask leaves that collider's layer out. Taps keeps a
// copy of each event it gets, so a press and release at one point add two entries, the down and
// then the click. Injected touches are checked after the next frame has run.
class Taps : public Component, public IPointerDownHandler, public IPointerClickHandler {
 public:
  std::vector<PointerEventData> got;
  void OnPointerDown(PointerEventData& e) override { got.push_back(e); }
  void OnPointerClick(PointerEventData& e) override { got.push_back(e); }
};

TEST(PointerPhysics, PointerRaysHitCollidersAndTriggersOnTheEventLayers) {
  App app;
  Vec2 savedScreen = Camera::screenSize;
  Camera::screenSize = {1080, 1920};
  Object* camObj = Object::Create("Camera");
  Camera& cam = camObj->AddComponent<Camera>();
  camObj->transform().SetPosition({0, 20, -14});
  camObj->transform().LookAt({0, 0, 0});
  Camera::SetMain(&cam);

  Object* playArea = Object::Create("play");
  auto& play = playArea->AddComponent<Taps>();
  app.events().SetFallbackHandler(playArea);
  // A car whose touch target is a trigger on a child, as the game builds it.
  Object* car = Object::Create("car");
  auto& carTaps = car->AddComponent<Taps>();
  car->transform().SetPosition({2, 0, 1});
  Object* touch = Object::Create("touch", &car->transform());
  touch->SetLayer(9);
  touch->transform().SetLocalPosition({0, 0.5f, 0});
  auto& sphere = touch->AddComponent<SphereCollider>();
  sphere.SetRadius(1);
  sphere.SetIsTrigger(true);
  app.Frame(1.0f / 60);

  // The sphere's centre: the car at (2, 0, 1) plus the child's local offset of 0.5 upward.
  Vec3 s = cam.WorldToScreenPoint({2, 0.5f, 1});
  Vec2 at{s.x, s.y};
  app.events().InjectPointerDown(0, at);
  app.events().InjectPointerUp(0, at);
  app.Frame(1.0f / 60);
  // The collider sits on the child but the handlers sit on its parent, so both events must climb
  // to the car.
  ASSERT_EQ(carTaps.got.size(), 2u);
  const RaycastResult& hit = carTaps.got[0].pointerCurrentRaycast;
  EXPECT_EQ(hit.gameObject.get(), touch);
  EXPECT_EQ(hit.module, RaycastModule::World);
  // A ray aimed at the centre meets the surface one radius, here 1, short of it.
  EXPECT_NEAR(glm::length(hit.worldPosition - Vec3(2, 0.5f, 1)), 1, 1e-3f);
  EXPECT_TRUE(play.got.empty());

  // Off the event layers the touch falls through to the play area.
  app.events().eventMask = ~(1u << 9);
  app.events().InjectPointerDown(0, at);
  app.events().InjectPointerUp(0, at);
  app.Frame(1.0f / 60);
  EXPECT_EQ(carTaps.got.size(), 2u);
  ASSERT_EQ(play.got.size(), 2u);
  // The fallback handler is called without a hit, so its event carries no valid raycast.
  EXPECT_FALSE(play.got[0].pointerCurrentRaycast.isValid());
  Camera::screenSize = savedScreen;
}

}  // namespace
