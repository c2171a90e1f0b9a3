/*
 * Runs an ad offer on two countdowns and a callback. Update ticks the auto-accept clock, whose
 * expiry calls OnAccept; OnAccept hides the decline control, arms the timeout and asks RewardedAds
 * for the ad, and the answer comes back through OnEnd. A paid ad goes on to the receive callback,
 * while a failed one restores the button, the decline control and the auto-accept clock.
 */
#include "rewards/reward_controller.h"

#include "engine/core.h"
#include "engine/ui.h"
#include "services/ad_manager.h"
#include "services/remote_settings.h"
#include "core/core.h"

namespace Bayline {

RewardController::RewardController(MovieButton* movieButton, Engine::UI::Graphic* declineButton,
                                   std::function<void()> onReceive, Advertisements::AdPlacement placement)
    : _movieButton(movieButton),
      _declineButton(declineButton),
      _hasDeclineGraphic(declineButton != nullptr),
      _onReceive(std::move(onReceive)),
      _placement(placement),
      _alive(std::make_shared<RewardController*>(this)) {}

RewardController::RewardController(MovieButton* movieButton, Engine::Object* declineButtonObject,
                                   std::function<void()> onReceive, Advertisements::AdPlacement placement)
    : _movieButton(movieButton),
      _declineButtonObject(declineButtonObject),
      _onReceive(std::move(onReceive)),
      _placement(placement),
      _alive(std::make_shared<RewardController*>(this)) {}

RewardController::~RewardController() { *_alive = nullptr; }

float RewardController::AutoRewardTime() {
  Core* core = Core::instance;
  return core && core->remoteSettings ? core->remoteSettings->autoRewardTimeThreshold() : 30.0f;
}

void RewardController::Reset() {
  _autoAcceptTimer = AutoRewardTime();
  _timeoutTimer = kInfinite;
  if (MovieButton* b = _movieButton.get()) b->Reactivate();
  ShowDecline();
}

void RewardController::Update() {
  const float dt = Engine::Time::deltaTime;
  MovieButton* b = _movieButton.get();
  if (b && b->gameObject().activeInHierarchy() && !b->loading() && b->active()) {
    // Counts only while the button is shown, active and not loading, so time spent waiting for an
    // ad to load is not charged. At kInfinite the subtraction changes nothing, since a frame's
    // delta is far below a float's precision there.
    _autoAcceptTimer -= dt;
    if (_autoAcceptTimer < 0) {
      // The screen hears first: an ad that fails at once calls onAdCanceled from inside
      // OnAccept, and what that restores must not be undone afterwards.
      if (onAutoAccept) onAutoAccept();
      OnAccept();
    }
  }
  if (_timeoutTimer > 0) {
    _timeoutTimer -= dt;
    // A spent timer stays at or below zero, so the check above skips it and the decline control
    // comes back once per request.
    if (_timeoutTimer <= 0) ShowDecline();
  }
}

void RewardController::OnAccept() {
  _autoAcceptTimer = kInfinite;
  MovieButton* b = _movieButton.get();
  if (b) b->OnPressed();
  HideDecline();
  // Both fields are set before Show, because an ad that fails at once runs OnEnd inside that call;
  // set afterwards, they would overwrite its reset.
  _timeoutTimer = kTimeout;
  _waitingForAd = true;
  std::weak_ptr<RewardController*> alive = _alive;
  RewardedAds::Show(b, _placement, [alive](bool succeeded) {
    auto self = alive.lock();
    if (self && *self) (*self)->OnEnd(succeeded);
  });
}

void RewardController::OnEnd(bool succeeded) {
  _waitingForAd = false;
  _timeoutTimer = kInfinite;
  if (succeeded) {
    if (_onReceive) _onReceive();
    return;
  }
  if (onAdCanceled) onAdCanceled();
  ShowDecline();
  if (MovieButton* b = _movieButton.get()) b->Reactivate();
  _autoAcceptTimer = AutoRewardTime();
}

void RewardController::OnDecline() { HideDecline(); }

void RewardController::ShowDecline() {
  // The flag is fixed at construction, so a controller built with a graphic stays on this branch
  // even after that graphic is gone.
  if (_hasDeclineGraphic) {
    if (auto* g = _declineButton.get()) g->SetEnabled(true);
  } else if (auto* o = _declineButtonObject.get()) {
    o->SetActive(true);
  }
}

void RewardController::HideDecline() {
  if (_hasDeclineGraphic) {
    if (auto* g = _declineButton.get()) g->SetEnabled(false);
  } else if (auto* o = _declineButtonObject.get()) {
    o->SetActive(false);
  }
}

}  // namespace Bayline
