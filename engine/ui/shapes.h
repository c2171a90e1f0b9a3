#pragma once
// Plain shapes painted in code for UI pictures: rounded panels, discs, soft shadows, and the
// small distance functions icons are drawn from.
//
// Icons are painted from signed distances (negative inside) so their edges stay smooth at any
// size they are painted at; the panels are white and nine-sliced, tinted through Image::color.
#include <functional>
#include <string>

#include "engine/core/math.h"
#include "engine/render/image.h"
#include "engine/render/sprite.h"

namespace Engine::UI::Shapes {

/// Paints a square picture of `size` pixels: `shade` gets each pixel centre in [-1, 1]² (y up)
/// and the width of one pixel in those units, and returns its colour (straight alpha). `shade`
/// must depend only on its arguments: a large picture is painted on several threads at once.
::Engine::Image Paint(int size, const std::function<Color(Vec2 p, float pixel)>& shade);
/// A sprite of a painted picture (bilinear, clamped), `border` in pixels for nine-slicing.
SpritePtr ToSprite(::Engine::Image image, const std::string& name, const Vec4& border = {0, 0, 0, 0});

/// How much of a pixel of width `pixel` a shape covers, given the distance to its edge.
float Coverage(float distance, float pixel);
float CircleDistance(Vec2 p, Vec2 centre, float radius);
/// A box of half size `half`, its corners rounded by `radius`.
float BoxDistance(Vec2 p, Vec2 centre, Vec2 half, float radius = 0);
/// A stroke of half width `halfWidth` along a segment.
float SegmentDistance(Vec2 p, Vec2 a, Vec2 b, float halfWidth);
/// A stroke of half width `halfWidth` along a circle arc around `centre`, spanning
/// `halfAngle` radians either side of straight up, with round ends.
float ArcDistance(Vec2 p, Vec2 centre, float radius, float halfAngle, float halfWidth);
/// A five-pointed star pointing up; `inner` is the radius of its inner corners.
float StarDistance(Vec2 p, Vec2 centre, float outer, float inner);
/// Draws `top` over `bottom` (straight alpha).
Color Over(const Color& top, const Color& bottom);

/// A white rounded rectangle, nine-sliced so it keeps corners of `radius` canvas units at any
/// size. Shares one texture for every radius.
SpritePtr RoundedRect(float radius = 48);
/// A white disc (a round button, a dot).
SpritePtr Circle();
/// A soft dark disc fading to nothing at its edge: the shadow of a round button. Place it about
/// a third larger than the button.
SpritePtr SoftCircle();
/// A soft dark blot to put under a panel as its shadow: nine-sliced, fading over `spread`
/// canvas units. Place it larger than the panel by about `spread` on each side.
SpritePtr Shadow(float spread = 40);

}  // namespace Engine::UI::Shapes
