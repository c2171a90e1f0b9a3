#pragma once
// The surprise reward: every few first-time level finishes a gift box opens with a surprise car
// skin the player has not received yet, or coins once they have them all. The player takes it
// by watching a rewarded ad or leaves it; while fewer surprise skins than the remote free count
// have been received, the box is free and a continue control takes it without an ad.
#include <cstdint>
#include <functional>
#include <string>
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
class Text;
}  // namespace UI
}  // namespace Engine

namespace Bayline {

class CoinCounter;
class CoinGetAnimation;
class MovieButton;
class RewardController;

/// Presents the prize: the gift box shakes and bursts open ("OpenSkin" with the car rising out
/// of it, or "OpenCoin" with the coin display), raising "OnOpen" and "OnSkinOpen" on the way.
class Reward3dPopup : public Engine::Component {
 public:
  Engine::Object* _animator = nullptr;       // the popup's picture; hidden when idle
  Engine::Transform* _box = nullptr;         // the gift box on the stage
  Engine::Transform* _lid = nullptr;
  Engine::Object* _defaultCarSkin = nullptr; // stand-in model; hidden while a prize is shown
  CoinGetAnimation* _coinGetAnimation = nullptr;

  void PlayOpenSkin(int32_t skinId);
  void PlayOpenCoin(int32_t coins);
  void FlyCoins(int32_t to, float coinRatio, CoinCounter* coinCounter, std::function<void()> onComplete);
  void Hide();
  void HideDefaultCarSkin();
  void OnReceiveAnimationEvent(const std::string& message);

  Engine::Object* carSkin() const { return _carSkin.get(); }
  const std::string& state() const { return _state; }
  /// The box has burst open and the prize stands in full view.
  bool opened() const { return _opened; }
  /// Runs once per opening, when the prize stands in full view.
  std::function<void()> onOpened;

 private:
  void PlayOpen(bool skin);
  void Opened();
  Engine::Ref<Engine::Object> _carSkin;
  bool _opened = false;
  Engine::Sequence _seq;
  std::string _state;
};

class SurpriseRewardSceneManager : public Engine::Component, public ISurpriseRewardScreen {
 public:
  using CompleteDelegate = std::function<void(bool rewardWatched)>;

  // Set by the screen's layout.
  Engine::Object* _screenRoot = nullptr;
  Engine::Canvas* _canvas = nullptr;
  Engine::UI::Image* _background = nullptr;
  MovieButton* _getButton = nullptr;
  Engine::UI::Text* _loseItButton = nullptr;
  Engine::UI::Text* _continueButton = nullptr;
  Engine::Object* _continueRoot = nullptr;  // the continue control's button around its text
  Reward3dPopup* _reward3dPopup = nullptr;
  Engine::UI::Text* _prizeLabel = nullptr;
  /// The plate under the box naming the prize (the skin's name or the coins); it shows once the
  /// box has opened.
  Engine::Object* _prizeNameRoot = nullptr;
  Engine::UI::Text* _prizeName = nullptr;

  /// Headless runs have nobody to tap: a free prize is taken after this long, and a paid one is
  /// left when no ad has paid out after _headlessGiveUpSeconds (auto-accept comes first when an
  /// ad is ready).
  float _headlessContinueSeconds = 1.5f;
  float _headlessGiveUpSeconds = 60;

  /// Where IsFree reads the free count from; empty: the remote setting freeSurpriseRewardCount.
  static inline std::function<int()> freeSurpriseRewardCountSource;

  SurpriseRewardSceneManager();
  ~SurpriseRewardSceneManager() override;

  void Start() override;
  void Update() override;

  void Show(CompleteDelegate callback) override;
  void Hide();
  bool IsFree() const;
  void DecideItem();

  void OnClickGet();
  void OnClickLose();
  void OnClickContinue();
  void OnClickImmersiveAds() {}
  void OnReceive();
  void Claim();
  void OnGet();
  void Complete();

  bool isRewardSkin() const { return _isRewardSkin; }
  int32_t surpriseSkinIndex() const { return _surpriseSkinIndex; }
  int32_t rewardCoin() const { return _rewardCoin; }
  bool rewardWatched() const { return _rewardWatched; }
  bool visible() const;
  RewardController* controller() const { return _controller.get(); }
  /// The prize's name in the player's language: the skin's name, or the coin amount.
  std::string PrizeName() const;
  /// The box has opened: the prize is named and, when free, the continue control is there.
  bool prizeShown() const { return _prizeShown; }

 private:
  void EnsureController();
  void OnPrizeShown();
  Engine::Sequence _seq;
  CompleteDelegate _callback;
  bool _isRewardSkin = false;
  int32_t _surpriseSkinIndex = 0;
  int32_t _rewardCoin = 0;
  int32_t _resultCoin = 0;
  bool _rewardWatched = false;
  bool _claimed = false;
  bool _open = false;
  bool _prizeShown = false;
  float _waited = 0;
  std::unique_ptr<RewardController> _controller;
};

/// Registers "SurpriseRewardScene".
void RegisterSurpriseRewardScene(Engine::SceneFiles& scenes);

}  // namespace Bayline
