// Rectangles at different screen sizes, camera canvases, and touches through the event system.
#include "engine/input/event_system.h"
#include "ui_test_util.h"

namespace UiTest {
namespace {

using UI::Button;
using UI::Image;

class UiLayout : public UiScene {};

void ExpectCorners(RectTransform& rt, Vec2 min, Vec2 max, float tol = 0.01f) {
  Vec3 c[4];
  rt.GetWorldCorners(c);
  EXPECT_NEAR(c[0].x, min.x, tol);
  EXPECT_NEAR(c[0].y, min.y, tol);
  EXPECT_NEAR(c[2].x, max.x, tol);
  EXPECT_NEAR(c[2].y, max.y, tol);
}

TEST_F(UiLayout, AnchorsFollowTheScreenAtTwoSizes) {
  // A badge pinned 40 x 60 units in from the top-right corner, and a panel stretched with
  // 100-unit margins.
  Object* badge = Child("Badge");
  auto& b = GetRectTransform(*badge);
  b.SetAnchors({1, 1}, {1, 1});
  b.SetPivot({1, 1});
  b.SetAnchoredPosition({-40, -60});
  b.SetSizeDelta({200, 100});
  Object* panel = Child("Panel");
  auto& p = GetRectTransform(*panel);
  p.SetAnchors({0, 0}, {1, 1});
  p.SetSizeDelta({-200, -200});

  struct Case {
    Vec2 screen;
    float match;
    float scale;
  };
  const Case cases[] = {
      {{1080, 1920}, 0, 1},      // the reference itself
      {{540, 1200}, 0, 0.5f},    // a taller phone matched on width
      {{540, 1200}, 1, 0.625f},  // the same phone matched on height
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.screen.x << "x" << c.screen.y << " match " << c.match);
    Camera::screenSize = c.screen;
    scaler_->matchWidthOrHeight = c.match;
    EXPECT_NEAR(canvas_->scaleFactor(), c.scale, 1e-5f);
    float s = c.scale;
    ExpectCorners(b, {c.screen.x - 240 * s, c.screen.y - 160 * s}, {c.screen.x - 40 * s, c.screen.y - 60 * s});
    ExpectCorners(p, {100 * s, 100 * s}, {c.screen.x - 100 * s, c.screen.y - 100 * s});
    // The pivot position is written to the Transform, relative to the parent's pivot.
    Vec2 half = c.screen / (2 * s);
    EXPECT_NEAR(badge->transform().localPosition().x, half.x - 40, 0.01f);
    EXPECT_NEAR(badge->transform().localPosition().y, half.y - 60, 0.01f);
  }
}

TEST_F(UiLayout, CameraCanvasFillsTheViewAtItsPlaneDistance) {
  Object* camObj = Object::Create("Camera");
  auto& cam = camObj->AddComponent<Camera>();
  camObj->transform().SetPosition({3, 10, -5});
  camObj->transform().SetEulerAngles({60, 20, 0});
  canvas_->renderMode = RenderMode::ScreenSpaceCamera;
  canvas_->worldCamera = &cam;
  canvas_->planeDistance = 11;
  Object* full = Child("Full");
  GetRectTransform(*full).Stretch();
  Vec3 c[4];
  GetRectTransform(*full).GetWorldCorners(c);
  Vec2 expect[4] = {{0, 0}, {0, float(kHeight)}, {float(kWidth), float(kHeight)}, {float(kWidth), 0}};
  for (int i = 0; i < 4; ++i) {
    Vec3 s = cam.WorldToScreenPoint(c[i]);
    EXPECT_NEAR(s.x, expect[i].x, 0.05f);
    EXPECT_NEAR(s.y, expect[i].y, 0.05f);
    EXPECT_NEAR(s.z, 11, 1e-3f);
  }
  // And a touch at a screen point lands on the element under it.
  Object* corner = Child("Corner");
  auto& rt = GetRectTransform(*corner);
  rt.SetAnchors({0, 0}, {0, 0});
  rt.SetPivot({0, 0});
  rt.SetSizeDelta({200, 200});  // 50 x 50 pixels at the bottom-left
  corner->AddComponent<Image>();
  EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(rt, {25, 25}, &cam));
  EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(rt, {60, 25}, &cam));
  EXPECT_EQ(app_->events().RaycastAll({25, 25}).gameObject.get(), corner);
}

// The play area behind the UI: counts what reaches it.
class PlayArea : public Component, public IPointerDownHandler, public IPointerClickHandler {
 public:
  int downs = 0, clicks = 0;
  void OnPointerDown(PointerEventData&) override { ++downs; }
  void OnPointerClick(PointerEventData&) override { ++clicks; }
};

TEST_F(UiLayout, ButtonClicksOnceAndGroupsWithoutRaycastsLetTouchesThrough) {
  Object* play = Object::Create("PlayArea");
  auto& area = play->AddComponent<PlayArea>();
  app_->events().SetFallbackHandler(play);

  Object* panel = Child("Panel");
  GetRectTransform(*panel).Stretch();
  Object* buttonObj = Child("Button", panel);
  GetRectTransform(*buttonObj).SetSizeDelta({400, 200});
  auto& image = buttonObj->AddComponent<Image>();
  auto& button = buttonObj->AddComponent<Button>();
  button.pressedScale = 0.9f;
  Object* label = Child("Label", buttonObj);  // a label over the button still clicks it
  GetRectTransform(*label).Stretch();
  label->AddComponent<UI::Text>().SetText("OK");
  int clicks = 0;
  button.onClick.AddListener([&] { ++clicks; });

  Vec2 centre{kWidth / 2.0f, kHeight / 2.0f};
  auto& events = app_->events();
  events.InjectPointerDown(0, centre);
  app_->Frame();
  EXPECT_TRUE(button.isPressed());
  EXPECT_EQ(image.tint, button.pressedColor);
  EXPECT_NEAR(buttonObj->transform().localScale().x, 0.9f, 1e-6f);
  events.InjectPointerUp(0, centre);
  app_->Frame();
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(button.isPressed());
  EXPECT_NEAR(buttonObj->transform().localScale().x, 1, 1e-6f);
  EXPECT_EQ(area.downs, 0) << "the button should keep the touch off the play area";

  // A touch beside the button lands on the panel, which has no graphic: the play area hears it.
  events.InjectPointerDown(1, {10, 10});
  events.InjectPointerUp(1, {10, 10});
  app_->Frame();
  EXPECT_EQ(area.downs, 1);

  // A non-interactable button still takes the touch but does not click.
  button.SetInteractable(false);
  events.InjectPointerDown(0, centre);
  events.InjectPointerUp(0, centre);
  app_->Frame();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(area.downs, 1);
  EXPECT_EQ(image.tint, button.disabledColor);
  button.SetInteractable(true);

  // A canvas group that does not block raycasts lets the touch through to the play area.
  auto& group = panel->AddComponent<CanvasGroup>();
  group.blocksRaycasts = false;
  events.InjectPointerDown(0, centre);
  events.InjectPointerUp(0, centre);
  app_->Frame();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(area.downs, 2);
  EXPECT_EQ(area.clicks, 2);

  // A group that blocks but is not interactable: the button takes the touch, nothing fires.
  group.blocksRaycasts = true;
  group.interactable = false;
  events.InjectPointerDown(0, centre);
  events.InjectPointerUp(0, centre);
  app_->Frame();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(area.downs, 2);
}

TEST_F(UiLayout, TopMostTargetWinsAndMasksHideWhatTheyClip) {
  Object* back = Child("Back");
  GetRectTransform(*back).Stretch();
  back->AddComponent<Image>();
  Object* front = Child("Front");
  GetRectTransform(*front).SetSizeDelta({400, 400});
  front->AddComponent<Image>();
  Vec2 centre{kWidth / 2.0f, kHeight / 2.0f};
  auto& events = app_->events();
  EXPECT_EQ(events.RaycastAll(centre).gameObject.get(), front);
  front->GetComponent<Image>()->raycastTarget = false;
  EXPECT_EQ(events.RaycastAll(centre).gameObject.get(), back);

  // A second canvas with a higher sorting order is above the first.
  Object* top = Object::Create("TopCanvas");
  top->AddComponent<Canvas>().sortingOrder = 5;
  Object* popup = Object::Create("Popup", &top->transform());
  GetRectTransform(*popup).SetSizeDelta({10, 10});
  popup->AddComponent<Image>();
  EXPECT_EQ(events.RaycastAll(centre).gameObject.get(), popup);
  DestroyImmediate(top);

  // An item scrolled outside its mask cannot be touched there.
  Object* viewport = Child("Viewport");
  GetRectTransform(*viewport).SetSizeDelta({400, 400});
  viewport->AddComponent<UI::RectMask>();
  Object* item = Child("Item", viewport);
  GetRectTransform(*item).SetSizeDelta({400, 400});
  GetRectTransform(*item).SetAnchoredPosition({0, 300});
  item->AddComponent<Image>();
  EXPECT_EQ(events.RaycastAll(centre + Vec2{0, 40}).gameObject.get(), item);
  EXPECT_EQ(events.RaycastAll(centre + Vec2{0, 80}).gameObject.get(), back);  // above the mask
}

TEST_F(UiLayout, ScrollListFollowsTheFingerGlidesAndStaysInside) {
  Object* viewObj = Child("Scroll");
  auto& view = GetRectTransform(*viewObj);
  view.SetSizeDelta({800, 1000});  // 200 x 250 pixels
  viewObj->AddComponent<Image>();
  viewObj->AddComponent<UI::RectMask>();
  auto& scroll = viewObj->AddComponent<UI::ScrollRect>();
  Object* contentObj = Child("Content", viewObj);
  auto& content = GetRectTransform(*contentObj);
  content.SetAnchors({0, 1}, {1, 1});
  content.SetPivot({0.5f, 1});
  content.SetSizeDelta({0, 3000});
  scroll.content = &content;

  auto& events = app_->events();
  Vec2 at{kWidth / 2.0f, kHeight / 2.0f - 50};
  events.InjectPointerDown(0, at);
  app_->Frame();
  for (int i = 1; i <= 5; ++i) {
    events.InjectPointerMove(0, at + Vec2{0, 10.0f * float(i)});  // 40 units a frame upwards
    app_->Frame();
  }
  EXPECT_TRUE(scroll.dragging());
  EXPECT_NEAR(content.anchoredPosition().y, 200, 0.5f) << "the content follows the finger";
  events.InjectPointerUp(0, at + Vec2{0, 50});
  app_->Frame();
  float released = content.anchoredPosition().y;
  EXPECT_GT(scroll.velocity().y, 0);
  app_->RunFrames(10);
  EXPECT_GT(content.anchoredPosition().y, released + 10) << "it keeps gliding after the release";

  // A hard fling downwards stops at the top: the content never leaves the viewport.
  events.InjectPointerDown(0, at);
  app_->Frame();
  for (int i = 1; i <= 5; ++i) {
    events.InjectPointerMove(0, at - Vec2{0, 60.0f * float(i)});
    app_->Frame();
  }
  events.InjectPointerUp(0, at - Vec2{0, 300});
  app_->RunFrames(120);
  EXPECT_NEAR(content.anchoredPosition().y, 0, 0.01f);
  EXPECT_NEAR(scroll.verticalNormalizedPosition(), 1, 1e-4f);
  scroll.SetVerticalNormalizedPosition(0);
  EXPECT_NEAR(content.anchoredPosition().y, 2000, 0.01f);
}

}  // namespace
}  // namespace UiTest

namespace UiTest {
namespace {

TEST_F(UiLayout, GroupsCascadeAndTweensAnimateElements) {
  Object* outer = Child("Outer");
  outer->AddComponent<CanvasGroup>().alpha = 0.5f;
  Object* inner = Child("Inner", outer);
  auto& innerGroup = inner->AddComponent<CanvasGroup>();
  innerGroup.alpha = 0.5f;
  Object* leaf = Child("Leaf", inner);
  EXPECT_FLOAT_EQ(CanvasGroup::EffectiveAlpha(*leaf), 0.25f);
  innerGroup.ignoreParentGroups = true;
  EXPECT_FLOAT_EQ(CanvasGroup::EffectiveAlpha(*leaf), 0.5f);

  auto& image = leaf->AddComponent<UI::Image>();
  image.type = UI::ImageType::Filled;
  image.SetFillAmount(0);
  auto& rt = GetRectTransform(*leaf);
  Tween::Fade(innerGroup, 0, 0.5f).SetEase(Ease::Linear);
  Tween::FillAmount(image, 1, 0.5f).SetEase(Ease::Linear);
  Tween::AnchorPos(rt, {100, -50}, 0.5f).SetEase(Ease::Linear);
  Tween::SizeDelta(rt, {10, 20}, 0.5f).SetEase(Ease::Linear);
  Tween::ColorTo(image, {1, 0, 0, 1}, 0.5f).SetEase(Ease::Linear);
  app_->RunFrames(15);  // a quarter second
  EXPECT_NEAR(innerGroup.alpha, 0.25f, 0.02f);
  EXPECT_NEAR(image.fillAmount(), 0.5f, 0.04f);
  EXPECT_NEAR(rt.anchoredPosition().x, 50, 4);
  app_->RunFrames(30);
  EXPECT_FLOAT_EQ(innerGroup.alpha, 0);
  EXPECT_FLOAT_EQ(image.fillAmount(), 1);
  EXPECT_EQ(rt.anchoredPosition(), Vec2(100, -50));
  EXPECT_EQ(rt.sizeDelta(), Vec2(10, 20));
  EXPECT_EQ(image.color, Color(1, 0, 0, 1));

  // A tween of a destroyed element dies with it.
  Tween::Fade(image, 0, 1);
  EXPECT_TRUE(Tween::IsTweening(&image));
  Destroy(leaf);
  app_->RunFrames(2);
  EXPECT_EQ(app_->tweens().activeCount(), 0);
}

}  // namespace
}  // namespace UiTest
