/*
 * Plays coin bursts from a ring of reusable particle systems. CreatePool fills the ring once, and
 * Play takes the burst at _nextIndex, moves it and restarts it. Disabling the component hides the
 * bursts but keeps them for later; destroying it releases them.
 */
#include "level/coin_get_effect_manager.h"

#include <string>

#include "engine/core.h"
#include "engine/render.h"

namespace Bayline {

Engine::ParticleSettings CoinGetEffectManager::CoinBurstSettings() {
  Engine::ParticleSettings s;
  s.duration = 0.6f;
  s.looping = false;
  // All 14 flecks start at once, within the limit of 20 set below.
  s.bursts = {{0, 14}};
  s.startLifetime = {0.45f, 0.7f};
  s.startSpeed = {3.0f, 5.5f};
  s.startSize = {0.22f, 0.4f};
  s.startRotation = {0, 90};
  s.angularVelocity = {-360, 360};
  s.startColorA = {1.0f, 0.86f, 0.25f, 1};
  s.startColorB = {1.0f, 0.97f, 0.7f, 1};
  s.endSizeFactor = 0.4f;
  s.endTint = {1, 0.8f, 0.5f, 0};
  s.gravityModifier = 1.2f;
  s.drag = 1.5f;
  s.maxParticles = 20;
  s.shape = Engine::ParticleShape::Cone;
  s.coneAngle = 40;
  s.shapeRadius = 0.2f;
  return s;
}

Engine::Object* CoinGetEffectManager::CoinBurstFactory(Engine::Transform* parent) {
  Engine::Object* o = Engine::Object::Create("CoinGetEffect", parent);
  auto& ps = o->AddComponent<Engine::ParticleSystem>();
  ps.settings = CoinBurstSettings();
  static Engine::RunValue<Engine::MaterialPtr> additive;
  // The bursts share one material, made on first use. Depth writing is off so that overlapping
  // transparent flecks do not cut holes in each other.
  if (!additive.value) additive.value = [] {
    auto m = Engine::Material::Create(Engine::Shader::Sprite, "CoinGetEffect", {1, 1, 1, 1},
                                      Engine::ParticleSystem::DefaultTexture());
    m->blend = Engine::BlendMode::Alpha;
    m->depthWrite = false;
    m->cull = Engine::CullMode::Off;
    return m;
  }();
  ps.material = additive.value;
  return o;
}

void CoinGetEffectManager::CreatePool() {
  // A filled pool is kept, so both Start and Play can call this. After a failure that left it
  // empty, the next call tries again.
  if (!_instances.empty()) return;
  const Engine::Object::Factory& make = _burstTemplate ? _burstTemplate : Engine::Object::Factory(&CoinBurstFactory);
  for (int i = 0; i < _count; ++i) {
    Engine::Object* o = make(&transform());
    auto* ps = o ? o->GetComponent<Engine::ParticleSystem>() : nullptr;
    if (!ps) {
      Engine::Log::Error("CoinGetEffectManager: the burst template has no particle system");
      if (o) Engine::DestroyImmediate(o);
      // Bursts made before the failure stay in use, and the ring is just shorter.
      break;
    }
    o->SetActive(false);
    o->SetName(o->name() + "_" + std::to_string(i));
    _instances.emplace_back(ps);
  }
}

void CoinGetEffectManager::Play(const Engine::Vec3& worldPosition) {
  CreatePool();
  if (_instances.empty()) return;
  if (_nextIndex < 0 || _nextIndex >= int(_instances.size())) _nextIndex = 0;
  Engine::ParticleSystem* ps = _instances[size_t(_nextIndex)].get();
  // With six bursts, 5 is followed by 0. The index advances before the null check, so a destroyed
  // burst costs one effect and does not block the ring.
  _nextIndex = (_nextIndex + 1) % int(_instances.size());
  if (!ps) return;
  ps->gameObject().SetActive(true);
  ps->transform().SetPosition(worldPosition);
  // A reused burst may still be running; clearing it and rewinding the time makes it start afresh.
  ps->Clear();
  ps->SetTime(0);
  ps->Play();
}

void CoinGetEffectManager::OnDisable() {
  for (auto& r : _instances)
    if (auto* ps = r.get()) ps->gameObject().SetActive(false);
}

void CoinGetEffectManager::OnDestroy() {
  for (auto& r : _instances)
    if (auto* ps = r.get()) Engine::Destroy(&ps->gameObject());
  _instances.clear();
}

}  // namespace Bayline
