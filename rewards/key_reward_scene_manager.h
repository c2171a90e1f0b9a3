#pragma once
// The key reward: with three keys the player opens boxes, one key each. One box may hold a
// car skin (shown as the top prize), the others coins. When the three openings are used, a
// rewarded ad buys a second chance of three more, free openings; declining closes the screen
// with a white-out. What a box holds is granted the moment it is opened.
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/core.h"
#include "engine/render.h"
#include "engine/tween.h"
#include "rewards/reward_scenes.h"

namespace Engine {
class Camera;
class Canvas;
class CanvasGroup;
class RectTransform;
class RenderTexture;
class SceneFile;
class SceneFiles;
namespace UI {
class Image;
class RawImage;
class Text;
}  // namespace UI
}  // namespace Engine

namespace Bayline {
class MovieButton;
class PointerTrigger;
class RewardController;
}  // namespace Bayline

namespace Bayline::Rewards {

class KeyRewardBox;

class KeyRewardSceneManager : public Engine::Component, public IKeyRewardScreen {
 public:
  using CompleteDelegate = std::function<void(bool rewardWatched)>;

  class Coin;
  class Skin;
  /// What a box holds.
  class KeyReward {
   public:
    virtual ~KeyReward() = default;
    virtual std::string ToString() const = 0;
    bool IsCoin() const { return ToCoin() != nullptr; }
    bool IsSkin() const { return ToSkin() != nullptr; }
    virtual const Coin* ToCoin() const { return nullptr; }
    virtual const Skin* ToSkin() const { return nullptr; }
  };
  class Coin final : public KeyReward {
   public:
    explicit Coin(int32_t a) : amount(a) {}
    int32_t amount;
    std::string ToString() const override { return "コイン" + std::to_string(amount) + "枚"; }
    const Coin* ToCoin() const override { return this; }
  };
  class Skin final : public KeyReward {
   public:
    explicit Skin(int32_t id) : skinId(id) {}
    int32_t skinId;
    std::string ToString() const override { return "スキン:" + std::to_string(skinId); }
    const Skin* ToSkin() const override { return this; }
  };

  // Set by the template.
  Engine::Canvas* _canvas = nullptr;
  Engine::Object* _screenRoot = nullptr;
  Engine::UI::Image* _background = nullptr;
  Engine::UI::Text* _title = nullptr;
  Engine::Transform* _titleRoot = nullptr;  // the title with its ribbon
  Engine::UI::Image* _flash = nullptr;
  Engine::Transform* _topPrizeRoot = nullptr;
  Engine::Transform* _boxRoot = nullptr;
  std::vector<KeyRewardBox*> _boxes;
  Engine::UI::Image* _counterTemplate = nullptr;
  Engine::SpritePtr _counterSprite;
  Engine::SpritePtr _counterEmptySprite;
  Engine::Transform* _counterRoot = nullptr;
  /// Between the centres of neighbouring key slots, in canvas units.
  float _counterSpacing = 140;
  MovieButton* _secondChanceButton = nullptr;
  Engine::Transform* _secondChanceRoot = nullptr;  // scaled in when offered
  Engine::UI::Text* _noThanksButton = nullptr;
  PointerTrigger* _noThanksTrigger = nullptr;
  Engine::Object* _prizeCarSkinRoot = nullptr;
  Engine::Object* _defaultPrizeCarSkin = nullptr;
  Engine::Object* _prizeCoinRoot = nullptr;
  Engine::UI::Text* _prizeCoinAmount = nullptr;
  /// The display of the opened skin box's model; moved into that box when it opens.
  Engine::Object* _rewardCarSkinRoot = nullptr;
  Engine::Object* _defaultRewardCarSkin = nullptr;
  /// Where the models stand: stages of their own, each drawn by a camera into a texture.
  Engine::Transform* _prizeModelStage = nullptr;
  Engine::Transform* _rewardModelStage = nullptr;
  /// A headless run has nobody to tap: the screen opens boxes and declines by itself, one step
  /// each this many seconds; < 0 never.
  float _headlessStep = 0.5f;

  KeyRewardSceneManager();
  ~KeyRewardSceneManager() override;

  /// At creation, once the template's references are set: the second chance's controller,
  /// with the no-thanks text as its decline graphic.
  void CreateController();
  void Show(std::function<void(bool rewardWatched)> callback) override;
  void Hide();
  /// Opened on its own (the scene file launched by itself, not through the scene stack), the
  /// screen shows itself.
  void Start() override;
  void Update() override;

  void OnClickBox(KeyRewardBox& box);
  void OnClickSecondChance();
  void OnClickNoThanks();
  void OnReceive();
  void OnComlpetedSelectBox(KeyRewardBox& box);

  bool shown() const;
  int remainCount() const { return _remainCount; }
  int secondChanceCount() const { return _secondChanceCount; }
  bool isHide() const { return _isHide; }
  bool secondChanceOffered() const;
  const std::vector<Engine::UI::Image*>& counters() const { return _counters; }
  RewardController* controller() const { return _controller.get(); }
  /// The random source of the box contents (the app's, unless a test sets one).
  std::function<uint32_t()> random;

 private:
  void DrawCounters();
  void StartWaitingPulse();
  void StopCounterAnimation();
  void StopAnimations();
  void OnSeriesEnd();
  void Close();
  void ChooseRewards();
  Engine::Object* ReplaceModel(Engine::Object* previous, Engine::Object* defaultModel, int32_t skinId);
  int RandomBelow(int n);
  bool AnyClosedBox() const;

  std::vector<Engine::UI::Image*> _counters;
  int32_t _startCoins = 0;
  int32_t _remainCount = 0;
  int32_t _secondChanceCount = 0;
  bool _isHide = true;
  CompleteDelegate _callback;
  Engine::Object* _prizeCarSkin = nullptr;
  Engine::Object* _rewardCarSkin = nullptr;
  Engine::Sequence _seq;
  Engine::Sequence _counterSeq;
  Engine::Tweener _coinCounterTween;
  bool _rewardWatched = false;
  std::unique_ptr<RewardController> _controller;
  bool _introDone = false;
  bool _busy = false;  // a key slot is being punched: the series end is still to come
  float _headlessClock = 0;
};

class KeyRewardBox : public Engine::Component {
 public:
  // Set by the template.
  Engine::UI::Image* _flash = nullptr;
  Engine::UI::Image* _background = nullptr;
  Engine::SpritePtr _unopenBackground;
  Engine::SpritePtr _openBackground;
  Engine::Color _unopenColor{1, 1, 1, 1};
  Engine::Color _openColor{1, 1, 1, 1};
  Engine::UI::Image* _icon = nullptr;
  Engine::Object* _coinRoot = nullptr;
  Engine::UI::Text* _coinAmount = nullptr;
  std::vector<Engine::RectTransform*> _flyCoins;
  Engine::Transform* _carRoot = nullptr;
  PointerTrigger* _trigger = nullptr;

  void Prepare(KeyRewardSceneManager* manager, std::shared_ptr<KeyRewardSceneManager::KeyReward> reward);
  void Select(std::function<void(KeyRewardBox&)> callback);
  void SetCarSkin(Engine::Transform* carSkinRoot);
  void OnClick();

  bool isOpen() const { return _isOpen; }
  std::shared_ptr<KeyRewardSceneManager::KeyReward> reward;
  /// Uniform integers in [lo, hi] for the coins' scatter (a seeded generator unless set).
  std::function<int(int lo, int hi)> randomInt;

 private:
  Engine::Ref<KeyRewardSceneManager> _manager;
  bool _isOpen = false;
  Engine::Sequence _seq;
  std::mt19937 _rng{4242};
};

/// Builds the screen under a fresh root of `file` (starting hidden) with `boxCount` boxes.
KeyRewardSceneManager* BuildKeyRewardScene(Engine::SceneFile& file, int boxCount = 6);
/// "KeyRewardScene".
void RegisterKeyRewardScene(Engine::SceneFiles& scenes);

}  // namespace Bayline::Rewards
