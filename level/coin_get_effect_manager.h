#pragma once
// The coin-burst effect: a fixed pool of particle bursts, reused in turn, so picking up coins
// never creates anything while playing.
#include <functional>
#include <vector>

#include "engine/core.h"
#include "engine/render.h"

namespace Bayline {

class CoinGetEffectManager : public Engine::Component {
 public:
  /// Builds one burst under the given parent; its object carries the ParticleSystem. Left
  /// empty, the golden coin burst of CoinBurstFactory.
  Engine::Object::Factory _burstTemplate;
  int _count = 6;
  std::vector<Engine::Ref<Engine::ParticleSystem>> _instances;
  int _nextIndex = 0;

  void Start() override { CreatePool(); }
  void OnDisable() override;
  void OnDestroy() override;

  /// Plays one burst at a world position. With more bursts in flight than the pool holds, the
  /// oldest one starts over here.
  void Play(const Engine::Vec3& worldPosition);
  /// Creates the pool (at the first frame; Play makes it earlier when needed).
  void CreatePool();

  /// Golden flecks thrown up and falling back, a quarter of a second of sparkle.
  static Engine::ParticleSettings CoinBurstSettings();
  static Engine::Object* CoinBurstFactory(Engine::Transform* parent);
};

}  // namespace Bayline
