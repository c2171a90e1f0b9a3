/*
 * Runs one play session and builds the screen it lives in. Build makes the camera setup,
 * templates, scenery, banner and canvas and wires them into one controller; Start then sets the
 * player's next level going. From there the three frame methods only pass frames to the
 * controller, and stop while the paused flag is set. The coroutines are what a level end or a skip
 * waits on: reward screens and ads. The skin screen takes over camera, UI and physics, and its
 * closing callback hands them back.
 */
#include "play/game_scene.h"

#include "rewards/reward_scene_registry.h"

#include <cmath>
#include <string>

#include "data/user.h"
#include "engine/core.h"
#include "engine/physics.h"
#include "engine/render.h"
#include "engine/ui.h"
#include "level/background.h"
#include "level/coin_get_effect_manager.h"
#include "level/layers.h"
#include "level/level.h"
#include "level/level_loader.h"
#include "level/level_parts.h"
#include "level/level_presentation.h"
#include "level/part_looks.h"
#include "level/path_renderer.h"
#include "looks/level_art.h"
#include "presentation/localization_key.h"
#include "presentation/localization_manager.h"
#include "presentation/se.h"
#include "core/coin_counter.h"
#include "core/counter_prefabs.h"
#include "services/remote_settings.h"
#include "services/ad_policy.h"
#include "services/ingame_immersive_ad_manager.h"
#include "common/common.h"
#include "common/const.h"
#include "core/core.h"
#include "play/drawing_tutorial.h"
#include "play/game_scene_manager.h"
#include "level/level_bundle.h"
#include "play/level_scenery.h"
#include "play/menu_button.h"
#include "play/play_screen_layout.h"
#include "play/play_screen_parts.h"
#include "play/play_screen_prefabs.h"
#include "play/skin_button.h"
#include "play/skip_button.h"
#include "rewards/reward_scenes.h"
#include "common/scene_manager.h"

namespace Bayline {

using Merrow::SceneManagement::SceneManager;

namespace {

// Null without a core; callers then use defaults of their own, such as a coin ratio of 5 or a
// surprise interval of 11.
const RemoteSettings* Remote() { return Core::instance ? Core::instance->remoteSettings.get() : nullptr; }

// Opens a screen of the scene stack and waits until it says it is done. A screen whose scene
// file is not there is skipped with a log line, so a level end never hangs on it.
template <class T, class ShowFn>
Engine::Routine CoOpenScreen(SceneManager* stack, ShowFn show) {
  if (!stack) co_return;
  Engine::App* app = Engine::App::current();
  // A screen found in the stack, registered, or loaded under its name is enough to go on. It is
  // skipped only when all three fail; with no app the check does not apply.
  if (!stack->Find<T>() && app && !app->scenes().IsRegistered(T::kClassName) &&
      !app->scenes().GetSceneByName(T::kClassName)) {
    Engine::Log::Info(std::string("GameScene: no scene file ") + T::kClassName + "; skipped");
    co_return;
  }
  // Shared by the waiting coroutine and the screen's callbacks, since either may be gone before
  // the other. A plain local would die with the coroutine while a callback still wrote to it.
  auto waiting = std::make_shared<bool>(true);
  stack->FindOrLoadAsync<T>([waiting, show](T* scene) mutable {
    // An empty scene, or one with no manager, has to end the wait as well, or the level end would
    // hang.
    if (!scene || !scene->manager) {
      Engine::Log::Info(std::string("GameScene: ") + T::kClassName + " is not available; skipped");
      *waiting = false;
      return;
    }
    show(*scene->manager, [waiting] { *waiting = false; });
  });
  co_await Engine::Until([waiting] { return !*waiting; });
}

void SetSimulationEnabled(bool enabled) {
  if (Engine::App* app = Engine::App::current()) app->physics().SetSimulationEnabled(enabled);
}

// Restarts the crash burst every time the effect object is switched on.
class PlayOnEnable final : public Engine::Component {
 public:
  void OnEnable() override {
    if (auto* ps = gameObject().GetComponent<Engine::ParticleSystem>()) {
      ps->Clear();
      ps->Play();
    }
  }
};

}  // namespace

GameScene::GameScene() { SetDriven(DriveUpdate | DriveFixedUpdate | DriveLateUpdate); }

GameScene::~GameScene() {
  // A play scene that goes while the skin screen is open must not leave the world frozen.
  if (_paused) SetSimulationEnabled(true);
  // The core's pointer leads to a landing point that goes with this scene. It is cleared only
  // while it still points at ours, so one set by another screen stays.
  if (Core::instance && _coinCounterLanding && Core::instance->coinCounterTransform == _coinCounterLanding)
    Core::instance->coinCounterTransform = nullptr;
}

// The scene stack is made first, so it is there before the controller can ask for a screen. Init
// then gives the controller its scene and camera, Prepare picks the level and GameStart sets it
// going.
void GameScene::Start() {
  if (_canvas) AttachCanvasToMainCamera(*_canvas, kCanvasPlaneOffset);
  _sceneManager = std::make_unique<SceneManager>();
  _sceneManager->Init();
  if (!_manager) {
    Engine::Log::Error("GameScene.Start: no play-screen controller");
    return;
  }
  Engine::Camera* camera = Core::instance ? Core::instance->mainCamera() : Engine::Camera::main();
  _manager->Init(this, camera);
  // The count of completed levels doubles as the index of the next one: after 7 completed levels
  // index 7 is played, the eighth. The false marks it as no replay.
  _manager->Prepare(Common::user().levelCompleteCount(), false);
  _manager->GameStart();
}

void GameScene::Update() {
  if (_paused) {
    Engine::RenderSettings::shadowDistance = kSkinSceneShadowDistance;
    return;
  }
  if (_manager && _manager->isActiveAndEnabled()) _manager->ManualUpdate(Engine::Time::deltaTime);
}

void GameScene::FixedUpdate() {
  if (!_paused && _manager && _manager->isActiveAndEnabled()) _manager->ManualFixedUpdate();
}

void GameScene::LateUpdate() {
  if (!_paused && _manager && _manager->isActiveAndEnabled()) _manager->ManualLateUpdate();
}

void GameScene::ShowSkinButton() {
  if (_skinButtonRoot) _skinButtonRoot->SetActive(true);
}

void GameScene::HideSkinButton() {
  if (_skinButtonRoot) _skinButtonRoot->SetActive(false);
}

void GameScene::UpdateCarSkin() {
  if (_manager) _manager->UpdateCarSkin();
}

// --- what the level end waits on -------------------------------------------------------------

Engine::Routine GameScene::CoWillCompleteLevel(Engine::Ref<Level> level, int coins, int keys) {
  (void)keys;
  // Read before the first wait; l is not touched after a co_await, by which time the level may be
  // gone.
  Level* l = level.get();
  const RemoteSettings* remote = Remote();
  const std::string mode = remote ? remote->coinRewardMode() : std::string("none");
  // A bonus level with coins goes to the coin screen and returns, so this wait opens at most one
  // reward screen. Zero coins or the mode "none" falls through to the surprise check.
  if (l && l->type() == Level::Type::Bonus && coins > 0 && mode != "none") {
    co_await CoCoinReward(level, coins);
    co_return;
  }
  if (!Common::user().IsAppearSurpriseReward()) co_return;
  // Checked before the count is moved on: with no ad ready the count stays as it was and the
  // screen is not shown.
  if (!AdPolicy().CanShowRewarded()) {
    Engine::Log::Info("SurpriseCount <= 0. but ad not loaded.");
    co_return;
  }
  // Moved on before the screen opens, so a screen that turns out to be unavailable still uses up
  // this turn.
  Common::user().AddSurpriseRewardCount(remote ? remote->surpriseInterval() : 11);
  co_await CoShowSurpriseReward();
  // Lets the frame in which the screen closed finish before the caller goes on.
  co_await Engine::EndOfFrame();
}

Engine::Routine GameScene::CoShowSurpriseReward() {
  co_await CoOpenScreen<SurpriseRewardScene>(_sceneManager.get(),
                                             [](ISurpriseRewardScreen& m, std::function<void()> done) {
                                               m.Show([done](bool) { done(); });
                                             });
}

Engine::Routine GameScene::CoCoinReward(Engine::Ref<Level> level, int coins) {
  Level* l = level.get();
  if (!l || l->type() != Level::Type::Bonus) co_return;
  co_await CoShowCoinReward(coins);
}

Engine::Routine GameScene::CoShowCoinReward(int coins) {
  const RemoteSettings* remote = Remote();
  const int ratio = remote ? remote->coinRewardRatio() : 5;
  // Taken before the screen opens and copied into the callback with the ratio, so coins changing
  // while the scene loads do not alter what the screen is given.
  const int userCoins = Common::user().coins();
  co_await CoOpenScreen<CoinRewardScene>(
      _sceneManager.get(), [userCoins, coins, ratio](ICoinRewardScreen& m, std::function<void()> done) {
        m.Show(userCoins, coins, ratio, [done](bool) { done(); });
      });
}

Engine::Routine GameScene::CoPointReward() {
  co_await CoOpenScreen<PointRewardScene>(_sceneManager.get(),
                                          [](IPointRewardScreen& m, std::function<void()> done) {
                                            m.Show([done] { done(); });
                                          });
  // A look just bought shows on the spots of the level still on screen (the next level's spots
  // read it as they are made).
  if (_manager) _manager->UpdateParkingSkin();
}

Engine::Routine GameScene::CoKeyReward() {
  // The gate is here and not in CoShowKeyReward, which opens the screen whatever the number of
  // keys.
  if (Common::user().keys() < Const::rewardRequireKeys) co_return;
  co_await CoShowKeyReward();
}

Engine::Routine GameScene::CoShowKeyReward() {
  co_await CoOpenScreen<KeyRewardScene>(_sceneManager.get(), [](IKeyRewardScreen& m, std::function<void()> done) {
    m.Show([done](bool) { done(); });
  });
}

Engine::Routine GameScene::CoRequestNextLevel() {
  co_await AdPolicy().CoShowInterstitial(_manager ? _manager->gameTime() : 0.0f);
}

// The button is hidden for the length of the ad, so a second request cannot come from it. It is
// shown again only on failure. A null ret is allowed; the outcome then shows only in the button.
Engine::Routine GameScene::CoRequestSkip(std::shared_ptr<Quillon::CoRetVal<bool>> ret) {
  if (_manager) _manager->SetSkipButtonVisible(false);
  co_await AdPolicy().CoShowRewardedSkipLevel();
  if (AdPolicy().lastSucceeded()) {
    if (ret) ret->Succeed(true);
  } else {
    if (ret) ret->Succeed(false);
    if (_manager) _manager->SetSkipButtonVisible(true);
  }
}

// --- the skin screen -------------------------------------------------------------------------

void GameScene::OpenSkinScene(int selectedIndex) {
  if (!_sceneManager || _paused) return;
  // Set before the load begins, so frames stop reaching the controller while the scene is still
  // loading and a second call returns at once.
  _paused = true;
  HideSkinButton();
  Engine::Ref<GameScene> self(this);
  Engine::App* app = Engine::App::current();
  // Same check as in CoOpenScreen, but here the flag and the button have to be put back. Physics
  // has not been stopped yet, so there is nothing to undo for it.
  if (!_sceneManager->Find<SkinScene>() && app && !app->scenes().IsRegistered(SkinScene::kClassName) &&
      !app->scenes().GetSceneByName(SkinScene::kClassName)) {
    Engine::Log::Info("GameScene: no scene file SkinScene; the play screen goes on");
    _paused = false;
    ShowSkinButton();
    return;
  }
  // The cars are not driven while the screen is open; without this the physics would carry
  // them on with the speed they had (a driving car would coast off the lot). Off from the
  // moment the controller stops, not only once the screen has loaded.
  SetSimulationEnabled(false);
  _sceneManager->FindOrLoadAsync<SkinScene>([self, selectedIndex](SkinScene* scene) {
    GameScene* gs = self.get();
    if (!gs) return;
    gs->ShowSkinButton();
    if (!scene || !scene->manager) {
      Engine::Log::Info("GameScene: SkinScene is not available; the play screen goes on");
      gs->_paused = false;
      SetSimulationEnabled(true);
      return;
    }
    Core* core = Core::instance;
    Engine::Camera* camera = core ? core->mainCamera() : nullptr;
    // Kept for the closing callback, which writes it back; it has to be read before Show gives the
    // skin screen its chance to change it.
    if (camera) gs->_cullingMaskBackup = camera->cullingMask;
    if (gs->_manager) gs->_manager->SetUiVisible(false);
    // The level is out of sight under the skin screen: its markers stop pulsing meanwhile.
    if (Level* level = gs->_manager ? gs->_manager->level() : nullptr) level->SetMarkersStill(true);
    if (core) {
      core->SetCameraClearEnabled(false);
      core->MoveCamera({1000, 0, 0}, Engine::Quat(1, 0, 0, 0), 0);
    }
    if (gs->_manager) gs->_manager->ShowTemporaryCoinCount();
    Sound::Play(Sound::Se::CommonClick);
    ISkinScreen* m = scene->manager;
    m->Show(Common::user().levelCompleteCount(), gs->_manager ? &gs->_manager->GetLevelBundle() : nullptr);
    // A negative index opens the screen without the level list.
    if (selectedIndex >= 0) m->OpenLevelSelection(selectedIndex);
    // The screen goes with its scene file, and so does the Scene that points at it.
    Engine::Ref<SkinScene> sceneRef(scene);
    // This callback takes back the steps above: mask, markers, UI, camera and physics. Both Refs
    // are needed, since the play scene or the skin scene may be gone by the time it runs.
    m->Prepare([self, sceneRef] {
      GameScene* g = self.get();
      if (!g) return;
      Core* c = Core::instance;
      if (Engine::Camera* cam = c ? c->mainCamera() : nullptr) cam->cullingMask = g->_cullingMaskBackup;
      if (g->_manager) {
        if (Level* level = g->_manager->level()) level->SetMarkersStill(false);
        g->_manager->SetUiVisible(true);
        g->_manager->ShowTemporaryCoinCount();
      }
      if (c) {
        c->SetCameraClearEnabled(true);
        c->RestoreCamera();
      }
      Sound::Play(Sound::Se::CommonClick);
      SetSimulationEnabled(true);
      g->_paused = false;
      g->UpdateCarSkin();
      SkinScene* s = sceneRef.get();
      // -1 when nothing was picked or the skin scene is gone; the level on screen then goes on.
      const int selected = s && s->manager ? s->manager->selectedLevelIndexInBundle() : -1;
      if (selected >= 0 && g->_manager) {
        // The player's own next level, picked in the list, is simply the game going on: only
        // an earlier level is a replay that returns to the list when it ends.
        const bool replay = selected != Common::user().levelCompleteCount();
        // With 12 levels completed, picking index 12 carries on the game and picking 5 is a
        // replay.
        g->_manager->Prepare(selected, replay);
        g->_manager->GameStart();
      }
    });
  });
}

// --- the scene's objects ---------------------------------------------------------------------

namespace {

// The camera looks down the level from above, toward +z.
Engine::Vec3 DefaultForward() {
  // A pitch of 90 degrees would give (0, -1, 0), straight down; 60 gives about (0, -0.87, 0.5),
  // tilted toward +z.
  const float pitch = PlayScreenLayout::kPitchDegrees * Engine::Math::Deg2Rad;
  return {0, -std::sin(pitch), std::cos(pitch)};
}

// Turns its object slowly about the view axis (the rays behind the banner).
class Spin final : public Engine::Component {
 public:
  float degreesPerSecond = 24;
  Spin() { SetDriven(DriveUpdate); }
  void Update() override {
    Engine::Transform& t = transform();
    const Engine::Vec3 e = t.localEulerAngles();
    t.SetLocalEulerAngles({e.x, e.y, e.z + degreesPerSecond * Engine::Time::deltaTime});
  }
};

// The sprite may be null: the part keeps its place and size until _paint gives it a picture. The
// order sorts the parts from back to front: rays 0, ribbon 1, stars 2.
Engine::SpriteRenderer& BannerPart(const char* name, Engine::Transform* parent, Engine::SpritePtr sprite,
                                   Engine::Vec3 position, Engine::Vec2 size, int order) {
  Engine::Object* o = Engine::Object::Create(name, parent);
  o->transform().SetLocalPosition(position);
  auto& r = o->AddComponent<Engine::SpriteRenderer>();
  r.sprite = std::move(sprite);
  r.size = size;
  r.sortingOrder = order;
  r.castShadows = false;
  r.receiveShadows = false;
  return r;
}

// The level-clear banner: a ribbon with the words of the player's language, rays turning
// behind it and three stars that pop up over it.
Engine::Object* BuildBanner(Engine::Transform* parent, LevelCompleteAnimation*& out) {
  Engine::Object* banner = Engine::Object::Create("LevelComplete", parent);
  // Kept when there is no core or the translation is empty, so the ribbon does not go without
  // words.
  std::string words = "LEVEL CLEAR!";
  Engine::FontPtr font;
  if (Core* core = Core::instance; core && core->localizationManager) {
    const std::string t = core->localizationManager->GetText(Localization::LocalizationKey::levelClear);
    if (!t.empty()) words = t;
    font = core->localizationManager->GetFont();
  }
  if (!font) font = Engine::Font::Default();
  Engine::Object* rays = Engine::Object::Create("Rays", &banner->transform());
  rays->transform().SetLocalPosition({0, 0.1f, 0.1f});
  // The clips and Spin work on the Rays holder; the picture is its child and takes both scale and
  // turn from it.
  auto& picture = BannerPart("Picture", &rays->transform(), nullptr, {0, 0, 0}, {4.6f, 4.6f}, 0);
  picture.color = {1, 1, 1, 0.7f};
  rays->AddComponent<Spin>();
  const float w = float(LevelArt::kRibbonWidth) / LevelArt::kRibbonPixelsPerUnit;
  const float h = float(LevelArt::kRibbonHeight) / LevelArt::kRibbonPixelsPerUnit;
  auto& ribbon = BannerPart("Ribbon", &banner->transform(), nullptr, {0, 0, 0}, {w, h}, 1);
  const struct {
    const char* name;
    Engine::Vec3 position;
    float size;
  } stars[] = {{"StarLeft", {-0.78f, 0.62f, -0.02f}, 0.42f},
               {"StarMiddle", {0, 0.78f, -0.02f}, 0.56f},
               {"StarRight", {0.78f, 0.62f, -0.02f}, 0.42f}};
  std::vector<Engine::SpriteRenderer*> starParts;
  for (const auto& s : stars)
    starParts.push_back(&BannerPart(s.name, &banner->transform(), nullptr, s.position, {s.size, s.size}, 2));

  // Tracks find their parts by child name, so renaming an object in this function means renaming
  // its track. The keys overshoot and settle: the ribbon goes to 1.15, back to 0.96 and rests at 1
  // after 0.45 s.
  auto start = std::make_shared<Engine::AnimationClip>();
  start->name = "Start";
  start->length = 0.75f;
  start->AddTrack("Ribbon", Engine::AnimatedProperty::LocalScale)
      .Key(0, Engine::Vec3(0))
      .Key(0.22f, Engine::Vec3(1.15f))
      .Key(0.35f, Engine::Vec3(0.96f))
      .Key(0.45f, Engine::Vec3(1));
  start->AddTrack("Rays", Engine::AnimatedProperty::LocalScale)
      .Key(0, Engine::Vec3(0))
      .Key(0.15f, Engine::Vec3(0))
      .Key(0.5f, Engine::Vec3(1));
  // The stars start at 0.25, 0.37 and 0.49 s; the last comes to rest 0.26 s later, at 0.75, which
  // is the clip's length. A longer delay or a fourth star needs a longer clip.
  float delay = 0.25f;
  for (const char* star : {"StarLeft", "StarMiddle", "StarRight"}) {
    start->AddTrack(star, Engine::AnimatedProperty::LocalScale)
        .Key(0, Engine::Vec3(0))
        .Key(delay, Engine::Vec3(0))
        .Key(delay + 0.14f, Engine::Vec3(1.35f))
        .Key(delay + 0.26f, Engine::Vec3(1));
    delay += 0.12f;
  }
  // Shrinks all five parts together. It begins at scale 1, where Start leaves them, so there is no
  // jump when it follows a finished Start.
  auto end = std::make_shared<Engine::AnimationClip>();
  end->name = "End";
  end->length = 0.3f;
  for (const char* part : {"Ribbon", "Rays", "StarLeft", "StarMiddle", "StarRight"})
    end->AddTrack(part, Engine::AnimatedProperty::LocalScale).Key(0, Engine::Vec3(1)).Key(0.3f, Engine::Vec3(0));
  auto& animator = banner->AddComponent<Engine::Animator>();
  animator.AddState("Start", start);
  animator.AddState("End", end);
  auto& anim = banner->AddComponent<LevelCompleteAnimation>();
  anim._animator = &animator;
  // Placed and sized at each clear, clear of the parked cars (GameSceneManager::PlaceClearBanner).
  anim._offsetToCamera = {0, 0, PlayScreenLayout::kClearBannerDistance};
  // The parts live as long as the banner, which owns this hook.
  anim._paint = [&picture, &ribbon, starParts, words, font] {
    // Sprites are set only when this hook is called, not while the scene is built. Words and font
    // are copied in, so the language is the one in use when the banner was built.
    picture.sprite = LevelArt::Rays();
    ribbon.sprite = LevelArt::Ribbon(words, font);
    for (Engine::SpriteRenderer* star : starParts) star->sprite = LevelArt::Star();
  };
  out = &anim;
  return banner;
}

}  // namespace

// Makes the objects in order of need: prefabs are registered before anything is made from them,
// and the controller comes last because it is given pointers to nearly all the rest. The scene
// belongs to the root object it sits on; the caller gets only a reference.
GameScene& GameScene::Build() {
  namespace Build = Engine::UI::Build;
  using PlayScreen::Label;
  PartLooks::RegisterPrefabs();
  RegisterPlayScreenPrefabs();
  if (Engine::App* app = Engine::App::current()) RegisterRewardScenes(app->scenes());

  Engine::Object* root = Engine::Object::Create("GameScene");
  auto& scene = root->AddComponent<GameScene>();
  Engine::Object* managerObj = Engine::Object::Create("GameSceneManager", &root->transform());
  // Fields first, then the component: its Awake sees the banner and the undo button.
  GameSceneManager* m = nullptr;

  // The camera: the core's, looking down the lot.
  Engine::Camera* camera = Core::instance ? Core::instance->mainCamera() : nullptr;
  // With no camera from the core the play screen makes its own and declares it the main one, which
  // is where Start looks when there is no core.
  if (!camera) {
    Engine::Object* rig = Engine::Object::Create("CameraRig", &root->transform());
    camera = &Engine::Object::Create("MainCamera", &rig->transform())->AddComponent<Engine::Camera>();
    Engine::Camera::SetMain(camera);
  }
  camera->fieldOfView = PlayScreenLayout::kFieldOfView;
  camera->farClipPlane = 200;
  camera->backgroundColor = {0.55f, 0.7f, 0.55f, 1};
  Engine::Transform* rig = camera->transform().parent() ? camera->transform().parent() : &camera->transform();
  rig->SetRotation(Engine::Math::LookRotation(DefaultForward()));
  camera->transform().SetLocalRotation(Engine::Math::Identity);

  // Templates the level copies: a ribbon for every car's line, a start marker, a coin.
  Engine::Object* templates = Engine::Object::Create("Templates", &root->transform());
  templates->SetActive(false);
  Engine::Object* routeLine = Engine::Object::Create("RouteLine", &templates->transform());
  // Copies come from this factory and not from the template object itself, which is empty.
  routeLine->SetFactory([](Engine::Transform* parent) {
    Engine::Object* o = Engine::Object::Create("RouteLine", parent);
    o->AddComponent<Engine::MeshFilter>();
    auto& r = o->AddComponent<Engine::MeshRenderer>();
    // A new material for each copy, so colouring one car's line leaves the others alone.
    auto mat = Engine::Material::Create(Engine::Shader::Unlit, "RouteLine", {1, 1, 1, 0.85f});
    mat->blend = Engine::BlendMode::Alpha;
    mat->cull = Engine::CullMode::Off;
    r.SetSharedMaterial(mat);
    r.castShadows = false;
    o->AddComponent<PathRenderer>();
    return o;
  });
  Engine::Object* startLine = Engine::Object::Create("StartLine", &templates->transform());
  startLine->SetFactory([](Engine::Transform* parent) {
    return Engine::Resources::Instantiate(PartLooks::kStartLinePrefab, parent);
  });
  Engine::Object* coin = Engine::Object::Create("Coin", &templates->transform());
  coin->SetFactory([](Engine::Transform* parent) {
    LevelTemplate::Item item;
    item.type = LevelTemplate::ItemType::Coin;
    return LevelParts::BuildItem(item, parent);
  });

  Engine::Object* levelRoot = Engine::Object::Create("LevelRoot", &root->transform());

  // Light, backdrop, coin bursts and the gravel behind the finger.
  scene._scenery = std::make_unique<LevelScenery>(*camera, root->transform());
  LevelScenery& scenery = *scene._scenery;
  Engine::Object* crash = Engine::Object::Create("CrashParticles", &root->transform());
  auto& burst = crash->AddComponent<Engine::ParticleSystem>();
  burst.settings.duration = 0.3f;
  burst.settings.startLifetime = {0.4f};
  burst.settings.startSpeed = {3};
  burst.settings.startSize = {0.35f};
  burst.settings.startColorA = {0.95f, 0.95f, 0.9f, 1};
  burst.settings.startColorB = {0.8f, 0.8f, 0.75f, 1};
  burst.settings.endTint = {1, 1, 1, 0};
  burst.settings.rateOverTime = 60;
  burst.settings.shape = Engine::ParticleShape::Sphere;
  crash->AddComponent<PlayOnEnable>();
  // Switched off after PlayOnEnable is attached; switching it on again is what fires the burst.
  crash->SetActive(false);
  LevelCompleteAnimation* banner = nullptr;
  BuildBanner(&root->transform(), banner);

  // The play screen's canvas.
  Engine::Object* canvasObj = Engine::Object::Create("Canvas", &root->transform());
  auto& canvas = canvasObj->AddComponent<Engine::Canvas>();
  canvasObj->AddComponent<Engine::UI::CanvasScaler>();
  Engine::Object* frontObj = Engine::Object::Create("FrontCanvas", &canvasObj->transform());
  Engine::GetRectTransform(*frontObj).Stretch();
  auto& front = frontObj->AddComponent<Engine::Canvas>();

  Engine::Transform* screen = &canvasObj->transform();
  namespace Layout = PlayScreenLayout;
  Engine::UI::Text* levelLabel =
      &Build::Text(screen, "LevelLabel",
                   {.anchor = {0.5f, 1},
                    .pivot = {0.5f, 1},
                    .position = {0, -Layout::kLevelLabelTop},
                    .size = {Layout::kLevelLabelWidth, Layout::kLevelLabelHeight}},
                   Label("", 64));

  // One coin counter for the whole game: the core's, on its front canvas, which the reward and
  // skin screens animate too. A second one here would sit under it and show other numbers.
  // Only without a core (tools) does the play screen make its own.
  CoinCounter* coreCounter = Core::instance ? Core::instance->coinCounter() : nullptr;
  CoinCounter& coinCounter = coreCounter ? *coreCounter : *BuildCoinCounter(&canvasObj->transform());
  // Only a counter made here is offered to the core, and only if no other landing point is set.
  // Remembering it lets the destructor withdraw exactly this one.
  if (!coreCounter && Core::instance && !Core::instance->coinCounterTransform) {
    Core::instance->coinCounterTransform = &coinCounter.landing();
    scene._coinCounterLanding = &coinCounter.landing();
  }
  KeyCounter& keyCounter = *BuildKeyCounter(&canvasObj->transform());

  SkipButton& skip = *BuildSkipButton(screen);
  MenuButton& undo = *BuildUndoButton(screen);
  Engine::Object* skinRoot = Build::Node(screen, "SkinButtonRoot",
                                         {.anchor = {0.5f, 0},
                                          .pivot = {0.5f, 0},
                                          .position = {0, Layout::kButtonBottom},
                                          .size = {Layout::kButtonSize, Layout::kButtonSize}});
  SkinButton& skinButton = *BuildSkinButton(&skinRoot->transform());
  Engine::Ref<GameScene> sceneRef(&scene);
  // Holds a Ref and not the bare pointer, so a click arriving after the scene is gone does
  // nothing.
  skinButton._button->onClick.AddListener([sceneRef] {
    if (auto* s = sceneRef.get()) s->OnClickSkin();
  });

  DrawingTutorial& tutorial = *BuildDrawingTutorial(screen);

  // The point gauge above the screen's middle, over the results panel; the level-clear banner
  // keeps off it.
  const Engine::UI::UiRect gaugeRect{.position = {0, Layout::kPointGaugeAboveMiddle}, .size = {900, Layout::kPointGaugeHeight}};
  Engine::Transform* gaugeRoot = &Build::Node(screen, "PointGaugeRoot", gaugeRect)->transform();
  Engine::Transform* gaugeRootWithResult = &Build::Node(screen, "PointGaugeRootWithResult", gaugeRect)->transform();
  Engine::Transform* resultRoot = &Build::Node(screen, "ResultUiRoot", {.position = {0, -60}, .size = {900, 600}})->transform();

  // The controller, wired to everything above.
  m = &managerObj->AddComponent<GameSceneManager>();
  m->_camera = camera;
  m->_levelRoot = &levelRoot->transform();
  m->_startLinePrefab = startLine;
  m->_chalkLinePrefab = routeLine;
  m->_coinPrefab = coin;
  m->_autoGoalSprite = PartLooks::AutoGoalMark();
  m->_drawableLayerMask = Layers::kDrawableLayerMask;
  m->ingameImmersiveAdManager = &Quillon::BuildIngameImmersiveAds(&root->transform());
  m->ingameImmersiveAdManager->systemService = Core::instance ? Core::instance->SystemService() : nullptr;
  m->_levelCompleteAnimation = banner;
  m->_crashParticles = crash;
  m->_coinCounter = &coinCounter;
  m->_keyCounter = &keyCounter;
  m->_levelLabel = levelLabel;
  m->_skipButton = &skip;
  m->_undoButton = &undo;
  m->_tutorial = &tutorial.gameObject();
  m->_background = scenery.background();
  m->_coinGetEffectManager = scenery.coinGetEffectManager();
  m->_gravelEffectPrefab = scenery.gravelEffectPrefab();
  m->_skinButton = &skinButton;
  m->_frontCanvas = &front;
  m->_pointGaugeRoot = gaugeRoot;
  m->_pointGaugeRootWithResult = gaugeRootWithResult;
  m->_resultUiRoot = resultRoot;
  // Called by hand once the fields above are set; a field assigned after this line would not be
  // there for it.
  m->Awake();
  Engine::Ref<GameSceneManager> managerRef(m);
  undo._button->onClick.AddListener([managerRef] {
    if (auto* g = managerRef.get()) g->Undo();
  });

  // The tutorial was built before the controller existed, so its link back is made here; without
  // it Measure returns false.
  tutorial._manager = m;
  // These must be set before Start runs: without _manager it logs an error and stops, and without
  // _canvas it does not attach the canvas to the camera.
  scene._manager = m;
  scene._skinButtonRoot = skinRoot;
  scene._canvas = &canvas;
  return scene;
}

}  // namespace Bayline
