#pragma once
// The login bonus as the title screen shows it: the seven tiles of the calendar and the popup
// that celebrates the day's bonus. The title decides what is due and grants it (the record is
// changed before any of this plays); these components only show.
//
// The popup's car is a real skin model on a preview stage of its own (a camera drawing into a
// texture, rewards/preview_stage.h), so it sorts with the title's widgets; the stage's camera
// draws only while the car is up.
#include <vector>

#include "engine/core.h"
#include "engine/input.h"
#include "engine/routine.h"
#include "engine/tween.h"
#include "engine/ui.h"
#include "common/spring_animation.h"
#include "rewards/preview_stage.h"

namespace Engine::UI {
class Image;
class Text;
}  // namespace Engine::UI

namespace Bayline {

class CoinGetAnimation;

/// One day of the calendar: its day label or, on the day whose bonus is due, the claim prompt;
/// the coins it offers or, on the seventh day, the chest; a check mark once taken.
class LoginBonusItem : public Engine::Component {
 public:
  /// The taken tile's green.
  static constexpr Engine::Color kGottenColor{114 / 255.0f, 240 / 255.0f, 114 / 255.0f, 1};

  // Set by the template.
  Engine::UI::Image* _background = nullptr;  // pulses while active; the rest of the tile sits on it
  Engine::UI::Image* _checkMark = nullptr;
  Engine::UI::Text* _coinAmountText = nullptr;
  Engine::UI::Image* _coinIcon = nullptr;
  Engine::UI::Image* _chestIcon = nullptr;
  Engine::UI::Text* _dayText = nullptr;
  /// Enabled only on the active tile: its enabled state is what marks the tile active.
  Engine::UI::Text* _claimText = nullptr;

  void Awake() override;
  void Update() override;

  /// `title` is the owning title screen; `coinAmount` 0 or less is the chest day.
  void Init(Engine::Component* title, int dayNumber, bool active, bool gotten, int coinAmount);
  void SetGotten();
  bool IsActive() const;
  /// Where coins taken from this tile start their flight, in screen pixels.
  Engine::Vec2 ScreenPoint() const;
  Engine::Component* title() const { return _title; }

 private:
  SpringAnimation _springAnim;
  Engine::Component* _title = nullptr;
};

/// The celebration of a taken bonus: the new car pops up until a tap or three seconds, or coins
/// pop in (or burst from a tile) and fly into the coin counter. Each routine runs to its end;
/// a new one stops the sequence of the previous.
class RewardPopupLogin : public Engine::Component, public Engine::IPointerDownHandler, public Engine::IPointerUpHandler {
 public:
  static constexpr float kSkinWaitSeconds = 3;
  static constexpr float kCarScale = 1.5f;
  /// Degrees per second the rays behind the car turn.
  static constexpr float kShineDegreesPerSecond = 20;

  // Set by the template.
  Engine::Object* _carRoot = nullptr;       // the car presentation, grown from 0 to kCarScale
  Engine::Object* _dummyCarCube = nullptr;  // stands where the car goes while the popup is laid out
  Engine::Object* _coinRoot = nullptr;
  Engine::Transform* _carShine = nullptr;
  Engine::Transform* _carPositioning = nullptr;  // the skin model's parent, on the preview stage
  CoinGetAnimation* _coinGetAnimation = nullptr;
  /// Darkens the title behind the car and takes the tap that closes it.
  Engine::Object* _veil = nullptr;
  /// The stage the car is drawn on; on only while the car shows.
  Rewards::PreviewStage _stage;

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

  Engine::Routine CoPlaySkin(int skinId);
  Engine::Routine CoPlayCoin(int addCoins);
  Engine::Routine CoFlyCoins(int addCoins, Engine::Vec2 fromScreenPoint);
  /// Hides the car and coin roots.
  void Hide();

  void OnPointerDown(Engine::PointerEventData& eventData) override;
  void OnPointerUp(Engine::PointerEventData&) override {}

  bool tapped() const { return _tapped; }
  Engine::Object* carSkin() const { return _carSkin.get(); }

 private:
  void StopSequence();
  Engine::Ref<Engine::Object> _carSkin;
  Engine::Sequence _sequence;
  bool _tapped = false;
  float _time = 0;
};

/// The calendar panel under `parent`: a header and the seven tiles, days 1 to 4 above, 5 to 7
/// below with the chest day twice as wide.
std::vector<LoginBonusItem*> BuildLoginBonusCalendar(Engine::Transform* parent, const Engine::UI::UiRect& rect);
/// The popup over the whole of `parent`, idle (both roots hidden).
RewardPopupLogin* BuildRewardPopupLogin(Engine::Transform* parent);

}  // namespace Bayline
