#pragma once
// Tweens and sequences. (Being written: this is the contract the app loop calls.)
namespace Engine {
class TweenManager {
 public:
  TweenManager();
  ~TweenManager();
  /// Advances every tween that runs in the frame update.
  void Update(float deltaTime, float unscaledDeltaTime);
  /// Advances every tween marked to run in the physics step.
  void FixedUpdate(float fixedDeltaTime);
  void KillAll();
};
}  // namespace Engine
