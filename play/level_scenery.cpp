/*
 * Builds the surroundings of the levels once and then switches the background per level. The
 * constructor creates the sun first because the background is given it, then the coin bursts and
 * an inactive holder for the gravel template. A level reaches the bursts through a small adapter,
 * while ShowBackground turns a level index into a picture. Without pictures the background stays
 * null and ShowBackground does nothing.
 */
#include "play/level_scenery.h"

#include <algorithm>
#include <cstdint>

#include "engine/core.h"
#include "engine/render.h"
#include "level/background.h"
#include "level/coin_get_effect_manager.h"
#include "level/ground_mesh_generator.h"
#include "level/level.h"
#include "level/level_fx.h"
#include "level/level_parts.h"
#include "level/scenery_looks.h"

namespace Bayline {

namespace {

constexpr const char* kThumbnailFolder = "Background/Thumbnails";

// Lighting the presets do not set: a cool sky fill so shadowed sides stay readable, and soft
// shadows that ground the cars without blacking out the asphalt.
const Engine::Color kAmbientLight{0.62f, 0.66f, 0.74f, 1};
constexpr float kSunShadowStrength = 0.55f;

}  // namespace

/// The level's view of the coin bursts.
class LevelScenery::CoinEffects final : public ICoinGetEffectManager {
 public:
  explicit CoinEffects(CoinGetEffectManager& manager) : manager_(&manager) {}
  void Play(const Engine::Vec3& position) override {
    // The manager is a scene object that can be gone before this adapter, so it is looked up on
    // each call and a late burst is dropped.
    if (auto* m = manager_.get()) m->Play(position);
  }

 private:
  Engine::Ref<CoinGetEffectManager> manager_;
};

LevelScenery::LevelScenery(Engine::Camera& camera, Engine::Transform& parent) {
  SceneryLooks::RegisterPrefabs();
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
  // Wraps the stock factory to give each new burst its own seed. A burst without a particle system
  // is returned unchanged.
  coins_->_burstTemplate = [](Engine::Transform* p) {
    Engine::Object* o = CoinGetEffectManager::CoinBurstFactory(p);
    if (auto* ps = o->GetComponent<Engine::ParticleSystem>()) ps->settings.randomSeed = SceneryLooks::NextEffectSeed();
    return o;
  };
  coinEffects_ = std::make_unique<CoinEffects>(*coins_);

  auto* templates = Engine::Object::Create("SceneryTemplates", &parent);
  // The holder is inactive, so the template under it stays inactive in the scene and serves just
  // as a source for copies.
  templates->SetActive(false);
  gravelPrefab_ = Engine::Object::Create("Gravel", &templates->transform());
  gravelPrefab_->SetFactory(&SceneryLooks::BuildGravelEffect);
}

// Frees the adapter; the scene objects are held by plain pointers and are not destroyed here.
LevelScenery::~LevelScenery() = default;

ICoinGetEffectManager* LevelScenery::coinEffects() { return coinEffects_.get(); }

// With an interval of 5 and 4 pictures, level 12 gives 12 / 5 = 2, picture 2, and level 23 gives
// step 4, which wraps to picture 0. A negative index counts as 0, and the count check keeps the
// modulo from dividing by zero.
int LevelScenery::BackgroundIndex(int levelIndex, int switchInterval, int normalCount) {
  if (normalCount <= 0) return 0;
  const int interval = switchInterval < 1 ? kDefaultBackgroundSwitchInterval : switchInterval;
  const int step = std::max(levelIndex, 0) / interval;
  return step % normalCount;
}

void LevelScenery::ShowBackground(int levelIndex, bool bonus, int switchInterval) {
  // Bonus levels pass this check as well, so the bonus picture needs at least one normal picture
  // to be loaded.
  if (!background_ || background_->NormalCount() < 1) return;
  if (bonus)
    background_->SetBonus();
  else
    background_->Set(BackgroundIndex(levelIndex, switchInterval, background_->NormalCount()));
}

}  // namespace Bayline
