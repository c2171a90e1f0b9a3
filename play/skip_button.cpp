/*
 * Runs one button that serves as skip or hint. SetMode picks the label and icon, SetVisible
 * records whether the play screen wants the button, and Update combines that wish with the mode,
 * the remote settings and ad availability to show or hide the view. A tap goes through Click to
 * the stored callback.
 */
#include "play/skip_button.h"

#include "engine/core.h"
#include "engine/ui.h"
#include "play/play_screen_icons.h"
#include "play/play_screen_parts.h"
#include "presentation/localization_key.h"
#include "presentation/se.h"
#include "services/ad_policy.h"
#include "services/remote_settings.h"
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

void SkipButton::Awake() { SetDriven(DriveUpdate); }

void SkipButton::SetMode(Mode mode) {
  _mode = mode;
  Engine::SpritePtr sprite;
  switch (mode) {
    case Mode::SkipWithMovie:
    case Mode::SkipWithoutMovie:
      sprite = mode == Mode::SkipWithMovie ? _skipIconSpriteWithMovie : _skipIconSpriteWithoutMovie;
      if (_skipText) _skipText->SetEnabled(true);
      if (_hintText) _hintText->SetEnabled(false);
      break;
    case Mode::Hint:
      if (_skipText && _hintText) {
        _hintText->SetEnabled(true);
        sprite = _skipIconSpriteWithMovie;
        _skipText->SetEnabled(false);
      } else {
        const RemoteSettings* r = Remote();
        sprite = r && r->freeHintEnabled() ? _hintIconSpriteWithoutMovie : _hintIconSpriteWithMovie;
      }
      break;
  }
  // With no sprite for the mode, the icon already shown is kept. The native size is applied after
  // each swap, since the sprites may differ in size.
  if (_iconImage && sprite) {
    _iconImage->sprite = sprite;
    _iconImage->SetNativeSize();
  }
}

// Takes the parents into account too: a view that is switched on under a hidden parent does not
// count as shown.
bool SkipButton::shown() const { return _viewRoot && _viewRoot->activeInHierarchy(); }

// Checked every frame, so the button appears or goes away as ad availability changes, with no call
// from the play screen.
void SkipButton::Update() {
  bool show = _visible;
  if (show) {
    const RemoteSettings* r = Remote();
    switch (_mode) {
      case Mode::SkipWithMovie: show = AdPolicy().CanShowRewarded(); break;
      case Mode::SkipWithoutMovie: show = true; break;
      case Mode::Hint:
        // Switching hints off in the settings wins over everything else. A free hint needs no ad;
        // without settings, hints count as enabled but not free, so an ad must be ready.
        show = (!r || r->hintEnabled()) && ((r && r->freeHintEnabled()) || AdPolicy().CanShowRewarded());
        break;
    }
  }
  // Toggles the child view and not this object, so the component stays active and can bring the
  // button back.
  if (_viewRoot && _viewRoot->activeSelf() != show) _viewRoot->SetActive(show);
}

void SkipButton::Click() {
  // Calling an empty std::function would throw, so a button with no callback set ignores the tap.
  if (_visible && _onClick) _onClick();
}

SkipButton* BuildSkipButton(Engine::Transform* parent) {
  Object* root = Build::Node(parent, "SkipButton",
                             {.anchor = {1, 0}, .pivot = {1, 0}, .position = {-40, kButtonBottom}, .size = {190, 190}});
  auto& skip = root->AddComponent<SkipButton>();
  Object* view = Build::Node(&root->transform(), "View", UiRect::Fill());
  // Icon and label match the initial mode, SkipWithMovie, so the button looks right even before
  // SetMode is called.
  auto parts = RoundButton(view, {0.2f, 0.55f, 0.95f, 1}, PlayScreenIcons::Skip(true), "", 170);
  parts.text->SetText(Text(LocalizationKey::gameSkip, "Skip"));
  skip._viewRoot = view;
  skip._iconImage = parts.icon;
  skip._skipText = parts.text;
  // Sized in proportion to the 170 face: 27.2 up from the bottom, 42.5 high, with a font size of
  // 30 after the fraction is dropped.
  skip._hintText = &Build::Text(&parts.face->transform(), "HintText",
                                {.anchor = {0.5f, 0}, .position = {0, 170 * 0.16f}, .size = {170, 170 * 0.25f}},
                                Label(Text(LocalizationKey::gameHint, "Hint"), int(170 * 0.18f)));
  skip._hintText->SetEnabled(false);
  skip._skipIconSpriteWithMovie = PlayScreenIcons::Skip(true);
  skip._skipIconSpriteWithoutMovie = PlayScreenIcons::Skip(false);
  skip._hintIconSpriteWithMovie = PlayScreenIcons::Hint(true);
  skip._hintIconSpriteWithoutMovie = PlayScreenIcons::Hint(false);
  skip._button = parts.button;
  Engine::Ref<SkipButton> ref(&skip);
  parts.button->onClick.AddListener([ref] {
    if (auto* s = ref.get()) s->Click();
  });
  // Stays hidden until an Update finds the button wanted and available; _visible starts out false.
  view->SetActive(false);
  return &skip;
}

}  // namespace Bayline
