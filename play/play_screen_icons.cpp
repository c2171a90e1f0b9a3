/*
 * Paints the play screen's pictures from signed distances and hands them out as sprites. A call
 * that finds its static holder empty paints the picture and stores it; later calls return the
 * stored pointer. The shading functions turn distances, negative inside a shape, into coverage and
 * stack colours with Layer from back to front, so the order of the calls is the drawing order.
 * Holes are made by scaling down the alpha painted so far. Bar skips the shared Make path and
 * writes its own pixels, since its image is a long strip and not a square.
 */
#include "play/play_screen_icons.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "engine/core.h"
#include "engine/render.h"
#include "engine/ui.h"

namespace Bayline::PlayScreenIcons {

namespace {
using Engine::Color;
using Engine::Vec2;
namespace Shapes = Engine::UI::Shapes;

constexpr int kSize = 128;

// Signed distance to a convex polygon given counter-clockwise: the largest distance to any of
// its edge lines. Exact inside and along the edges, a little short near the corners outside,
// which is all an anti-aliased edge needs.
float ConvexDistance(Vec2 p, std::initializer_list<Vec2> points) {
  const Vec2* v = points.begin();
  const size_t n = points.size();
  // Starts far below any real distance. A list without a usable edge returns this value unchanged,
  // which reads as deep inside at any point.
  float d = -1e9f;
  for (size_t i = 0; i < n; ++i) {
    Vec2 a = v[i], b = v[(i + 1) % n];
    Vec2 e = b - a;
    // Turning the edge a quarter clockwise points outwards only for counter-clockwise points: a
    // bottom edge running (1, 0) gives (0, -1), down and out. With clockwise points no place would
    // come out as inside, and the shape would vanish.
    Vec2 normal{e.y, -e.x};
    const float len = std::sqrt(normal.x * normal.x + normal.y * normal.y);
    // Two equal neighbouring points make an edge without a direction; skipping it avoids a
    // division by zero.
    if (len <= 0) continue;
    normal /= len;
    d = std::max(d, (p - a).x * normal.x + (p - a).y * normal.y);
  }
  return d;
}

// The coverage scales the alpha of the top colour alone: a top of alpha 0.8 at coverage 0.5 goes
// over the bottom with 0.4.
Color Layer(Color bottom, const Color& top, float coverage) {
  Color t = top;
  t.a *= coverage;
  return Shapes::Over(t, bottom);
}

// The small red film badge the ad versions of the skip and hint icons wear at the top right.
Color MovieBadge(Vec2 p, float px, Color c) {
  // The disc and the triangle share this centre, so moving it moves the badge as one. The disc
  // reaches 0.55 + 0.42 = 0.97 to the right and to the top.
  const Vec2 centre{0.55f, 0.55f};
  c = Layer(c, {0.93f, 0.22f, 0.25f, 1}, Shapes::Coverage(Shapes::CircleDistance(p, centre, 0.42f), px));
  c = Layer(c, {1, 1, 1, 1},
            Shapes::Coverage(ConvexDistance(p, {centre + Vec2{-0.12f, -0.2f}, centre + Vec2{0.22f, 0},
                                                centre + Vec2{-0.12f, 0.2f}}),
                             px));
  return c;
}

Engine::SpritePtr Make(const char* name, const std::function<Color(Vec2, float)>& shade) {
  return Shapes::ToSprite(Shapes::Paint(kSize, shade), name);
}

}  // namespace

Engine::SpritePtr Car() {
  static Engine::RunValue<Engine::SpritePtr> s;
  if (!s.value) s.value = Make("PlayScreen.Car", [](Vec2 p, float px) {
    Color c{0, 0, 0, 0};
    const Color body{1, 1, 1, 1};
    c = Layer(c, body, Shapes::Coverage(Shapes::BoxDistance(p, {0, -0.12f}, {0.86f, 0.26f}, 0.18f), px));
    c = Layer(c, body, Shapes::Coverage(Shapes::BoxDistance(p, {-0.06f, 0.24f}, {0.46f, 0.24f}, 0.2f), px));
    // Windows are cut out so the icon reads as a car at small sizes.
    const float window = std::min(Shapes::BoxDistance(p, {-0.27f, 0.26f}, {0.17f, 0.13f}, 0.06f),
                                  Shapes::BoxDistance(p, {0.16f, 0.26f}, {0.17f, 0.13f}, 0.06f));
    // This thins everything painted so far, so the body parts must come before it. The wheels are
    // layered afterwards and stay whole.
    c.a *= 1 - Shapes::Coverage(window, px);
    for (float x : {-0.5f, 0.5f}) {
      c = Layer(c, {0.15f, 0.17f, 0.22f, 1}, Shapes::Coverage(Shapes::CircleDistance(p, {x, -0.4f}, 0.22f), px));
      c = Layer(c, {0.8f, 0.82f, 0.86f, 1}, Shapes::Coverage(Shapes::CircleDistance(p, {x, -0.4f}, 0.09f), px));
    }
    return c;
  });
  return s.value;
}

Engine::SpritePtr Park() {
  static Engine::RunValue<Engine::SpritePtr> s;
  if (!s.value) s.value = Make("PlayScreen.Park", [](Vec2 p, float px) {
    Color c{0, 0, 0, 0};
    c = Layer(c, {1, 1, 1, 1}, Shapes::Coverage(Shapes::BoxDistance(p, {0, 0}, {0.86f, 0.86f}, 0.26f), px));
    // A "P" cut out of the sign: stem and bowl.
    const float stem = Shapes::SegmentDistance(p, {-0.28f, -0.58f}, {-0.28f, 0.55f}, 0.13f);
    // The absolute value turns a disc into a ring: radius 0.27 with 0.13 to either side, so it is
    // filled from 0.14 to 0.40 around the centre.
    const float bowl = std::abs(Shapes::CircleDistance(p, {0.02f, 0.24f}, 0.27f)) - 0.13f;
    // The larger of two distances is an intersection, which keeps the part of the ring right of x
    // = -0.28, the stem's middle line. The smaller of two is a union and joins the stem to it.
    const float cut = std::min(stem, std::max(bowl, -(p.x + 0.28f)));
    c.a *= 1 - Shapes::Coverage(cut, px);
    return c;
  });
  return s.value;
}

Engine::SpritePtr Check() {
  static Engine::RunValue<Engine::SpritePtr> s;
  if (!s.value) s.value = Make("PlayScreen.Check", [](Vec2 p, float px) {
    Color c{0, 0, 0, 0};
    c = Layer(c, {0.2f, 0.75f, 0.36f, 1}, Shapes::Coverage(Shapes::CircleDistance(p, {0, 0}, 0.96f), px));
    const float tick = std::min(Shapes::SegmentDistance(p, {-0.45f, 0.02f}, {-0.12f, -0.32f}, 0.12f),
                                Shapes::SegmentDistance(p, {-0.12f, -0.32f}, {0.48f, 0.36f}, 0.12f));
    c = Layer(c, {1, 1, 1, 1}, Shapes::Coverage(tick, px));
    return c;
  });
  return s.value;
}

Engine::SpritePtr Undo() {
  static Engine::RunValue<Engine::SpritePtr> s;
  if (!s.value) s.value = Make("PlayScreen.Undo", [](Vec2 p, float px) {
    Color c{0, 0, 0, 0};
    // An arc over the top, its left end turning into an arrow head pointing down.
    const float arc = Shapes::ArcDistance(p, {0.12f, -0.12f}, 0.5f, 1.57f, 0.13f);
    // The tip lies at x = -0.38, which is also the arc's left end: centre 0.12 less radius 0.5.
    // Moving the arc means moving these points along.
    const float head = ConvexDistance(p, {{-0.38f, -0.62f}, {-0.02f, -0.1f}, {-0.74f, -0.1f}});
    const float arcTrim = arc;
    c = Layer(c, {1, 1, 1, 1}, Shapes::Coverage(std::min(arcTrim, head), px));
    return c;
  });
  return s.value;
}

Engine::SpritePtr Skip(bool withMovie) {
  // Two arrow heads against a bar: "to the end".
  auto shade = [](Vec2 p, float px) {
    Color c{0, 0, 0, 0};
    const float a = ConvexDistance(p, {{-0.8f, -0.5f}, {-0.05f, 0}, {-0.8f, 0.5f}});
    const float b = ConvexDistance(p, {{-0.15f, -0.5f}, {0.6f, 0}, {-0.15f, 0.5f}});
    const float bar = Shapes::BoxDistance(p, {0.72f, 0}, {0.08f, 0.5f}, 0.04f);
    // Joining the shapes by distance before taking the coverage paints their overlap once.
    // Subtracting 0.02 grows all three by that much and rounds their outer corners a little.
    return Layer(c, {1, 1, 1, 1}, Shapes::Coverage(std::min({a, b, bar}) - 0.02f, px));
  };
  static Engine::RunValue<Engine::SpritePtr> plain;
  if (!plain.value) plain.value = Make("PlayScreen.Skip", shade);
  static Engine::RunValue<Engine::SpritePtr> movie;
  // Both versions are painted on the first call, whichever is asked for. The badge goes over the
  // finished plain picture.
  if (!movie.value) movie.value =
      Make("PlayScreen.SkipMovie", [shade](Vec2 p, float px) { return MovieBadge(p, px, shade(p, px)); });
  return withMovie ? movie.value : plain.value;
}

Engine::SpritePtr Hint(bool withMovie) {
  auto bulb = [](Vec2 p, float px) {
    Color c{0, 0, 0, 0};
    const float glass = std::min(Shapes::CircleDistance(p, {0, 0.18f}, 0.5f),
                                 ConvexDistance(p, {{-0.3f, -0.35f}, {0.3f, -0.35f}, {0.38f, 0}, {-0.38f, 0}}));
    c = Layer(c, {1, 0.9f, 0.35f, 1}, Shapes::Coverage(glass, px));
    c = Layer(c, {1, 1, 1, 1}, Shapes::Coverage(Shapes::BoxDistance(p, {0, -0.5f}, {0.26f, 0.1f}, 0.05f), px));
    c = Layer(c, {1, 1, 1, 1}, Shapes::Coverage(Shapes::BoxDistance(p, {0, -0.7f}, {0.18f, 0.07f}, 0.05f), px));
    // A shine on the glass.
    c = Layer(c, {1, 1, 1, 0.8f}, Shapes::Coverage(Shapes::ArcDistance(p, {0, 0.18f}, 0.32f, 0.5f, 0.06f), px) *
                                     (p.x < 0 ? 1.0f : 0.0f));
    return c;
  };
  static Engine::RunValue<Engine::SpritePtr> plain;
  if (!plain.value) plain.value = Make("PlayScreen.Hint", bulb);
  static Engine::RunValue<Engine::SpritePtr> movie;
  if (!movie.value) movie.value =
      Make("PlayScreen.HintMovie", [bulb](Vec2 p, float px) { return MovieBadge(p, px, bulb(p, px)); });
  return withMovie ? movie.value : plain.value;
}

Engine::SpritePtr Movie() {
  static Engine::RunValue<Engine::SpritePtr> s;
  if (!s.value) s.value = Make("PlayScreen.Movie", [](Vec2 p, float px) {
    Color c{0, 0, 0, 0};
    c = Layer(c, {1, 1, 1, 1}, Shapes::Coverage(Shapes::BoxDistance(p, {0, 0}, {0.9f, 0.66f}, 0.2f), px));
    const float play = ConvexDistance(p, {{-0.25f, -0.36f}, {0.4f, 0}, {-0.25f, 0.36f}});
    c.a *= 1 - Shapes::Coverage(play, px);
    return c;
  });
  return s.value;
}

Engine::SpritePtr Finger() {
  static Engine::RunValue<Engine::SpritePtr> s;
  if (!s.value) s.value = Make("PlayScreen.Finger", [](Vec2 p, float px) {
    Color c{0, 0, 0, 0};
    c = Layer(c, {1, 1, 1, 0.35f}, Shapes::Coverage(Shapes::CircleDistance(p, {0, 0}, 0.95f), px));
    c = Layer(c, {1, 1, 1, 1}, Shapes::Coverage(Shapes::CircleDistance(p, {0, 0}, 0.55f), px));
    return c;
  });
  return s.value;
}

Engine::SpritePtr Bar() {
  // Wide enough that a gauge of about 15:1 shows round, not stretched, ends.
  static Engine::RunValue<Engine::SpritePtr> s;
  if (!s.value) s.value = [] {
    const int w = 480, h = 32;
    Engine::Image image(w, h);
    const float r = h * 0.5f;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // The nearest point of the bar's middle line, held between x = 16 and x = 464. Between
        // those the distance is purely vertical; beyond them it is measured from the end point,
        // which makes the round ends.
        const float cx = std::clamp(x + 0.5f, r, w - r);
        // Distances here are in pixels. The radius is one pixel short of half the height, 15 of
        // 16, which leaves room for the soft edge inside the image.
        const float d = std::hypot(x + 0.5f - cx, y + 0.5f - r) - (r - 1);
        image.SetPixel(x, y, {1, 1, 1, Shapes::Coverage(d, 1)});
      }
    return Shapes::ToSprite(std::move(image), "PlayScreen.Bar");
  }();
  return s.value;
}

}  // namespace Bayline::PlayScreenIcons
