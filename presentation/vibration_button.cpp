/*
 * Paints the two vibration icons from distance functions and runs the round button that switches
 * between them. Each icon is painted on first request and then reused. BuildVibrationButton
 * assembles the widget and binds its parts, but a press does nothing until ManunalStart adds the
 * listener and sets the state. From then on a press flips the state, swaps the picture and reports
 * the new value to the callback.
 */
#include "presentation/vibration_button.h"

#include <algorithm>
#include <cmath>

#include "engine/core.h"
#include "engine/ui.h"

namespace Bayline {

namespace {
using Engine::Color;
using Engine::Vec2;
namespace Build = Engine::UI::Build;
using Engine::UI::UiRect;
namespace Shapes = Engine::UI::Shapes;

const Color kInk{0.15f, 0.17f, 0.22f, 1};
const Color kWave{0.16f, 0.42f, 0.93f, 1};
const Color kMuted{0.62f, 0.65f, 0.7f, 1};
const Color kStrike{0.9f, 0.26f, 0.2f, 1};

/// The phone's outline and its home dot.
float PhoneDistance(Vec2 p) {
  // Taking the absolute distance to the box edge and subtracting 0.075 leaves a band along the
  // edge: a point 0.05 outside gives -0.025 and is painted, one 0.1 away gives 0.025 and is not.
  // The min below joins the dot to it.
  float outline = std::fabs(Shapes::BoxDistance(p, {0, 0}, {0.3f, 0.56f}, 0.13f)) - 0.075f;
  return std::min(outline, Shapes::CircleDistance(p, {0, -0.38f}, 0.065f));
}

/// Two arcs either side of the phone, opening outwards.
float WavesDistance(Vec2 p) {
  // For example, (0.56, 0) on the right turns into (0, 0.56), and (-0.56, 0) on the left turns
  // into the same point, so one upward arc serves both sides.
  Vec2 right{-p.y, p.x}, left{p.y, -p.x};  // turned so each side's arcs face "up"
  float d = 1e9f;
  for (float r : {0.56f, 0.78f})
    d = std::min({d, Shapes::ArcDistance(right, {0, 0}, r, 0.42f, 0.06f), Shapes::ArcDistance(left, {0, 0}, r, 0.42f, 0.06f)});
  return d;
}

Engine::SpritePtr PaintIcon(bool on) {
  return Shapes::ToSprite(Shapes::Paint(160,
                                        [on](Vec2 p, float px) {
                                          if (on) {
                                            Color phone{kInk.r, kInk.g, kInk.b, Shapes::Coverage(PhoneDistance(p), px)};
                                            Color waves{kWave.r, kWave.g, kWave.b, Shapes::Coverage(WavesDistance(p), px)};
                                            return Shapes::Over(waves, phone);
                                          }
                                          // Off: the bar cuts a clear gap through the phone.
                                          const Vec2 a{-0.62f, 0.7f}, b{0.62f, -0.7f};
                                          // The gap uses the bar's line with 0.17 in place of
                                          // 0.075, so a strip stays clear on both sides. It lowers
                                          // the phone's alpha instead of painting a colour, which
                                          // lets the plate show through.
                                          float gap = Shapes::Coverage(Shapes::SegmentDistance(p, a, b, 0.17f), px);
                                          Color phone{kMuted.r, kMuted.g, kMuted.b,
                                                      Shapes::Coverage(PhoneDistance(p), px) * (1 - gap)};
                                          Color bar{kStrike.r, kStrike.g, kStrike.b,
                                                    Shapes::Coverage(Shapes::SegmentDistance(p, a, b, 0.075f), px)};
                                          return Shapes::Over(bar, phone);
                                        }),
                          on ? "vibration_on" : "vibration_off");
}
}  // namespace

Engine::SpritePtr VibrationOnSprite() {
  static Engine::RunValue<Engine::SpritePtr> s;
  if (!s.value) s.value = PaintIcon(true);
  return s.value;
}
Engine::SpritePtr VibrationOffSprite() {
  static Engine::RunValue<Engine::SpritePtr> s;
  if (!s.value) s.value = PaintIcon(false);
  return s.value;
}

void VibrationButton::ManunalStart(bool initialState, bool visible, std::function<void(bool)> change) {
  if (auto* b = button.get()) {
    // Clearing first lets this be called again: a second listener would flip the state twice per
    // press. It also drops listeners added elsewhere.
    b->onClick.RemoveAllListeners();
    // The listener holds a Ref and not a bare pointer, so a press after the component is gone
    // finds null and returns.
    Engine::Ref<VibrationButton> self(this);
    b->onClick.AddListener([self]() {
      VibrationButton* v = self.get();
      if (!v) return;
      v->on = !v->on;
      v->UpdateView();
      // Called last, so the callback already sees the new state and picture. Setting the initial
      // state does not call it.
      if (v->onChange) v->onChange(v->on);
    });
  }
  on = initialState;
  if (Engine::Object* r = root.get()) {
    const float s = visible ? 1.0f : 0.0f;
    r->transform().SetLocalScale({s, s, s});
  }
  onChange = std::move(change);
  UpdateView();
}

void VibrationButton::UpdateView() {
  if (auto* icon = iconImage.get()) icon->sprite = on ? onSprite : offSprite;
}

VibrationButton* BuildVibrationButton(Engine::Transform* parent, float size) {
  Engine::Object* o = Build::Node(parent, "VibrationButton", {.size = {size, size}});
  Build::AddImage(*Build::Node(&o->transform(), "Shadow", {.position = {0, -8}, .size = {size * 1.3f, size * 1.3f}}),
                  {.color = {0, 0, 0, 0.35f}, .sprite = Shapes::SoftCircle()});
  Engine::Object* plateObj = Build::Node(&o->transform(), "Plate", UiRect::Fill());
  auto& plate = Build::AddImage(*plateObj, {.sprite = Shapes::Circle(), .raycastTarget = true});
  auto& button = Build::AddButton(*plateObj, plate);
  button.pressedScale = 0.92f;
  // Starts with the off picture to match the default of `on`; ManunalStart then shows the real
  // state.
  auto& icon =
      Build::Image(&plateObj->transform(), "Icon", UiRect::Fill(size * 0.13f), {.sprite = VibrationOffSprite()});
  auto& v = o->AddComponent<VibrationButton>();
  v.root = o;
  v.button = &button;
  v.iconImage = &icon;
  v.onSprite = VibrationOnSprite();
  v.offSprite = VibrationOffSprite();
  return &v;
}

}  // namespace Bayline
