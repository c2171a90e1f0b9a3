/*
 * Switches the undo button between two stored layouts, at once or with a short tween.
 * BuildUndoButton lays out the parts, saves that layout as the default, enlarges the parts and
 * saves again as attention. The To and Play methods first stop whatever is running, then set the
 * attention flag, then apply the chosen look. Flashing begins after the tween into the attention
 * look has completed. Parts that are null are skipped throughout.
 */
#include "play/menu_button.h"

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

// The values must follow the field order of Look. All five are Vec2, so a swapped pair would still
// compile.
MenuButton::Look MenuButton::DefaultLook() const {
  return {_defaultBackgroundSize, _defaultIconSize, _defaultIconPosition, _defaultTextSize, _defaultTextPosition};
}

MenuButton::Look MenuButton::AttentionLook() const {
  return {_attentionBackgroundSize, _attentionIconSize, _attentionIconPosition, _attentionTextSize,
          _attentionTextPosition};
}

// Reads the layout as it stands now, so call it while the parts show the default look. The fields
// of a missing part keep their old values.
void MenuButton::SaveDefault() {
  if (_background) _defaultBackgroundSize = _background->rectTransform().sizeDelta();
  if (_icon) {
    _defaultIconSize = _icon->rectTransform().sizeDelta();
    _defaultIconPosition = _icon->rectTransform().anchoredPosition();
  }
  if (_text) {
    _defaultTextSize = _text->rectTransform().sizeDelta();
    _defaultTextPosition = _text->rectTransform().anchoredPosition();
  }
}

// Call it once the parts have been laid out in the attention look; it records that layout and does
// not change it.
void MenuButton::SaveAttention() {
  if (_background) _attentionBackgroundSize = _background->rectTransform().sizeDelta();
  if (_icon) {
    _attentionIconSize = _icon->rectTransform().sizeDelta();
    _attentionIconPosition = _icon->rectTransform().anchoredPosition();
  }
  if (_text) {
    _attentionTextSize = _text->rectTransform().sizeDelta();
    _attentionTextPosition = _text->rectTransform().anchoredPosition();
  }
}

void MenuButton::Set(const Look& look) {
  if (_background) _background->rectTransform().SetSizeDelta(look.backgroundSize);
  if (_icon) {
    _icon->rectTransform().SetSizeDelta(look.iconSize);
    _icon->rectTransform().SetAnchoredPosition(look.iconPosition);
  }
  if (_text) {
    _text->rectTransform().SetSizeDelta(look.textSize);
    _text->rectTransform().SetAnchoredPosition(look.textPosition);
  }
}

// Tweens all parts from their current layout to the look. The first tween is appended and the
// others join it, so five tweens of 0.25 seconds take 0.25 seconds together, not 1.25.
Engine::Sequence MenuButton::Animate(const Look& look) {
  auto seq = Engine::Sequence::Create();
  seq.SetLink(this);
  bool first = true;
  auto add = [&](Engine::Tweener t) {
    t.SetEase(Engine::Ease::InCubic);
    if (first) seq.Append(t);
    else seq.Join(t);
    first = false;
  };
  if (_background) add(Engine::Tween::SizeDelta(_background->rectTransform(), look.backgroundSize, 0.25f));
  if (_icon) {
    add(Engine::Tween::SizeDelta(_icon->rectTransform(), look.iconSize, 0.25f));
    add(Engine::Tween::AnchorPos(_icon->rectTransform(), look.iconPosition, 0.25f));
  }
  if (_text) {
    add(Engine::Tween::SizeDelta(_text->rectTransform(), look.textSize, 0.25f));
    add(Engine::Tween::AnchorPos(_text->rectTransform(), look.textPosition, 0.25f));
  }
  // With no part to tween, an interval of the same length keeps the sequence from being empty, so
  // its completion comes at the usual time.
  if (first) seq.AppendInterval(0.25f);
  return seq;
}

// Ends the running resize as well as the flash. A leftover resize would go on moving the parts
// against the new look, and one heading for attention could still start the flash afterwards.
void MenuButton::StopFlash() {
  _loopSeq.Kill();
  _loopSeq = {};
  _animation.Kill();
  if (_flash) {
    _flash->color.a = 0;
    _flash->gameObject().SetActive(false);
  }
}

void MenuButton::StartFlash() {
  if (!_flash) return;
  _flash->gameObject().SetActive(true);
  // Starting from clear lets the first fade cover the full range. One cycle is 0.1 up, 0.5 down
  // and 0.25 of rest, 0.85 seconds in all, repeated until StopFlash kills it.
  _flash->color.a = 0;
  _loopSeq = Engine::Sequence::Create();
  _loopSeq.Append(Engine::Tween::Fade(*_flash, 1, 0.1f))
      .Append(Engine::Tween::Fade(*_flash, 0, 0.5f))
      .AppendInterval(0.25f)
      .SetLoops(-1)
      .SetLink(this);
}

void MenuButton::ToDefault() {
  StopFlash();
  _attention = false;
  // Applied after StopFlash, since a tween still running would overwrite these sizes on its next
  // step.
  Set(DefaultLook());
}

// Snaps to the larger look without flashing; the flash comes with PlayAttension.
void MenuButton::ToAttention() {
  StopFlash();
  _attention = true;
  Set(AttentionLook());
}

void MenuButton::PlayDefault() {
  StopFlash();
  // The flag changes when the tween starts, so attention() already reports the new look while the
  // parts are still moving.
  _attention = false;
  _animation = Animate(DefaultLook());
}

void MenuButton::PlayAttension() {
  StopFlash();
  _attention = true;
  // The callback runs later, so it holds a reference that it checks instead of a bare this; if the
  // button is gone by then, nothing happens.
  Engine::Ref<MenuButton> self(this);
  _animation = Animate(AttentionLook()).OnComplete([self] {
    if (auto* b = self.get()) b->StartFlash();
  });
}

MenuButton* BuildUndoButton(Engine::Transform* parent) {
  Object* root = Build::Node(parent, "UndoButton",
                             {.anchor = {0, 0}, .pivot = {0, 0}, .position = {40, kButtonBottom}, .size = {190, 190}});
  auto& undo = root->AddComponent<MenuButton>();
  // The shadow is not stored in the component, so it keeps its 220 size in both looks.
  Build::Image(&root->transform(), "Shadow", {.position = {0, -10}, .size = {220, 220}},
               {.color = {0, 0, 0, 0.45f}, .sprite = Shapes::SoftCircle()});
  undo._background = &Build::Image(&root->transform(), "Background", {.size = {170, 170}},
                                   {.color = {1, 0.6f, 0.16f, 1}, .sprite = Shapes::RoundedRect(50), .raycastTarget = true});
  Object* bg = &undo._background->gameObject();
  undo._button = &Build::AddButton(*bg, *undo._background);
  // Fills the background as its child, so it grows with the plate from 170 to 220 and needs no
  // entry in Look.
  undo._flash = &Build::Image(&bg->transform(), "Flash", UiRect::Fill(),
                              {.color = {1, 1, 1, 0}, .sprite = Shapes::RoundedRect(50)});
  undo._icon = &Build::Image(&root->transform(), "Icon", {.position = {0, 18}, .size = {92, 92}},
                             {.sprite = PlayScreenIcons::Undo()});
  undo._text = &Build::Text(&root->transform(), "Text", {.position = {0, -52}, .size = {170, 44}},
                            Label(Text(LocalizationKey::gameUndo, "Undo"), 32));
  // Must come before the resizing below, or the enlarged layout would be saved as the default.
  undo.SaveDefault();
  // Attention: the plate grows and the arrow lifts, so the button reads from across the screen.
  RectTransform& icon = Engine::GetRectTransform(undo._icon->gameObject());
  RectTransform& text = Engine::GetRectTransform(undo._text->gameObject());
  Engine::GetRectTransform(*bg).SetSizeDelta({220, 220});
  icon.SetSizeDelta({124, 124});
  icon.SetAnchoredPosition({0, 26});
  text.SetSizeDelta({220, 56});
  text.SetAnchoredPosition({0, -66});
  undo.SaveAttention();
  // The parts still have the attention layout from the save above, so the button is put back to
  // its default before it is handed out.
  undo.ToDefault();
  return &undo;
}

}  // namespace Bayline
