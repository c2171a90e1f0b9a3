/*
 * Builds widgets in code and paints icons from distance functions, with no image files involved.
 * Panels and buttons share one structure: a plain node holds a shadow, then a face, then whatever
 * lies on top, and creation order decides what covers what. A button's face is also its target
 * graphic, which is how FaceOf finds it again. Icons describe shapes as signed distances, negative
 * inside, that are combined with min and max and turned into alpha. A canvas from MakeCanvas gets
 * its camera in a separate step, AttachToCoreCamera.
 */
#include "rewards/screen_kit.h"

#include <algorithm>
#include <cmath>

#include "engine/core.h"
#include "engine/render.h"
#include "engine/ui.h"
#include "presentation/localization_manager.h"
#include "core/core.h"

namespace Bayline::Rewards::Kit {

namespace Build = Engine::UI::Build;
namespace Shapes = Engine::UI::Shapes;
using Engine::Color;
using Engine::Vec2;
using Engine::UI::UiRect;

Engine::Canvas& MakeCanvas(const char* name, Engine::Transform* parent, int sortingOrder) {
  Engine::Object* o = Engine::Object::Create(name, parent);
  auto& canvas = o->AddComponent<Engine::Canvas>();
  canvas.sortingOrder = sortingOrder;
  auto& scaler = o->AddComponent<Engine::UI::CanvasScaler>();
  scaler.referenceResolution = {1080, 1920};
  // Tall phones keep the full width; wide windows keep the full height.
  scaler.matchWidthOrHeight = 0.5f;
  return canvas;
}

// With a core present, only its main camera is considered; Camera::main() serves when there is no
// core. If no camera is found the canvas keeps the render mode it had, so the call can be made
// again later.
void AttachToCoreCamera(Engine::Canvas& canvas, float planeOffset) {
  Engine::Camera* camera = Core::instance ? Core::instance->mainCamera() : Engine::Camera::main();
  if (!camera) return;
  canvas.worldCamera = camera;
  canvas.renderMode = Engine::RenderMode::ScreenSpaceCamera;
  // Measured from the near plane so that a positive offset keeps the canvas from being clipped: a
  // near plane at 0.3 with an offset of 0.5 gives a distance of 0.8.
  canvas.planeDistance = camera->nearClipPlane + planeOffset;
}

std::string Text(const std::string& key) {
  if (Core::instance && Core::instance->localizationManager) {
    std::string t = Core::instance->localizationManager->GetText(key);
    // An empty translation also falls through to the key, so a text missing from the table shows
    // up on screen as its key and not as a blank label.
    if (!t.empty()) return t;
  }
  return key;
}

// The shadow copies `rect.size` while the face stretches to the node, so `rect` should carry the
// panel's real size and not rely on stretching to its parent.
Engine::Object* Panel(Engine::Transform* parent, const std::string& name, const UiRect& rect, const PanelDef& def) {
  // The panel is a plain node holding its shadow and its face, so showing or hiding it takes
  // the shadow along, and whatever is added to it draws over the face.
  Engine::Object* p = Build::Node(parent, name, rect);
  if (def.shadow) {
    // A flat drop shadow: the same rounded shape, a little lower and faint.
    Build::Image(&p->transform(), "Shadow", {.position = {0, -10}, .size = rect.size},
                 {.color = {0.05f, 0.1f, 0.25f, 0.22f}, .sprite = Shapes::RoundedRect(def.radius)});
  }
  Build::Image(&p->transform(), "Face", UiRect::Fill(),
               {.color = def.color, .sprite = Shapes::RoundedRect(def.radius), .raycastTarget = true});
  return p;
}

// Half the height as corner radius gives the round ends: a 400 x 120 button gets a radius of 60,
// and a square one becomes a circle. The rectangle's size is also used directly for the shadow,
// lip and label, so it has to be the real size.
Engine::UI::Button& PillButton(Engine::Transform* parent, const std::string& name, const UiRect& rect,
                               const ButtonDef& def, std::function<void()> onClick) {
  const Vec2 size = rect.size;
  const Color& color = def.color;
  // The shadow sits inside the button, so hiding the button hides its shadow too.
  Engine::Object* o = Build::Node(parent, name, rect);
  Build::Image(&o->transform(), "Shadow", {.position = {0, -10}, .size = size},
               {.color = {0.05f, 0.1f, 0.25f, 0.25f}, .sprite = Shapes::RoundedRect(size.y * 0.5f)});
  auto& image = Build::Image(&o->transform(), "Face", UiRect::Fill(),
                             {.color = color, .sprite = Shapes::RoundedRect(size.y * 0.5f), .raycastTarget = true});
  // A darker lip under the face reads as a button that can be pressed.
  Build::Image(&image.transform(), "Lip", {.anchor = {0.5f, 0}, .position = {0, 4}, .size = {size.x - 8, 14}},
               {.color = {color.r * 0.7f, color.g * 0.7f, color.b * 0.7f, 0.55f}, .sprite = Shapes::RoundedRect(7)});
  // Added to the node after the face, so it draws over it. The inset keeps long words off the
  // round ends: a 400 x 120 button leaves 360 x 104 for the label. An empty text makes no label at
  // all.
  if (!def.text.empty())
    Build::Text(&o->transform(), "Label", {.position = {0, 2}, .size = size - Vec2{40, 16}},
                {.text = def.text, .size = def.textSize, .font = Localization::LanguageFont(), .bestFit = true});
  auto& button = o->AddComponent<Engine::UI::Button>();
  // FaceOf depends on this link; pointing the button at another graphic changes what callers
  // recolour or reshape.
  button.targetGraphic = &image;
  button.pressedScale = 0.94f;
  // An empty function is not added, since calling one would throw; the caller can still add a
  // listener to the returned button.
  if (onClick) button.onClick.AddListener(std::move(onClick));
  return button;
}

Engine::UI::Button& RoundButton(Engine::Transform* parent, const std::string& name, const UiRect& rect,
                                const ButtonDef& def, std::function<void()> onClick) {
  // The shadow and icon are sized from the width alone while the face fills the whole rectangle,
  // so width and height must match for the face to be round. `def.text` is not used here.
  const float size = rect.size.x;
  Engine::Object* o = Build::Node(parent, name, rect);
  Build::Image(&o->transform(), "Shadow", {.position = {0, -8}, .size = Vec2{size, size}},
               {.color = {0.05f, 0.1f, 0.25f, 0.25f}, .sprite = Shapes::Circle()});
  auto& image = Build::Image(&o->transform(), "Face", UiRect::Fill(),
                             {.color = def.color, .sprite = Shapes::Circle(), .raycastTarget = true});
  // The icon takes 56 percent of the diameter, so a button 110 wide gets one of about 62. A null
  // icon leaves a bare disc.
  if (def.icon) Build::Image(&o->transform(), "Icon", {.size = Vec2{size, size} * 0.56f}, {.sprite = def.icon});
  auto& button = o->AddComponent<Engine::UI::Button>();
  button.targetGraphic = &image;
  button.pressedScale = 0.92f;
  if (onClick) button.onClick.AddListener(std::move(onClick));
  return button;
}

// Null when the button has no target graphic or the graphic is not an Image, so callers must check
// the result.
Engine::UI::Image* FaceOf(Engine::UI::Button& button) { return dynamic_cast<Engine::UI::Image*>(button.targetGraphic.get()); }

Engine::Vec2 ScreenCenter(const Engine::Object& widget) {
  auto* rect = widget.GetComponent<Engine::RectTransform>();
  if (!rect) return {0, 0};
  // Brings the layout up to date first, so a widget created or moved this frame is measured where
  // it will be drawn.
  Engine::Canvas::ForceUpdateCanvases();
  Engine::Vec3 c[4];
  rect->GetWorldCorners(c);
  // Corners 0 and 2 are diagonal opposites, so their midpoint is the centre even when the widget
  // is rotated.
  Engine::Vec3 mid = (c[0] + c[2]) * 0.5f;
  const Engine::Canvas* canvas = Engine::Canvas::Of(widget);
  return Engine::RectTransformUtility::WorldToScreenPoint(canvas ? canvas->eventCamera() : nullptr, mid);
}

namespace {

Engine::SpritePtr PaintWhite(const char* name, int size, const std::function<float(Vec2)>& distance) {
  return Shapes::ToSprite(Shapes::Paint(size,
                                        [&distance](Vec2 p, float px) {
                                          // The colour is white everywhere and only the alpha
                                          // carries the shape, so edges blend without a dark
                                          // fringe and tinting gives the exact image colour.
                                          return Color{1, 1, 1, Shapes::Coverage(distance(p), px)};
                                        }),
                          name);
}

}  // namespace

Engine::SpritePtr LockIcon() {
  static Engine::RunValue<Engine::SpritePtr> s;
  if (!s.value) s.value = PaintWhite("kit-lock", 128, [](Vec2 p) {
    float body = Shapes::BoxDistance(p, {0, -0.3f}, {0.62f, 0.5f}, 0.16f);
    float shackle = Shapes::ArcDistance(p, {0, 0.25f}, 0.38f, 1.65f, 0.11f);
    float hole = Shapes::CircleDistance(p, {0, -0.28f}, 0.13f);
    // max with the negated hole cuts the keyhole out of the body: at its centre the hole's
    // distance is -0.13, so the result is +0.13, outside the shape. The shackle joins afterwards
    // with min, so the cut cannot touch it.
    return std::min(std::max(body, -hole), shackle);
  });
  return s.value;
}

Engine::SpritePtr TickIcon() {
  static Engine::RunValue<Engine::SpritePtr> s;
  if (!s.value) s.value = PaintWhite("kit-tick", 128, [](Vec2 p) {
    // The two strokes share the point (-0.18, -0.44), which closes the corner of the tick. Y grows
    // upward here, so that point is the low one.
    return std::min(Shapes::SegmentDistance(p, {-0.6f, 0.02f}, {-0.18f, -0.44f}, 0.15f),
                    Shapes::SegmentDistance(p, {-0.18f, -0.44f}, {0.62f, 0.5f}, 0.15f));
  });
  return s.value;
}

Engine::SpritePtr ArrowIcon() {
  static Engine::RunValue<Engine::SpritePtr> s;
  if (!s.value) s.value = PaintWhite("kit-arrow", 128, [](Vec2 p) {
    // Both strokes end at (0.32, 0), the tip; the shape is symmetric about the horizontal axis.
    return std::min(Shapes::SegmentDistance(p, {-0.28f, 0.6f}, {0.32f, 0}, 0.17f),
                    Shapes::SegmentDistance(p, {0.32f, 0}, {-0.28f, -0.6f}, 0.17f));
  });
  return s.value;
}

Engine::SpritePtr CrossIcon() {
  static Engine::RunValue<Engine::SpritePtr> s;
  if (!s.value) s.value = PaintWhite("kit-cross", 128, [](Vec2 p) {
    return std::min(Shapes::SegmentDistance(p, {-0.5f, -0.5f}, {0.5f, 0.5f}, 0.16f),
                    Shapes::SegmentDistance(p, {-0.5f, 0.5f}, {0.5f, -0.5f}, 0.16f));
  });
  return s.value;
}

Engine::SpritePtr ListIcon() {
  static Engine::RunValue<Engine::SpritePtr> s;
  if (!s.value) s.value = PaintWhite("kit-list", 128, [](Vec2 p) {
    // Starts far outside every shape so that the first tile always wins the min. Tiles centred at
    // 0.4 either side of the middle and reaching 0.3 from their centres leave a gap of 0.2.
    float d = 1e9f;
    for (float x : {-0.4f, 0.4f})
      for (float y : {-0.4f, 0.4f}) d = std::min(d, Shapes::BoxDistance(p, {x, y}, {0.3f, 0.3f}, 0.1f));
    return d;
  });
  return s.value;
}

Engine::SpritePtr PlayIcon() {
  static Engine::RunValue<Engine::SpritePtr> s;
  if (!s.value) s.value = PaintWhite("kit-play", 128, [](Vec2 p) {
    // A rounded triangle pointing right.
    Vec2 a{-0.42f, 0.55f}, b{0.55f, 0}, c{-0.42f, -0.55f};
    auto side = [](Vec2 p, Vec2 u, Vec2 v) {
      Vec2 e = v - u, n = glm::normalize(Vec2{e.y, -e.x});
      return glm::dot(p - u, n);
    };
    return std::max({side(p, a, b), side(p, b, c), side(p, c, a)}) - 0.04f;
  });
  return s.value;
}

Engine::SpritePtr GiftIcon() {
  static Engine::RunValue<Engine::SpritePtr> s;
  if (!s.value) s.value = Shapes::ToSprite(
      Shapes::Paint(192,
                    [](Vec2 p, float px) {
                      const Color box{0.95f, 0.33f, 0.42f, 1}, lid{1, 0.45f, 0.52f, 1}, ribbon{1, 0.84f, 0.25f, 1};
                      Color out{0, 0, 0, 0};
                      float body = Shapes::BoxDistance(p, {0, -0.32f}, {0.62f, 0.46f}, 0.06f);
                      float top = Shapes::BoxDistance(p, {0, 0.24f}, {0.72f, 0.14f}, 0.06f);
                      float band = std::min(Shapes::BoxDistance(p, {0, -0.2f}, {0.11f, 0.6f}, 0.02f), 1e9f);
                      float bow = std::min(Shapes::CircleDistance(p, {-0.2f, 0.55f}, 0.18f),
                                           Shapes::CircleDistance(p, {0.2f, 0.55f}, 0.18f));
                      // Over puts its first colour on top of the second, so the order of these
                      // calls is the stacking order: box, lid, then ribbon.
                      out = Shapes::Over(Color{box.r, box.g, box.b, Shapes::Coverage(body, px)}, out);
                      out = Shapes::Over(Color{lid.r, lid.g, lid.b, Shapes::Coverage(top, px)}, out);
                      // The band is clipped to the box and lid with max, because it runs from -0.8
                      // to 0.4 while they end at -0.78 and 0.38. The bow is joined after the clip,
                      // since it rises above the lid.
                      float ribbonD = std::min(std::max(band, std::min(body, top)), bow);
                      out = Shapes::Over(Color{ribbon.r, ribbon.g, ribbon.b, Shapes::Coverage(ribbonD, px)}, out);
                      return out;
                    }),
      "kit-gift");
  return s.value;
}

Engine::SpritePtr ChestIcon() {
  static Engine::SpritePtr s = Shapes::ToSprite(
      Shapes::Paint(192,
                    [](Vec2 p, float px) {
                      const Color wood{0.66f, 0.36f, 0.16f, 1}, woodLight{0.8f, 0.48f, 0.22f, 1},
                          band{1, 0.8f, 0.22f, 1}, dark{0.36f, 0.18f, 0.07f, 1};
                      Color out{0, 0, 0, 0};
                      // Each call covers what was laid before it, so the calls below must stay in
                      // back-to-front order.
                      auto lay = [&](const Color& c, float d) {
                        out = Shapes::Over(Color{c.r, c.g, c.b, Shapes::Coverage(d, px)}, out);
                      };
                      // The outline first, a little larger than the chest, so it reads on white.
                      const float body = Shapes::BoxDistance(p, {0, -0.36f}, {0.8f, 0.4f}, 0.08f);
                      const float lid = Shapes::BoxDistance(p, {0, 0.22f}, {0.8f, 0.26f}, 0.22f);
                      // Subtracting 0.06 grows the joined shape by that much: a point 0.05 outside
                      // the chest scores -0.01 and is painted. The wood laid next leaves only this
                      // rim visible.
                      lay(dark, std::min(body, lid) - 0.06f);
                      lay(wood, body);
                      lay(woodLight, lid);
                      // Gold bands over the lid's edge and down the sides.
                      lay(band, Shapes::BoxDistance(p, {0, -0.02f}, {0.8f, 0.07f}, 0.02f));
                      // The inner min joins the two upright bars and the outer max trims them to
                      // the chest's silhouette, so they follow the lid's rounded top.
                      lay(band, std::max(std::min(body, lid),
                                         std::min(Shapes::BoxDistance(p, {-0.5f, -0.1f}, {0.07f, 0.7f}),
                                                  Shapes::BoxDistance(p, {0.5f, -0.1f}, {0.07f, 0.7f}))));
                      // The lock plate and its keyhole.
                      lay(band, Shapes::BoxDistance(p, {0, -0.1f}, {0.16f, 0.2f}, 0.05f));
                      // Circle and slot join into one keyhole, laid last so that the plate does
                      // not hide it.
                      lay(dark, std::min(Shapes::CircleDistance(p, {0, -0.05f}, 0.055f),
                                         Shapes::BoxDistance(p, {0, -0.17f}, {0.025f, 0.08f})));
                      return out;
                    }),
      "kit-chest");
  return s;
}

}  // namespace Bayline::Rewards::Kit
