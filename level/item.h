#pragma once
// A coin or a key on the ground, picked up by any vehicle driving through it.
//
// The level relies on: type(), Init(level), Play() at every run start, Restore() at every
// restore, and a call to Level::OnPickedUp(item) when a vehicle takes it. When the player has
// already cleared the level, the level swaps every key for a coin built from the coin template.
#include "engine/core.h"
#include "engine/physics.h"

namespace Bayline {

class Level;
class StateAnimator;

class Item : public Engine::Component {
 public:
  enum class Type : int { Coin = 0, Key = 1 };

  // Set in the template.
  Type _type = Type::Coin;
  StateAnimator* _animator = nullptr;
  Engine::Collider* _collider = nullptr;

  void Init(Level* level);
  void Format();
  void Play();
  void Restore();
  void OnTriggerEnter(Engine::Collider& other) override;
  Component* CloneTo(Engine::Object& target) const override;

  Type type() const { return _type; }
  bool collected() const { return collected_; }

 protected:
  Level* _level = nullptr;
  bool collected_ = false;
};

}  // namespace Bayline
