#pragma once
// The coin reward after a bonus level: the coins just won, and an offer to multiply them by
// watching an ad. In roulette mode a cursor swings over a dial of three bands (x5 in the middle,
// x4 beside it, x2 at the edges) and the press on the ad button picks the band under the
// cursor; otherwise the multiplier is a fixed ratio. Declining keeps the coins already won.
#include <functional>
#include <memory>
#include <string>

#include "engine/core.h"
#include "engine/tween.h"
#include "rewards/reward_scenes.h"

namespace Engine {
class Canvas;
class CanvasGroup;
class SceneFile;
class SceneFiles;
namespace UI {
class Image;
class Text;
}  // namespace UI
}  // namespace Engine

namespace Bayline {
class CoinGetAnimation;
class MovieButton;
class PointerTrigger;
class RewardController;
}  // namespace Bayline

namespace Bayline::Rewards {

class CoinRewardSceneManager : public Engine::Component, public ICoinRewardScreen {
 public:
  using CoinResultDelegate = std::function<void(bool rewardWatched)>;

  // Set by the template.
  Engine::Canvas* _canvas = nullptr;
  Engine::Object* _screenRoot = nullptr;  // everything the screen shows
  Engine::UI::Image* _background = nullptr;
  CoinGetAnimation* _coinGetAnimation = nullptr;
  MovieButton* _getMoreButton = nullptr;
  Engine::Transform* _getMoreButtonRoot = nullptr;  // scaled in by the intro, wobbled
  Engine::UI::Text* _noThanksButton = nullptr;
  Engine::CanvasGroup* _noThanksCanvasGroup = nullptr;
  Engine::UI::Text* _rewardRatio = nullptr;
  Engine::Object* _rouletteRoot = nullptr;
  Engine::Transform* _cursorRotation = nullptr;
  Engine::Object* _buttonRibbon = nullptr;
  float _centerEndAngle = 12;
  float _left1EndAngle = 32;
  float _left2EndAngle = 56;
  float _rouletteFrequency = 1.6f;
  Engine::Object* _rouletteNoThanksButton = nullptr;
  Engine::CanvasGroup* _rouletteNoThanksCanvasGroup = nullptr;
  Engine::UI::Text* _rouletteNoThanksCoinAmountText = nullptr;
  PointerTrigger* _rouletteNoThanksTrigger = nullptr;
  PointerTrigger* _noThanksTrigger = nullptr;
  Engine::Object* _rouletteMovieButtonCoinIcon = nullptr;
  Engine::UI::Text* _rouletteMovieButtonCoinAmountText = nullptr;
  float _movieButtonAngleStiffness = 400;
  float _movieButtonAngleDamping = 8;
  float _movieButtonAngleDuration = 2.2f;
  float _movieButtonAngleLinearSpeed = 36;
  float _movieButtonAngleLinearDuration = 0.25f;
  PointerTrigger* _movieButtonEventTrigger = nullptr;
  /// Roulette or fixed ratio; read from the remote settings when the screen is built.
  bool _rouletteMode = true;
  /// Where a headless run (nobody to tap) declines by itself, seconds after the intro; < 0 never.
  float _headlessDeclineDelay = 1;

  CoinRewardSceneManager();
  ~CoinRewardSceneManager() override;

  void Show(int current, int get, int ratio, std::function<void(bool rewardWatched)> callback) override;
  void Hide();
  /// Opened on its own (the scene file launched by itself, not through the scene stack), the
  /// screen shows itself with sample figures.
  void Start() override;
  void Update() override;

  void OnDownGetMoreCoin();
  void OnClickGetMoreCoin();
  void OnClickNoThanksCoin();
  void OnReceive();
  void OnDecline();
  int GetRouletteMultiplier() const;
  void StartRouletteRotation();

  bool shown() const;
  float rouletteAngle() const { return _rouletteAngle; }
  float rouletteSpeed() const { return _rouletteSpeed; }
  /// Places the cursor (tests and tools).
  void SetRouletteAngle(float degrees) { _rouletteAngle = degrees; }
  RewardController* controller() const { return _controller.get(); }

 private:
  void InitOnce();
  void DrawRoulette(float dt);
  void Finish(bool rewardWatched);
  static Engine::Routine CoIntro(Engine::Ref<CoinRewardSceneManager> self);
  static Engine::Routine CoReceive(Engine::Ref<CoinRewardSceneManager> self);

  float _rouletteAngle = 0;
  float _rouletteSpeed = 0;
  float _movieButtonAngle = 0;
  float _movieButtonAngleVelocity = 0;
  float _movieButtonTime = 0;
  bool _initialized = false;
  CoinResultDelegate _onCoinResult;
  int _beforeGet = 0;
  int _get = 0;
  int _ratio = 1;
  std::unique_ptr<RewardController> _controller;
  Engine::Sequence _introSeq;
  bool _receiving = false;
  bool _introDone = false;
  float _headlessClock = 0;
};

/// Builds the screen under a fresh root of `file` (starting hidden) and returns its controller.
CoinRewardSceneManager* BuildCoinRewardScene(Engine::SceneFile& file);
/// "CoinRewardScene".
void RegisterCoinRewardScene(Engine::SceneFiles& scenes);

}  // namespace Bayline::Rewards
