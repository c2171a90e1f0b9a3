#pragma once
// Where the play screen's controls sit, in canvas units (the canvas is 1080 units wide and as
// tall as the screen's shape makes it), and the free area they leave for the level: the camera
// frames every level into that area, and `bayline levels validate` checks that no car, goal or
// hint line ends up under a control. The builders of the controls place them with these
// numbers, so the framing and the check follow any change of layout.
#include <span>
#include <string>
#include <vector>

#include "engine/core.h"
#include "engine/ui.h"

namespace Engine {
class Camera;
class Object;
}  // namespace Engine

namespace Quillon {
class CameraController;
}

namespace Bayline::PlayScreenLayout {

/// The canvas width every layout number is given in.
inline constexpr float kCanvasWidth = 1080;

/// The play camera: its vertical field of view and how steeply it looks down the lot.
inline constexpr float kFieldOfView = 40;
inline constexpr float kPitchDegrees = 60;

// The top bar: the key and coin counters at the corners, the level label between them.
inline constexpr float kCounterTop = 56;
inline constexpr float kCounterHeight = 116;
inline constexpr float kCounterIconOverhang = 10;  // the coin sticks out of its plate
inline constexpr float kLevelLabelTop = 165;  // under the counters, clear of their coin
inline constexpr float kLevelLabelHeight = 100;
inline constexpr float kLevelLabelWidth = 600;

// The bottom row: the banner ad along the edge, the undo, skin and hint/skip buttons above it.
inline constexpr float kBannerHeight = 160;
inline constexpr float kButtonBottom = 190;
inline constexpr float kButtonSize = 190;
inline constexpr float kButtonSide = 40;            // from the screen's side
inline constexpr float kUndoAttentionSize = 220;    // the undo plate while it asks for attention
inline constexpr float kSkinEnlargedScale = 1.5f;   // the skin button while a new car waits

// The challenge offer: a header ribbon under the top bar; the decline text, the accept button
// and the price above the bottom row.
inline constexpr float kChallengeHeaderCenterFromTop = 340;
inline constexpr float kChallengeHeaderHeight = 130;
inline constexpr float kChallengeHeaderWidth = 900;
inline constexpr float kDeclineCenter = 476;
inline constexpr float kDeclineHeight = 66;
inline constexpr float kDeclineWidth = 520;
inline constexpr float kAcceptCenter = 596;
inline constexpr float kAcceptHeight = 150;
inline constexpr float kAcceptWidth = 760;
inline constexpr float kPriceOverlap = 16;  // the price pill sits on the button's top edge
inline constexpr float kPriceHeight = 84;
inline constexpr float kPriceWidth = 330;

/// Room kept between the level and the controls around it.
inline constexpr float kGap = 14;

// The point gauge of a level clear, above the screen's middle (with the results panel too).
inline constexpr float kPointGaugeAboveMiddle = 275;
inline constexpr float kPointGaugeHeight = 120;
inline constexpr float kPointGaugeWidth = 880;

// The level-clear banner (the play scene's BuildBanner) floats in front of the camera,
// kClearBannerDistance along its view. In the banner's own units its ribbon is painted
// kClearBannerArtWidth wide (LevelArt's ribbon without the picture's clear margin), and its
// painted parts reach kClearBannerArtBelow under its centre (the ribbon's ends and their
// shadow) and kClearBannerArtAbove over it (the middle star), both at the top of their pop in
// the "Start" clip. It is scaled so the ribbon is kClearBannerWidth canvas units wide on every
// screen shape; below and above are then kClearBannerBelow and kClearBannerAbove.
inline constexpr float kClearBannerDistance = 8;
inline constexpr float kClearBannerArtWidth = 2.97f;
inline constexpr float kClearBannerArtBelow = 0.46f;
inline constexpr float kClearBannerArtAbove = 1.15f;
inline constexpr float kClearBannerWidth = 700;
inline constexpr float kClearBannerBelow = kClearBannerArtBelow * kClearBannerWidth / kClearBannerArtWidth;
inline constexpr float kClearBannerAbove = kClearBannerArtAbove * kClearBannerWidth / kClearBannerArtWidth;

/// A control's rectangle on the canvas (origin at the bottom-left, y up).
struct Control {
  std::string name;
  Engine::Rect rect;
};

/// The canvas height for a screen of `pixels` (the canvas matches the width).
float CanvasHeight(const Engine::Vec2& pixels);

/// The play screen's controls on a canvas `canvasHeight` tall; with `challengeOffer` the
/// offer's header and answers too.
std::vector<Control> Controls(float canvasHeight, bool challengeOffer);

/// The area the level is framed into: between the top bar (or the offer's header) and the
/// bottom controls (or the offer's answers), less the gap.
Engine::Rect FreeArea(float canvasHeight, bool challengeOffer);

/// The camera fit's margins for that area: top and bottom as fractions of the screen height,
/// left and right of its width.
struct Margins {
  float top = 0, bottom = 0, left = 0, right = 0;
};
Margins FitMargins(const Engine::Vec2& pixels, bool challengeOffer);

/// A stretch of the canvas from `bottom` up to `top` (canvas units, y up).
struct Span {
  float bottom = 0, top = 0;
};
/// The stretch `points` (in the world) take on the canvas `camera` draws, `canvasHeight` tall.
Span CanvasSpan(const Engine::Camera& camera, float canvasHeight, std::span<const Engine::Vec3> points);
/// The corners of an object's box collider in the world (its position without one).
std::vector<Engine::Vec3> BoxCorners(const Engine::Object& object);

/// The point gauge's rectangle on a canvas `canvasHeight` tall, where it stands with the
/// results panel.
Engine::Rect PointGaugeRect(float canvasHeight);

/// Where the level-clear banner's centre goes on a canvas `canvasHeight` tall: as high as it
/// can be under the top bar, above the banner ad, with its painted parts a gap away from every
/// stretch in `occupied` (the parked cars, the gauge over the results panel); at full size when
/// it fits so anywhere, else shrunk (`scale`, down to 0.8). With `withGauge` the point gauge
/// needs a clear place too, off the banner and as near it as can be (`gaugeCenterY`). `clear`
/// is false when there is no such place; the banner then covers as little as it can.
struct ClearBannerPlace {
  float centerY = 0;
  float scale = 1;
  bool clear = false;
  float gaugeCenterY = 0;
  /// The top of the banner's painted parts.
  float top() const;
};
ClearBannerPlace PlaceClearBanner(float canvasHeight, std::span<const Span> occupied, bool withGauge);
/// The point gauge's rectangle that goes with the banner at `place`.
Engine::Rect PointGaugeRect(const ClearBannerPlace& place);

/// The banner's offset from the camera and the scale of its object for `place` on a canvas
/// `canvasHeight` tall, seen by a camera of vertical field of view `fieldOfView` (degrees).
struct ClearBannerPose {
  Engine::Vec3 offsetToCamera;
  float scale = 1;
};
ClearBannerPose PoseClearBanner(float canvasHeight, float fieldOfView, const ClearBannerPlace& place);

/// Fits the rig so `points` fill the free area of the rig's camera (its pixel size and field
/// of view), looking along `forward`.
void Fit(Quillon::CameraController& controller, const Engine::Vec3& forward, std::span<const Engine::Vec3> points,
         bool challengeOffer);

}  // namespace Bayline::PlayScreenLayout
