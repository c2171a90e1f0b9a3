/*
 * Works out where the play screen's controls stand and what room they leave for the level and for
 * the level-clear banner. Controls is the common source: FreeArea shrinks the canvas by its
 * rectangles, FitMargins turns that area into fractions of the screen, and Fit hands them to the
 * camera. PlaceClearBanner searches the height between the top bar and the banner ad for a clear
 * stretch, and PoseClearBanner turns the place it found into a position and scale in front of the
 * camera. Nothing is stored, so a new screen size just needs new calls.
 */
#include "play/play_screen_layout.h"

#include <algorithm>
#include <cmath>

#include "engine/physics.h"
#include "engine/render.h"
#include "play/camera_controller.h"
#include "sdk/ads/house_ad_view.h"

namespace Bayline::PlayScreenLayout {

namespace {

Engine::Rect Centered(float cx, float cy, float w, float h) { return {cx - w * 0.5f, cy - h * 0.5f, w, h}; }

}  // namespace

// A screen of 1080 by 2400 pixels gives 2400 units. Without a usable size the height is that of a
// 16:9 portrait screen, 1920.
float CanvasHeight(const Engine::Vec2& pixels) {
  return pixels.x > 0 && pixels.y > 0 ? kCanvasWidth * pixels.y / pixels.x : kCanvasWidth * 16 / 9;
}

std::vector<Control> Controls(float h, bool challengeOffer) {
  const float topBarHeight = std::max(kLevelLabelTop + kLevelLabelHeight, kCounterTop + kCounterHeight + kCounterIconOverhang);
  const float buttonY = kButtonBottom + kButtonSize * 0.5f;
  const float skin = kButtonSize * kSkinEnlargedScale;
  // The top bar has to stay first, because PlaceClearBanner takes its ceiling from the front of
  // this list. The undo and skin buttons are entered at their enlarged sizes, so the level stays
  // clear of them when they grow.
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
  // On a canvas 1920 tall without an offer, the enlarged skin button ends at 285 + 142.5 = 427.5
  // and the top bar starts at 1655. With the gap the area runs from 441.5 to 1641.
  for (const Control& c : Controls(h, challengeOffer)) {
    if (c.rect.center().y > h * 0.5f) top = std::min(top, c.rect.y);
    else bottom = std::max(bottom, c.rect.y + c.rect.height);
  }
  bottom += kGap;
  top -= kGap;
  if (top < bottom + 1) top = bottom + 1;  // a screen too short for the controls: a sliver
  return {kGap, bottom, kCanvasWidth - 2 * kGap, top - bottom};
}

Span CanvasSpan(const Engine::Camera& camera, float h, std::span<const Engine::Vec3> points) {
  // Starts inverted, so the first point sets both ends. Without points it stays inverted, and
  // PlaceClearBanner counts such a stretch as covering nothing.
  Span span{1e9f, -1e9f};
  for (const Engine::Vec3& p : points) {
    const float y = camera.WorldToViewportPoint(p).y * h;
    span.bottom = std::min(span.bottom, y);
    span.top = std::max(span.top, y);
  }
  return span;
}

std::vector<Engine::Vec3> BoxCorners(const Engine::Object& o) {
  const auto* box = o.GetComponent<Engine::BoxCollider>();
  if (!box) return {o.transform().position()};
  std::vector<Engine::Vec3> corners;
  const Engine::Vec3 c = box->center(), half = box->size() * 0.5f;
  // The three low bits of the index pick the sign on x, y and z, which gives all eight corners.
  for (int i = 0; i < 8; ++i)
    corners.push_back(o.transform().TransformPoint(
        c + Engine::Vec3(i & 1 ? half.x : -half.x, i & 2 ? half.y : -half.y, i & 4 ? half.z : -half.z)));
  return corners;
}

Engine::Rect PointGaugeRect(float h) {
  return Centered(kCanvasWidth * 0.5f, h * 0.5f + kPointGaugeAboveMiddle, kPointGaugeWidth, kPointGaugeHeight);
}

float ClearBannerPlace::top() const { return centerY + kClearBannerAbove * scale; }

Engine::Rect PointGaugeRect(const ClearBannerPlace& place) {
  return Centered(kCanvasWidth * 0.5f, place.gaugeCenterY, kPointGaugeWidth, kPointGaugeHeight);
}

ClearBannerPlace PlaceClearBanner(float h, std::span<const Span> occupied, bool withGauge) {
  const float ceiling = Controls(h, false).front().rect.y - kGap;  // under the top bar
  const float floor = float(kBannerHeight) + kGap;                // over the banner ad
  constexpr float kStep = 4;
  // How much of the occupied stretches (each grown by the gap) and of `extra` the stretch
  // from `lo` to `hi` covers.
  auto covered = [&](float lo, float hi, const Span* extra) {
    float sum = 0;
    // A stretch that misses the range gives a negative length, which is cut to 0. Stretches that
    // overlap each other are counted once per stretch.
    auto add = [&](const Span& s) { sum += std::max(0.0f, std::min(hi, s.top + kGap) - std::max(lo, s.bottom - kGap)); };
    for (const Span& s : occupied) add(s);
    if (extra) add(*extra);
    return sum;
  };
  // The gauge's clear place nearest the banner's painted stretch, if any.
  auto gaugeFor = [&](const Span& banner, float& centre) {
    const float half = kPointGaugeHeight * 0.5f;
    bool found = false;
    float nearest = 1e9f;
    // Passing the banner as an extra stretch keeps the gauge a gap away from it as well.
    for (float c = ceiling - half; c >= floor + half; c -= kStep) {
      if (covered(c - half, c + half, &banner) > 0) continue;
      const float d = c > banner.top ? c - half - banner.top : banner.bottom - (c + half);
      if (d < nearest) nearest = d, centre = c, found = true;
    }
    return found;
  };
  // The answer when the canvas is too short for even the smallest banner and the search tries
  // nothing.
  ClearBannerPlace best{h * 0.5f, 0.8f, false, h * 0.5f + kPointGaugeAboveMiddle};
  float least = 1e9f;
  // Full size if it fits anywhere, else a little smaller.
  for (float scale : {1.0f, 0.9f, 0.8f}) {
    const float above = kClearBannerAbove * scale, below = kClearBannerBelow * scale;
    // Going from the top down makes the first clear place the highest one at this scale.
    for (float c = ceiling - above; c >= floor + below; c -= kStep) {
      const Span banner{c - below, c + above};
      const float cover = covered(banner.bottom, banner.top, nullptr);
      float gauge = banner.top + kGap + kPointGaugeHeight * 0.5f;
      if (cover <= 0 && (!withGauge || gaugeFor(banner, gauge))) return {c, scale, true, gauge};
      // The strict comparison keeps the earlier candidate on a tie, so the larger and then the
      // higher one wins.
      if (cover < least) least = cover, best = {c, scale, false, gauge};
    }
  }
  return best;
}

ClearBannerPose PoseClearBanner(float h, float fieldOfView, const ClearBannerPlace& place) {
  // World units per canvas unit at the banner's distance.
  const float unit = 2 * kClearBannerDistance * std::tan(fieldOfView * 0.5f * Engine::Math::Deg2Rad) / h;
  return {{0, (place.centerY - h * 0.5f) * unit, kClearBannerDistance},
          place.scale * kClearBannerWidth * unit / kClearBannerArtWidth};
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
