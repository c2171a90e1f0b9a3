#pragma once
// The play screen's overlays and buttons: the title with its login calendar, the drawing
// instruction, the challenge-level offer, the point gauge, the results screen with the daily
// missions, and the skip/hint, undo and skin buttons.
//
// Overlays are made from "Prefabs/Title", "Prefabs/Instruction", "Prefabs/ChallengeUi",
// "Prefabs/PointGauge" and "Prefabs/ResultUi" (RegisterPlayScreenPrefabs); the buttons are
// built into the play scene by PlayScreenUi::BuildSkipButton and its neighbours.
#include <array>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/input/event_system.h"
#include "engine/render/sprite.h"
#include "engine/routine/routine.h"
#include "engine/tween/tween.h"
#include "level/level_owner.h"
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
class MovieButton;
class RewardController;
class CoinFlyAnimation;

/// A full-screen press catcher: `onDown` runs on every pointer down that reaches it.
class DownDetector : public Engine::Component, public Engine::IPointerDownHandler {
 public:
  std::function<void()> onDown;
  void OnPointerDown(Engine::PointerEventData&) override {
    if (onDown) onDown();
  }
};

// --- skip / hint, undo, skin ------------------------------------------------------------------

/// The skip / hint button at the bottom right of the play screen.
class SkipButton : public Engine::Component {
 public:
  enum class Mode { SkipWithMovie = 0, SkipWithoutMovie = 1, Hint = 2 };

  // Set by the template.
  Engine::Object* _viewRoot = nullptr;
  Engine::UI::Image* _iconImage = nullptr;
  Engine::SpritePtr _skipIconSpriteWithMovie;
  Engine::SpritePtr _skipIconSpriteWithoutMovie;
  Engine::SpritePtr _hintIconSpriteWithMovie;
  Engine::SpritePtr _hintIconSpriteWithoutMovie;
  Engine::UI::Text* _skipText = nullptr;  // optional
  Engine::UI::Text* _hintText = nullptr;  // optional
  Engine::UI::Button* _button = nullptr;

  void Awake() override;
  void Update() override;

  void SetMode(Mode mode);
  Mode mode() const { return _mode; }
  /// Whether the play screen wants the button; it still shows only when its ad or hint is
  /// available (see Update).
  void SetVisible(bool visible) { _visible = visible; }
  bool visible() const { return _visible; }
  void SetClickCallback(std::function<void()> onClick) { _onClick = std::move(onClick); }
  void SetOnClick(std::function<void()> onClick) { SetClickCallback(std::move(onClick)); }
  /// What a tap does: the click action, while the play screen wants the button.
  void Click();
  /// The view is up this frame (the button can be tapped).
  bool shown() const;

 private:
  std::function<void()> _onClick;
  Mode _mode = Mode::SkipWithMovie;
  bool _visible = false;
};

/// The undo button. It has two authored looks, default and attention; the attention look is
/// bigger and flashes to tell the player that undo would help.
class MenuButton : public Engine::Component, public IUndoButton {
 public:
  // Set by the template.
  Engine::UI::Image* _background = nullptr;
  Engine::UI::Image* _icon = nullptr;
  Engine::UI::Text* _text = nullptr;
  Engine::UI::Button* _button = nullptr;
  Engine::UI::Image* _flash = nullptr;

  // The two looks (sizes and positions in canvas units).
  Engine::Vec2 _defaultBackgroundSize{0}, _defaultIconSize{0}, _defaultIconPosition{0}, _defaultTextSize{0},
      _defaultTextPosition{0};
  Engine::Vec2 _attentionBackgroundSize{0}, _attentionIconSize{0}, _attentionIconPosition{0},
      _attentionTextSize{0}, _attentionTextPosition{0};

  void ToDefault() override;
  void ToAttention();
  void PlayDefault();
  void PlayAttension() override;
  /// Authoring: the current layout becomes the default or the attention look.
  void SaveDefault();
  void SaveAttention();

  bool attention() const { return _attention; }
  bool flashing() const { return _loopSeq.IsActive(); }

 private:
  struct Look {
    Engine::Vec2 backgroundSize, iconSize, iconPosition, textSize, textPosition;
  };
  Look DefaultLook() const;
  Look AttentionLook() const;
  void Set(const Look& look);
  Engine::Sequence Animate(const Look& look);
  void StopFlash();
  void StartFlash();
  Engine::Sequence _loopSeq;
  Engine::Sequence _animation;
  bool _attention = false;
};

/// Opens the skin screen; carries a badge while a new car waits, and grows to draw the eye.
class SkinButton : public Engine::Component {
 public:
  // Set by the template.
  Engine::Object* _budge = nullptr;
  Engine::Transform* _scaleRoot = nullptr;
  Engine::UI::Button* _button = nullptr;

  void Awake() override;
  void Update() override;

  void SetBudgeEnabled(bool enabled);
  /// Grows the button to 1.5 while the badge is shown; off returns it to its normal size.
  void SetEnlargeEnabled(bool enabled);
  float scaleGoal() const { return _scaleGoal; }

  // The names the play screen uses.
  void SetNewBadge(bool visible) { SetBudgeEnabled(visible); }
  bool newBadge() const;
  void SetEnlargeAnimationEnabled(bool enabled) { SetEnlargeEnabled(enabled); }

 private:
  float _scaleGoal = 1;
};

// --- title ------------------------------------------------------------------------------------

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

/// "Draw a line from the car to its parking spot!" with a finger that swipes, until the
/// player's first drag.
class Instruction : public Engine::Component {
 public:
  Engine::Object* _root = nullptr;
  Engine::Object* _swipeToDrive = nullptr;

  void ShowImmediate();
  void HideImmediate();
  /// Shown on a launch before any level has been completed.
  void ProcessLaunch();

  // The names the play screen uses.
  void Show(bool) { ShowImmediate(); }
  void Hide(bool) { HideImmediate(); }
  bool shown() const;
};

// --- challenge offer ------------------------------------------------------------------------

/// The challenge level offer: pay coins, or watch an ad when the price is 0, or pass.
class ChallengeUi : public Engine::Component {
 public:
  static constexpr float kHeaderOffset = 500;

  // Set by the template.
  Engine::Object* _viewRoot = nullptr;
  MovieButton* _acceptButton = nullptr;
  Engine::RectTransform* _headerRoot = nullptr;
  Engine::UI::Image* _headerBase = nullptr;
  Engine::UI::Text* _headerText = nullptr;
  Engine::UI::Text* _declineButton = nullptr;
  Engine::UI::Image* _movieIcon = nullptr;
  Engine::UI::Image* _coinIcon = nullptr;
  Engine::UI::Text* _priceText = nullptr;

  void Awake() override;
  void Update() override;

  void Show(std::function<void(bool accepted)> onComplete, int price);
  /// The player pressed the accept button: coins at once, or an ad that has to pay out first.
  void OnClickAccept();
  void OnClickDecline();
  /// Completes the offer as accepted without a press or an ad (tools and headless runs).
  void Accept() { Accepted(); }
  void Decline() { OnClickDecline(); }

  /// Takes the offer away unanswered (the level ended another way): its buttons do nothing
  /// more and it slides out.
  void Close();

  /// The offer is up and waiting for an answer.
  bool visible() const;
  /// The offer waits for an answer; the lot takes no touches meanwhile.
  bool waiting() const { return _waiting; }
  /// The coins the offer costs; 0 for the ad offer.
  int price() const { return _price; }
  RewardController* controller() const { return _controller.get(); }

 private:
  void Accepted();
  void Hide();
  std::function<void(bool)> _onComplete;
  std::unique_ptr<RewardController> _controller;
  Engine::Sequence _sequence;
  int _price = 0;
  bool _waiting = false;
};

// --- point gauge and results --------------------------------------------------------------------

/// The bar that fills toward the next parking look after a level's first clear.
class PointGauge : public Engine::Component {
 public:
  Engine::CanvasGroup* _gaugeGroup = nullptr;
  Engine::RectTransform* _gaugeRoot = nullptr;
  Engine::UI::Image* _gauge = nullptr;
  Engine::UI::Text* _gaugeText = nullptr;
  Engine::UI::Image* _gaugeFlash = nullptr;

  /// Slides in showing `start` of `max`, fills to `end` (at most `max`) with its count.
  Engine::Sequence Show(int start, int end, int max);
  Engine::Sequence PlayFlashAndFade();
  Engine::Tweener PlayHide();
  void Hide();
  void HideImmediate() { Hide(); }

  static std::string GaugeText(int value);
};

/// One daily mission row of the results screen.
class ResultGauge : public Engine::Component {
 public:
  enum class IconType { Car = 0, Park = 1, Coin = 2 };

  Engine::UI::Image* _iconImage = nullptr;
  Engine::SpritePtr _carIconSprite, _parkIconSprite, _coinIconSprite;
  Engine::RectTransform* _gaugeBaseTransform = nullptr;
  Engine::RectTransform* _gaugeTransform = nullptr;
  Engine::UI::Text* _gaugeText = nullptr;
  Engine::UI::Image* _checkMark = nullptr;
  Engine::UI::Image* _coinImage = nullptr;
  Engine::UI::Text* _coinAmountText = nullptr;

  void Awake() override;
  void Update() override;

  void Init(IconType iconType, const std::string& gaugeTextFormat, int gaugeValueNumerOld, int gaugeValueNumerNew,
            int gaugeValueDenom, int coinAmount);
  void Play(float flyCoinRatio, CoinFlyAnimation* coinFlyAnimation);
  bool playing() const;
  float ratioGoal() const { return _gaugeRatioGoal; }
  float width() const;
  float baseWidth() const;

 private:
  bool ReachedGoal() const;
  float _gaugeRatioGoal = 0;
  bool _playing = false;
  float _flyCoinRatio = 0;
  Engine::Sequence _sequence;
  bool _sequenceEnd = false;
  CoinFlyAnimation* _coinFlyAnimation = nullptr;
};

/// The results screen of the newer result variant: the three daily missions fill their gauges,
/// a mission completed now pays its coins, and a tap moves on.
class ResultUi : public Engine::Component {
 public:
  struct DailyMission {
    int levelCompleteCount = 0;
    int carParkCount = 0;
    int earnCoinCount = 0;
    int allItemsCount = 0;
  };
  static constexpr float kBackgroundAlpha = 0.13725491f;

  Engine::UI::Image* _background = nullptr;
  DownDetector* _backgroundButton = nullptr;
  Engine::CanvasGroup* _gaugeCanvasGroup = nullptr;
  Engine::Object* _gaugeRoot = nullptr;
  std::array<ResultGauge*, 3> _gauges{};
  Engine::UI::Text* _tapToNext = nullptr;
  std::array<CoinFlyAnimation*, 3> _coinFlyAnimations{};

  void Awake() override;
  void Update() override;
  void Init();
  Engine::Routine CoShow();

  bool nextTapped() const { return _nextTapped; }
  const DailyMission& previousDailyMission() const { return _previousDailyMission; }

 private:
  bool _nextTapped = false;
  SpringAnimation _tapToNextAnim;
  DailyMission _previousDailyMission;
};

/// Registers the play screen's overlays ("Prefabs/Title" and the others).
void RegisterPlayScreenPrefabs();

/// Small UI builders shared by the play screen's parts.
namespace PlayScreenUi {
/// A child rectangle anchored at `anchor` (0..1 of the parent) with its size in canvas units.
Engine::Object* Panel(const std::string& name, Engine::Transform* parent, const Engine::Vec2& anchor,
                      const Engine::Vec2& position, const Engine::Vec2& size);
Engine::UI::Text* Label(Engine::Object& o, const std::string& text, int fontSize,
                        const Engine::Color& color = {1, 1, 1, 1});
Engine::UI::Button* MakeButton(Engine::Object& o, const Engine::Color& color, const std::string& text);

/// The play screen's buttons, laid out for the bottom of a 1080 x 1920 canvas.
SkipButton* BuildSkipButton(Engine::Transform* parent);
MenuButton* BuildUndoButton(Engine::Transform* parent);
/// The skin button inside `root` (the play scene shows and hides the root).
SkinButton* BuildSkinButton(Engine::Transform* root);
}  // namespace PlayScreenUi

}  // namespace Bayline
