#pragma once
// The title screen over the first level, with its seven-day login calendar.
#include <functional>
#include <random>
#include <vector>

#include "engine/core.h"
#include "engine/input.h"
#include "engine/routine.h"
#include "common/spring_animation.h"

namespace Engine {
class CanvasGroup;
class RectTransform;
namespace UI {
class Button;
class Graphic;
class Image;
class Text;
}  // namespace UI
}  // namespace Engine

namespace Bayline {

class GameSceneManager;
class LoginBonusItem;
class RewardPopupLogin;

/// The title screen: a pulsing "tap to play" over the first level and the login calendar. A
/// tap takes the day's bonus when one is due, else closes the title.
class Title : public Engine::Component, public Engine::IPointerDownHandler {
 public:
  static constexpr int kDays = 7;

  /// Seconds a headless run waits on the title before tapping it as a player would (taking
  /// the day's bonus, or closing the title); negative: never.
  static constexpr float kHeadlessTapSeconds = 1.0f;

  // Set by the template.
  std::vector<LoginBonusItem*> _loginBonusItems;
  Engine::Transform* _tapToPlayTransform = nullptr;
  RewardPopupLogin* _rewardPopup = nullptr;

  /// Set by the play-screen controller; tests and tools drive the title themselves.
  float headlessTapSeconds = -1;

  void Awake() override;
  void Update() override;
  void Init(GameSceneManager* manager, int currentDay, bool getable);
  void OnPointerDown(Engine::PointerEventData& eventData) override;
  /// The same as a tap anywhere on the title.
  void Tap();

  /// The login bonus coins of day `totalDay` counted from the first bonus (1-based).
  static int CalcCoins(int totalDay);
  int rewardCoins() const { return _rewardCoins; }
  bool popupPlaying() const { return _animationCoroutine.IsRunning(); }
  /// Picks the car of the seventh day among `count` candidates (uniform; replaceable).
  std::function<int(int count)> randomIndex;

 private:
  Engine::Routine CoPopup(int skinId, int coins, bool fly, Engine::Vec2 from);
  void End();
  SpringAnimation _springAnim;
  float _shownSeconds = 0;
  int _rewardCoins = 0;
  GameSceneManager* _manager = nullptr;
  Engine::RoutineHandle _animationCoroutine;
  std::mt19937 _rng{7};
};

/// The title overlay ("Prefabs/Title").
Engine::Object* BuildTitle(Engine::Transform* parent);

}  // namespace Bayline
