#include "shell/level_scenery.h"

#include <algorithm>
#include <cstdint>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/resources.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particles.h"
#include "engine/render/texture.h"
#include "level/background.h"
#include "level/coin_get_effect_manager.h"
#include "level/ground_mesh_generator.h"
#include "level/level.h"
#include "level/level_fx.h"
#include "level/level_parts.h"

namespace Bayline {

namespace {

constexpr const char* kGroundTexture = "Ground/Textures/Ground";
constexpr const char* kThumbnailFolder = "Background/Thumbnails";

// Lighting the presets do not set: a cool sky fill so shadowed sides stay readable, and soft
// shadows that ground the cars without blacking out the asphalt.
const Engine::Color kAmbientLight{0.62f, 0.66f, 0.74f, 1};
constexpr float kSunShadowStrength = 0.55f;

// Each particle system gets a seed of its own, so the effects never draw from the app's random
// source, which the puzzle's own randomness (crash dents) shares.
uint32_t NextEffectSeed() {
  static uint32_t seed = 0x5eed;
  seed = seed * 1664525u + 1013904223u;
  return seed | 1u;
}

/// The asphalt every built-in ground piece wears: lit, so the sun's shadows fall on it, and
/// mip-mapped, because the far end of a lot is seen at a grazing angle. Shared while any level
/// uses it.
Engine::MaterialPtr GroundMaterial() {
  static std::weak_ptr<Engine::Material> shared;
  if (auto m = shared.lock()) return m;
  if (!Engine::Resources::Exists(kGroundTexture)) return nullptr;
  Engine::TexturePtr tex = Engine::Texture::Load(Engine::Resources::Locate(kGroundTexture));
  if (!tex) return nullptr;
  tex->mipmaps = true;
  tex->filterMode = Engine::FilterMode::Trilinear;
  auto m = Engine::Material::Create(Engine::Shader::Lit, "Ground", {1, 1, 1, 1}, tex);
  shared = m;
  return m;
}

/// Gravel chips thrown up where the finger draws: stone grey mixed with a little of the line's
/// colour, so the trail reads as the car's.
Engine::ParticleSettings GravelSettings() {
  Engine::ParticleSettings s;
  s.duration = 1;
  s.looping = true;
  s.startLifetime = {0.35f, 0.65f};
  s.startSpeed = {1.5f, 3.0f};
  s.startSize = {0.2f, 0.36f};
  s.startRotation = {0, 360};
  s.angularVelocity = {-540, 540};
  s.startColorA = {0.86f, 0.82f, 0.74f, 1};
  s.startColorB = {0.7f, 0.66f, 0.6f, 1};
  s.endSizeFactor = 0.5f;
  s.endTint = {1, 1, 1, 0};
  s.gravityModifier = 1.0f;
  s.drag = 2.0f;
  s.maxParticles = 64;
  s.rateOverTime = 45;
  s.rateOverDistance = 12;
  s.shape = Engine::ParticleShape::Hemisphere;
  s.shapeRadius = 0.25f;
  return s;
}

/// Follows the level's gravel switch (Play on begin drag, Stop at the end of the line) with
/// the particle system beside it.
class GravelParticles final : public Engine::Component {
 public:
  GravelEffect* effect = nullptr;
  Engine::ParticleSystem* particles = nullptr;

  void Awake() override { SetDriven(DriveUpdate); }
  void Update() override {
    if (!effect || !particles) return;
    if (effect->isPlaying() && !particles->isEmitting()) {
      const Engine::Color& c = effect->color;
      particles->settings.startColorB = Engine::Color::Lerp({0.8f, 0.76f, 0.7f, 1}, {c.r, c.g, c.b, 1}, 0.55f);
      particles->Play();
    } else if (!effect->isPlaying() && particles->isEmitting()) {
      particles->Stop();
    }
  }
};

}  // namespace

Engine::Object* LevelScenery::BuildGravelEffect(Engine::Transform* parent) {
  Engine::Object* o = Engine::Object::Create("Gravel", parent);
  auto& effect = o->AddComponent<GravelEffect>();
  auto& ps = o->AddComponent<Engine::ParticleSystem>();
  ps.settings = GravelSettings();
  ps.settings.randomSeed = NextEffectSeed();
  static Engine::MaterialPtr chips = [] {
    auto m = Engine::Material::Create(Engine::Shader::Sprite, "Gravel", {1, 1, 1, 1},
                                      Engine::ParticleSystem::DefaultTexture());
    m->blend = Engine::BlendMode::Alpha;
    m->depthWrite = false;
    m->cull = Engine::CullMode::Off;
    return m;
  }();
  ps.material = chips;
  auto& driver = o->AddComponent<GravelParticles>();
  driver.effect = &effect;
  driver.particles = &ps;
  return o;
}

/// The level's view of the coin bursts.
class LevelScenery::CoinEffects final : public ICoinGetEffectManager {
 public:
  explicit CoinEffects(CoinGetEffectManager& manager) : manager_(&manager) {}
  void Play(const Engine::Vec3& position) override {
    if (auto* m = manager_.get()) m->Play(position);
  }

 private:
  Engine::Ref<CoinGetEffectManager> manager_;
};

LevelScenery::LevelScenery(Engine::Camera& camera, Engine::Transform& parent) {
  Engine::RenderSettings::ambientLight = kAmbientLight;

  Engine::Object* sunObj = Engine::Object::Create("Sun", &parent);
  sun_ = &sunObj->AddComponent<Engine::Light>();
  sun_->shadowStrength = kSunShadowStrength;
  sunObj->transform().SetEulerAngles({50, -30, 0});

  if (!Engine::Resources::List(kThumbnailFolder).empty()) {
    background_ = &Background::Create(camera, sun_);
  } else {
    Engine::Log::Info("LevelScenery: no background pictures under Background/Thumbnails; the clear colour shows");
  }

  Engine::Object* fx = Engine::Object::Create("CoinGetEffectManager", &parent);
  coins_ = &fx->AddComponent<CoinGetEffectManager>();
  coins_->_burstTemplate = [](Engine::Transform* p) {
    Engine::Object* o = CoinGetEffectManager::CoinBurstFactory(p);
    if (auto* ps = o->GetComponent<Engine::ParticleSystem>()) ps->settings.randomSeed = NextEffectSeed();
    return o;
  };
  coinEffects_ = std::make_unique<CoinEffects>(*coins_);

  auto* templates = Engine::Object::Create("SceneryTemplates", &parent);
  templates->SetActive(false);
  gravelPrefab_ = Engine::Object::Create("Gravel", &templates->transform());
  gravelPrefab_->SetFactory(&LevelScenery::BuildGravelEffect);
}

LevelScenery::~LevelScenery() = default;

ICoinGetEffectManager* LevelScenery::coinEffects() { return coinEffects_.get(); }

int LevelScenery::BackgroundIndex(int levelIndex, int switchInterval, int normalCount) {
  if (normalCount <= 0) return 0;
  const int interval = switchInterval < 1 ? kDefaultBackgroundSwitchInterval : switchInterval;
  const int step = std::max(levelIndex, 0) / interval;
  return step % normalCount;
}

void LevelScenery::ShowBackground(int levelIndex, bool bonus, int switchInterval) {
  if (!background_ || background_->NormalCount() < 1) return;
  if (bonus)
    background_->SetBonus();
  else
    background_->Set(BackgroundIndex(levelIndex, switchInterval, background_->NormalCount()));
}

void LevelScenery::DressGround(Level& level) {
  if (Engine::Resources::HasPrefab(LevelParts::kGroundPrefab)) return;
  Engine::MaterialPtr asphalt = GroundMaterial();
  if (!asphalt) return;
  for (GroundMeshGenerator* g : level.gameObject().GetComponentsInChildren<GroundMeshGenerator>()) {
    auto* r = g->gameObject().GetComponent<Engine::MeshRenderer>();
    if (!r) continue;
    r->SetSharedMaterial(asphalt);
    r->receiveShadows = true;
  }
}

}  // namespace Bayline
