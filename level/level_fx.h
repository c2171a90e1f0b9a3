#pragma once
// Stand-ins for the animator and particle system a level's objects use. They keep the state
// the game logic sets (which animation plays, whether particles are emitting and in which
// colour) so the logic can be played and tested; the visuals hang off them.
#include <string>

#include "engine/core.h"

namespace Bayline {

/// Plays named states ("Idle", "Arrive", "Get"). Enabled and disabled like a component.
class StateAnimator : public Engine::Component {
 public:
  float speed = 1;
  void Play(const std::string& state) {
    currentState_ = state;
    ++playCount_;
  }
  const std::string& currentState() const { return currentState_; }
  int playCount() const { return playCount_; }
  Component* CloneTo(Engine::Object& target) const override {
    auto& c = target.AddComponent<StateAnimator>();
    c.speed = speed;
    c.SetEnabled(enabled());
    return &c;
  }

 private:
  std::string currentState_;
  int playCount_ = 0;
};

/// The gravel that follows a finger while it draws: started, stopped and coloured.
class GravelEffect : public Engine::Component {
 public:
  Engine::Color color{1, 1, 1, 1};
  void Play() { playing_ = true; }
  void Stop() { playing_ = false; }
  bool isPlaying() const { return playing_; }
  Component* CloneTo(Engine::Object& target) const override {
    auto& c = target.AddComponent<GravelEffect>();
    c.color = color;
    return &c;
  }

 private:
  bool playing_ = false;
};

}  // namespace Bayline
