#pragma once
// The title screen over the first level, with its seven-day login calendar.
#include <functional>
#include <random>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/math.h"
#include "engine/input/event_system.h"
#include "engine/routine/routine.h"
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

class Title;

/// One day of the title's seven-day login calendar. The title decides; the tile shows.
class ILoginBonusItem {
 public:
  virtual ~ILoginBonusItem() = default;
  /// `coinAmount` 0 is the car day (no coins shown).
  virtual void Init(Title* title, int dayNumber, bool active, bool gotten, int coinAmount) = 0;
  virtual void SetGotten() = 0;
  /// The claim prompt is up: this is the day whose bonus is due.
  virtual bool IsActive() const = 0;
  /// Where coins taken from this tile start their flight, in screen pixels.
  virtual Engine::Vec2 ScreenPoint() const = 0;
};

/// The celebration after a bonus was taken; each routine runs to its end.
class ILoginBonusPopup {
 public:
  virtual ~ILoginBonusPopup() = default;
  virtual Engine::Routine CoPlaySkin(int skinId) = 0;
  virtual Engine::Routine CoPlayCoin(int addCoins) = 0;
  virtual Engine::Routine CoFlyCoins(int addCoins, Engine::Vec2 fromScreenPoint) = 0;
};

/// The title screen: a pulsing "tap to play" over the first level and the login calendar. A
/// tap takes the day's bonus when one is due, else closes the title.
class Title : public Engine::Component, public Engine::IPointerDownHandler {
 public:
  static constexpr int kDays = 7;

  /// The calendar's tiles and popup. The login bonus screen installs its own makers; without
  /// them the title builds its plain calendar row and coin popup. A tile maker builds one tile
  /// under `slot` (a rectangle of the calendar row) for `index` 0..6.
  static inline std::function<ILoginBonusItem*(Engine::Transform* slot, int index)> makeLoginBonusItem;
  static inline std::function<ILoginBonusPopup*(Engine::Transform* parent)> makeRewardPopup;

  // Set by the template.
  std::vector<ILoginBonusItem*> _loginBonusItems;
  Engine::Transform* _tapToPlayTransform = nullptr;
  ILoginBonusPopup* _rewardPopup = nullptr;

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
  SpringAnimation _springAnim;
  int _rewardCoins = 0;
  GameSceneManager* _manager = nullptr;
  Engine::RoutineHandle _animationCoroutine;
  std::mt19937 _rng{7};
};

/// The title overlay ("Prefabs/Title").
Engine::Object* BuildTitle(Engine::Transform* parent);

}  // namespace Bayline
