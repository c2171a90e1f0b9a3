#pragma once
// The accept / decline / auto-accept logic behind a reward screen's ad button. A screen owns
// one, resets it each time it opens and calls Update once a frame. Left alone with an ad ready,
// the ad starts by itself after the remote auto-reward time; once an ad is asked for, the
// decline control hides, and comes back after a few seconds if the ad service never answers.
#include <functional>
#include <limits>
#include <memory>

#include "engine/core.h"
#include "rewards/movie_button.h"

namespace Engine {
class Object;
namespace UI {
class Graphic;
}
}  // namespace Engine

namespace Bayline {

class RewardController {
 public:
  static constexpr float kInfinite = std::numeric_limits<float>::max();
  /// How long the decline control stays hidden while an ad is requested and nothing answers.
  static constexpr float kTimeout = 5;

  RewardController(MovieButton* movieButton, Engine::UI::Graphic* declineButton, std::function<void()> onReceive,
                   Advertisements::AdPlacement placement);
  RewardController(MovieButton* movieButton, Engine::Object* declineButtonObject, std::function<void()> onReceive,
                   Advertisements::AdPlacement placement);
  ~RewardController();
  RewardController(const RewardController&) = delete;
  RewardController& operator=(const RewardController&) = delete;

  /// Called when the clock starts the ad by itself, just before the ad is asked for.
  std::function<void()> onAutoAccept;
  /// Called when an ad ended without paying out.
  std::function<void()> onAdCanceled;

  void Reset();
  /// Once per frame, by the owner.
  void Update();
  void OnAccept();
  void OnDecline();
  void ShowDecline();
  void HideDecline();

  float autoAcceptTimer() const { return _autoAcceptTimer; }
  float timeoutTimer() const { return _timeoutTimer; }
  /// An ad was asked for and has not ended yet.
  bool waitingForAd() const { return _waitingForAd; }

 private:
  void OnEnd(bool succeeded);
  static float AutoRewardTime();

  Engine::Ref<MovieButton> _movieButton;
  Engine::Ref<Engine::UI::Graphic> _declineButton;
  Engine::Ref<Engine::Object> _declineButtonObject;
  bool _hasDeclineGraphic = false;
  float _autoAcceptTimer = kInfinite;
  float _timeoutTimer = kInfinite;
  std::function<void()> _onReceive;
  Advertisements::AdPlacement _placement;
  bool _waitingForAd = false;
  // The ad's end may come after the controller (and its screen) is gone: the callback holds
  // this and finds it cleared.
  std::shared_ptr<RewardController*> _alive;
};

}  // namespace Bayline
