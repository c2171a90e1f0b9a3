/*
 * Drives a round button that can carry a badge and swell to draw attention. The setters only
 * change the badge and a target scale; Update eases the button toward that target every frame. The
 * badge has to be set before enlarging is asked for, as SetEnlargeEnabled looks at it once, when
 * called.
 */
#include "play/skin_button.h"

#include "engine/core.h"
#include "engine/ui.h"
#include "play/play_screen_icons.h"
#include "play/play_screen_parts.h"
#include "presentation/localization_key.h"
#include "presentation/se.h"
#include <algorithm>
#include <cmath>

namespace Bayline {

namespace {
using Engine::Color;
using Engine::Object;
using Engine::RectTransform;
using Engine::Vec2;
using Engine::UI::UiRect;
namespace Build = Engine::UI::Build;
namespace Shapes = Engine::UI::Shapes;
using Localization::LocalizationKey;
using namespace PlayScreen;
}  // namespace

void SkinButton::Awake() {
  SetDriven(DriveUpdate);
  if (_budge) _budge->SetActive(false);
  _scaleGoal = 1;
}

void SkinButton::Update() {
  if (!_scaleRoot) return;
  float s = _scaleRoot->localScale().x;
  // Grows at twice the rate it shrinks. At 60 frames a second, going from 1 to 1.5 first adds
  // about 0.067.
  const float rate = _scaleGoal > s ? 8.0f : 4.0f;
  s += Engine::Time::deltaTime * (_scaleGoal - s) * rate;
  _scaleRoot->SetLocalScale({s, s, s});
}

void SkinButton::SetBudgeEnabled(bool enabled) {
  if (_budge && _budge->activeSelf() != enabled) _budge->SetActive(enabled);
}

bool SkinButton::newBadge() const { return _budge && _budge->activeSelf(); }

// Hiding the badge later does not shrink the button by itself; this has to be called again.
void SkinButton::SetEnlargeEnabled(bool enabled) { _scaleGoal = enabled && newBadge() ? 1.5f : 1.0f; }

SkinButton* BuildSkinButton(Engine::Transform* root) {
  Object* o = Build::Node(root, "SkinButton", {.size = {190, 190}});
  auto& skin = o->AddComponent<SkinButton>();
  // Scaling is applied to this inner node, so the outer 190 x 190 node keeps its own scale.
  Object* scale = Build::Node(&o->transform(), "Scale", UiRect::Fill());
  auto parts = RoundButton(scale, {0.2f, 0.72f, 0.55f, 1}, PlayScreenIcons::Car(), "", 170);
  parts.text->SetText(Text(LocalizationKey::titleSkin, "Skins"));
  auto& badge = Build::Image(&parts.face->transform(), "Badge", {.anchor = {1, 1}, .position = {-8, -8}, .size = {64, 64}},
                             {.color = {0.93f, 0.2f, 0.24f, 1}, .sprite = Shapes::Circle()});
  Build::Text(&badge.transform(), "Mark", UiRect::Fill(), Label("!", 44));
  badge.gameObject().SetActive(false);
  skin._budge = &badge.gameObject();
  skin._scaleRoot = &scale->transform();
  skin._button = parts.button;
  return &skin;
}

}  // namespace Bayline
