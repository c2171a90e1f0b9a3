#include "play/play_screen_layout.h"

#include <algorithm>

#include "engine/render/camera.h"
#include "play/camera_controller.h"
#include "sdk/ads/house_ad_view.h"

namespace Bayline::PlayScreenLayout {

namespace {

Engine::Rect Centered(float cx, float cy, float w, float h) { return {cx - w * 0.5f, cy - h * 0.5f, w, h}; }

}  // namespace

float CanvasHeight(const Engine::Vec2& pixels) {
  return pixels.x > 0 && pixels.y > 0 ? kCanvasWidth * pixels.y / pixels.x : kCanvasWidth * 16 / 9;
}

std::vector<Control> Controls(float h, bool challengeOffer) {
  const float topBarHeight = std::max(kLevelLabelTop + kLevelLabelHeight, kCounterTop + kCounterHeight + kCounterIconOverhang);
  const float buttonY = kButtonBottom + kButtonSize * 0.5f;
  const float skin = kButtonSize * kSkinEnlargedScale;
  std::vector<Control> controls = {
      {"top bar", {0, h - topBarHeight, kCanvasWidth, topBarHeight}},
      {"banner", {0, 0, kCanvasWidth, float(Sdk::HouseBannerView::kHeight)}},
      {"undo button", Centered(kButtonSide + kButtonSize * 0.5f, buttonY, kUndoAttentionSize, kUndoAttentionSize)},
      {"skin button", Centered(kCanvasWidth * 0.5f, buttonY, skin, skin)},
      {"hint button", Centered(kCanvasWidth - kButtonSide - kButtonSize * 0.5f, buttonY, kButtonSize, kButtonSize)},
  };
  if (challengeOffer) {
    const float acceptTop = kAcceptCenter + kAcceptHeight * 0.5f;
    controls.push_back({"challenge header", Centered(kCanvasWidth * 0.5f, h - kChallengeHeaderCenterFromTop,
                                                     kChallengeHeaderWidth, kChallengeHeaderHeight)});
    controls.push_back({"challenge decline", Centered(kCanvasWidth * 0.5f, kDeclineCenter, kDeclineWidth, kDeclineHeight)});
    controls.push_back({"challenge button", Centered(kCanvasWidth * 0.5f, kAcceptCenter, kAcceptWidth, kAcceptHeight)});
    controls.push_back({"challenge price", Centered(kCanvasWidth * 0.5f, acceptTop - kPriceOverlap + kPriceHeight * 0.5f,
                                                    kPriceWidth, kPriceHeight)});
  }
  return controls;
}

Engine::Rect FreeArea(float h, bool challengeOffer) {
  // Controls in the upper half press the area down, the others push it up.
  float bottom = 0, top = h;
  for (const Control& c : Controls(h, challengeOffer)) {
    if (c.rect.center().y > h * 0.5f) top = std::min(top, c.rect.y);
    else bottom = std::max(bottom, c.rect.y + c.rect.height);
  }
  bottom += kGap;
  top -= kGap;
  if (top < bottom + 1) top = bottom + 1;  // a screen too short for the controls: a sliver
  return {kGap, bottom, kCanvasWidth - 2 * kGap, top - bottom};
}

Margins FitMargins(const Engine::Vec2& pixels, bool challengeOffer) {
  const float h = CanvasHeight(pixels);
  const Engine::Rect free = FreeArea(h, challengeOffer);
  Margins m;
  m.bottom = free.y / h;
  m.top = (h - free.y - free.height) / h;
  m.left = free.x / kCanvasWidth;
  m.right = (kCanvasWidth - free.x - free.width) / kCanvasWidth;
  return m;
}

void Fit(Quillon::CameraController& controller, const Engine::Vec3& forward, std::span<const Engine::Vec3> points,
         bool challengeOffer) {
  const Margins m = FitMargins(controller.camera().pixelSize(), challengeOffer);
  controller.FitByMove(forward, m.top, m.bottom, m.left, m.right, points);
}

}  // namespace Bayline::PlayScreenLayout
