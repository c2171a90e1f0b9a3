#include "level/scenery_looks.h"

#include <memory>

#include "engine/core.h"
#include "engine/physics.h"
#include "engine/render.h"
#include "level/ground_mesh_generator.h"
#include "level/level_fx.h"
#include "level/level_parts.h"

namespace Bayline::SceneryLooks {

namespace {

constexpr const char* kGroundTexture = "Ground/Textures/Ground";

/// Gravel chips thrown up where the finger draws: pale stone, the second colour mixed with the
/// line's colour when the finger goes down, so the trail reads as the car's.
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

uint32_t NextEffectSeed() {
  // Each run draws the same sequence.
  static Engine::RunValue<uint32_t> seed{0x5eed};
  seed.value = seed.value * 1664525u + 1013904223u;
  return seed.value | 1u;
}

Engine::MaterialPtr GroundMaterial() {
  static Engine::RunValue<std::weak_ptr<Engine::Material>> shared;
  if (auto m = shared.value.lock()) return m;
  if (!Engine::Resources::Exists(kGroundTexture)) return nullptr;
  Engine::TexturePtr tex = Engine::Texture::Load(Engine::Resources::Locate(kGroundTexture));
  if (!tex) return nullptr;
  // The far end of a lot is seen at a grazing angle: without mip-maps the asphalt shimmers.
  tex->mipmaps = true;
  tex->filterMode = Engine::FilterMode::Trilinear;
  auto m = Engine::Material::Create(Engine::Shader::Lit, "Ground", {1, 1, 1, 1}, tex);
  shared.value = m;
  return m;
}

Engine::Object* BuildGround(Engine::Transform* parent) {
  Engine::Object* o = Engine::Object::Create("Ground", parent);
  o->AddComponent<Engine::BoxCollider>();
  o->AddComponent<Engine::MeshFilter>();
  auto& r = o->AddComponent<Engine::MeshRenderer>();
  Engine::MaterialPtr asphalt = GroundMaterial();
  r.SetSharedMaterial(asphalt ? asphalt : Engine::Material::Create(Engine::Shader::Lit, "Ground", {0.36f, 0.38f, 0.42f, 1}));
  r.castShadows = false;
  r.receiveShadows = true;
  o->AddComponent<GroundMeshGenerator>();
  return o;
}

Engine::Object* BuildGravelEffect(Engine::Transform* parent) {
  Engine::Object* o = Engine::Object::Create("Gravel", parent);
  auto& effect = o->AddComponent<GravelEffect>();
  auto& ps = o->AddComponent<Engine::ParticleSystem>();
  ps.settings = GravelSettings();
  ps.settings.randomSeed = NextEffectSeed();
  static Engine::RunValue<Engine::MaterialPtr> chips;
  if (!chips.value) chips.value = [] {
    auto m = Engine::Material::Create(Engine::Shader::Sprite, "Gravel", {1, 1, 1, 1},
                                      Engine::ParticleSystem::DefaultTexture());
    m->blend = Engine::BlendMode::Alpha;
    m->depthWrite = false;
    m->cull = Engine::CullMode::Off;
    return m;
  }();
  ps.material = chips.value;
  auto& driver = o->AddComponent<GravelParticles>();
  driver.effect = &effect;
  driver.particles = &ps;
  return o;
}

void RegisterPrefabs() {
  // The prefab registry lasts one run: so does the note that it holds the scenery.
  static Engine::RunValue<bool> done;
  if (done.value) return;
  done.value = true;
  Engine::Resources::RegisterPrefab(LevelParts::kGroundPrefab, BuildGround);
  Engine::Resources::RegisterPrefab(kGravelEffectPrefab, BuildGravelEffect);
}

}  // namespace Bayline::SceneryLooks
