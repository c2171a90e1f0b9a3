#pragma once
// The results screen: the three daily missions fill their gauges, and a tap moves on.
#include <array>

#include "engine/core.h"
#include "engine/routine.h"
#include "common/spring_animation.h"
#include "data/user.h"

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
class DownDetector;
class ResultGauge;

/// The results screen of the newer result variant: the three daily missions fill their gauges,
/// a mission completed now pays its coins, and a tap moves on.
class ResultUi : public Engine::Component {
 public:
  using DailyMission = Data::User::DailyMission;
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
  /// The counts shown last, kept in the player record (paid prizes survive a relaunch).
  DailyMission previousDailyMission() const;

 private:
  bool _nextTapped = false;
  SpringAnimation _tapToNextAnim;
};

/// The results overlay ("Prefabs/ResultUi").
Engine::Object* BuildResultUi(Engine::Transform* parent);

}  // namespace Bayline
