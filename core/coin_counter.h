#pragma once
// The coin and key counters of the top bar, the coin bursts that fly into the coin counter, and
// the coin stream that raises a counter coin by coin. The counters only display: the screens
// change the player record first and then animate the counters towards the new totals.
#include <array>
#include <functional>
#include <random>
#include <vector>

#include "engine/core.h"
#include "engine/render.h"
#include "engine/routine.h"
#include "engine/tween.h"
#include "common/pooling_container.h"

namespace Engine {
class Canvas;
class Camera;
class RectTransform;
namespace UI {
class Image;
class Text;
}  // namespace UI
}  // namespace Engine

namespace Bayline {

class CoinCounter : public Engine::Component {
 public:
  // Set by the template.
  Engine::UI::Text* _amount = nullptr;
  Engine::Transform* _getButtonRoot = nullptr;
  Engine::UI::Text* _getAmountText = nullptr;
  Engine::Transform* _popupRoot = nullptr;
  /// Where flying coins land (the coin icon); the counter itself when not set.
  Engine::Transform* _icon = nullptr;

  std::function<void()> onGetButtonClick;
  int32_t getAmount = 0;

  void Awake() override;

  int32_t amount() const { return _value; }
  /// Shows the player's coins at once.
  void UpdateAmount();
  /// Shows `amount` at once (a total before coins are added).
  void SetAmount(int32_t amount);
  /// Counts the shown value to `to` over `duration` with the default ease, through every
  /// integer on the way.
  Engine::Tweener PlayTo(int32_t to, float duration);
  /// The coins the current level offers, counted over 0.25 s in the popup's "+N".
  void SetGetAmount(int32_t amount);
  void SetGetButtonEnabled(bool enabled);
  void SetGetButtonEmphasisEnabled(bool) {}

  void OpenPopup();
  void HidePopup();
  void HidePopupImmediate();
  void TogglePopup();
  bool popupOpened() const { return _popupOpened; }

  /// Tap on the counter.
  void OnPointerOpen();
  /// Tap on the get button.
  void OnPointerGet();

  /// Where the counter's coin icon is on the screen, in pixels.
  Engine::Vec2 ScreenPoint() const;
  Engine::Transform& landing() const { return _icon ? *_icon : transform(); }
  /// The game-wide counter: the core's; without one, the counter the core's coin-counter
  /// transform belongs to.
  static CoinCounter* Main();

 private:
  void Show(int32_t value);
  int32_t _value = 0;
  bool _popupOpened = false;
  Engine::Tweener _popupTween;
  Engine::Tweener _countTween;
  Engine::Tweener _getAmountTween;
  int32_t _getAmountShown = 0;
};

class KeyCounter : public Engine::Component {
 public:
  static constexpr int kSlots = 3;
  // Set by the template.
  Engine::Transform* _root = nullptr;
  Engine::UI::Image* _slot = nullptr;  // the slot every copy is made from
  Engine::SpritePtr _key;
  Engine::SpritePtr _empty;
  float _spacing = 96;  // between slot centres, in canvas units

  std::vector<Engine::UI::Image*> _counters;

  /// Three slots, the first `amount` of them holding a key.
  void SetAmount(int amount);
  void UpdateByUser();
  /// How many slots show a key now.
  int shownKeys() const;
};

/// A burst of coins spreading out from a point, pausing, then flying into the coin counter,
/// which then counts up.
class CoinFlyAnimation : public Engine::Component {
 public:
  std::vector<Engine::UI::Image*> _flyCoins;
  Engine::RectTransform* _flyCoinsRoot = nullptr;
  Engine::Vec2 _flyCoinStartRange{400, 400};
  float _pauseDuration = 0.5f;
  /// The counter the coins fly into (CoinCounter::Main() when empty).
  Engine::Ref<CoinCounter> counter;

  Engine::RectTransform* coinsRootTransform() const { return _flyCoinsRoot; }
  Engine::Sequence Play(int32_t toCounterAmount, float coinRatio, Engine::Vec2 fromScreenPoint,
                        std::function<void()> onFinalFlightStart = {},
                        Engine::Sequence sequenceToAppend = {});
  void Stop();
  /// The spread offsets; a seeded generator unless replaced.
  std::function<float()> random01;

 private:
  CoinCounter* Target() const;
  float Random01();
  std::mt19937 rng_{12345};
  Engine::Sequence _seq;
};

/// The centred "+N" with a rotating shine and a coin, which turns into a burst on demand.
class CoinGetAnimation : public Engine::Component {
 public:
  Engine::Canvas* _canvas = nullptr;
  Engine::UI::Image* _shine = nullptr;
  Engine::UI::Image* _coin = nullptr;
  Engine::UI::Text* _text = nullptr;
  CoinFlyAnimation* _coinFlyAnimation = nullptr;
  Engine::RectTransform* _centerRoot = nullptr;

  void Awake() override;
  void Update() override;

  Engine::Sequence Appear(int32_t get);
  Engine::Sequence FlyCoins(int32_t to, float coinRatio, bool hideAmountText);
  Engine::Sequence FlyCoinsFrom(int32_t to, float coinRatio, Engine::Vec2 fromScreenPoint);
  void SetCenterYOffset(float y);
  void Hide();
  void KillSeqs();

 private:
  Engine::Sequence _seq;
};

/// A stream of pooled coins bursting out one after another and flying into a counter, each
/// arrival raising it.
class CoinShooter : public Engine::Component {
 public:
  class CoinPool : public Merrow::ObjectPool::PoolingContainer<Engine::UI::Image> {};
  static constexpr int kPrepared = 20;

  CoinCounter* _target = nullptr;
  CoinPool _coinPool;

  void Init();
  void Shoot(float duration, int flyAmount, int32_t from, int32_t to, std::function<void()> callback = {});
  /// Uniform values in [0, 1) for the burst directions (a seeded generator unless replaced).
  std::function<float()> random01;

 private:
  static Engine::Routine CoShoot(Engine::Ref<CoinShooter> self, float duration, int flyAmount, int32_t from,
                                 int32_t to, std::function<void()> callback);
  float Random01();
  int RandomInt(int lo, int hiExclusive);
  std::mt19937 rng_{777};
};

}  // namespace Bayline
