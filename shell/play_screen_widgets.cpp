/*
 * Builds the play screen's overlays in code and runs their labels, clicks and tweens.
 * RegisterPlayScreenPrefabs stores factories that create an object tree and fill in the pointers
 * of the component on its root. The component's methods then work through those pointers, and many
 * of them accept a null one. Title and ChallengeUi report back to the game, and each lets go of
 * its target before calling it, so one opening is answered once.
 */
#include "shell/play_screen_widgets.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/ui/ui.h"
#include "presentation/localization_manager.h"
#include "shell/core.h"
#include "shell/game_scene_manager.h"

namespace Bayline {

namespace PlayScreenUi {

Engine::Object* Panel(const std::string& name, Engine::Transform* parent, const Engine::Vec2& anchor,
                      const Engine::Vec2& position, const Engine::Vec2& size) {
  Engine::Object* o = Engine::Object::Create(name, parent);
  auto& r = Engine::GetRectTransform(*o);
  r.SetAnchors(anchor, anchor);
  // With the pivot equal to the anchor, position is the offset between matching points of parent
  // and panel. Anchor {0.5, 1} with {0, -220} puts the panel's top edge 220 units below the
  // parent's top.
  r.SetPivot(anchor);
  r.SetAnchoredPosition(position);
  r.SetSizeDelta(size);
  return o;
}

Engine::UI::Text* Label(Engine::Object& o, const std::string& text, int fontSize, const Engine::Color& color) {
  auto& t = o.AddComponent<Engine::UI::Text>();
  // Without a Core, a localization manager or a font, the text keeps the font the component came
  // with.
  if (Core* core = Core::instance; core && core->localizationManager)
    if (auto font = core->localizationManager->GetFont()) t.SetFont(font);
  t.fontSize = fontSize;
  t.alignment = Engine::UI::TextAnchor::MiddleCenter;
  t.horizontalOverflow = Engine::UI::HorizontalWrapMode::Overflow;
  // A label never loses its only line to a rectangle a little too short for the font.
  t.verticalOverflow = Engine::UI::VerticalWrapMode::Overflow;
  t.color = color;
  // The text takes no touches itself, so a label lying over a button does not catch the button's
  // taps.
  t.raycastTarget = false;
  t.SetText(text);
  return &t;
}

Engine::UI::Button* MakeButton(Engine::Object& o, const Engine::Color& color, const std::string& text) {
  auto& image = o.AddComponent<Engine::UI::Image>();
  image.color = color;
  auto& button = o.AddComponent<Engine::UI::Button>();
  button.pressedScale = 0.95f;
  // Empty text creates no label object. The title uses this, because it needs its own pointer to a
  // label that Init rewrites.
  if (!text.empty()) {
    Engine::Object* labelObj = Engine::Object::Create("Label", &o.transform());
    Engine::GetRectTransform(*labelObj).Stretch();
    Label(*labelObj, text, 48);
  }
  return &button;
}

}  // namespace PlayScreenUi

// Skip button.

void SkipButton::SetMode(Mode mode) {
  // The mode is stored even without a label, so mode() stays right for a button that has no text.
  _mode = mode;
  if (!_label) return;
  switch (mode) {
    case Mode::SkipWithMovie: _label->SetText("SKIP ▶"); break;
    case Mode::SkipWithoutMovie: _label->SetText("SKIP"); break;
    case Mode::Hint: _label->SetText("HINT"); break;
  }
}

void SkipButton::SetVisible(bool visible) {
  _visible = visible;
  if (_group) {
    _group->alpha = visible ? 1.0f : 0.0f;
    _group->interactable = visible;
    // Alpha alone would leave an invisible button that still catches touches.
    _group->blocksRaycasts = visible;
  }
}

void SkipButton::SetOnClick(std::function<void()> action) {
  if (!_button) return;
  // _listener holds the token of the action set last, and 0 means none. Removing the old one first
  // keeps a single action per tap, and an empty action just clears it.
  if (_listener) _button->onClick.RemoveListener(_listener);
  _listener = action ? _button->onClick.AddListener(std::move(action)) : 0;
}

void SkipButton::Click() {
  // Calls from code obey the same conditions as a tap: a hidden or inactive button does nothing.
  if (_button && _visible && gameObject().activeInHierarchy()) _button->onClick.Invoke();
}

// Menu button.

void MenuButton::ToDefault() {
  _attention = false;
  _pulse.Kill();
  // Killing the pulse can leave the button anywhere between 1 and 1.15, so the scale is put back
  // by hand.
  transform().SetLocalScale({1, 1, 1});
}

void MenuButton::PlayAttension() {
  // Repeated calls leave the running pulse alone instead of restarting it from the current scale.
  if (_attention) return;
  _attention = true;
  _pulse.Kill();
  _pulse = Engine::Tween::Scale(transform(), 1.15f, 0.4f).SetLoops(-1, Engine::LoopType::Yoyo);
}

// Skin button.

void SkinButton::SetNewBadge(bool visible) {
  if (_newBadge && _newBadge->activeSelf() != visible) _newBadge->SetActive(visible);
}

bool SkinButton::newBadge() const { return _newBadge && _newBadge->activeSelf(); }

void SkinButton::SetEnlargeAnimationEnabled(bool enabled) {
  if (_enlarge == enabled) return;
  _enlarge = enabled;
  _tween.Kill();
  // The old loop may have stopped partway. Resetting here gives the new one a start at 1 and
  // leaves a disabled button at its normal size.
  transform().SetLocalScale({1, 1, 1});
  if (enabled)
    _tween = Engine::Tween::Scale(transform(), 1.12f, 0.6f).SetEase(Engine::Ease::InOutSine).SetLoops(-1, Engine::LoopType::Yoyo);
}

// Title.

void Title::Init(GameSceneManager* manager, int loginBonusDay, bool loginBonusAvailable) {
  _manager = manager;
  _bonus = loginBonusAvailable;
  if (_label)
    _label->SetText(loginBonusAvailable ? "Bay Line\nday " + std::to_string(loginBonusDay) + " bonus!\ntap to start"
                                        : "Bay Line\ntap to start");
  if (_startButton) _startButton->onClick.AddListener([this] { Close(); });
}

void Title::Close() {
  GameSceneManager* manager = _manager;
  // Cleared before the calls below, so a second tap or a nested Close finds null and returns.
  _manager = nullptr;
  if (!manager) return;
  if (_bonus) manager->OnLoginBonusGet();
  manager->OnTitleEnd();
}

// Instruction.

void Instruction::Show(bool) { gameObject().SetActive(true); }
void Instruction::Hide(bool) { gameObject().SetActive(false); }
bool Instruction::shown() const { return gameObject().activeSelf(); }

// Challenge offer.

void ChallengeUi::Show(std::function<void(bool)> onComplete, int price) {
  _onComplete = std::move(onComplete);
  _price = price;
  // A price of 0 or less selects the ad wording.
  if (_label)
    _label->SetText(price > 0 ? "Challenge level\nplay for " + std::to_string(price) + " coins?"
                              : "Challenge level\nwatch an ad to play?");
  gameObject().SetActive(true);
}

bool ChallengeUi::visible() const { return gameObject().activeSelf(); }

void ChallengeUi::Complete(bool accepted) {
  if (!gameObject().activeSelf()) return;
  gameObject().SetActive(false);
  // The callback is moved out and the panel hidden before the call. The callback may therefore
  // call Show again, and its new action and active state are not wiped afterwards.
  auto done = std::move(_onComplete);
  _onComplete = nullptr;
  if (done) done(accepted);
}

// Point gauge.

Engine::Tweener PointGauge::Show(int from, int end, int max) {
  gameObject().SetActive(true);
  // The divisor is at least 1, so a max of 0 does not divide by zero. With from 20, end 120 and
  // max 100 the bar runs from 0.2 to a capped 1, while the label reads "120 / 100".
  float m = float(std::max(1, max));
  if (_label) _label->SetText(std::to_string(end) + " / " + std::to_string(max));
  // Without a bar the caller still gets a tween of the same half second, so whatever waits on it
  // keeps its timing.
  if (!_fill) return Engine::Tween::Counter(0, 1, 0.5f, [](float) {}).SetLink(this);
  _fill->SetFillAmount(float(from) / m);
  return Engine::Tween::FillAmount(*_fill, std::min(1.0f, float(end) / m), 0.5f);
}

Engine::Tweener PointGauge::PlayHide() {
  // The gauge may be destroyed while it shrinks, so the callback holds a Ref and checks it.
  // Restoring the scale matters because Show does not set it, and the gauge would come back at
  // size 0.
  Engine::Ref<Engine::Object> self(&gameObject());
  return Engine::Tween::Scale(transform(), 0.0f, 0.2f).OnComplete([self] {
    if (auto* o = self.get()) {
      o->SetActive(false);
      o->transform().SetLocalScale({1, 1, 1});
    }
  });
}

Engine::Sequence PointGauge::PlayFlashAndFade() {
  auto seq = Engine::Sequence::Create();
  // Two steps of 0.15 s, up to 1.15 and back to 1. The gauge stays active afterwards.
  seq.Append(Engine::Tween::Scale(transform(), 1.15f, 0.15f)).Append(Engine::Tween::Scale(transform(), 1.0f, 0.15f));
  seq.SetLink(this);
  return seq;
}

void PointGauge::HideImmediate() {
  gameObject().SetActive(false);
  transform().SetLocalScale({1, 1, 1});
}

// Results panel.

void ResultUi::Init() { gameObject().SetActive(false); }

Engine::Routine ResultUi::CoShow(float speed) {
  gameObject().SetActive(true);
  // Speed 2 waits 0.5 s. The floor of 0.01 caps the wait at 100 s and covers zero and negative
  // speeds.
  co_await Engine::Seconds(1.0f / std::max(0.01f, speed));
  gameObject().SetActive(false);
}

void RegisterPlayScreenPrefabs() {
  using PlayScreenUi::Label;
  using PlayScreenUi::Panel;
  auto reg = [](const char* path, Engine::Resources::PrefabFactory f) {
    // A path already taken is left as it is, so calling this function twice changes nothing.
    if (!Engine::Resources::HasPrefab(path)) Engine::Resources::RegisterPrefab(path, std::move(f));
  };
  reg("Prefabs/Title", [](Engine::Transform* parent) {
    Engine::Object* o = Engine::Object::Create("Title", parent);
    Engine::GetRectTransform(*o).Stretch();
    auto& title = o->AddComponent<Title>();
    title._startButton = PlayScreenUi::MakeButton(*o, {0.1f, 0.2f, 0.35f, 0.92f}, "");
    Engine::Object* text = Engine::Object::Create("Label", &o->transform());
    Engine::GetRectTransform(*text).Stretch();
    title._label = Label(*text, "Bay Line", 90);
    return o;
  });
  reg("Prefabs/Instruction", [](Engine::Transform* parent) {
    Engine::Object* o = Panel("Instruction", parent, {0.5f, 0.75f}, {0, 0}, {900, 160});
    o->AddComponent<Instruction>();
    Label(*o, "Draw a line from each car to its spot", 52);
    o->SetActive(false);
    return o;
  });
  reg("Prefabs/ChallengeUi", [](Engine::Transform* parent) {
    // A band at the top, clear of the level, so the cars stay reachable while it is up.
    Engine::Object* o = Panel("ChallengeUi", parent, {0.5f, 1}, {0, -220}, {1000, 300});
    o->AddComponent<Engine::UI::Image>().color = {0.1f, 0.1f, 0.2f, 0.85f};
    auto& ui = o->AddComponent<ChallengeUi>();
    // The label fills 20 to 170 units below the top of the 300-unit band. The buttons, 110 high
    // and 20 above the bottom, begin at 170.
    Engine::Object* text = Panel("Label", &o->transform(), {0.5f, 1}, {0, -20}, {1000, 150});
    ui._label = Label(*text, "Challenge level", 48);
    Engine::Object* yes = Panel("Accept", &o->transform(), {0.25f, 0}, {0, 20}, {380, 110});
    ui._acceptButton = PlayScreenUi::MakeButton(*yes, {0.2f, 0.65f, 0.3f, 1}, "PLAY");
    // Capturing ui by reference binds the component itself, not a local of this factory. The
    // button is a child of the component's object.
    ui._acceptButton->onClick.AddListener([&ui] { ui.Accept(); });
    Engine::Object* no = Panel("Decline", &o->transform(), {0.75f, 0}, {0, 20}, {380, 110});
    ui._declineButton = PlayScreenUi::MakeButton(*no, {0.6f, 0.25f, 0.25f, 1}, "SKIP");
    ui._declineButton->onClick.AddListener([&ui] { ui.Decline(); });
    o->SetActive(false);
    return o;
  });
  reg("Prefabs/PointGauge", [](Engine::Transform* parent) {
    Engine::Object* o = Panel("PointGauge", parent, {0.5f, 0.6f}, {0, 0}, {800, 80});
    o->AddComponent<Engine::UI::Image>().color = {0.15f, 0.15f, 0.15f, 0.8f};
    auto& gauge = o->AddComponent<PointGauge>();
    Engine::Object* fill = Engine::Object::Create("Fill", &o->transform());
    Engine::GetRectTransform(*fill).Stretch();
    gauge._fill = &fill->AddComponent<Engine::UI::Image>();
    gauge._fill->color = {0.95f, 0.75f, 0.15f, 1};
    // The fill amount that PointGauge::Show animates needs a filled image type.
    gauge._fill->type = Engine::UI::ImageType::Filled;
    gauge._fill->fillMethod = Engine::UI::FillMethod::Horizontal;
    Engine::Object* text = Engine::Object::Create("Label", &o->transform());
    Engine::GetRectTransform(*text).Stretch();
    gauge._label = Label(*text, "", 44);
    o->SetActive(false);
    return o;
  });
  reg("Prefabs/ResultUi", [](Engine::Transform* parent) {
    Engine::Object* o = Panel("ResultUi", parent, {0.5f, 0.45f}, {0, 0}, {900, 300});
    o->AddComponent<Engine::UI::Image>().color = {0.1f, 0.1f, 0.2f, 0.85f};
    auto& ui = o->AddComponent<ResultUi>();
    ui._label = Label(*o, "LEVEL CLEAR", 72);
    // Returned active, so ResultUi::Init must run to hide the panel until CoShow.
    return o;
  });
}

}  // namespace Bayline
