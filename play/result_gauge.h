/*
 * Declares a row whose widgets are wired from outside through public pointers, while its progress
 * stays private. The expected order is Init, then Play, then polling playing() as Update moves the
 * bar.
 */
#pragma once
// One daily mission row of the results screen.
#include <string>

#include "engine/core.h"
#include "engine/render.h"
#include "engine/tween.h"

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

class CoinFlyAnimation;

/// One daily mission row of the results screen.
class ResultGauge : public Engine::Component {
 public:
  enum class IconType { Car = 0, Park = 1, Coin = 2 };

  Engine::UI::Image* _iconImage = nullptr;
  Engine::SpritePtr _carIconSprite, _parkIconSprite, _coinIconSprite;
  // The full-length track; its width is what a ratio of 1 stands for.
  Engine::RectTransform* _gaugeBaseTransform = nullptr;
  // The bar inside the track, resized in x while its height is kept.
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
  // Share of the track to fill, from 0 to 1.
  float _gaugeRatioGoal = 0;
  bool _playing = false;
  float _flyCoinRatio = 0;
  Engine::Sequence _sequence;
  bool _sequenceEnd = false;
  // Borrowed from the caller of Play; may be null, in which case no coins fly.
  CoinFlyAnimation* _coinFlyAnimation = nullptr;
};

}  // namespace Bayline
