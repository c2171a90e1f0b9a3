#pragma once
// The point reward: when the point gauge is full the play screen opens this screen, which offers
// a new look for the parking spots (a catalogue parking skin other than the current one) for
// watching a rewarded ad. Declining closes it without a change; the points are spent either way.
#include <functional>
#include <memory>

#include "engine/core.h"
#include "engine/routine.h"
#include "engine/tween.h"
#include "rewards/reward_scenes.h"

namespace Engine {
class Canvas;
class SceneFiles;
namespace UI {
class Graphic;
class Image;
}  // namespace UI
}  // namespace Engine

namespace Bayline {

class Goal;
class MovieButton;
class RewardController;

/// The prize's two authored moves: "Appear" (the spot swings in) and "Get" (it jumps and
/// glows). Plays on the prize's stage root.
class PointRewardAnimation : public Engine::Component {
 public:
  Engine::Transform* _prize = nullptr;
  void Play(const char* state);
  const char* state() const { return _state; }

 private:
  const char* _state = "";
  Engine::Sequence _seq;
};

class PointRewardSceneManager : public Engine::Component, public IPointRewardScreen {
 public:
  // Set by the screen's layout.
  Engine::Object* _screenRoot = nullptr;
  Engine::Canvas* _canvas = nullptr;
  Engine::UI::Image* _background = nullptr;
  Engine::Transform* _title = nullptr;
  Engine::UI::Image* _shine = nullptr;
  PointRewardAnimation* _rewardAnimator = nullptr;
  Engine::Object* _rewardAnimatorObject = nullptr;  // the prize's picture, hidden until it appears
  Goal* _goal = nullptr;
  MovieButton* _claimButton = nullptr;
  Engine::UI::Graphic* _declineButton = nullptr;

  /// Headless runs have nobody to tap: when no ad has paid out after this long (the controller's
  /// auto-accept comes first when an ad is ready), the screen declines by itself.
  float _headlessGiveUpSeconds = 60;

  PointRewardSceneManager();
  ~PointRewardSceneManager() override;

  void Start() override;
  void Update() override;

  void Show(std::function<void()> callback) override;
  void Hide();
  void OnClickClaimButton();
  void OnClickDeclineButton();
  void OnReceive();

  int newParkingSkinIndex() const { return _newParkingSkinIndex; }
  bool running() const { return _routine.IsRunning(); }
  bool visible() const;
  RewardController* controller() const { return _controller.get(); }

 private:
  void EnsureController();
  Engine::Routine CoShow(std::function<void()> callback);
  Engine::Routine CoPresent();

  int _newParkingSkinIndex = 0;
  std::unique_ptr<RewardController> _controller;
  Engine::RoutineHandle _routine;
  bool _rewardReceived = false;
  bool _declined = false;
  float _waited = 0;
};

/// Registers "PointRewardScene".
void RegisterPointRewardScene(Engine::SceneFiles& scenes);

}  // namespace Bayline
