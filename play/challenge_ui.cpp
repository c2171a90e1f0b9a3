/*
 * Runs one offer at a time, from sliding it in to reporting the answer and sliding it out.
 * BuildChallengeUi makes the objects and wires the clicks; Show stores the callback, sets _waiting
 * and chooses between an ad, handled by a RewardController, and a coin price. Accepted,
 * OnClickDecline and Close each end the offer by clearing _waiting before anything else can answer
 * it, then call Hide. Show and Hide share _sequence, and each kills the other's animation before
 * starting its own.
 */
#include "play/challenge_ui.h"

#include "engine/core.h"
#include "engine/tween.h"
#include "engine/ui.h"
#include "looks/reward_icons.h"
#include "play/play_screen_icons.h"
#include "play/play_screen_parts.h"
#include "presentation/localization_key.h"
#include "presentation/se.h"
#include "rewards/movie_button.h"
#include "rewards/reward_controller.h"
#include "services/ad_manager.h"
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

void ChallengeUi::Awake() { SetDriven(DriveUpdate); }

// A controller exists for an ad offer, and may outlast it while the ad's answer is pending, so
// this forwards without looking at _waiting.
void ChallengeUi::Update() {
  if (_controller) _controller->Update();
}

// False as soon as the offer is answered, even though the view stays active until the slide-out
// ends.
bool ChallengeUi::visible() const { return _waiting && _viewRoot && _viewRoot->activeSelf(); }

void ChallengeUi::Show(std::function<void(bool)> onComplete, int p) {
  // A slide-out still running would otherwise reach its closing callback and could drop the
  // controller made below.
  _sequence.Kill();
  if (_headerBase) _headerBase->gameObject().SetActive(true);
  // Undoes the disabling done by OnClickDecline for a coin offer.
  if (_declineButton) _declineButton->SetEnabled(true);
  _onComplete = std::move(onComplete);
  _price = p;
  _waiting = true;
  if (_viewRoot) _viewRoot->SetActive(true);

  // The button's parent when it has one, so that the price pill beside the button appears and
  // scales with it.
  Engine::Object* acceptRoot = _acceptButton ? _acceptButton->transform().parent()
                                                   ? &_acceptButton->transform().parent()->gameObject()
                                                   : &_acceptButton->gameObject()
                                             : nullptr;
  if (_price <= 0) {
    // The reward may arrive after this component is gone, so the callback holds a Ref and checks
    // it.
    Engine::Ref<ChallengeUi> self(this);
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
    // Having no controller is what marks a coin offer for OnClickAccept and OnClickDecline.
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

  // Starting state for the animation: the header 500 units to the right and transparent, the
  // accept button shrunk to nothing, and both answers inactive until the header has arrived.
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
  // Without a header the interval takes the same 0.25 seconds, so the joined fades and the later
  // steps keep their timing.
  if (_headerRoot) _sequence.Append(Engine::Tween::AnchorPosX(*_headerRoot, 0, 0.25f));
  else _sequence.AppendInterval(0.25f);
  if (_headerBase) _sequence.Join(Engine::Tween::Fade(*_headerBase, 1, 0.25f));
  if (_headerText) _sequence.Join(Engine::Tween::Fade(*_headerText, 1, 0.25f));
  // The objects may be destroyed before the sequence gets to the callback, so it holds Refs
  // instead of plain pointers.
  Engine::Ref<Engine::Object> acceptRef(acceptRoot);
  Engine::Ref<Engine::UI::Text> declineRef(_declineButton);
  _sequence.AppendCallback([acceptRef, declineRef] {
    if (auto* a = acceptRef.get()) a->SetActive(true);
    if (auto* d = declineRef.get()) d->gameObject().SetActive(true);
  });
  if (acceptRoot)
    _sequence.Append(Engine::Tween::Scale(acceptRoot->transform(), 1, 0.35f).SetEase(Engine::Ease::OutBack));
  // Fades in alongside the button's 0.35 second pop and ends after it, 0.25 + 0.5 = 0.75 seconds
  // from the start.
  if (_declineButton) _sequence.Join(Engine::Tween::Fade(*_declineButton, 1, 0.5f));
}

// Ignores presses once the offer is answered or while the button is not clickable. With a
// controller the offer stays open after the press, and Accepted follows from the reward callback;
// a coin offer is accepted at once.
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

// Common end for a coin press, an ad reward and Accept(). The _waiting test makes a second call,
// or a reward that comes after Close, do nothing. No coins are charged here; the callback just
// receives true.
void ChallengeUi::Accepted() {
  if (!_waiting) return;
  _waiting = false;
  // Moved out before the call so the member is already empty while the callback runs; the explicit
  // nullptr is needed because a moved-from std::function has no guaranteed state.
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
  // The button's own object is left active while its parent is switched off, because Show switches
  // on only the parent.
  if (_acceptButton) _acceptButton->gameObject().SetActive(true);
  if (Engine::Transform* p = _acceptButton ? _acceptButton->transform().parent() : nullptr)
    p->gameObject().SetActive(false);
  auto done = std::move(_onComplete);
  _onComplete = nullptr;
  if (done) done(false);
  // An ad offer passes the refusal on to its controller; a coin offer has none, so the text is
  // disabled here until the next Show.
  if (_controller) _controller->OnDecline();
  else if (_declineButton) _declineButton->SetEnabled(false);
  Hide();
}

// The callback is dropped without being called, so the owner hears neither true nor false.
void ChallengeUi::Close() {
  if (!_waiting) return;
  _waiting = false;
  _onComplete = nullptr;
  Hide();
}

void ChallengeUi::Hide() {
  // Stops a slide-in that is still running, whose callback would switch the answers back on.
  _sequence.Kill();
  if (Engine::Transform* p = _acceptButton ? _acceptButton->transform().parent() : nullptr)
    p->gameObject().SetActive(false);
  if (_declineButton) {
    _declineButton->gameObject().SetActive(false);
    _declineButton->color.a = 0;
  }
  // Puts the header in its fully shown place first, so the exit looks the same even when the offer
  // ends halfway through the slide-in.
  if (_headerRoot) _headerRoot->SetAnchoredPosition({0, _headerRoot->anchoredPosition().y});
  if (_headerBase) _headerBase->color.a = 1;
  if (_headerText) _headerText->color = {1, 1, 1, 1};
  _sequence = Engine::Sequence::Create();
  _sequence.SetLink(this);
  // Leaves to the left, from 0 to -500, having come in from the right.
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
    // The view is switched off only after the slide, and not if an offer is waiting again by then.
    if (ui->_viewRoot && !ui->_waiting) ui->_viewRoot->SetActive(false);
  });
}

// The component sits on the outer object and only the View child is switched on and off, so hiding
// the offer does not deactivate the component that animates it.
Object* BuildChallengeUi(Engine::Transform* parent) {
  Object* o = Build::Node(parent, "ChallengeUi", UiRect::Fill());
  auto& ui = o->AddComponent<ChallengeUi>();
  Object* view = Build::Node(&o->transform(), "View", UiRect::Fill());
  ui._viewRoot = view;

  // The header ribbon across the top, clear of the level.
  Object* header =
      Build::Node(&view->transform(), "Header", {.anchor = {0.5f, 1}, .position = {0, -285}, .size = {900, 130}});
  ui._headerRoot = &Engine::GetRectTransform(*header);
  // A corner radius of 65 is half the header's height of 130, which makes the ends fully round.
  ui._headerBase = &Build::Image(&header->transform(), "Base", UiRect::Fill(),
                                 {.color = {0.85f, 0.18f, 0.3f, 1}, .sprite = Shapes::RoundedRect(65)});
  ui._headerText = &Build::Text(&header->transform(), "Text", UiRect::Fill(),
                                Label(Text(LocalizationKey::challengeHeader, "CHALLENGE LEVEL!"), 66));

  // The answers above the bottom buttons, in the room the camera leaves under the level: the
  // accept button, the price above it, "no thanks" below.
  Object* acceptRoot =
      Build::Node(&view->transform(), "Accept", {.anchor = {0.5f, 0}, .position = {0, 560}, .size = {760, 170}});
  ui._acceptButton = BuildMovieButton(&acceptRoot->transform(), {0, 0}, {760, 160},
                                      Text(LocalizationKey::bossAccept, "Take the challenge!"));
  if (Engine::UI::Text* label = ui._acceptButton->_text) {
    // One line: the button is wide enough, and two lines would crowd its height.
    label->horizontalOverflow = Engine::UI::HorizontalWrapMode::Overflow;
    // Best fit would choose its own size; with it off, the 50 set below holds.
    label->resizeTextForBestFit = false;
    label->fontSize = 50;
  }
  // The icon belongs to the movie button; the pointer is kept so Show can turn it off for a coin
  // offer.
  ui._movieIcon = ui._acceptButton->_movieIconImage;
  // The price pill above the button: the plate goes with the coin, so both hide as one.
  Object* priceRoot =
      Build::Node(&acceptRoot->transform(), "Price", {.anchor = {0.5f, 1}, .position = {0, 70}, .size = {330, 96}});
  ui._coinIcon = &Build::Image(&priceRoot->transform(), "CoinPlate", UiRect::Fill(),
                               {.color = {0.09f, 0.13f, 0.27f, 0.9f}, .sprite = Shapes::RoundedRect(48)});
  Build::Image(&ui._coinIcon->transform(), "Coin", {.anchor = {0, 0.5f}, .position = {56, 0}, .size = {84, 84}},
               {.sprite = Rewards::Icons::Coin()});
  // A sibling of the plate, not its child, so Show has to switch it separately. The offset of 36
  // makes room for the coin on the left, and "0" is replaced when a price is shown.
  ui._priceText = &Build::Text(&priceRoot->transform(), "PriceText", {.position = {36, 2}, .size = {220, 90}},
                               Label("0", 60, {1, 0.9f, 0.4f, 1}));
  // Both click listeners share this Ref, so a click after the component is destroyed does nothing.
  Engine::Ref<ChallengeUi> ref(&ui);
  if (PointerTrigger* trigger = ui._acceptButton->trigger())
    trigger->onPointerClick.AddListener([ref] {
      if (auto* u = ref.get()) u->OnClickAccept();
    });

  ui._declineButton = &Build::Text(&view->transform(), "Decline",
                                   {.anchor = {0.5f, 0}, .position = {0, 425}, .size = {520, 80}},
                                   Label(Text(LocalizationKey::coinRefuse, "No, thanks"), 46));
  // The refusal is plain text, so it has to be made a pointer target to receive clicks.
  ui._declineButton->raycastTarget = true;
  auto& declineTrigger = ui._declineButton->gameObject().AddComponent<PointerTrigger>();
  declineTrigger.onPointerClick.AddListener([ref] {
    if (auto* u = ref.get()) u->OnClickDecline();
  });
  // Built hidden: Show turns on the view, and its sequence turns on the accept button later.
  acceptRoot->SetActive(false);
  view->SetActive(false);
  return o;
}

}  // namespace Bayline
