/*
 * Runs levels outside the play screen, holding the object tree, the camera setup, the level source
 * and the state that gates input. A bundle or a single template is chosen first; Prepare then
 * builds a level from it and hands it to the runner. From there a driver component passes frames,
 * physics steps and pointer events to the host, which forwards them to the runner. When the level
 * reports its end through GameOver, the host stores the result and may start a timer that prepares
 * the next index.
 */
#include "presentation/localization_manager.h"
#include "play/level_host.h"

#include <cmath>

#include "data/user.h"
#include "engine/core.h"
#include "engine/input.h"
#include "engine/render.h"
#include "engine/ui.h"
#include "looks/car_skin.h"
#include "level/layers.h"
#include "level/level.h"
#include "level/level_loader.h"
#include "level/level_parts.h"
#include "level/part_looks.h"
#include "level/path_renderer.h"
#include "common/const.h"
#include "level/level_manager.h"
#include "play/level_scenery.h"

namespace Bayline {

namespace {

// The camera looks down the level at 60 degrees from the horizontal, toward +z.
const Engine::Vec3 kCameraForward = Engine::Vec3(0, -std::sin(glm::radians(60.0f)), std::cos(glm::radians(60.0f)));

// Draws nothing: it just remembers whether attention was last asked for or reset.
class HostUndoButton final : public IUndoButton {
 public:
  void ToDefault() override { attention = false; }
  void PlayAttension() override { attention = true; }
  bool attention = false;
};

}  // namespace

/// The host's hands in the frame loop: drives the level every frame and physics step, and
/// takes every pointer event no UI element took (it is the event system's play area).
class LevelHostDriver final : public Engine::Component,
                              public Engine::IPointerDownHandler,
                              public Engine::IPointerUpHandler,
                              public Engine::IBeginDragHandler,
                              public Engine::IDragHandler,
                              public Engine::IEndDragHandler {
 public:
  // Set by the host's constructor and nulled by its destructor, so an update that arrives during
  // teardown does nothing.
  LevelHost* host = nullptr;
  void Awake() override { SetDriven(DriveUpdate | DriveFixedUpdate); }
  void Update() override {
    if (host) host->ManualUpdate(Engine::Time::deltaTime);
  }
  void FixedUpdate() override {
    if (host) host->ManualFixedUpdate();
  }
  using Pointer = LevelRunner::Pointer;
  void OnPointerDown(Engine::PointerEventData& e) override { host->Forward(Pointer::Down, e); }
  void OnPointerUp(Engine::PointerEventData& e) override { host->Forward(Pointer::Up, e); }
  void OnBeginDrag(Engine::PointerEventData& e) override { host->Forward(Pointer::BeginDrag, e); }
  void OnDrag(Engine::PointerEventData& e) override { host->Forward(Pointer::Drag, e); }
  void OnEndDrag(Engine::PointerEventData& e) override { host->Forward(Pointer::EndDrag, e); }
};

LevelHost::LevelHost(Engine::Camera* camera)
    : carSkinId_(Data::User::kDefaultCarSkin) {
  undoButton_ = std::make_unique<HostUndoButton>();
  root_ = Engine::Object::Create("LevelHost");
  auto& driver = root_->AddComponent<LevelHostDriver>();
  driver.host = this;
  levelRoot_ = Engine::Object::Create("LevelRoot", &root_->transform());

  // Templates the level copies: a ribbon for every car's line, a coin for replaced keys.
  auto* templates = Engine::Object::Create("Templates", &root_->transform());
  templates->SetActive(false);
  routeLinePrefab_ = Engine::Object::Create("RouteLine", &templates->transform());
  // The template object stays bare; mesh, material and ribbon are made in the factory, so one call
  // makes one material for its own line.
  routeLinePrefab_->SetFactory([](Engine::Transform* parent) {
    Engine::Object* o = Engine::Object::Create("RouteLine", parent);
    o->AddComponent<Engine::MeshFilter>();
    auto& r = o->AddComponent<Engine::MeshRenderer>();
    auto m = Engine::Material::Create(Engine::Shader::Unlit, "RouteLine", {1, 1, 1, 0.85f});
    m->blend = Engine::BlendMode::Alpha;
    // With culling off the ribbon is visible whichever way its triangles wind, as a line may bend
    // in any direction.
    m->cull = Engine::CullMode::Off;
    r.SetSharedMaterial(m);
    r.castShadows = false;
    o->AddComponent<PathRenderer>();
    return o;
  });
  // The built-in looks of spots, poles, pick-ups and start markers.
  PartLooks::RegisterPrefabs();
  startLinePrefab_ = Engine::Object::Create("StartLine", &templates->transform());
  startLinePrefab_->SetFactory([](Engine::Transform* parent) {
    return Engine::Resources::Instantiate(PartLooks::kStartLinePrefab, parent);
  });
  coinPrefab_ = Engine::Object::Create("Coin", &templates->transform());
  coinPrefab_->SetFactory([](Engine::Transform* parent) {
    LevelTemplate::Item coin;
    coin.type = LevelTemplate::ItemType::Coin;
    return LevelParts::BuildItem(coin, parent);
  });

  // Without a camera from the caller the host makes its own, and makes it the main one only if
  // there is none yet. A camera passed in is not left as it was: its field of view and far plane
  // are set below.
  camera_ = camera;
  if (!camera_) {
    rig_ = Engine::Object::Create("HostCameraRig", &root_->transform());
    camera_ = &Engine::Object::Create("HostCamera", &rig_->transform())->AddComponent<Engine::Camera>();
    camera_->backgroundColor = {0.55f, 0.7f, 0.55f, 1};
    if (!Engine::Camera::main()) Engine::Camera::SetMain(camera_);
  }
  camera_->fieldOfView = kFieldOfView;
  camera_->farClipPlane = 200;
  scenery_ = std::make_unique<LevelScenery>(*camera_, root_->transform());
  BuildLevelLabel();
  runner_.UseCamera(*camera_, kCameraForward);
  // With no running App the host is still built, but it receives no pointer events and sets up no
  // collision matrix.
  if (auto* app = Engine::App::current()) {
    app->events().SetFallbackHandler(root_);
    app->events().SetEventCamera(camera_);
    app->events().eventMask = Layers::Bit(Layers::CarTouch) | Layers::Bit(Layers::StartLine);
    Layers::SetupCollisionMatrix(app->physics());
  }
}

LevelHost::~LevelHost() {
  // Another host may have become the fallback handler since, so it is removed only if it is still
  // this root.
  if (auto* app = Engine::App::current())
    if (app->events().fallbackHandler() == root_) app->events().SetFallbackHandler(nullptr);
  if (auto* driver = root_->GetComponent<LevelHostDriver>()) driver->host = nullptr;
  // Takes the templates, the level under levelRoot_ and a camera the host made itself; a camera
  // passed in by the caller is not part of this tree.
  Engine::DestroyImmediate(root_);
}

// The two level sources exclude each other, so choosing one clears the other. The level on screen
// stays until the next Prepare.
void LevelHost::UseBundle(const std::string& bundleName) {
  single_.reset();
  manager_ = std::make_unique<LevelManager>(bundleName, "55C");
}

void LevelHost::UseTemplate(const LevelTemplate& levelTemplate, const std::string& name) {
  manager_.reset();
  single_ = levelTemplate;
  name_ = name;
}

Level* LevelHost::level() const { return runner_.level(); }

uint32_t LevelHost::drawableLayerMask() const { return Layers::kDrawableLayerMask; }

ICoinGetEffectManager* LevelHost::coinGetEffectManager() { return scenery_ ? scenery_->coinEffects() : nullptr; }

// Setting the same id again keeps the finished lookup. Cars already on screen are not touched
// here; UpdateCarSkin passes the change on to the level.
void LevelHost::SetCarSkinId(int32_t id) {
  if (id == carSkinId_ && carSkinResolved_) return;
  carSkinId_ = id;
  carSkinResolved_ = false;
  carSkinTemplate_ = nullptr;
}

// Looks the skin up on the first request and keeps the answer, even a null one, so a missing id is
// searched for and warned about once, not for every car that asks.
const Engine::Object* LevelHost::selectedCarSkinTemplate() const {
  if (!carSkinResolved_) {
    carSkinResolved_ = true;
    CarSkin* skin = Const::GetCarSkinPrefab(carSkinId_);
    if (!skin && carSkinId_ != Data::User::kDefaultCarSkin) {
      Engine::Log::Warning("LevelHost: car skin " + std::to_string(carSkinId_) + " is not in the catalogue; the cars wear " +
                           std::to_string(Data::User::kDefaultCarSkin));
      skin = Const::GetCarSkinPrefab(Data::User::kDefaultCarSkin);
    }
    carSkinTemplate_ = skin ? &skin->gameObject() : nullptr;
  }
  return carSkinTemplate_;
}

void LevelHost::UpdateCarSkin() {
  if (Level* l = level()) l->UpdateCarSkin();
}

// The old level goes first, and the state stays None while the new one is built, so undo and
// pointer events are refused until it is ready. Returns null if no source was chosen.
Level* LevelHost::Prepare(int index) {
  runner_.DestroyLevel();
  state_ = State::None;
  // Cancels a pending advance, so a level prepared by hand during the delay is not replaced when
  // the time would have run out.
  advanceTimer_ = -1;
  index_ = index;
  // Indexes count from 0 and shown numbers from 1: index 4 is labelled 5.
  if (levelLabel_) levelLabel_->SetText(Localization::LevelNumberText(index + 1));
  Level* level = nullptr;
  // A bundle level brings its own name. A single template ignores the index for building, so
  // advancing gives the same level again under the name passed to UseTemplate.
  if (manager_) {
    level = manager_->InstantiateLevel(&levelRoot_->transform(), index);
    name_ = level->gameObject().name();
  } else if (single_) {
    level = LevelLoader::Build(*single_, name_, &levelRoot_->transform())->GetComponent<Level>();
  }
  if (!level) return nullptr;
  bool replace = replaceKeys ? replaceKeys(index, name_) : false;
  // Init comes before the runner's Begin, so the runner receives a level that already has its
  // owner and templates.
  level->Init(this, startLinePrefab_, routeLinePrefab_, scenery_->gravelEffectPrefab(), PartLooks::AutoGoalMark(),
              coinPrefab_, replace);
  runner_.Begin(*level, index, name_);
  scenery_->ShowBackground(index, level->type() == Level::Type::Bonus,
                           manager_ ? manager_->backgroundSwitchInterval() : 0);
  runner_.FrameLevel();
  // Done for the first level only; framed_ is not reset when levels change.
  if (!framed_) runner_.Converge();
  framed_ = true;
  runner_.UpdateShadowReach();
  // Set before Start, so whatever Start sets off finds the host already in play.
  state_ = State::Game;
  runner_.Start();
  return level;
}

void LevelHost::BuildLevelLabel() {
  // The level number on a dark translucent plate at the top of the screen, clear of the lot.
  Engine::Object* canvasObj = Engine::Object::Create("HostCanvas", &root_->transform());
  canvasObj->AddComponent<Engine::Canvas>();
  canvasObj->AddComponent<Engine::UI::CanvasScaler>();
  namespace Build = Engine::UI::Build;
  // Touches go through to the level: the plate is a picture, not a button.
  auto& plate = Build::Image(&canvasObj->transform(), "LevelPlate",
                             {.anchor = {0.5f, 1}, .pivot = {0.5f, 1}, .position = {0, -36}, .size = {420, 110}},
                             {.color = {0.05f, 0.08f, 0.16f, 0.45f}});
  levelLabel_ = &Build::Text(&plate.transform(), "LevelLabel", Engine::UI::UiRect::Fill(), {.size = 70});
}

bool LevelHost::Undo() {
  if (!level() || state_ != State::Game) return false;
  return runner_.Undo();
}

// The runner's event log hears these moments from the level itself; the host has nothing more
// to do about them.
void LevelHost::OnFirstGoal() {}

void LevelHost::OnFirstFailure() {}

void LevelHost::OnContactCars(const Engine::Collision&, bool) {}

// Copies what it needs out of the level while it still exists. A skip is stored and reported like
// a clear but does not raise the count.
void LevelHost::GameOver(bool isSkip, int coins, int keys, const LevelEvaluation& evaluation) {
  Level* l = level();
  Result r;
  r.index = index_;
  r.name = name_;
  r.coins = coins;
  r.keys = keys;
  r.evaluation = evaluation;
  r.time = l ? l->time : 0;
  r.undoCount = l ? l->undoCount : 0;
  state_ = State::GameOver;
  if (!isSkip) ++clearedCount_;
  lastResult_ = r;
  // The state, count and last result are already updated, so the callback reads final values.
  if (onCleared) onCleared(r);
  // A negative delay turns automatic advancing off. The next level is not prepared here, because
  // that would destroy the level that is making this call.
  if (advanceDelay >= 0) advanceTimer_ = advanceDelay;
}

void LevelHost::ManualUpdate(float deltaTime) {
  runner_.Update(deltaTime);
  // Checked after the runner's update, so the level is not replaced in the middle of it. Below 0
  // the timer is idle: a delay of 0.03 with steps of 0.016 goes to 0.014, then to -0.002, and that
  // second step prepares the next level.
  if (advanceTimer_ >= 0) {
    advanceTimer_ -= deltaTime;
    if (advanceTimer_ < 0) Prepare(index_ + 1);
  }
}

void LevelHost::ManualFixedUpdate() { runner_.FixedUpdate(); }

// Touches outside play are dropped, so a finger still moving after the clear no longer reaches the
// level.
void LevelHost::Forward(LevelRunner::Pointer kind, Engine::PointerEventData& e) {
  if (state_ == State::Game) runner_.Forward(kind, e);
}

}  // namespace Bayline
