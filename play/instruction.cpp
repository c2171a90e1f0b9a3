/*
 * Builds the drawing hint as a small object tree and switches it on and off. The builder gives the
 * component pointers to two of the objects it made, and the show, hide and query methods work
 * through those pointers alone, so they do nothing, or answer false, while the pointers are null.
 * The tree starts hidden, and a later show or launch call brings it up.
 */
#include "play/instruction.h"

#include "common/common.h"
#include "data/user.h"
#include "engine/core.h"
#include "engine/tween.h"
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

void Instruction::ShowImmediate() {
  if (_root) _root->SetActive(true);
  // The swipe has a switch of its own, so showing also brings it back if it was turned off
  // separately.
  if (_swipeToDrive) _swipeToDrive->SetActive(true);
}

void Instruction::HideImmediate() {
  if (_root) _root->SetActive(false);
}

void Instruction::ProcessLaunch() {
  // A count of 0 shows the hint; 1 or more hides it, even if it was showing before.
  if (Common::user().levelCompleteCount() == 0) ShowImmediate();
  else HideImmediate();
}

bool Instruction::shown() const { return _root && _root->activeSelf(); }

Object* BuildInstruction(Engine::Transform* parent) {
  Object* o = Build::Node(parent, "Instruction", UiRect::Fill());
  auto& instruction = o->AddComponent<Instruction>();
  // Mid-screen, where the first levels leave open road between the car and its spot.
  Object* root = Build::Node(&o->transform(), "Root", {.anchor = {0.5f, 0.56f}, .size = {960, 190}});
  PanelShadow(&root->transform(), {960, 190}, 0.25f);
  Build::Image(&root->transform(), "Panel", UiRect::Fill(), {.color = {1, 1, 1, 0.9f}, .sprite = Shapes::RoundedRect(48)});
  Build::Text(&root->transform(), "Text", {.position = {0, 22}, .size = {900, 120}},
              Label(Text(LocalizationKey::gameGuidance, "Draw a line from the car\nto its parking spot!"), 46, kNavy));
  // A finger sliding along a lane line: touch a car and drag.
  Object* swipe =
      Build::Node(&root->transform(), "SwipeToDrive", {.anchor = {0.5f, 0}, .position = {0, 34}, .size = {520, 40}});
  // Nine dashes, 60 apart and centred: i = 0 lies at x = -240, i = 4 at 0 and i = 8 at 240.
  for (int i = 0; i < 9; ++i)
    Build::Image(&swipe->transform(), "Dash", {.position = {-240 + i * 60.0f, 0}, .size = {32, 10}},
                 {.color = {0.2f, 0.55f, 0.95f, 0.6f}, .sprite = Shapes::RoundedRect(5)});
  auto& finger = Build::Image(&swipe->transform(), "Finger", {.position = {-240, 0}, .size = {56, 56}},
                              {.color = {0.2f, 0.55f, 0.95f, 1}, .sprite = PlayScreenIcons::Finger()});
  // Runs from the first dash to the last, then jumps back and starts over, so the finger never
  // swipes backwards.
  Engine::Tween::AnchorPosX(Engine::GetRectTransform(finger.gameObject()), 240, 1.2f)
      .SetEase(Engine::Ease::InOutSine)
      .SetLoops(-1, Engine::LoopType::Restart);
  instruction._root = root;
  instruction._swipeToDrive = swipe;
  // The component sits on the outer object, which is not switched off here, so it can show the
  // root again later.
  root->SetActive(false);
  return o;
}

}  // namespace Bayline
