/*
 * Builds the play screen's widgets and runs their behaviour, from the buttons and the title to the
 * challenge offer, the point gauge and the results. The build functions create the object trees
 * and store pointers to the parts in the components, whose methods then work on these pointers and
 * mostly tolerate missing ones. Motion comes from per-frame updates, tween sequences and
 * coroutines. Callbacks that may outlive a widget hold an Engine::Ref and check it before use.
 * Where an answer ends a widget, the state is cleared before the outside is told, so a second tap
 * finds nothing left to do.
 */
#include "play/play_screen_widgets.h"

#include <algorithm>
#include <cmath>

#include "data/reward.h"
#include "data/user.h"
#include "engine/core/app.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/time.h"
#include "engine/render/camera.h"
#include "engine/ui/shapes.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_build.h"
#include "presentation/localization_key.h"
#include "presentation/localization_manager.h"
#include "presentation/se.h"
#include "presentation/vibration.h"
#include "core/coin_counter.h"
#include "rewards/movie_button.h"
#include "rewards/reward_controller.h"
#include "looks/reward_icons.h"
#include "services/ad_manager.h"
#include "services/remote_settings.h"
#include "services/ad_policy.h"
#include "common/common.h"
#include "common/const.h"
#include "core/core.h"
#include "play/game_scene_manager.h"
#include "play/play_screen_icons.h"

namespace Bayline {

namespace {

using Engine::Color;
using Engine::Object;
using Engine::RectTransform;
using Engine::Vec2;
namespace Build = Engine::UI::Build;
namespace Shapes = Engine::UI::Shapes;
using Localization::LocalizationKey;

// Null while no Core runs or its settings are not there, so callers need a default for each value
// they read.
const RemoteSettings* Remote() { return Core::instance ? Core::instance->remoteSettings.get() : nullptr; }

std::string Text(const char* key, const char* fallback) {
  if (Core* core = Core::instance; core && core->localizationManager) {
    std::string t = core->localizationManager->GetText(key);
    // The table may answer with the key itself for an unknown text. Both that and an empty string
    // lead to the fallback, so the player does not see a raw key.
    if (!t.empty() && t != key) return t;
  }
  return fallback;
}

// "{0}" and "{1}" filled in, as the text tables and formats of the results screen write them.
std::string Format(std::string format, const std::vector<std::string>& args) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string token = "{" + std::to_string(i) + "}";
    // The search resumes behind the inserted argument, so an argument holding its own token does
    // not loop forever. The arguments go in one after the other: "({0}/{1})" with 3 and 5 becomes
    // "(3/{1})" and then "(3/5)".
    for (size_t at = format.find(token); at != std::string::npos; at = format.find(token, at + args[i].size()))
      format.replace(at, token.size(), args[i]);
  }
  return format;
}

// Null when the object is under no canvas; ScreenPointOf passes that on as it is.
Engine::Camera* CameraOf(const Object& o) {
  Engine::Canvas* canvas = Engine::Canvas::Of(o);
  return canvas ? canvas->eventCamera() : nullptr;
}

Vec2 ScreenPointOf(const Engine::Transform& t) {
  // Rectangles are placed by the UI pass; bring this one up to date for a point asked now.
  if (auto* r = t.gameObject().GetComponent<RectTransform>()) r->ForceUpdate();
  return Engine::RectTransformUtility::WorldToScreenPoint(CameraOf(t.gameObject()), t.position());
}

// The anchor is a single point of the parent, and the position counts from there to the pivot. The
// pivot defaults to the middle; bars pass {0, 0.5} so that a change of width moves their right end
// and leaves the left one in place.
Object* Node(const char* name, Engine::Transform* parent, Vec2 anchor, Vec2 position, Vec2 size,
             Vec2 pivot = {0.5f, 0.5f}) {
  Object* o = Build::Node(name, parent, anchor, position, size);
  Engine::GetRectTransform(*o).SetPivot(pivot);
  return o;
}

Engine::UI::Image& Picture(Object& o, Engine::SpritePtr sprite, const Color& color = {1, 1, 1, 1}) {
  return Build::AddImage(o, color, std::move(sprite));
}

// A soft shadow under a rounded panel of `size`, placed before the panel so it draws below.
void PanelShadow(Engine::Transform* parent, Vec2 anchor, Vec2 position, Vec2 size, float alpha = 0.35f) {
  // The shadow is 35 units larger than the panel on each side and sits 14 lower, so it shows most
  // below the panel.
  Object* s = Node("Shadow", parent, anchor, position + Vec2{0, -14}, size + Vec2{70, 70});
  Build::AddImage(*s, {0, 0, 0, alpha}, Shapes::Shadow(36));
}

CoinFlyAnimation* BuildCoinFlight(Engine::Transform* parent, const char* name, int coins) {
  // The flight fills its parent, so the coins have the whole area to cross. They are made ahead of
  // time and stay inactive until a flight needs them.
  Object* fly = Build::Fill(name, parent);
  auto& anim = fly->AddComponent<CoinFlyAnimation>();
  anim._flyCoinsRoot = &Engine::GetRectTransform(*fly);
  anim._flyCoinStartRange = {260, 200};
  for (int i = 0; i < coins; ++i) {
    Object* c = Node("FlyCoin", &fly->transform(), {0.5f, 0.5f}, {0, 0}, {84, 84});
    anim._flyCoins.push_back(&Picture(*c, Rewards::Icons::Coin()));
    c->SetActive(false);
  }
  return &anim;
}

constexpr Color kNavy{0.09f, 0.13f, 0.27f, 1};
constexpr Color kPanel{1, 1, 1, 0.97f};
constexpr Color kGold{1, 0.78f, 0.18f, 1};
constexpr Color kTrack{0.85f, 0.88f, 0.93f, 1};

}  // namespace

namespace PlayScreenUi {

// The anchor serves as the pivot too, so the position is the offset between matching corners.
// Anchor {1, 0} with position {-40, 190} puts the panel's bottom-right corner 40 units left of and
// 190 above the parent's bottom-right corner.
Engine::Object* Panel(const std::string& name, Engine::Transform* parent, const Engine::Vec2& anchor,
                      const Engine::Vec2& position, const Engine::Vec2& size) {
  Engine::Object* o = Engine::Object::Create(name, parent);
  auto& r = Engine::GetRectTransform(*o);
  r.SetAnchors(anchor, anchor);
  r.SetPivot(anchor);
  r.SetAnchoredPosition(position);
  r.SetSizeDelta(size);
  return o;
}

Engine::UI::Text* Label(Engine::Object& o, const std::string& text, int fontSize, const Engine::Color& color) {
  auto& t = o.AddComponent<Engine::UI::Text>();
  // Without a localization manager, or when it has no font, the text component keeps the font it
  // was created with.
  if (Core* core = Core::instance; core && core->localizationManager)
    if (auto font = core->localizationManager->GetFont()) t.SetFont(font);
  t.fontSize = fontSize;
  t.alignment = Engine::UI::TextAnchor::MiddleCenter;
  t.horizontalOverflow = Engine::UI::HorizontalWrapMode::Overflow;
  // A label never loses its only line to a rectangle a little too short for the font.
  t.verticalOverflow = Engine::UI::VerticalWrapMode::Overflow;
  t.color = color;
  // Labels let taps through to the button they lie on. A label that is itself to be tapped has to
  // switch this back on, as the decline text of the challenge offer does.
  t.raycastTarget = false;
  t.SetText(text);
  return &t;
}

Engine::UI::Button* MakeButton(Engine::Object& o, const Engine::Color& color, const std::string& text) {
  auto& image = o.AddComponent<Engine::UI::Image>();
  image.color = color;
  image.sprite = Shapes::RoundedRect(36);
  image.type = Engine::UI::ImageType::Sliced;
  auto& button = o.AddComponent<Engine::UI::Button>();
  button.pressedScale = 0.95f;
  // An empty text adds no label object at all, so a caller that wants to set the text later has to
  // pass one here.
  if (!text.empty()) {
    Engine::Object* labelObj = Engine::Object::Create("Label", &o.transform());
    Engine::GetRectTransform(*labelObj).Stretch();
    Label(*labelObj, text, 48);
  }
  return &button;
}

// A round white button face with a coloured disc, its icon and a caption under the icon.
struct RoundButtonParts {
  Object* root;
  Engine::UI::Image* face;
  Engine::UI::Image* icon;
  Engine::UI::Text* text;
  Engine::UI::Button* button;
};

// All measures follow from the size: 170 gives an icon of 93.5 units and, rounded down, a font
// size of 30. The shadow is made first so that it draws below the face, and the face alone takes
// taps. The caller gets the parts back to change the caption or attach a click.
static RoundButtonParts RoundButton(Object* root, const Color& faceColor, Engine::SpritePtr icon,
                                    const std::string& caption, float size) {
  Object* shadow = Node("Shadow", &root->transform(), {0.5f, 0.5f}, {0, -10}, {size * 1.3f, size * 1.3f});
  Build::AddImage(*shadow, {0, 0, 0, 0.45f}, Shapes::SoftCircle());
  Object* face = Node("Face", &root->transform(), {0.5f, 0.5f}, {0, 0}, {size, size});
  auto& faceImage = Build::AddImage(*face, faceColor, Shapes::RoundedRect(size * 0.3f), true);
  auto& button = Build::AddButton(*face, faceImage);
  Object* iconObj = Node("Icon", &face->transform(), {0.5f, 0.5f}, {0, size * 0.1f}, {size * 0.55f, size * 0.55f});
  auto& iconImage = Picture(*iconObj, std::move(icon));
  Object* textObj = Node("Text", &face->transform(), {0.5f, 0}, {0, size * 0.16f}, {size, size * 0.25f});
  auto* text = Label(*textObj, caption, int(size * 0.18f));
  return {root, &faceImage, &iconImage, text, &button};
}

// The buttons keep clear of the banner ad along the bottom edge.
constexpr float kButtonBottom = 190;

// The component sits on the root and the visible parts under a separate view. SkipButton::Update
// switches that view on and off, so the component must stay outside it: hiding the view leaves the
// object that decides about showing it active.
SkipButton* BuildSkipButton(Engine::Transform* parent) {
  Object* root = Panel("SkipButton", parent, {1, 0}, {-40, kButtonBottom}, {190, 190});
  auto& skip = root->AddComponent<SkipButton>();
  Object* view = Build::Fill("View", &root->transform());
  auto parts = RoundButton(view, {0.2f, 0.55f, 0.95f, 1}, PlayScreenIcons::Skip(true), "", 170);
  parts.text->SetText(Text(LocalizationKey::gameSkip, "Skip"));
  skip._viewRoot = view;
  skip._iconImage = parts.icon;
  skip._skipText = parts.text;
  // The hint caption has the same place, size and font size as the skip caption. SetMode keeps
  // just one of the two enabled, and the button starts with the skip caption.
  Object* hintText = Node("HintText", &parts.face->transform(), {0.5f, 0}, {0, 170 * 0.16f}, {170, 170 * 0.25f});
  skip._hintText = Label(*hintText, Text(LocalizationKey::gameHint, "Hint"), int(170 * 0.18f));
  skip._hintText->SetEnabled(false);
  skip._skipIconSpriteWithMovie = PlayScreenIcons::Skip(true);
  skip._skipIconSpriteWithoutMovie = PlayScreenIcons::Skip(false);
  skip._hintIconSpriteWithMovie = PlayScreenIcons::Hint(true);
  skip._hintIconSpriteWithoutMovie = PlayScreenIcons::Hint(false);
  skip._button = parts.button;
  // The listener holds a reference that it checks, so a click that arrives after the component is
  // gone does nothing.
  Engine::Ref<SkipButton> ref(&skip);
  parts.button->onClick.AddListener([ref] {
    if (auto* s = ref.get()) s->Click();
  });
  // Hidden until an update finds that the button may be shown, so it does not flash up in the
  // first frame.
  view->SetActive(false);
  return &skip;
}

// The two looks of this button are not written down as numbers in the component. They are laid out
// here for real, recorded from the rectangles, and later restored or animated by MenuButton.
MenuButton* BuildUndoButton(Engine::Transform* parent) {
  Object* root = Panel("UndoButton", parent, {0, 0}, {40, kButtonBottom}, {190, 190});
  auto& undo = root->AddComponent<MenuButton>();
  Object* shadow = Node("Shadow", &root->transform(), {0.5f, 0.5f}, {0, -10}, {220, 220});
  Build::AddImage(*shadow, {0, 0, 0, 0.45f}, Shapes::SoftCircle());
  Object* bg = Node("Background", &root->transform(), {0.5f, 0.5f}, {0, 0}, {170, 170});
  undo._background = &Build::AddImage(*bg, {1, 0.6f, 0.16f, 1}, Shapes::RoundedRect(50), true);
  undo._button = &Build::AddButton(*bg, *undo._background);
  Object* flash = Build::Fill("Flash", &bg->transform());
  // The flash is a white copy of the plate with alpha 0. As a child that fills the plate it grows
  // with it, so it needs no entry in the recorded looks.
  undo._flash = &Build::AddImage(*flash, {1, 1, 1, 0}, Shapes::RoundedRect(50));
  Object* icon = Node("Icon", &root->transform(), {0.5f, 0.5f}, {0, 18}, {92, 92});
  undo._icon = &Picture(*icon, PlayScreenIcons::Undo());
  Object* text = Node("Text", &root->transform(), {0.5f, 0.5f}, {0, -52}, {170, 44});
  undo._text = Label(*text, Text(LocalizationKey::gameUndo, "Undo"), 32);
  // Must run while the parts still have their normal sizes and before the lines below change them,
  // because it reads the rectangles as they are at this moment.
  undo.SaveDefault();
  // Attention: the plate grows and the arrow lifts, so the button reads from across the screen.
  Engine::GetRectTransform(*bg).SetSizeDelta({220, 220});
  Engine::GetRectTransform(*icon).SetSizeDelta({124, 124});
  Engine::GetRectTransform(*icon).SetAnchoredPosition({0, 26});
  Engine::GetRectTransform(*text).SetSizeDelta({220, 56});
  Engine::GetRectTransform(*text).SetAnchoredPosition({0, -66});
  // Records the enlarged layout that was just set. ToDefault then puts the normal one back;
  // without it the button would start out large.
  undo.SaveAttention();
  undo.ToDefault();
  return &undo;
}

SkinButton* BuildSkinButton(Engine::Transform* root) {
  Object* o = Node("SkinButton", root, {0.5f, 0.5f}, {0, 0}, {190, 190});
  auto& skin = o->AddComponent<SkinButton>();
  // Scaling happens on this inner node, so the outer rectangle keeps its 190 units and whoever
  // places the button is not disturbed by its growth.
  Object* scale = Build::Fill("Scale", &o->transform());
  auto parts = RoundButton(scale, {0.2f, 0.72f, 0.55f, 1}, PlayScreenIcons::Car(), "", 170);
  parts.text->SetText(Text(LocalizationKey::titleSkin, "Skins"));
  // The badge hangs on the face's top-right corner and is scaled along with it. It starts hidden,
  // and its active state is also what newBadge reports.
  Object* badge = Node("Badge", &parts.face->transform(), {1, 1}, {-8, -8}, {64, 64});
  Build::AddImage(*badge, {0.93f, 0.2f, 0.24f, 1}, Shapes::Circle());
  Label(*Build::Fill("Mark", &badge->transform()), "!", 44);
  badge->SetActive(false);
  skin._budge = badge;
  skin._scaleRoot = &scale->transform();
  skin._button = parts.button;
  return &skin;
}

}  // namespace PlayScreenUi

using PlayScreenUi::Label;

// --- skip button ------------------------------------------------------------------------------

void SkipButton::Awake() { SetDriven(DriveUpdate); }

// Sets captions and icon for the mode but does not decide whether the button is seen; Update does
// that from the stored mode. In hint mode the captions are swapped if both exist, otherwise the
// icon alone tells whether the hint costs an ad.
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
  // When no sprite was chosen, the picture shown so far stays. The native size is applied after
  // the swap because it comes from the new sprite.
  if (_iconImage && sprite) {
    _iconImage->sprite = sprite;
    _iconImage->SetNativeSize();
  }
}

bool SkipButton::shown() const { return _viewRoot && _viewRoot->activeInHierarchy(); }

// Asked again on each update, because an ad can become ready or run out while the level is played.
// The wish to show the button is kept apart in _visible, so it returns by itself once an ad is
// there.
void SkipButton::Update() {
  bool show = _visible;
  if (show) {
    const RemoteSettings* r = Remote();
    switch (_mode) {
      case Mode::SkipWithMovie: show = AdPolicy().CanShowRewarded(); break;
      case Mode::SkipWithoutMovie: show = true; break;
      case Mode::Hint:
        // Without settings the hint counts as switched on but not as free, so it then needs a
        // rewarded ad. With settings, a free hint shows even when no ad is ready.
        show = (!r || r->hintEnabled()) && ((r && r->freeHintEnabled()) || AdPolicy().CanShowRewarded());
        break;
    }
  }
  // The view is touched only when its state really changes, not on each frame.
  if (_viewRoot && _viewRoot->activeSelf() != show) _viewRoot->SetActive(show);
}

// Clicks count only while the button is meant to be visible and someone has set a callback;
// otherwise they are dropped silently.
void SkipButton::Click() {
  if (_visible && _onClick) _onClick();
}

// --- undo button ------------------------------------------------------------------------------

MenuButton::Look MenuButton::DefaultLook() const {
  return {_defaultBackgroundSize, _defaultIconSize, _defaultIconPosition, _defaultTextSize, _defaultTextPosition};
}

MenuButton::Look MenuButton::AttentionLook() const {
  return {_attentionBackgroundSize, _attentionIconSize, _attentionIconPosition, _attentionTextSize,
          _attentionTextPosition};
}

// Reads what the rectangles hold right now, so call it only while the button is laid out in its
// normal look. A missing part leaves its stored values as they were.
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

// Applies a look at once. A size tween still running would overwrite it on the next frame, which
// is why ToDefault and ToAttention call StopFlash first.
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

// Moves all parts to the look together within 0.25 seconds. The sequence is linked to this
// component, and the caller keeps it in _animation so that StopFlash can end it.
Engine::Sequence MenuButton::Animate(const Look& look) {
  auto seq = Engine::Sequence::Create();
  seq.SetLink(this);
  bool first = true;
  auto add = [&](Engine::Tweener t) {
    t.SetEase(Engine::Ease::InCubic);
    // The first tween opens the step and the others join it, so up to five tweens share one
    // quarter of a second instead of running one after another.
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
  // With no part to move the sequence would be empty. The pause gives it the usual length, so
  // whatever waits for its end comes at the same time as otherwise.
  if (first) seq.AppendInterval(0.25f);
  return seq;
}

// Ends the flash loop and also the size change, so it has to come before any new look: two
// animations must not pull on the same rectangles. It leaves the flash transparent and inactive,
// and calling it with nothing running is harmless.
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
  _flash->color.a = 0;
  // One round takes 0.85 seconds: 0.1 to full white, 0.5 back and a pause of 0.25. It repeats
  // without end, so StopFlash or the end of the linked component has to stop it.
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
  Set(DefaultLook());
}

void MenuButton::ToAttention() {
  StopFlash();
  _attention = true;
  Set(AttentionLook());
}

void MenuButton::PlayDefault() {
  StopFlash();
  _attention = false;
  _animation = Animate(DefaultLook());
}

void MenuButton::PlayAttension() {
  StopFlash();
  _attention = true;
  Engine::Ref<MenuButton> self(this);
  // The flash starts when the plate has finished growing. The callback checks its reference
  // because the button may be gone by then.
  _animation = Animate(AttentionLook()).OnComplete([self] {
    if (auto* b = self.get()) b->StartFlash();
  });
}

// --- skin button ------------------------------------------------------------------------------

void SkinButton::Awake() {
  SetDriven(DriveUpdate);
  if (_budge) _budge->SetActive(false);
  _scaleGoal = 1;
}

// Moves a share of the remaining way on each frame, which starts fast and slows towards the goal.
// Growing uses twice the rate of shrinking. From 1.0 towards 1.5 a frame of 1/60 second adds 0.5 *
// 8 / 60, about 0.067.
void SkinButton::Update() {
  if (!_scaleRoot) return;
  float s = _scaleRoot->localScale().x;
  const float rate = _scaleGoal > s ? 8.0f : 4.0f;
  s += Engine::Time::deltaTime * (_scaleGoal - s) * rate;
  _scaleRoot->SetLocalScale({s, s, s});
}

void SkinButton::SetBudgeEnabled(bool enabled) {
  if (_budge && _budge->activeSelf() != enabled) _budge->SetActive(enabled);
}

bool SkinButton::newBadge() const { return _budge && _budge->activeSelf(); }

// The badge is looked at when this is called and not later, so set the badge first and ask for the
// enlargement afterwards. Without a badge the goal stays 1. The factor 1.5 has to agree with
// kSkinEnlargedScale in the layout, which keeps the level clear of the enlarged button.
void SkinButton::SetEnlargeEnabled(bool enabled) { _scaleGoal = enabled && newBadge() ? 1.5f : 1.0f; }

// --- title --------------------------------------------------------------------------------------

namespace {

// The plain calendar tile the title builds when the login bonus screen brings none.
class TitleCalendarTile final : public Engine::Component, public ILoginBonusItem {
 public:
  Engine::UI::Image* background = nullptr;
  Engine::UI::Image* checkMark = nullptr;
  Engine::UI::Image* coinIcon = nullptr;
  Engine::UI::Image* carIcon = nullptr;
  Engine::UI::Text* dayText = nullptr;
  Engine::UI::Text* amountText = nullptr;
  Engine::UI::Text* claimText = nullptr;

  void Awake() override { SetDriven(DriveUpdate); }
  // Shows one of three states. A taken day goes through SetGotten; a day that can be claimed shows
  // the claim text in place of the day number; any other day shows its number. An amount of 0
  // stands for the car prize and swaps the coin and its amount for the car.
  void Init(Title*, int dayNumber, bool active, bool gotten, int coinAmount) override {
    if (gotten) {
      SetGotten();
    } else {
      background->color = {1, 1, 1, 1};
      checkMark->SetEnabled(false);
      dayText->SetEnabled(!active);
      dayText->SetText(Format("Day {0}", {std::to_string(dayNumber)}));
      claimText->SetEnabled(active);
    }
    const bool coins = coinAmount > 0;
    coinIcon->SetEnabled(coins);
    amountText->SetEnabled(coins);
    carIcon->SetEnabled(!coins);
    amountText->SetText("+" + std::to_string(coinAmount));
    // A new spring is set so that a claimable tile pops in from the start each time the calendar
    // is filled.
    spring = SpringAnimation(1.5f, 0.1f, 0, 1.05f);
  }
  // Besides the look this clears the claim text, and with it the answer of IsActive. Title::Tap
  // relies on that: the next tap finds no claimable tile and leads out of the title.
  void SetGotten() override {
    background->color = {114 / 255.0f, 240 / 255.0f, 114 / 255.0f, 1};
    checkMark->SetEnabled(true);
    dayText->SetEnabled(false);
    claimText->SetEnabled(false);
  }
  // The claim text's enabled flag is the tile's state; there is no second field that could
  // disagree with it.
  bool IsActive() const override { return claimText && claimText->enabled(); }
  Vec2 ScreenPoint() const override { return ScreenPointOf(transform()); }
  // A claimable tile follows the spring. Any other eases back to scale 1, so a tile claimed in the
  // middle of its bounce settles without a jump.
  void Update() override {
    Engine::Transform& t = background->transform();
    float s = t.localScale().x;
    if (IsActive()) s = spring.Update(Engine::Time::deltaTime);
    else s += (1 - s) * Engine::Time::deltaTime * 4;
    t.SetLocalScale({s, s, 1});
  }

 private:
  SpringAnimation spring;
};

// The day number and the claim text lie on the same spot, as do the coin and the car. Init must
// run before the tile is shown to pick one of each pair.
ILoginBonusItem* BuildCalendarTile(Engine::Transform* slot) {
  Object* o = Build::Fill("Tile", slot);
  auto& tile = o->AddComponent<TitleCalendarTile>();
  Object* bg = Build::Fill("Background", &o->transform());
  tile.background = &Build::AddImage(*bg, {1, 1, 1, 1}, Shapes::RoundedRect(26));
  Object* day = Node("Day", &bg->transform(), {0.5f, 1}, {0, -26}, {130, 40});
  tile.dayText = Label(*day, "Day 1", 28, kNavy);
  Object* claim = Node("Claim", &bg->transform(), {0.5f, 1}, {0, -26}, {130, 40});
  tile.claimText = Label(*claim, "GET!", 30, {0.93f, 0.3f, 0.18f, 1});
  Object* coin = Node("Coin", &bg->transform(), {0.5f, 0.5f}, {0, -4}, {62, 62});
  tile.coinIcon = &Picture(*coin, Rewards::Icons::Coin());
  Object* car = Node("Car", &bg->transform(), {0.5f, 0.5f}, {0, -4}, {78, 78});
  tile.carIcon = &Picture(*car, PlayScreenIcons::Car(), {0.93f, 0.3f, 0.35f, 1});
  Object* amount = Node("Amount", &bg->transform(), {0.5f, 0}, {0, 26}, {130, 40});
  tile.amountText = Label(*amount, "+0", 28, {0.6f, 0.38f, 0.02f, 1});
  Object* check = Node("Check", &bg->transform(), {1, 1}, {-12, -12}, {50, 50});
  tile.checkMark = &Picture(*check, PlayScreenIcons::Check());
  tile.checkMark->SetEnabled(false);
  return &tile;
}

// The plain bonus popup: coins burst from the tile into the coin counter, the car day shows
// its new car until a tap or three seconds.
class TitleBonusPopup final : public Engine::Component, public ILoginBonusPopup, public Engine::IPointerDownHandler {
 public:
  CoinFlyAnimation* flight = nullptr;
  Object* carRoot = nullptr;
  Engine::UI::Text* carText = nullptr;
  Object* coinRoot = nullptr;
  Engine::UI::Text* coinText = nullptr;
  bool tapped = false;

  // Just notes the tap; the waiting coroutine looks at the flag once a frame.
  void OnPointerDown(Engine::PointerEventData&) override { tapped = true; }

  // The prize is already in the user's coins when this runs, since Title::Tap pays before it
  // starts the popup. The flight therefore gets the new total, and the amount passed in is not
  // needed.
  Engine::Routine CoFlyCoins(int, Vec2 from) override {
    Sound::Play(Sound::Se::CarRewardGet);
    if (flight) co_await flight->Play(Common::user().coins(), 1, from);
    // Also without a flight the coroutine waits for a frame before it ends.
    co_await Engine::NextFrame();
  }
  // Used when the coins do not come from a tile: a large coin pops up in 0.35 seconds, stands for
  // 0.4 and then sends the small coins off from its own place.
  Engine::Routine CoPlayCoin(int addCoins) override {
    Sound::Play(Sound::Se::CarRewardGet);
    coinRoot->SetActive(true);
    coinText->SetText("+" + std::to_string(addCoins));
    coinRoot->transform().SetLocalScale({0, 0, 0});
    co_await Engine::Tween::Scale(coinRoot->transform(), 1, 0.35f).SetEase(Engine::Ease::OutBack);
    co_await Engine::Seconds(0.4f);
    // The start point is taken while the coin is still active, just before it is hidden.
    const Vec2 from = ScreenPointOf(coinRoot->transform());
    coinRoot->SetActive(false);
    if (flight) co_await flight->Play(Common::user().coins(), 1, from);
    co_await Engine::NextFrame();
  }
  Engine::Routine CoPlaySkin(int) override {
    Sound::Play(Sound::Se::CarRewardGet);
    carRoot->SetActive(true);
    carRoot->transform().SetLocalScale({0, 0, 0});
    co_await Engine::Tween::Scale(carRoot->transform(), 1, 0.5f).SetEase(Engine::Ease::OutBack);
    // Cleared after the car has popped up, so a tap made during the growth does not close the
    // picture before the player has seen it.
    tapped = false;
    // Counted in game time: the wait ends after three seconds of frame time or with the first tap,
    // whichever comes first.
    float wait = 3;
    while (!tapped && wait > 0) {
      wait -= Engine::Time::deltaTime;
      co_await Engine::NextFrame();
    }
    co_await Engine::Tween::Scale(carRoot->transform(), 0, 0.2f).SetEase(Engine::Ease::InBack);
    carRoot->SetActive(false);
  }
};

// Both prize pictures start inactive, and the coroutines switch on the one they need. The coin
// flight is built last so that the coins draw over them.
ILoginBonusPopup* BuildBonusPopup(Engine::Transform* parent) {
  Object* o = Build::Fill("RewardPopup", parent);
  auto& popup = o->AddComponent<TitleBonusPopup>();
  Object* car = Node("Car", &o->transform(), {0.5f, 0.5f}, {0, 80}, {640, 560});
  PanelShadow(&car->transform(), {0.5f, 0.5f}, {0, 0}, {640, 560});
  Build::AddImage(*Build::Fill("Panel", &car->transform()), kPanel, Shapes::RoundedRect(56));
  Object* shine = Node("Shine", &car->transform(), {0.5f, 0.5f}, {0, 40}, {520, 520});
  Picture(*shine, Rewards::Icons::Shine(), {1, 0.85f, 0.3f, 0.7f});
  Picture(*Node("Icon", &car->transform(), {0.5f, 0.5f}, {0, 40}, {300, 300}), PlayScreenIcons::Car(),
          {0.93f, 0.3f, 0.35f, 1});
  popup.carText = Label(*Node("Text", &car->transform(), {0.5f, 0}, {0, 70}, {600, 80}), "NEW CAR!", 64, kNavy);
  car->SetActive(false);
  popup.carRoot = car;
  Object* coin = Node("Coin", &o->transform(), {0.5f, 0.5f}, {0, 80}, {360, 360});
  Picture(*Node("Shine", &coin->transform(), {0.5f, 0.5f}, {0, 0}, {620, 620}), Rewards::Icons::Shine(),
          {1, 0.9f, 0.4f, 0.8f});
  Picture(*Node("Icon", &coin->transform(), {0.5f, 0.5f}, {0, 0}, {260, 260}), Rewards::Icons::Coin());
  popup.coinText = Label(*Node("Text", &coin->transform(), {0.5f, 0}, {0, -60}, {500, 120}), "+0", 110, kGold);
  coin->SetActive(false);
  popup.coinRoot = coin;
  popup.flight = BuildCoinFlight(&o->transform(), "FlyCoins", 16);
  return &popup;
}

}  // namespace

void Title::Awake() {
  SetDriven(DriveUpdate);
  // Kept in a replaceable function, so the pick can be steered from outside. It gives an index
  // from 0 to count - 1; a count of 0 is raised to the range 0 to 0, because an upper end of -1
  // would not be allowed for the distribution.
  randomIndex = [this](int count) { return std::uniform_int_distribution<int>(0, std::max(0, count - 1))(_rng); };
  if (Engine::App* app = Engine::App::current()) _rng.seed(uint32_t(app->random()()));
}

// The prize grows with the square root of the total number of days, so it rises more slowly over
// time. With a multiplier of 100, day 9 gives 300 and day 10 gives 316 before the final rounding.
// A negative day counts as 0, and a result that is not finite gives no coins.
int Title::CalcCoins(int totalDay) {
  const float multiplier = Const::reward().loginBonusCoinMultiplier();
  const float raw = std::floor(std::sqrt(float(std::max(0, totalDay))) * multiplier);
  // A hostile multiplier must not overflow the coin count.
  const float clamped = std::isfinite(raw) ? std::clamp(raw, 0.0f, 1e9f) : 0.0f;
  return Data::Reward::GetNiceRounded(int32_t(clamped));
}

// Fills the calendar for the current week and remembers the prize that a tap would pay. currentDay
// counts from 1; earlier days show as taken, and the current one can be claimed only when getable
// is set. Tiles that are missing are passed over.
void Title::Init(GameSceneManager* manager, int currentDay, bool getable) {
  _manager = manager;
  // The integer division rounds down to whole weeks. With a week of seven days, 16 bonuses taken
  // give a base of 14, so the third tile stands for total day 17.
  const int base = Common::user().loginBonusGetCount() / kDays * kDays;
  _rewardCoins = 0;
  for (int i = 0; i < int(_loginBonusItems.size()) && i < kDays; ++i) {
    ILoginBonusItem* item = _loginBonusItems[size_t(i)];
    if (!item) continue;
    // The last day has 0 coins, which marks the car prize both for the tile and for Tap.
    const int coins = i == kDays - 1 ? 0 : CalcCoins(base + i + 1);
    const bool active = getable && i == currentDay - 1;
    if (active) _rewardCoins = coins;
    item->Init(this, i + 1, active, i + 1 < currentDay, coins);
  }
  _springAnim = SpringAnimation(1.6f, 0.05f, 0, 1.05f);
}

void Title::Update() {
  const float v = _springAnim.Update(Engine::Time::deltaTime);
  if (_tapToPlayTransform) _tapToPlayTransform->SetLocalScale({v, v, 1});
}

void Title::OnPointerDown(Engine::PointerEventData&) { Tap(); }

// The first tap with a claimable tile pays the prize and plays the popup, which leaves the title
// by itself. Without such a tile the tap leaves the title at once. Taps are ignored while the
// popup's coroutine runs.
void Title::Tap() {
  if (_animationCoroutine.IsRunning()) return;
  ILoginBonusItem* active = nullptr;
  for (ILoginBonusItem* item : _loginBonusItems)
    if (item && item->IsActive()) {
      active = item;
      break;
    }
  Sound::Play(Sound::Se::CommonClick);
  if (!active) {
    if (GameSceneManager* m = _manager) {
      // The pointer is cleared before the call, so the end of the title is reported once, even if
      // more taps follow or the manager calls back into the title.
      _manager = nullptr;
      m->OnTitleEnd();
    }
    return;
  }
  // The tile is marked as taken before the prize is paid out below, so the same tile cannot be
  // claimed a second time.
  active->SetGotten();
  auto& user = Common::user();
  int skinId = -1;
  bool fly = false;
  if (_rewardCoins > 0) {
    user.AddCoins(_rewardCoins, true);
    Engine::Log::Info("LoginBonus: " + std::to_string(_rewardCoins));
    fly = true;
  } else {
    // The car day: a common car the player lacks, else a rare one, else coins.
    const Data::Reward& reward = Const::reward();
    // The two lists are tried in order, and the rare one is reached only when the player has every
    // common car of the first. An empty or fully owned list is skipped.
    for (const auto* ids : {&reward.coinCommonCarSkinIds(), &reward.coinRareCarSkinIds()}) {
      std::vector<int32_t> open;
      for (int32_t id : *ids)
        if (!user.HasCarSkin(id)) open.push_back(id);
      if (open.empty()) continue;
      const int pick = randomIndex ? randomIndex(int(open.size())) : 0;
      // The pick is limited to the list's range, so a replaced randomIndex with an odd result
      // cannot read outside it.
      skinId = open[size_t(std::clamp(pick, 0, int(open.size()) - 1))];
      break;
    }
    if (skinId >= 0) {
      user.CompleteCarSkin(skinId);
      Engine::Log::Info("LoginBonus: skinId=" + std::to_string(skinId));
    } else {
      // With no car left the player gets what a coin day with the next total number would pay. The
      // fly flag stays false here, so the popup shows the large coin instead of a burst from the
      // tile.
      _rewardCoins = CalcCoins(user.loginBonusGetCount() + 1);
      user.AddCoins(_rewardCoins, true);
      Engine::Log::Info("LoginBonus: no unlockable skin. coin=" + std::to_string(_rewardCoins));
    }
  }
  // The manager hears of the bonus after it has been paid and before the popup starts, so its
  // state does not depend on the animation being watched to the end.
  if (_manager) _manager->OnLoginBonusGet();
  _animationCoroutine = StartRoutine(CoPopup(skinId, _rewardCoins, fly, fly ? active->ScreenPoint() : Vec2{0, 0}));
}

// Chooses the animation from what Tap has already paid: a car if there is an id, coins from the
// tile if they fly, else the large coin. It pays nothing itself. Without a popup it goes straight
// on to the end of the title.
Engine::Routine Title::CoPopup(int skinId, int coins, bool fly, Vec2 from) {
  if (ILoginBonusPopup* popup = _rewardPopup) {
    if (skinId >= 0) co_await popup->CoPlaySkin(skinId);
    else if (fly) co_await popup->CoFlyCoins(coins, from);
    else co_await popup->CoPlayCoin(coins);
  }
  // The handle is cleared before the manager is told, so the title no longer counts as busy when
  // OnTitleEnd runs.
  _animationCoroutine = {};
  if (GameSceneManager* m = _manager) {
    _manager = nullptr;
    m->OnTitleEnd();
  }
}

// --- instruction --------------------------------------------------------------------------------

void Instruction::ShowImmediate() {
  if (_root) _root->SetActive(true);
  if (_swipeToDrive) _swipeToDrive->SetActive(true);
}

void Instruction::HideImmediate() {
  if (_root) _root->SetActive(false);
}

// The guidance is for new players: it shows until the first level has been completed and stays
// hidden on later launches.
void Instruction::ProcessLaunch() {
  if (Common::user().levelCompleteCount() == 0) ShowImmediate();
  else HideImmediate();
}

bool Instruction::shown() const { return _root && _root->activeSelf(); }

// --- challenge offer ----------------------------------------------------------------------------

void ChallengeUi::Awake() { SetDriven(DriveUpdate); }

// A controller exists just for offers paid with an ad; an offer with a price has nothing to drive
// here.
void ChallengeUi::Update() {
  if (_controller) _controller->Update();
}

// Turns false as soon as the offer is answered, although the view stays active for the quarter
// second of the slide out.
bool ChallengeUi::visible() const { return _waiting && _viewRoot && _viewRoot->activeSelf(); }

// Opens an offer. A price of 0 or less means that an ad pays for it, a positive one is shown in
// coins. The callback gets true for accept and false for decline. Calling this while an offer is
// open replaces its callback, and the earlier one is then not called.
void ChallengeUi::Show(std::function<void(bool)> onComplete, int p) {
  // A slide out may still be running from the last offer. It has to end here, before its final
  // step can work on the view that is about to open.
  _sequence.Kill();
  if (_headerBase) _headerBase->gameObject().SetActive(true);
  // Declining an offer with a price leaves the decline text disabled, so it is enabled again for
  // the new one.
  if (_declineButton) _declineButton->SetEnabled(true);
  _onComplete = std::move(onComplete);
  _price = p;
  _waiting = true;
  if (_viewRoot) _viewRoot->SetActive(true);

  // The button's parent holds both the button and the price pill, so scaling and hiding it treats
  // them as one. A button without a parent stands for itself.
  Engine::Object* acceptRoot = _acceptButton ? _acceptButton->transform().parent()
                                                   ? &_acceptButton->transform().parent()->gameObject()
                                                   : &_acceptButton->gameObject()
                                             : nullptr;
  if (_price <= 0) {
    Engine::Ref<ChallengeUi> self(this);
    // The controller handles the ad and reports back through Accepted. Its callback checks the
    // reference, as the answer can arrive after this object is gone.
    _controller = std::make_unique<RewardController>(
        _acceptButton, static_cast<Engine::UI::Graphic*>(_declineButton),
        [self] {
          if (auto* ui = self.get()) ui->Accepted();
        },
        Advertisements::AdPlacement::SkipLevel);
    _controller->Reset();
    if (_acceptButton) _acceptButton->SetVideoStateWatchingEnabled(true);
    if (_movieIcon) _movieIcon->SetEnabled(true);
    if (_coinIcon) _coinIcon->gameObject().SetActive(false);
    if (_priceText) _priceText->gameObject().SetActive(false);
  } else {
    // Dropping the controller is what makes OnClickAccept take the direct path, without an ad.
    _controller.reset();
    if (_acceptButton) {
      _acceptButton->SetVideoStateWatchingEnabled(false);
      _acceptButton->Reactivate();
    }
    if (_movieIcon) _movieIcon->SetEnabled(false);
    if (_coinIcon) _coinIcon->gameObject().SetActive(true);
    if (_priceText) {
      _priceText->gameObject().SetActive(true);
      _priceText->SetText(std::to_string(_price));
    }
  }

  // Everything is put in its starting pose before the sequence is made: the header off to the side
  // and transparent, the answers inactive and the accept button at scale 0.
  if (_headerRoot) _headerRoot->SetAnchoredPosition({kHeaderOffset, _headerRoot->anchoredPosition().y});
  if (_headerBase) _headerBase->color.a = 0;
  if (_headerText) _headerText->color = {1, 1, 1, 0};
  if (_declineButton) _declineButton->color.a = 0;
  if (acceptRoot) {
    acceptRoot->SetActive(false);
    acceptRoot->transform().SetLocalScale({0, 0, 0});
  }
  if (_declineButton) _declineButton->gameObject().SetActive(false);

  _sequence = Engine::Sequence::Create();
  _sequence.SetLink(this);
  if (_headerRoot) _sequence.Append(Engine::Tween::AnchorPosX(*_headerRoot, 0, 0.25f));
  else _sequence.AppendInterval(0.25f);
  if (_headerBase) _sequence.Join(Engine::Tween::Fade(*_headerBase, 1, 0.25f));
  if (_headerText) _sequence.Join(Engine::Tween::Fade(*_headerText, 1, 0.25f));
  Engine::Ref<Engine::Object> acceptRef(acceptRoot);
  Engine::Ref<Engine::UI::Text> declineRef(_declineButton);
  // The answers become active when the header has arrived after 0.25 seconds, so they cannot be
  // tapped before that. Then the button grows while the decline text fades in.
  _sequence.AppendCallback([acceptRef, declineRef] {
    if (auto* a = acceptRef.get()) a->SetActive(true);
    if (auto* d = declineRef.get()) d->gameObject().SetActive(true);
  });
  if (acceptRoot)
    _sequence.Append(Engine::Tween::Scale(acceptRoot->transform(), 1, 0.35f).SetEase(Engine::Ease::OutBack));
  if (_declineButton) _sequence.Join(Engine::Tween::Fade(*_declineButton, 1, 0.5f));
}

// With a controller the tap merely starts the ad, and Accepted follows when the controller reports
// success. With a price the offer is accepted at once. No coins are taken here; that is left to
// the callback.
void ChallengeUi::OnClickAccept() {
  if (!_waiting) return;
  if (_acceptButton && !_acceptButton->clickable()) return;
  if (_controller) {
    _controller->OnAccept();
    return;
  }
  if (_acceptButton) _acceptButton->OnPressed();
  Accepted();
}

void ChallengeUi::Accepted() {
  if (!_waiting) return;
  // The offer is marked as answered and the callback moved out before it is called. A second
  // answer or a Close from inside the callback then returns at its first check, and the callback
  // runs once.
  _waiting = false;
  auto done = std::move(_onComplete);
  _onComplete = nullptr;
  if (done) done(true);
  Hide();
}

void ChallengeUi::OnClickDecline() {
  if (!_waiting) return;
  // A decline while an ad is on its way would end the offer twice.
  if (_controller && _controller->waitingForAd()) return;
  _waiting = false;
  // The button itself is left active and its parent switched off, so the next Show has to switch
  // on the parent alone.
  if (_acceptButton) _acceptButton->gameObject().SetActive(true);
  if (Engine::Transform* p = _acceptButton ? _acceptButton->transform().parent() : nullptr)
    p->gameObject().SetActive(false);
  auto done = std::move(_onComplete);
  _onComplete = nullptr;
  if (done) done(false);
  if (_controller) _controller->OnDecline();
  else if (_declineButton) _declineButton->SetEnabled(false);
  Hide();
}

// Takes the offer away without an answer: the callback is dropped and called with neither true nor
// false. When no offer is open this does nothing.
void ChallengeUi::Close() {
  if (!_waiting) return;
  _waiting = false;
  _onComplete = nullptr;
  Hide();
}

// Shared by all three ways to end an offer. It expects _waiting to be false already, because the
// last step of its sequence leaves the view open otherwise.
void ChallengeUi::Hide() {
  _sequence.Kill();
  if (Engine::Transform* p = _acceptButton ? _acceptButton->transform().parent() : nullptr)
    p->gameObject().SetActive(false);
  if (_declineButton) {
    _declineButton->gameObject().SetActive(false);
    _declineButton->color.a = 0;
  }
  // An answer may come while the header is still sliding in. Setting it to its full pose first
  // gives the slide out a fixed start. It leaves to the left, having come from the right, so it
  // seems to pass through.
  if (_headerRoot) _headerRoot->SetAnchoredPosition({0, _headerRoot->anchoredPosition().y});
  if (_headerBase) _headerBase->color.a = 1;
  if (_headerText) _headerText->color = {1, 1, 1, 1};
  _sequence = Engine::Sequence::Create();
  _sequence.SetLink(this);
  if (_headerRoot) _sequence.Append(Engine::Tween::AnchorPosX(*_headerRoot, -kHeaderOffset, 0.25f));
  else _sequence.AppendInterval(0.25f);
  if (_headerBase) _sequence.Join(Engine::Tween::Fade(*_headerBase, 0, 0.25f));
  if (_headerText) _sequence.Join(Engine::Tween::Fade(*_headerText, 0, 0.25f));
  Engine::Ref<ChallengeUi> self(this);
  _sequence.AppendCallback([self] {
    auto* ui = self.get();
    if (!ui) return;
    // The ad's answer may still be on its way: the controller lives until the next offer.
    if (!(ui->_controller && ui->_controller->waitingForAd())) ui->_controller.reset();
    // The view is closed only if no new offer has begun in the meantime.
    if (ui->_viewRoot && !ui->_waiting) ui->_viewRoot->SetActive(false);
  });
}

// --- point gauge --------------------------------------------------------------------------------

std::string PointGauge::GaugeText(int value) { return std::to_string(value) + "<size=50>%</size>"; }

// Plays the gauge from start to end and returns the sequence so that the caller can wait for it.
// The steps are 0.25 seconds to slide in, 0.25 of pause, 0.5 to fill and 0.5 to hold, 1.5 in all
// before the speed is applied; at a speed of 1.1 that is about 1.36 seconds.
Engine::Sequence PointGauge::Show(int start, int end, int max) {
  if (_gaugeRoot) _gaugeRoot->gameObject().SetActive(true);
  gameObject().SetActive(true);
  auto seq = Engine::Sequence::Create();
  seq.SetLink(this);
  // A broken maximum would divide by zero; the gauge then reads full.
  const float m = max > 0 ? float(max) : 1.0f;
  if (_gaugeGroup) _gaugeGroup->alpha = 1;
  if (_gauge) _gauge->SetFillAmount(std::clamp(float(start) / m, 0.0f, 1.0f));
  if (_gaugeFlash) _gaugeFlash->color.a = 0;
  // The gauge starts 500 units to the left with its start value already set, so the player sees
  // the old state before it moves.
  if (_gaugeRoot) _gaugeRoot->SetAnchoredPosition({-500, _gaugeRoot->anchoredPosition().y});
  if (_gaugeText) _gaugeText->SetText(GaugeText(start));

  const RemoteSettings* r = Remote();
  const float speed = r ? r->animationSpeed() : 1.1f;
  // The speed comes from outside and is checked: at 0 the sequence would stand still and whoever
  // waits for it would wait forever. A value that is not finite or is at most 0.01 gives way to
  // 1.1.
  seq.SetTimeScale(speed > 0.01f && std::isfinite(speed) ? speed : 1.1f);

  if (_gaugeRoot) seq.Append(Engine::Tween::AnchorPosX(*_gaugeRoot, 0, 0.25f));
  else seq.AppendInterval(0.25f);
  seq.AppendInterval(0.25f);
  seq.AppendCallback([] {
    Sound::Play(Sound::Se::PointGauge, 5, 0.1f);
    Vibration::Vibrate(Vibration::Type::Weak, 5, 0.1f);
  });
  // Holds the end to the maximum, so the number does not count past the point where the bar is
  // full. From 30 to 120 of 100 the bar goes from 0.3 to 1 and the text stops at 100.
  end = std::min(end, max);
  if (_gauge) seq.Append(Engine::Tween::FillAmount(*_gauge, std::clamp(float(end) / m, 0.0f, 1.0f), 0.5f));
  else seq.AppendInterval(0.5f);
  Engine::Ref<Engine::UI::Text> text(_gaugeText);
  // Runs beside the fill for the same half second, so number and bar arrive together. The value is
  // cut to a whole number for the text.
  seq.Join(Engine::Tween::Counter(float(start), float(end), 0.5f, [text](float v) {
    if (auto* t = text.get()) t->SetText(GaugeText(int(v)));
  }));
  seq.AppendInterval(0.5f);
  return seq;
}

// A white flash, a short hold and a fade of the whole gauge, about 0.36 seconds together. The
// alpha stays at 0 afterwards; Show sets it back to 1.
Engine::Sequence PointGauge::PlayFlashAndFade() {
  auto seq = Engine::Sequence::Create();
  seq.SetLink(this);
  if (_gaugeFlash) seq.Append(Engine::Tween::Fade(*_gaugeFlash, 1, 0.01f));
  seq.AppendInterval(0.1f);
  if (_gaugeGroup) seq.Append(Engine::Tween::Fade(*_gaugeGroup, 0, 0.25f));
  else seq.AppendInterval(0.25f);
  return seq;
}

Engine::Tweener PointGauge::PlayHide() {
  // Without a root there is nothing to slide, but the caller still gets a tween of the same
  // length, so the timing of what follows does not change.
  if (!_gaugeRoot) return Engine::Tween::Counter(0, 1, 0.25f, [](float) {}).SetLink(this);
  return Engine::Tween::AnchorPosX(*_gaugeRoot, -500, 0.25f);
}

// Switches off the inner root alone. The component's own object stays active, and Show can bring
// the gauge back.
void PointGauge::Hide() {
  if (_gaugeRoot) _gaugeRoot->gameObject().SetActive(false);
}

// --- results screen -----------------------------------------------------------------------------

void ResultGauge::Awake() { SetDriven(DriveUpdate); }

float ResultGauge::baseWidth() const { return _gaugeBaseTransform ? _gaugeBaseTransform->sizeDelta().x : 0; }
float ResultGauge::width() const { return _gaugeTransform ? _gaugeTransform->sizeDelta().x : 0; }

// Puts the row in the state before the level: the bar stands at the old value while the text
// already names the new one. For 2 to 3 of 5 on a base of 520 units the bar starts at 208 and Play
// later lets it grow to 312.
void ResultGauge::Init(IconType iconType, const std::string& format, int oldValue, int newValue, int denom,
                       int coinAmount) {
  _playing = false;
  _sequence = {};
  _sequenceEnd = false;
  if (_iconImage) {
    switch (iconType) {
      case IconType::Car: _iconImage->sprite = _carIconSprite; break;
      case IconType::Park: _iconImage->sprite = _parkIconSprite; break;
      case IconType::Coin: _iconImage->sprite = _coinIconSprite; break;
    }
  }
  if (_gaugeText) _gaugeText->SetText(Format(format, {std::to_string(newValue), std::to_string(denom)}));
  // A target of 0 or less (a broken catalogue) counts as reached by anything.
  auto ratio = [denom](int v) {
    return denom > 0 ? std::clamp(float(v) / float(denom), 0.0f, 1.0f) : (v >= denom ? 1.0f : 0.0f);
  };
  _gaugeRatioGoal = ratio(newValue);
  const float oldRatio = ratio(oldValue);
  if (_gaugeTransform) _gaugeTransform->SetSizeDelta({oldRatio * baseWidth(), _gaugeTransform->sizeDelta().y});
  // A mission that was already complete before shows its check mark from the start. Update takes
  // that mark as a sign that the coins have flown, so they do not fly again.
  const bool done = oldRatio >= 1;
  if (_checkMark) _checkMark->SetEnabled(done);
  if (_coinImage) _coinImage->SetEnabled(!done);
  if (_coinAmountText) {
    _coinAmountText->SetEnabled(!done);
    _coinAmountText->SetText("+" + std::to_string(coinAmount));
  }
}

// Only starts the movement; Update does the work. Init has to come first, since it sets the goal
// and the starting width.
void ResultGauge::Play(float flyCoinRatio, CoinFlyAnimation* coinFlyAnimation) {
  _flyCoinRatio = flyCoinRatio;
  _coinFlyAnimation = coinFlyAnimation;
  _playing = true;
}

// The easing in Update comes ever closer without quite arriving, so anything within 1 percent of
// the base counts as there: 5.2 units on a base of 520.
bool ResultGauge::ReachedGoal() const {
  return std::abs(baseWidth() * _gaugeRatioGoal - width()) < baseWidth() * 0.01f;
}

// ResultUi waits on this. A row that does not fill up is done when its bar arrives. A row that
// fills up now also waits for its coins, while one that was full before has no sequence and is
// done at once.
bool ResultGauge::playing() const {
  if (!_playing) return false;
  if (!ReachedGoal()) return true;
  return _gaugeRatioGoal >= 1 && _sequence.valid() && !_sequenceEnd;
}

void ResultGauge::Update() {
  if (!_playing || !_gaugeTransform) return;
  const float base = baseWidth();
  float w = width();
  // Covers a share of the remaining way on each frame, so the bar starts fast and slows towards
  // its goal.
  w += Engine::Time::deltaTime * (base * _gaugeRatioGoal - w) * 6;
  _gaugeTransform->SetSizeDelta({w, _gaugeTransform->sizeDelta().y});
  // The check mark, still off at this point and switched on just below, lets this branch run once
  // per Init.
  if (ReachedGoal() && _gaugeRatioGoal >= 1 && _checkMark && !_checkMark->enabled()) {
    Sound::Play(Sound::Se::CoinRewardOpen);
    _checkMark->SetEnabled(true);
    if (_coinImage) _coinImage->SetEnabled(false);
    if (_coinAmountText) _coinAmountText->SetEnabled(false);
    _sequence = Engine::Sequence::Create();
    Engine::Ref<ResultGauge> self(this);
    // The callback is attached before the flight gets the sequence, so its end is noticed however
    // long the coins take.
    _sequence.OnComplete([self] {
      if (auto* g = self.get()) g->_sequenceEnd = true;
    });
    if (_coinFlyAnimation) {
      // The coin picture was just disabled, but its place in the row is still there to start the
      // flight from.
      const Vec2 from = _coinImage ? ScreenPointOf(_coinImage->transform()) : ScreenPointOf(transform());
      _coinFlyAnimation->Play(Common::user().coins(), _flyCoinRatio, from, {}, _sequence);
    } else {
      // With no coins to wait for, the row counts as finished right away.
      _sequenceEnd = true;
    }
  }
}

void ResultUi::Awake() { SetDriven(DriveUpdate); }

// Has to run before CoShow, which ends only after the tap that this handler records.
void ResultUi::Init() {
  if (!_backgroundButton) return;
  Engine::Ref<ResultUi> self(this);
  _backgroundButton->onDown = [self] {
    auto* ui = self.get();
    // Taps count only while the "tap to continue" text is enabled. A tap during the gauges is
    // therefore ignored instead of being kept for later.
    if (!ui || !ui->_tapToNext || !ui->_tapToNext->enabled()) return;
    Sound::Play(Sound::Se::CommonClick);
    ui->_nextTapped = true;
  };
}

void ResultUi::Update() {
  if (!_tapToNext) return;
  const float v = _tapToNextAnim.Update(Engine::Time::deltaTime);
  _tapToNext->transform().SetLocalScale({v, v, 1});
}

// Shows the daily missions from the opening fade to the closing one, and pays the prizes of
// missions completed since the last time. The payment comes before the first wait, so the coins
// are booked even if the coroutine does not run to its end.
Engine::Routine ResultUi::CoShow() {
  _nextTapped = false;
  _tapToNextAnim = SpringAnimation(1.6f, 0.05f, 0, 1.05f);
  if (_gaugeRoot) _gaugeRoot->SetActive(true);
  if (_background) _background->SetEnabled(true);

  auto& user = Common::user();
  const auto now = user.GetDailyMission();
  // Within a day these counts only go up, so a lower one means that a new day has started. The
  // bars then begin at 0: with 5 levels remembered and 1 now, the bar runs from 0 to 1.
  if (now.levelCompleteCount < _previousDailyMission.levelCompleteCount ||
      now.carParkCount < _previousDailyMission.carParkCount ||
      now.earnCoinCount < _previousDailyMission.earnCoinCount)
    _previousDailyMission = DailyMission{};

  const auto targets = Const::reward().dailyMission();
  struct Mission {
    ResultGauge::IconType icon;
    const char* format;
    int old, now, max, coins;
  };
  const Mission missions[3] = {
      {ResultGauge::IconType::Car, "Complete Levels ({0}/{1})", _previousDailyMission.levelCompleteCount,
       now.levelCompleteCount, targets.levelCompleteMax, targets.levelCompleteCoins},
      {ResultGauge::IconType::Park, "Park Cars ({0}/{1})", _previousDailyMission.carParkCount, now.carParkCount,
       targets.carParkMax, targets.carParkCoins},
      {ResultGauge::IconType::Coin, "Earn Coins ({0}/{1})", _previousDailyMission.earnCoinCount, now.earnCoinCount,
       targets.earnCoinMax, targets.earnCoinCoins},
  };
  for (int i = 0; i < 3; ++i) {
    const Mission& m = missions[i];
    if (ResultGauge* g = _gauges[size_t(i)]) g->Init(m.icon, m.format, m.old, m.now, m.max, m.coins);
    // Paid straight into the coins: a mission prize is not itself coins earned for the missions.
    if (m.old < m.max && m.now >= m.max) user.AddCoins(m.coins, true);
  }
  // Must come after the loop, which still needs the old counts. It stores the counts read at the
  // start, before any prize was added.
  _previousDailyMission = {now.levelCompleteCount, now.carParkCount, now.earnCoinCount, now.allItemsCount};

  if (_background) _background->color = {1, 1, 1, 0};
  if (_gaugeCanvasGroup) _gaugeCanvasGroup->alpha = 0;
  if (_tapToNext) _tapToNext->color = {1, 1, 1, 0};
  if (_background) Engine::Tween::Fade(*_background, kBackgroundAlpha, 0.25f);
  if (_gaugeCanvasGroup) Engine::Tween::Fade(*_gaugeCanvasGroup, 1, 0.25f);
  // The fades run by themselves for 0.25 seconds. The slightly longer wait lets them finish before
  // the bars move.
  co_await Engine::Seconds(0.3f);

  const float ratios[3] = {0.4f, 0.7f, 0.4f};
  for (int i = 0; i < 3; ++i)
    if (ResultGauge* g = _gauges[size_t(i)]) g->Play(ratios[i], _coinFlyAnimations[size_t(i)]);
  // All three rows move at the same time, so waiting for them one after another takes only as long
  // as the slowest. A row that is missing or has gone away counts as finished.
  for (int i = 0; i < 3; ++i) {
    Engine::Ref<ResultGauge> g(_gauges[size_t(i)]);
    co_await Engine::While([g] { return g.get() && g.get()->playing(); });
  }

  if (_tapToNext) {
    _tapToNext->SetEnabled(true);
    Engine::Tween::Fade(*_tapToNext, 1, 0.25f);
  }
  co_await Engine::While([this] { return !_nextTapped; });

  // Disabled at once, before the fade out, so that further taps are not taken.
  if (_tapToNext) _tapToNext->SetEnabled(false);
  if (_gaugeCanvasGroup) Engine::Tween::Fade(*_gaugeCanvasGroup, 0, 0.25f);
  if (_background) Engine::Tween::Fade(*_background, 0, 0.25f);
  co_await Engine::Seconds(0.25f);

  if (_tapToNext) _tapToNext->SetEnabled(false);
  if (_gaugeRoot) _gaugeRoot->SetActive(false);
  if (_background) _background->SetEnabled(false);
}

// --- templates ----------------------------------------------------------------------------------

namespace {

// Builds the title from back to front: veil, logo, calendar, tap text and popup. The object itself
// carries the veil, which takes the taps of the whole screen and brings them to
// Title::OnPointerDown.
Object* BuildTitle(Engine::Transform* parent) {
  Object* o = Build::Fill("Title", parent);
  auto& title = o->AddComponent<Title>();
  // The whole screen takes the tap; a veil darkens the top and bottom for the texts.
  Build::AddImage(*o, {0.03f, 0.05f, 0.12f, 0.28f}, nullptr, true);

  Object* logo = Node("Logo", &o->transform(), {0.5f, 1}, {0, -360}, {900, 330});
  PanelShadow(&logo->transform(), {0.5f, 0.5f}, {0, 0}, {860, 300});
  Object* plate = Node("Plate", &logo->transform(), {0.5f, 0.5f}, {0, 0}, {860, 300});
  Build::AddImage(*plate, kNavy, Shapes::RoundedRect(70));
  // A dashed lane line under the name: the game is about roads.
  for (int i = 0; i < 7; ++i) {
    // Seven dashes from -300 to 300 in steps of 100, centred on the plate. Another number of
    // dashes needs another start.
    Object* dash = Node("Dash", &plate->transform(), {0.5f, 0.5f}, {-300 + i * 100.0f, -92}, {60, 14});
    Build::AddImage(*dash, kGold, Shapes::RoundedRect(7));
  }
  Label(*Node("Name", &plate->transform(), {0.5f, 0.5f}, {0, 26}, {820, 200}), "BAY LINE", 160, {1, 1, 1, 1});
  Object* car = Node("Car", &logo->transform(), {1, 1}, {-70, -20}, {170, 170});
  Picture(*car, PlayScreenIcons::Car(), {0.95f, 0.3f, 0.32f, 1});
  car->transform().SetLocalEulerAngles({0, 0, -8});

  // The seven-day calendar.
  Object* calendar = Node("Calendar", &o->transform(), {0.5f, 0}, {0, 560}, {1010, 300});
  PanelShadow(&calendar->transform(), {0.5f, 0.5f}, {0, 0}, {1010, 300});
  Build::AddImage(*Build::Fill("Panel", &calendar->transform()), {0.09f, 0.13f, 0.27f, 0.88f},
                  Shapes::RoundedRect(44));
  Label(*Node("Header", &calendar->transform(), {0.5f, 1}, {0, -42}, {900, 60}), Text(LocalizationKey::titleLoginBonus, "LOGIN BONUS"), 40, kGold);
  for (int i = 0; i < Title::kDays; ++i) {
    // The slots are 126 wide and 138 apart, which leaves 12 units between them. Starting at -414,
    // seven of them end at 414, so the row is centred.
    Object* slot = Node("Day", &calendar->transform(), {0.5f, 0}, {-414 + i * 138.0f, 104}, {126, 176});
    ILoginBonusItem* item = Title::makeLoginBonusItem ? Title::makeLoginBonusItem(&slot->transform(), i)
                                                      : BuildCalendarTile(&slot->transform());
    // A missing item is stored as well. The place in the list is the day of the week, so leaving
    // one out would shift the days behind it; Init and Tap skip such gaps.
    title._loginBonusItems.push_back(item);
  }

  // Above the calendar, clear of the play screen's buttons.
  Object* tap = Node("TapToPlay", &o->transform(), {0.5f, 0}, {0, 800}, {900, 120});
  Label(*tap, Text(LocalizationKey::titleTapToPlay, "Tap to play"), 76, {1, 1, 1, 1});
  title._tapToPlayTransform = &tap->transform();

  // Built last so that the prize draws over the calendar and the logo. As with the calendar tiles,
  // another screen can supply its own popup, and the plain one is the stand-by.
  title._rewardPopup =
      Title::makeRewardPopup ? Title::makeRewardPopup(&o->transform()) : BuildBonusPopup(&o->transform());
  return o;
}

// The component is on the outer object and the visible parts are under a root that starts
// inactive, so the guidance is not seen until ProcessLaunch or ShowImmediate asks for it.
Object* BuildInstruction(Engine::Transform* parent) {
  Object* o = Build::Fill("Instruction", parent);
  auto& instruction = o->AddComponent<Instruction>();
  // Mid-screen, where the first levels leave open road between the car and its spot.
  Object* root = Node("Root", &o->transform(), {0.5f, 0.56f}, {0, 0}, {960, 190});
  PanelShadow(&root->transform(), {0.5f, 0.5f}, {0, 0}, {960, 190}, 0.25f);
  Build::AddImage(*Build::Fill("Panel", &root->transform()), {1, 1, 1, 0.9f}, Shapes::RoundedRect(48));
  Object* text = Node("Text", &root->transform(), {0.5f, 0.5f}, {0, 22}, {900, 120});
  Label(*text, Text(LocalizationKey::gameGuidance, "Draw a line from the car\nto its parking spot!"), 46, kNavy);
  // A finger sliding along a lane line: touch a car and drag.
  Object* swipe = Node("SwipeToDrive", &root->transform(), {0.5f, 0}, {0, 34}, {520, 40});
  for (int i = 0; i < 9; ++i) {
    Object* dash = Node("Dash", &swipe->transform(), {0.5f, 0.5f}, {-240 + i * 60.0f, 0}, {32, 10});
    Build::AddImage(*dash, {0.2f, 0.55f, 0.95f, 0.6f}, Shapes::RoundedRect(5));
  }
  Object* finger = Node("Finger", &swipe->transform(), {0.5f, 0.5f}, {-240, 0}, {56, 56});
  Picture(*finger, PlayScreenIcons::Finger(), {0.2f, 0.55f, 0.95f, 1});
  // The finger crosses 480 units, from the first dash to the last, in 1.2 seconds, then jumps back
  // to the left and starts again without end.
  Engine::Tween::AnchorPosX(Engine::GetRectTransform(*finger), 240, 1.2f)
      .SetEase(Engine::Ease::InOutSine)
      .SetLoops(-1, Engine::LoopType::Restart);
  instruction._root = root;
  instruction._swipeToDrive = swipe;
  root->SetActive(false);
  return o;
}

// Wires an offer that stays hidden until ChallengeUi::Show fills it. Both ways to pay are built
// in: Show switches between the film icon and the price pill.
Object* BuildChallengeUi(Engine::Transform* parent) {
  Object* o = Build::Fill("ChallengeUi", parent);
  auto& ui = o->AddComponent<ChallengeUi>();
  Object* view = Build::Fill("View", &o->transform());
  ui._viewRoot = view;

  // The header ribbon across the top, clear of the level.
  Object* header = Node("Header", &view->transform(), {0.5f, 1}, {0, -285}, {900, 130});
  ui._headerRoot = &Engine::GetRectTransform(*header);
  Object* base = Build::Fill("Base", &header->transform());
  ui._headerBase = &Build::AddImage(*base, {0.85f, 0.18f, 0.3f, 1}, Shapes::RoundedRect(65));
  Object* headerText = Build::Fill("Text", &header->transform());
  ui._headerText = Label(*headerText, Text(LocalizationKey::challengeHeader, "CHALLENGE LEVEL!"), 66, {1, 1, 1, 1});

  // The answers above the bottom buttons, in the room the camera leaves under the level: the
  // accept button, the price above it, "no thanks" below.
  Object* acceptRoot = Node("Accept", &view->transform(), {0.5f, 0}, {0, 560}, {760, 170});
  ui._acceptButton = BuildMovieButton(&acceptRoot->transform(), {0, 0}, {760, 160},
                                      Text(LocalizationKey::bossAccept, "Take the challenge!"));
  if (Engine::UI::Text* label = ui._acceptButton->_text) {
    // One line: the button is wide enough, and two lines would crowd its height.
    label->horizontalOverflow = Engine::UI::HorizontalWrapMode::Overflow;
    label->resizeTextForBestFit = false;
    label->fontSize = 50;
  }
  ui._movieIcon = ui._acceptButton->_movieIconImage;
  // The price pill above the button: the plate goes with the coin, so both hide as one.
  Object* priceRoot = Node("Price", &acceptRoot->transform(), {0.5f, 1}, {0, 70}, {330, 96});
  Object* pricePlate = Build::Fill("CoinPlate", &priceRoot->transform());
  // The field holds the dark plate, and the coin picture is its child, so switching the plate
  // switches both. The number lies beside it and is switched on its own.
  ui._coinIcon = &Build::AddImage(*pricePlate, {0.09f, 0.13f, 0.27f, 0.9f}, Shapes::RoundedRect(48));
  Picture(*Node("Coin", &pricePlate->transform(), {0, 0.5f}, {56, 0}, {84, 84}), Rewards::Icons::Coin());
  Object* price = Node("PriceText", &priceRoot->transform(), {0.5f, 0.5f}, {36, 2}, {220, 90});
  ui._priceText = Label(*price, "0", 60, {1, 0.9f, 0.4f, 1});
  Engine::Ref<ChallengeUi> ref(&ui);
  if (PointerTrigger* trigger = ui._acceptButton->trigger())
    trigger->onPointerClick.AddListener([ref] {
      if (auto* u = ref.get()) u->OnClickAccept();
    });

  Object* decline = Node("Decline", &view->transform(), {0.5f, 0}, {0, 425}, {520, 80});
  ui._declineButton = Label(*decline, Text(LocalizationKey::coinRefuse, "No, thanks"), 46, {1, 1, 1, 1});
  // The text has no plate behind it, so it has to take taps itself; Label had switched that off.
  ui._declineButton->raycastTarget = true;
  auto& declineTrigger = decline->AddComponent<PointerTrigger>();
  declineTrigger.onPointerClick.AddListener([ref] {
    if (auto* u = ref.get()) u->OnClickDecline();
  });
  // Show sets the answers active after the header has arrived, so they have to start inactive.
  acceptRoot->SetActive(false);
  view->SetActive(false);
  return o;
}

Object* BuildPointGauge(Engine::Transform* parent) {
  Object* o = Build::Fill("PointGauge", parent);
  auto& gauge = o->AddComponent<PointGauge>();
  // The group sits above all parts of the gauge, so one alpha fades them together in
  // PlayFlashAndFade. It lets taps through to whatever lies behind.
  gauge._gaugeGroup = &o->AddComponent<Engine::CanvasGroup>();
  gauge._gaugeGroup->blocksRaycasts = false;
  Object* root = Node("Root", &o->transform(), {0.5f, 0.5f}, {0, 0}, {880, 140});
  gauge._gaugeRoot = &Engine::GetRectTransform(*root);
  PanelShadow(&root->transform(), {0.5f, 0.5f}, {0, 0}, {880, 140});
  Build::AddImage(*Build::Fill("Plate", &root->transform()), kPanel, Shapes::RoundedRect(70));
  // The parking sign the points lead to.
  Object* sign = Node("Sign", &root->transform(), {0, 0.5f}, {80, 0}, {104, 104});
  Picture(*sign, PlayScreenIcons::Park(), {0.2f, 0.5f, 0.95f, 1});
  Object* track = Node("Track", &root->transform(), {0, 0.5f}, {150, 0}, {520, 44}, {0, 0.5f});
  Picture(*track, PlayScreenIcons::Bar(), kTrack);
  // Fill and track use the same picture at the same size, so their round ends match. The fill is
  // revealed from the left by its amount and not by a change of width, which leaves the ends
  // undistorted.
  Object* fill = Build::Fill("Fill", &track->transform());
  auto& fillImage = Picture(*fill, PlayScreenIcons::Bar(), kGold);
  fillImage.type = Engine::UI::ImageType::Filled;
  fillImage.fillMethod = Engine::UI::FillMethod::Horizontal;
  fillImage.fillOrigin = int(Engine::UI::FillOrigin::Left);
  gauge._gauge = &fillImage;
  // Made after the plate and the bar but before the text, so the flash covers the gauge while the
  // number stays readable.
  Object* flash = Build::Fill("Flash", &root->transform());
  gauge._gaugeFlash = &Build::AddImage(*flash, {1, 1, 0.85f, 0}, Shapes::RoundedRect(70));
  Object* text = Node("Text", &root->transform(), {1, 0.5f}, {-100, 0}, {170, 100});
  gauge._gaugeText = Label(*text, PointGauge::GaugeText(0), 72, kNavy);
  root->SetActive(false);
  return o;
}

// The background and the gauges are siblings, because they are shown and hidden separately: the
// background through its enabled flag and the gauges through their active state. Both start out
// hidden.
Object* BuildResultUi(Engine::Transform* parent) {
  Object* o = Build::Fill("ResultUi", parent);
  auto& ui = o->AddComponent<ResultUi>();
  // The dimmer reaches past any screen the canvas is scaled to.
  Object* bg = Node("Background", &o->transform(), {0.5f, 0.5f}, {0, 0}, {4000, 6000});
  ui._background = &Build::AddImage(*bg, {1, 1, 1, 0}, nullptr, true);
  ui._background->SetEnabled(false);
  ui._backgroundButton = &bg->AddComponent<DownDetector>();

  Object* root = Node("Gauges", &o->transform(), {0.5f, 0.5f}, {0, -40}, {940, 620});
  ui._gaugeRoot = root;
  ui._gaugeCanvasGroup = &root->AddComponent<Engine::CanvasGroup>();
  // The panel lies over the background, which is what notices the tap to go on. Without this the
  // middle of the screen would swallow that tap.
  ui._gaugeCanvasGroup->blocksRaycasts = false;
  PanelShadow(&root->transform(), {0.5f, 0.5f}, {0, 0}, {940, 620});
  Build::AddImage(*Build::Fill("Panel", &root->transform()), kPanel, Shapes::RoundedRect(56));
  Object* header = Node("Header", &root->transform(), {0.5f, 1}, {0, -60}, {940, 80});
  Label(*header, Text(LocalizationKey::resultDailyMissions, "DAILY MISSIONS"), 54, kNavy);
  const Color iconColors[3] = {{0.93f, 0.3f, 0.35f, 1}, {0.2f, 0.5f, 0.95f, 1}, {1, 1, 1, 1}};
  for (int i = 0; i < 3; ++i) {
    // Row centres lie 190, 340 and 490 units below the panel's top. The last row ends at 555,
    // which leaves 65 units inside the panel of 620.
    Object* row = Node("Mission", &root->transform(), {0.5f, 1}, {0, -190 - i * 150.0f}, {860, 130});
    auto& g = row->AddComponent<ResultGauge>();
    Build::AddImage(*Build::Fill("RowPlate", &row->transform()), {0.94f, 0.95f, 0.98f, 1}, Shapes::RoundedRect(36));
    Object* icon = Node("Icon", &row->transform(), {0, 0.5f}, {70, 0}, {92, 92});
    // The first sprite is a placeholder until Init sets the one for its mission. The tint,
    // however, is fixed per row, so this order has to match the missions in ResultUi::CoShow. The
    // coin has colours of its own and gets plain white.
    g._iconImage = &Picture(*icon, PlayScreenIcons::Car(), iconColors[i]);
    g._carIconSprite = PlayScreenIcons::Car();
    g._parkIconSprite = PlayScreenIcons::Park();
    g._coinIconSprite = Rewards::Icons::Coin();
    Object* text = Node("Text", &row->transform(), {0, 1}, {130, -34}, {520, 50}, {0, 0.5f});
    g._gaugeText = Label(*text, "", 36, kNavy);
    g._gaugeText->alignment = Engine::UI::TextAnchor::MiddleLeft;
    Object* base = Node("Base", &row->transform(), {0, 0}, {130, 36}, {520, 30}, {0, 0.5f});
    Build::AddImage(*base, kTrack, Shapes::RoundedRect(15));
    g._gaugeBaseTransform = &Engine::GetRectTransform(*base);
    // The bar starts with no width and has its pivot on the left edge, so ResultGauge can fill it
    // towards the right by changing the width alone.
    Object* bar = Node("Bar", &base->transform(), {0, 0.5f}, {0, 0}, {0, 30}, {0, 0.5f});
    Build::AddImage(*bar, {0.3f, 0.8f, 0.4f, 1}, Shapes::RoundedRect(15));
    g._gaugeTransform = &Engine::GetRectTransform(*bar);
    Object* coin = Node("Coin", &row->transform(), {1, 0.5f}, {-150, 0}, {72, 72});
    g._coinImage = &Picture(*coin, Rewards::Icons::Coin());
    Object* amount = Node("Amount", &row->transform(), {1, 0.5f}, {-60, 0}, {110, 60});
    g._coinAmountText = Label(*amount, "+0", 40, {0.6f, 0.38f, 0.02f, 1});
    // The check mark takes the place of the coin and its amount, so Init shows either the one or
    // the other.
    Object* check = Node("Check", &row->transform(), {1, 0.5f}, {-100, 0}, {84, 84});
    g._checkMark = &Picture(*check, PlayScreenIcons::Check());
    g._checkMark->SetEnabled(false);
    ui._gauges[size_t(i)] = &g;
  }
  Object* tap = Node("TapToNext", &root->transform(), {0.5f, 0}, {0, -90}, {900, 90});
  ui._tapToNext = Label(*tap, Text(LocalizationKey::tapToNext, "Tap to continue"), 60, {1, 1, 1, 0});
  ui._tapToNext->SetEnabled(false);
  // Coins fly over everything else of the screen.
  for (int i = 0; i < 3; ++i) ui._coinFlyAnimations[size_t(i)] = BuildCoinFlight(&o->transform(), "FlyCoins", 20);
  root->SetActive(false);
  return o;
}

}  // namespace

// The names are the keys by which the overlays are loaded, so a change here has to be made where
// they are asked for as well.
void RegisterPlayScreenPrefabs() {
  Engine::Resources::RegisterPrefab("Prefabs/Title", BuildTitle);
  Engine::Resources::RegisterPrefab("Prefabs/Instruction", BuildInstruction);
  Engine::Resources::RegisterPrefab("Prefabs/ChallengeUi", BuildChallengeUi);
  Engine::Resources::RegisterPrefab("Prefabs/PointGauge", BuildPointGauge);
  Engine::Resources::RegisterPrefab("Prefabs/ResultUi", BuildResultUi);
}

}  // namespace Bayline
