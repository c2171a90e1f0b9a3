#pragma once
// Dims a rewarded-ad button while no rewarded ad is ready, so it cannot be pressed in vain.
#include <functional>
#include <vector>

#include "engine/core.h"

namespace Engine::UI {
class Graphic;
}

class RewardedWatcher : public Engine::Component {
 public:
  /// Switch the graphics off instead of greying them out.
  bool _byDisable = false;

  /// Whether a rewarded ad is ready; the shell points it at the ad policy's CanShowRewarded.
  /// Empty: never ready.
  static inline Engine::RunHook<bool()> canShowRewarded;

  void Awake() override;
  void Start() override;
  void Update() override;

 private:
  void Apply(bool ready);
  std::vector<Engine::Ref<Engine::UI::Graphic>> _graphics;
  bool _prevReady = true;
};
